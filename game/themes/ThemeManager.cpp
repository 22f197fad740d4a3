#include "game/themes/ThemeManager.h"

namespace updraft::game {

void ThemeManager::SetLevelTheme() {}

void ThemeManager::SetPlayerTheme() {}

}  // namespace updraft::game
