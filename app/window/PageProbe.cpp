#include "app/window/PageProbe.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Time.h"
#include "game/autopilot/Autopilot.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"

namespace updraft::window {

using game::GameplayManager;
using game::GameplayState;

namespace {

// clang-format off
EM_JS(void, js_game_update, (const char* state, int gold, int level, double tick), {
  if (Module.onGameUpdate) Module.onGameUpdate({state: UTF8ToString(state), gold: gold, level: level, tick: tick});
});

EM_JS(char*, js_finger_hint, (), {
  var name = Module.fingerHint;
  if (typeof name !== 'string' || !name) return 0;
  var size = lengthBytesUTF8(name) + 1, buf = _malloc(size);
  stringToUTF8(name, buf, size);
  return buf;
});

EM_JS(void, js_finger_advice, (int down), { Module.fingerAdvice = !!down; });

EM_JS(void, js_game_tick, (double tick), { Module.gameTick = tick; });
// clang-format on

class PageProbe : public SceneSystem {
 public:
  PageProbe() {
    if (char* name = js_finger_hint()) {
      pilot_ = game::Autopilot::Make(name, 1);
      std::free(name);
    }
  }

  void AfterLateUpdate(Scene&) override {
    const GameplayState state = GameplayManager::state;
    js_game_tick(static_cast<double>(Time::tickCount()));
    Advise(state);
    const auto& user = game::GameManager::User();
    if (state == state_ && user.gold == gold_ && user.level == level_) return;
    state_ = state;
    gold_ = user.gold;
    level_ = user.level;
    const std::string name(game::ToString(state));
    js_game_update(name.c_str(), gold_, level_, static_cast<double>(Time::tickCount()));
  }

 private:
  void Advise(GameplayState state) {
    if (!pilot_) return;
    if (state == GameplayState::Home_Waiting) {
      if (!waiting_) pilot_->BeginRace();
      waiting_ = true;
      js_finger_advice(0);
      return;
    }
    waiting_ = false;
    auto user = GameplayManager::UserPlayer();
    auto* racer = user ? user->character.get() : nullptr;
    const bool racing = state == GameplayState::Running || state == GameplayState::Flying || state == GameplayState::Landing;
    js_finger_advice(racer && racing && pilot_->Decide(*racer) ? 1 : 0);
  }

  std::unique_ptr<game::Autopilot> pilot_;
  bool waiting_ = false;
  GameplayState state_ = static_cast<GameplayState>(-1);
  int gold_ = -1, level_ = -1;
};

}  // namespace

void AddPageProbe(Scene& scene) { scene.GetOrAddSystem<PageProbe>(); }

}  // namespace updraft::window
