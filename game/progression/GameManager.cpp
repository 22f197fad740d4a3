#include "game/progression/GameManager.h"

#include "engine/core/StaticState.h"

namespace updraft::game {

bool GameManager::isInitialized = false;
UserData GameManager::user;

StaticReset GameManager::reset_([] {
  isInitialized = false;
  user = UserData{};
});

UserData& GameManager::User() {
  Initialize();
  return user;
}

void GameManager::Initialize() {
  if (isInitialized) return;
  isInitialized = true;
  user = UserData::GetData();
}

}  // namespace updraft::game
