#pragma once
// Short vibrations on race events.
#include "game/services/HapticStrength.h"

namespace updraft::game {

class HapticManager {
 public:
  static void Call(HapticStrength strenght);
};

}  // namespace updraft::game
