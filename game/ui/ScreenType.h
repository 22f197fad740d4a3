#pragma once
// The screens the game shows; the route table maps gameplay states onto them.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/io/Fields.h"
#include "game/core/GameplayState.h"

namespace updraft::game {

enum class ScreenType : int32_t {
  Unknown = 0,
  Home = 1,
  Gameplay = 2,
  Gameover = 3,
  Crash = 4,
};

std::string_view ToString(ScreenType screen);

// One authored row of the route table: the gameplay states that lead to a screen.
struct ScreenRoute {
  ScreenType screen = ScreenType::Unknown;
  std::vector<GameplayState> gameplay;

  void Visit(FieldVisitor& v) {
    Field(v, "screen", screen);
    Field(v, "gameplay", gameplay);
  }
};

}  // namespace updraft::game
