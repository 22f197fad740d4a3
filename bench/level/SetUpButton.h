#pragma once
// Sets a race up from inside a tick's updates, as the game's buttons and the
// end of a race do: the build then runs in that tick, its old level goes at
// that tick's end, and what waits for the next physics step waits for the
// next tick. The level benchmarks press it to time the set-up as a player
// meets it.
#include "engine/core/Component.h"
#include "game/core/GameplayManager.h"

namespace updraft::bench {

class SetUpButton : public Component {
  UPDRAFT_COMPONENT(SetUpButton)

 public:
  bool pressed = false;
  void Update() override {
    if (!pressed) return;
    pressed = false;
    game::GameplayManager::SetGameplayState(game::GameplayState::Home_Waiting);
  }
};

}  // namespace updraft::bench
