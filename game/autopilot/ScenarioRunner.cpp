/*
 * Plays one Scenario from a reset game state and reports whether its expectations held. Run
 * applies the seed, clock and profile, makes a RaceWatch, loads the scene, then ticks it, handing
 * over due presses before each tick and checking timed expectations after it. Once the watch has a
 * result, the end expectations are compared with it. The run stops at the first failure, at the
 * decided race, when nothing is left to check, or at the time limit.
 */
#include "game/autopilot/ScenarioRunner.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <memory>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/Clock.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/RaceWatch.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"
#include "game/themes/ThemeManager.h"

namespace updraft::game {
namespace {

// The continue of the game-over screen, once, at the end of the first tick:
// how a race after the first of a run is set up.
class ContinueOnce : public SceneSystem {
 public:
  void AfterLateUpdate(Scene&) override {
    if (done_) return;
    done_ = true;
    GameplayManager::SetGameplayState(GameplayState::Home_Waiting);
  }

 private:
  bool done_ = false;
};

// A scenario's local clock stands still: the one reading that matters is
// the re-seed after the level's layout, at the set-up.
int64_t ClockOf(const Scenario& s) {
  if (s.clock) return *s.clock;
  // Without a recorded clock the seed picks the second, so different seeds give different
  // readings: seed 7 stands at 12:00:07.
  return Clock::ToTicks(DateTime{2026, 1, 1, 12, 0, 0, 0}) + static_cast<int64_t>(s.seed.value_or(1)) * Clock::kTicksPerSecond;
}

void ApplyProfile(const Scenario::Profile& p) {
  UserData& user = GameManager::User();
  if (p.level) user.Level(*p.level);
  if (p.gold) user.Gold(*p.gold);
  if (p.tutorial) user.Tutorial(*p.tutorial);
  if (p.speed) user.SetUpgradeLevel(UpgradeType::Speed, *p.speed);
  if (p.boost) user.SetUpgradeLevel(UpgradeType::Boost, *p.boost);
  if (p.offline) user.SetUpgradeLevel(UpgradeType::Offline_Earning, *p.offline);
}

// Keys other than "gameplay" mean the user's racer, as Parse lets only those two through. Before
// there is a racer the state is "none", which a scenario can expect.
std::string StateOf(const std::string& key) {
  if (key == "gameplay") return std::string(ToString(GameplayManager::state));
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  return racer ? std::string(ToString(racer->behaviourState)) : "none";
}

// The tolerance loosens =, >= and <= but tightens > and <. With 12.35 wanted and a tolerance of
// 0.01, 12.345 passes ">=" and 12.355 fails ">".
bool Compare(double seen, const std::string& op, double want, double tolerance) {
  if (op == "=") return std::abs(seen - want) <= tolerance;
  if (op == ">=") return seen >= want - tolerance;
  if (op == "<=") return seen <= want + tolerance;
  if (op == ">") return seen > want + tolerance;
  return seen < want - tolerance;  // "<"
}

// Whether an end expectation holds; `seen` says what the race gave.
bool CheckEnd(const Scenario::Expectation& e, const ScenarioOutcome& out, std::string& seen) {
  const RaceResult& race = out.race;
  if (e.key == "result") {
    seen = race.ResultName();
    return seen == e.value;
  }
  // Flight alone gets a tolerance. Height is compared exactly, although the message shows it to
  // four decimals.
  double value = 0, tolerance = 0;
  if (e.key == "placing") value = race.placing;
  else if (e.key == "coins") value = race.coins;
  else if (e.key == "rings") value = race.rings;
  else if (e.key == "gold") value = out.gold;
  else if (e.key == "height") value = out.height;
  else if (e.key == "level") value = race.level;
  else {
    value = race.flight;
    tolerance = 0.5 * Time::kTickSeconds;  // to the tick
  }
  seen = e.key == "flight" || e.key == "height" ? fmt::format("{:.4f}", value) : fmt::format("{}", static_cast<int64_t>(value));
  double want = 0;
  // Parse does not check that an end value is a number, so one that cannot be read fails here as
  // an expectation that does not hold.
  try {
    size_t used = 0;
    want = std::stod(e.value, &used);
    if (used != e.value.size()) return false;
  } catch (...) {
    return false;
  }
  return Compare(value, e.op, want, tolerance);
}

}  // namespace

ScenarioOutcome ScenarioRunner::Run(const Scenario& scenario, const std::function<void()>& prepare) {
  ScenarioOutcome out;
  // The reset comes before prepare, so that what prepare sets up is not wiped.
  StaticState::ResetAll();  // a throwaway profile, in memory
  if (prepare) prepare();
  if (!Resources::IsSafePath(scenario.scene)) {
    out.message = fmt::format("{}: \"{}\" is not a scene inside the assets folder", scenario.name, scenario.scene);
    return out;
  }
  if (scenario.start) Time::StartAt(*scenario.start);
  // The limit is measured from here, while presses and expectations are compared with Time::time()
  // itself. With a start of 100 and a limit of 20 the run ends at 120, and a press 4.5 s in is
  // written as 104.5.
  const float startTime = Time::time();
  Random::InitState(scenario.seed.value_or(1));
  auto clock = std::make_shared<FakeClock>(ClockOf(scenario));
  Clock::Set(clock);
  ApplyProfile(scenario.profile);

  {
    // Made before the scene, so it is subscribed when loading sets up the first race and still
    // exists while the scene is torn down.
    RaceWatch watch;
    int setUps = 0;
    // A continued race is the second set-up: the scene's start makes the first and ContinueOnce
    // the second. Later set-ups are ignored, so the generator is put back once.
    const int raceSetUp = scenario.continued ? 2 : 1;  // the set-up that builds the scenario's race
    watch.onSetUp = [&] {
      if (++setUps != raceSetUp) return;
      if (scenario.random) Random::SetState(*scenario.random);
      // The deal the recorded race was set up from, not the one a replay's
      // own first set-up left.
      if (scenario.themes)
        if (auto deal = ThemeSelection::FromStoredText(*scenario.themes)) ThemeManager::SaveThemeSelect(*deal);
    };
    auto scene = std::make_unique<Scene>();
    Scene::SetActive(scene.get());
    if (scenario.continued) scene->GetOrAddSystem<ContinueOnce>();
    if (!LoadSceneFile(*scene, scenario.scene)) {
      Clock::Set(nullptr);
      out.message = fmt::format("{}: scene {} did not load", scenario.name, scenario.scene);
      return out;
    }

    if (!scenario.pilot.empty()) {
      // The pilot's name is first checked here, since Parse accepts any single word. It shares the
      // scenario's seed, so a rerun starts it the same way.
      std::unique_ptr<Autopilot> pilot = Autopilot::Make(scenario.pilot, static_cast<uint32_t>(scenario.seed.value_or(1)));
      if (!pilot) {
        Clock::Set(nullptr);
        out.message = fmt::format("{}: no autopilot called \"{}\"", scenario.name, scenario.pilot);
        return out;
      }
      scene->GetOrAddSystem<AutopilotRaces>().Configure(std::move(pilot), AutopilotRaces::Options{});
    }
    std::vector<const Scenario::Expectation*> timed, atEnd;
    for (const auto& e : scenario.expectations) (e.atEnd ? atEnd : timed).push_back(&e);
    size_t nextPress = 0;
    const Vec2 finger = Input::ScreenSize() * 0.5f;  // the middle of the screen, away from any button
    auto fail = [&](const Scenario::Expectation& e, const std::string& seen) {
      out.message = fmt::format("{}:{}: {} does not hold: saw {} at t={:.4f}", scenario.name, e.line, e.text, seen, Time::time());
    };

    // An empty message means nothing has failed yet; fail() fills it, and that ends both this loop
    // and the scan of timed expectations.
    while (out.message.empty() && Time::time() - startTime < scenario.limit) {
      // Presses due by the end of the next tick are latched by it.
      const float next = Time::time() + Time::kTickSeconds * Time::timeScale();
      // With a tick of 0.02 s at normal speed and t=1.00, a press at 1.01 is reported now, before
      // the tick that ends at 1.02.
      for (; nextPress < scenario.finger.size() && scenario.finger[nextPress].time <= next; ++nextPress) {
        if (scenario.finger[nextPress].down) Input::ReportPress(finger);
        else Input::ReportRelease(finger);
      }
      scene->Tick(Time::kTickSeconds, false);
      const float now = Time::time(), half = 0.5f * Time::deltaTime();
      for (auto it = timed.begin(); it != timed.end() && out.message.empty();) {
        const Scenario::Expectation& e = **it;
        // Half a tick of slack checks an expectation at the tick nearest its time: with 0.02 s
        // ticks, 4.005 is checked at 4.00. The scan goes on past one that is not due because this
        // list is in file order, not time order.
        if (e.time > now + half) {
          ++it;
          continue;
        }
        const std::string seen = StateOf(e.key);
        if (seen != e.value) fail(e, e.key + "=" + seen);
        else ++out.checked;
        it = timed.erase(it);
      }
      if (!out.message.empty()) break;
      if (!watch.result()) {
        // The race need not finish when no end value is asked for; the run then passes undecided,
        // and its message carries no race line.
        if (timed.empty() && atEnd.empty()) break;  // nothing left to see
        continue;
      }
      // Decided: the end values, then whatever was still to come.
      out.decided = true;
      out.race = *watch.result();
      out.gold = watch.goldAfter();
      out.height = watch.heightAtEnd();
      for (const auto* e : atEnd) {
        std::string seen;
        if (!CheckEnd(*e, out, seen)) {
          fail(*e, e->key + "=" + seen);
          break;
        }
        ++out.checked;
      }
      atEnd.clear();
      // A timed expectation still waiting when the race is decided counts as failed, even if its
      // state would have come later. Those due in this same tick were checked above.
      if (out.message.empty() && !timed.empty())
        fail(*timed.front(), fmt::format("the race decided at t={:.4f}", now));
      break;
    }
    if (out.message.empty() && !out.decided) {
      // At the limit the first unmet timed expectation is reported, or else the first end one.
      const Scenario::Expectation* first = !timed.empty() ? timed.front() : (!atEnd.empty() ? atEnd.front() : nullptr);
      if (first) fail(*first, fmt::format("no decided race by the limit of {} s", scenario.limit));
    }
    if (out.message.empty()) {
      out.passed = true;
      out.message = fmt::format("{}: passed, {} expectations held{}", scenario.name, out.checked,
                                out.decided ? "; " + out.race.Line() + fmt::format(" height={:.2f}", out.height) : "");
    }
    // The scene goes while the watch and the fixed clock are still in place; the clock is handed
    // back after the block.
    scene.reset();
  }
  Clock::Set(nullptr);
  return out;
}

}  // namespace updraft::game
