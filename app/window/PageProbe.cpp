/*
 * Links the running game to the web page through fields and callbacks on the page's Module object.
 * A scene system pushes the tick, the optional finger advice and any change of state, gold or
 * level after each LateUpdate. The list of buttons is built only when the page calls the exported
 * function. Data goes out as numbers or as C strings that the script side decodes during the call.
 */
#include "app/window/PageProbe.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/JsonFields.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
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

// Returns a heap copy that the caller must free, or null when the hint is missing, empty or not a
// string. The extra byte holds the terminator, which lengthBytesUTF8 does not count.
EM_JS(char*, js_finger_hint, (), {
  var name = Module.fingerHint;
  if (typeof name !== 'string' || !name) return 0;
  var size = lengthBytesUTF8(name) + 1, buf = _malloc(size);
  stringToUTF8(name, buf, size);
  return buf;
});

EM_JS(void, js_finger_advice, (int down), { Module.fingerAdvice = !!down; });

EM_JS(void, js_game_tick, (double tick), { Module.gameTick = tick; });

EM_JS(void, js_game_buttons, (const char* json), { Module.gameButtons = JSON.parse(UTF8ToString(json)); });
// clang-format on

class PageProbe : public SceneSystem {
 public:
  // The hint is read once, here, so the page must set it before the probe is added. A name that
  // yields no pilot leaves the advice untouched.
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
  // The pilot is reset once on entering the home screen, not on each tick spent there; leaving it
  // re-arms the reset. Outside a race the advice drops to false and the pilot is not asked.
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
  // Starting at -1 lets the first tick send an update without waiting for a change.
  GameplayState state_ = static_cast<GameplayState>(-1);
  int gold_ = -1, level_ = -1;
};

}  // namespace

void AddPageProbe(Scene& scene) { scene.GetOrAddSystem<PageProbe>(); }

}  // namespace updraft::window

// The page asks, the game answers in Module.gameButtons: every button that
// takes a tap now, by its object's name, with its rectangle in fractions of
// the screen from the top left ({name, left, top, right, bottom}).
extern "C" EMSCRIPTEN_KEEPALIVE void updraft_publish_buttons() {
  using namespace updraft;
  // Without a scene or a screen size the list stays empty but is still published, replacing the
  // previous answer. The size check also keeps the divisions below from dividing by zero.
  Json list = Json::array();
  const Vec2 screen = Input::ScreenSize();
  Scene* scene = Scene::Active();
  if (scene && screen.x > 0 && screen.y > 0) {
    for (Button* b : scene->FindObjectsOfType<Button>()) {
      auto* rt = RectTransform::Of(b->gameObject());
      if (!rt || !b->IsInteractable()) continue;
      const UIRect r = rt->screenRect();
      // Screen rectangles grow upwards and the page's fractions downwards, so max.y gives the top.
      // On a screen 800 high, y from 200 to 280 becomes top 0.65 and bottom 0.75.
      list.push_back({{"name", b->gameObject().name},
                      {"left", r.min.x / screen.x},
                      {"right", r.max.x / screen.x},
                      {"top", 1.0f - r.max.y / screen.y},
                      {"bottom", 1.0f - r.min.y / screen.y}});
    }
  }
  window::js_game_buttons(list.dump().c_str());
}

namespace updraft::window {

}  // namespace updraft::window
