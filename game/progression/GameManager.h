#pragma once
// Static holder of the player's profile, loaded on first use.
#include "engine/core/StaticState.h"
#include "game/progression/UserData.h"

namespace updraft::game {

class GameManager {
 public:
  // The profile; the first read loads it. Every read returns the same object.
  static UserData& User();
  static void Initialize();

  static bool isInitialized;

 private:
  static void ClampUpgradeLevels();
  static UserData user;
  static StaticReset reset_;
};

}  // namespace updraft::game
