#pragma once
// One racer's entry in the race: its racer and its placing.
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace updraft::game {

class CharacterBehaviour;

class PlayerData {
 public:
  int32_t placement = -1;  // 0 the leader; -1 not placed yet
  Ref<CharacterBehaviour> character;
  Event<int32_t> OnChangePlacing;

  PlayerData() = default;
  explicit PlayerData(CharacterBehaviour* racer) : character(racer) {}
  PlayerData(const PlayerData&) = delete;
  PlayerData& operator=(const PlayerData&) = delete;

  int32_t Placing() const { return placement; }
  // Writing an unchanged placing does nothing; another value is stored and
  // then reported.
  void Placing(int32_t value) {
    if (value == placement) return;
    placement = value;
    OnChangePlacing.Raise(placement);
  }
};

}  // namespace updraft::game
