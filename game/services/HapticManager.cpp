#include "game/services/HapticManager.h"

namespace updraft::game {

// This build has no vibrator.
void HapticManager::Call(HapticStrength) {}

}  // namespace updraft::game
