/*
 * Plays one scene headless, tick by tick, with a finger script as its input, and writes trace
 * lines to the given stream. Each pass of the loop sets the finger for the coming tick, steps the
 * scene, then prints the state changes that a subscribed callback collected meanwhile. Saved state
 * is reset before the runtime is prepared, and the scene is made active and watched before it
 * loads.
 */
#include "app/sim/ScriptedRace.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/io/PreferenceStore.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/io/Resources.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/SceneFile.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/FingerScript.h"
#include "game/GameComponents.h"
#include "game/core/GameplayManager.h"

namespace updraft::sim {

using game::CharacterBehaviour;
using game::GameplayManager;
using game::GameplayState;

namespace {

// With no user player or no character yet, the line still carries every field, with "none" and
// zeros, so a reader can parse all lines alike.
void PrintLine(std::FILE* out, const char* kind, GameplayState gameplay) {
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  const Vec3 p = racer ? racer->transform().position() : Vec3(0.0f);
  fmt::print(out, "{} t={:.2f} gameplay={} racer={} x={:.2f} y={:.2f} speed={:.2f}\n", kind, Time::time(),
             game::ToString(gameplay), racer ? game::ToString(racer->behaviourState) : "none", p.x,
             p.y, racer ? racer->speed : 0.0f);
  std::fflush(out);
}

bool InFlight(GameplayState s) { return s == GameplayState::Flying || s == GameplayState::Landing; }

}  // namespace

int RunScriptedRace(const ScriptedRaceOptions& options, std::FILE* out) {
  std::optional<game::FingerScript> script = game::FingerScript::Load(options.scriptPath);
  if (!script) return 1;

  if (!options.useSavedProfile) StaticState::ResetAll();
  if (!Resources::IsSafePath(options.scene)) {
    Log::Error("updraft-sim: \"{}\" is not a scene inside the assets folder", options.scene);
    return 1;
  }
  game::PrepareGameRuntime();

  auto scene = std::make_unique<Scene>();
  Scene::SetActive(scene.get());
  // Count the state changes as they happen; each is printed once the tick
  // that made it is over, with the racer as that tick left it.
  std::vector<GameplayState> changes;
  Subscription watch = GameplayManager::OnChangeState.Subscribe([&](GameplayState s) { changes.push_back(s); });
  if (!LoadSceneFile(*scene, options.scene)) {
    GameplayManager::OnChangeState.Unsubscribe(watch);
    return 1;
  }

  // The finger touches the middle of the screen, away from any button.
  const Vec2 finger = Input::ScreenSize() * 0.5f;
  float stopAt = options.maxSeconds;
  // The earlier limit wins: an end at 30 stops a 120 second run at 30, while an end at 200 leaves
  // it at 120.
  if (script->endTime()) stopAt = std::min(stopAt, *script->endTime());
  std::optional<float> decidedAt;
  float flightStart = 0.0f;
  int flightSeconds = 0;

  while (Time::time() < stopAt) {
    // Asks for the finger one scaled tick ahead of the current time, the moment the coming tick
    // leads to.
    script->Play(Time::time() + Time::kTickSeconds * Time::timeScale(), finger);
    // Also drops whatever was collected while the scene loaded.
    changes.clear();
    scene->Tick(Time::kTickSeconds, false);
    PreferenceStore::SavePending();  // each tick is a frame here
    for (GameplayState s : changes) {
      PrintLine(out, "state", s);
      if (s == GameplayState::Flying) {
        flightStart = Time::time();
        flightSeconds = 0;
      }
    }
    // A flight begun at 5.00 prints at the first tick at or past 6.00, then 7.00. Landing carries
    // the same count on.
    if (InFlight(GameplayManager::state) && Time::time() - flightStart >= static_cast<float>(flightSeconds + 1)) {
      ++flightSeconds;
      PrintLine(out, "flight", GameplayManager::state);
    }
    const bool decided = GameplayManager::state == GameplayState::Game_Over || GameplayManager::state == GameplayState::Crash;
    // Only the first deciding moment is kept, so a later state change cannot restart the two
    // second wait.
    if (decided && !decidedAt) decidedAt = Time::time();
    if (decidedAt && Time::time() - *decidedAt >= 2.0f) break;
  }
  // The callback holds a reference to the local list, so it must be gone before this function
  // returns.
  GameplayManager::OnChangeState.Unsubscribe(watch);
  PreferenceStore::Flush();  // the race's result is written in the background
  scene.reset();
  return 0;
}

}  // namespace updraft::sim
