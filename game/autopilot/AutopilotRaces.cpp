/*
 * Runs a series of races with an autopilot in the player's place and records how each one ends.
 * Configure resets the series and subscribes to the gameplay events; state changes then stamp
 * times into shared members, and a game over, a crash or the time limit hands a result to Finish.
 * AfterLateUpdate drives it frame by frame: it follows the racers, stores a finished race, moves
 * the finger as the pilot decides and taps through to the next race until enough are stored. The
 * text functions turn the stored results into key=value lines.
 */
#include "game/autopilot/AutopilotRaces.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelConstructor.h"
#include "game/level/LevelNode.h"
#include "game/progression/GameManager.h"
#include "game/progression/OfflineEarningController.h"
#include "game/ui/UIGameoverScreen.h"
#include "engine/ui/UISystem.h"

namespace updraft::game {

std::string RaceResult::ResultName() const {
  // The crash handler never fills in region, so the flag has to be asked first.
  if (crashed) return "Crash";
  return std::string(ToString(region));
}

std::string RaceResult::Line() const {
  std::string line =
      fmt::format("race level={} placing={} result={} coins={} rings={} gold={} flight={:.2f}", level, placing,
                  ResultName(), coins, rings, gold, flight);
  // Only a race cut short by maxRaceSeconds carries this field.
  if (!finished) line += " unfinished=1";
  return line;
}

namespace {

// A node's stretch of its line, from its origin: where its pieces stand.
constexpr float kNodeFrom = -6.0f, kNodeTo = 26.0f;

// Report fields are separated by spaces, so a name must be one word: "Wind Mill" becomes
// "Wind_Mill", and an empty name still gives its field a value.
std::string Word(std::string name) {
  std::replace(name.begin(), name.end(), ' ', '_');
  return name.empty() ? std::string("unnamed") : name;
}

// Points into LevelConstructor's own list, so use it at once and don't keep it. A line number out
// of range gives null, which NodesBehind treats as no nodes.
const std::vector<Ref<LevelNode>>* NodesOfLine(int32_t line) {
  const auto& lines = LevelConstructor::nodeLines;
  if (line < 0 || line >= static_cast<int32_t>(lines.size())) return nullptr;
  return &lines[static_cast<size_t>(line)];
}

// The nodes of a line a racer at `x` has flown past, and the one whose
// stretch holds `x` (empty when none does) with its origin's x.
std::vector<std::string> NodesBehind(int32_t line, float x, std::string& inside, float* insideOrigin = nullptr) {
  std::vector<std::string> names;
  inside.clear();
  if (const auto* nodes = NodesOfLine(line)) {
    for (const auto& node : *nodes) {
      if (!node) continue;
      const float origin = node->transform().position().x;
      // A node at origin 100 holds x from 94 up to but not including 126: at 126 it is passed, at
      // 110 the racer is inside, at 90 it is not reached yet.
      if (x >= origin + kNodeTo) {
        names.push_back(Word(node->gameObject().name));
      } else if (x >= origin + kNodeFrom && inside.empty()) {
        // The first node in the list that holds x wins. It is also added to the names, so a node
        // that brings a racer down counts that racer as a pass too, and its kills never exceed its
        // passes in NodeSummary.
        inside = Word(node->gameObject().name);
        if (insideOrigin) *insideOrigin = origin;
        names.push_back(inside);
      }
    }
  }
  return names;
}

}  // namespace

std::string RacerResult::Line() const {
  // A negative landing time prints as "none", and the point is printed only with a crash. Inside a
  // node its x is measured from the node's origin, otherwise it is the world's x.
  return fmt::format("racer line={} who={} result={} placing={} flight={:.2f} landing={} crash={}", line,
                     user ? "user" : "rival", result, placing, flight,
                     landingAt >= 0.0f ? fmt::format("{:.2f}", landingAt) : std::string("none"),
                     crashAt.empty() ? std::string("none") : crashAt) +
         (crashAt.empty() ? std::string() : fmt::format(" at={:.1f},{:.1f}", crashPoint.x, crashPoint.y));
}

std::string RaceResult::GapLine() const {
  std::vector<std::pair<float, int32_t>> crossed;
  for (const RacerResult& r : racers)
    if (r.landingAt >= 0.0f) crossed.emplace_back(r.landingAt, r.line);
  // Pairs sort by time first and by line number on equal times, so the order is the same on each
  // run. The seconds printed are those CloseRacers took from the same times: landings at 4.10 and
  // 4.85 give 0.75.
  std::sort(crossed.begin(), crossed.end());
  if (crossed.size() < 2) return "gap seconds=none";
  return fmt::format("gap seconds={:.2f} first={} next={}", gap, crossed[0].second, crossed[1].second);
}

std::string RaceResult::TimingLine() const {
  std::string approach = "none";
  // Both times count from the start of the flight, so their difference is how long the user took
  // from beginning to land until the race ended: 31.50 less 28.00 gives 3.50.
  for (const RacerResult& r : racers)
    if (r.user && r.landingAt >= 0.0f) approach = fmt::format("{:.2f}", flight - r.landingAt);
  return fmt::format("timing race={:.2f} approach={} reward={}", raceTime, approach, reward);
}

// Counts over the rivals only; the user's racer is the pilot's doing and says nothing of them.
// "ground" and "strip" are entered beforehand so that they are listed even with no races. The map
// keeps the lines in name order.
std::vector<std::string> NodeSummary(const std::vector<RaceResult>& results) {
  std::map<std::string, std::pair<int, int>> nodes;  // passes, kills
  // Coming down outside any node: out of every rival's race.
  for (const char* open : {"ground", "strip"}) nodes[open];
  for (const RaceResult& race : results)
    for (const RacerResult& r : race.racers) {
      if (r.user) continue;
      // Each rival counts once for both, so their passes equal the number of rival runs and kills
      // over passes reads as a rate, as for a node.
      for (const char* open : {"ground", "strip"}) ++nodes[open].first;
      for (const std::string& n : r.passed) ++nodes[n].first;
      if (!r.crashAt.empty()) ++nodes[r.crashAt].second;
    }
  std::vector<std::string> lines;
  for (const auto& [name, counts] : nodes)
    lines.push_back(fmt::format("node name={} passes={} kills={}", name, counts.first, counts.second));
  return lines;
}

std::string RaceSummary(const std::vector<RaceResult>& results) {
  std::map<int32_t, int> placings;
  std::map<std::string, int> kinds = {{"Perfect", 0}, {"Good", 0}, {"Bad", 0}, {"Unknown", 0}, {"Crash", 0}};
  int64_t earned = 0;
  for (const RaceResult& r : results) {
    ++placings[r.placing];
    ++kinds[r.ResultName()];
    // Sums the rewards of the races, not RaceResult::gold, which is the profile's balance after
    // each race.
    earned += r.reward;
  }
  std::string s = fmt::format("summary races={}", results.size());
  for (const auto& [placing, count] : placings) s += fmt::format(" placing{}={}", placing, count);
  for (const char* kind : {"Perfect", "Good", "Bad", "Unknown", "Crash"}) s += fmt::format(" {}={}", kind, kinds[kind]);
  s += fmt::format(" gold={}", earned);
  return s;
}

// The handlers capture this object, so they must be gone before it is.
AutopilotRaces::~AutopilotRaces() { Unsubscribe(); }

void AutopilotRaces::Unsubscribe() {
  if (stateSub_) GameplayManager::OnChangeState.Unsubscribe(stateSub_);
  if (gameoverSub_) GameplayManager::OnGameover.Unsubscribe(gameoverSub_);
  if (crashSub_) GameplayManager::OnCrash.Unsubscribe(crashSub_);
  // The boost subscription lives on the racer itself, so it is undone only while that racer still
  // exists. Ids go back to 0, meaning none, which makes a second call harmless.
  if (CharacterBehaviour* racer = watched_.get(); racer && boostSub_) racer->OnChangeBoost.Unsubscribe(boostSub_);
  stateSub_ = gameoverSub_ = crashSub_ = boostSub_ = 0;
  watched_ = nullptr;
}

void AutopilotRaces::Configure(std::unique_ptr<Autopilot> pilot, const Options& options) {
  // Comes first, or a second Configure would leave the old handlers in place and each event would
  // be handled twice.
  Unsubscribe();
  pilot_ = std::move(pilot);
  options_ = options;
  results_.clear();
  // Without a pilot, as Autopilot::Make gives for an unknown name, the series counts as done at
  // once and the finger stays up.
  configured_ = pilot_ != nullptr;
  done_ = !configured_ || options_.races <= 0;
  racing_ = ended_ = tapped_ = false;
  // The first race may already be standing, with no Home_Waiting still to come, so its clock,
  // level and pilot are readied here as OnState does for later ones. beforeRace is not called for
  // it.
  setUpAt_ = Time::time();
  current_ = RaceResult{};
  current_.level = GameManager::User().level;
  if (pilot_) pilot_->BeginRace();
  stateSub_ = GameplayManager::OnChangeState.Subscribe([this](GameplayState s) { OnState(s); });
  gameoverSub_ = GameplayManager::OnGameover.Subscribe([this](int32_t placing, int32_t reward, AirstripRegionType region) {
    // Starts from a copy of current_ for the level; Finish fills in coins, rings, gold and times,
    // which are the same for both kinds of ending.
    RaceResult r = current_;
    r.placing = placing;
    r.region = region;
    r.reward = reward;
    Finish(r);
  });
  crashSub_ = GameplayManager::OnCrash.Subscribe([this](int32_t placing, int32_t reward, float) {
    RaceResult r = current_;
    r.placing = placing;
    r.crashed = true;
    r.reward = reward;
    Finish(r);
  });
}

void AutopilotRaces::OnState(GameplayState state) {
  switch (state) {
    case GameplayState::Home_Waiting:
      // Runs before the level is read below, so a level the callback sets in the profile is the
      // one the race is recorded under.
      if (options_.beforeRace && !done_) options_.beforeRace();
      // A new race: the level it is for is the profile's level now.
      current_ = RaceResult{};
      racers_.clear();
      pending_ = false;
      current_.level = GameManager::User().level;
      racing_ = ended_ = tapped_ = false;
      // Negative means not started; Finish then reports a time of 0.
      flightStart_ = -1.0f;
      runStart_ = -1.0f;
      setUpAt_ = Time::time();
      if (pilot_) pilot_->BeginRace();
      break;
    case GameplayState::Running:
      racing_ = true;
      runStart_ = Time::time();
      WatchBoosts();
      break;
    case GameplayState::Flying: flightStart_ = Time::time(); break;
    default: break;
  }
}

// Counts the user's racer's boosts: each one a ring flown through.
void AutopilotRaces::WatchBoosts() {
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  // The same racer keeps its one subscription from race to race; a second would count each ring
  // twice. The handler adds to current_, which is fresh for each race.
  if (!racer || racer == watched_.get()) return;
  if (CharacterBehaviour* old = watched_.get(); old && boostSub_) old->OnChangeBoost.Unsubscribe(boostSub_);
  watched_ = racer;
  boostSub_ = racer->OnChangeBoost.Subscribe([this](bool on) {
    if (on) ++current_.rings;
  });
}

void AutopilotRaces::Finish(RaceResult result) {
  // The first ending wins: a later event for the same race is dropped until Home_Waiting clears
  // ended_.
  if (ended_ || done_) return;
  auto user = GameplayManager::UserPlayer();
  if (CharacterBehaviour* racer = user ? user->character.get() : nullptr) result.coins = racer->Coins();
  // Taken from current_ again because that is where the boost handler counts.
  result.rings = current_.rings;
  result.gold = GameManager::User().gold;
  result.flight = flightStart_ >= 0.0f ? Time::time() - flightStart_ : 0.0f;
  result.raceTime = runStart_ >= 0.0f ? Time::time() - runStart_ : 0.0f;
  ended_ = true;
  racing_ = false;
  endedAt_ = Time::time();
  if (options_.watchRacers) {
    // Reported once every racer has come to its own end.
    pendingResult_ = result;
    pending_ = true;
    return;
  }
  results_.push_back(result);
  if (onRaceEnd) onRaceEnd(results_.back());
}

void AutopilotRaces::WatchRacers() {
  const auto& players = GameplayManager::players;
  if (!players) return;
  const float now = Time::time();
  // The list is built on the first look of a race and emptied at Home_Waiting. The first player
  // entry is taken as the user's.
  if (racers_.empty()) {
    for (size_t i = 0; i < players->size(); ++i) {
      const auto& entry = (*players)[i];
      if (!entry || !entry->character) continue;
      Watched w;
      w.racer = entry->character;
      w.result.user = i == 0;
      w.result.line = entry->character->lineIndex;
      racers_.push_back(std::move(w));
    }
  }
  for (size_t i = 0; i < racers_.size(); ++i) {
    Watched& w = racers_[i];
    if (w.ended) continue;
    CharacterBehaviour* racer = w.racer.get();
    // A racer that no longer exists is closed with what was seen of it, or RacersSettled would
    // stay false until the wait ran out.
    if (!racer) {
      w.ended = true;
      w.endAt = now;
      continue;
    }
    if (i < players->size() && (*players)[i]) w.result.placing = (*players)[i]->placement;
    const CharacterState state = racer->behaviourState;
    // The later states count too, since a look once a frame can miss a short TakeOff.
    if (w.takeOffAt < 0.0f &&
        (state == CharacterState::TakeOff || state == CharacterState::Flying || state == CharacterState::Landing))
      w.takeOffAt = now;
    // Kept from the first frame of landing, and measured from the start of the race's flight
    // rather than the racer's own take-off, so that the racers' times can be compared.
    if (w.result.landingAt < 0.0f && state == CharacterState::Landing)
      w.result.landingAt = now - (flightStart_ >= 0.0f ? flightStart_ : now);
    if (state != CharacterState::Die && state != CharacterState::Celebration) continue;
    w.ended = true;
    w.endAt = now;
    std::string inside;
    const Vec3 at = racer->transform().position();
    float origin = 0.0f;
    w.result.passed = NodesBehind(w.result.line, at.x, inside, &origin);
    if (state == CharacterState::Celebration) {
      w.result.result = std::string(ToString(racer->GetLandingRegion()));
    } else {
      w.result.result = "Crash";
      // The node holding the racer is blamed first; outside any node it is the strip if landing
      // had begun, else the ground.
      w.result.crashAt = !inside.empty() ? inside : w.result.landingAt >= 0.0f ? "strip" : "ground";
      // Measured from the node's origin, so crashes at the same piece compare wherever the node
      // stands: origin 100 and a crash at 112.5 give 12.5.
      w.result.crashPoint = Vec2(at.x - (inside.empty() ? 0.0f : origin), at.y);
    }
  }
}

bool AutopilotRaces::RacersSettled() const {
  // An empty list counts as settled, so a race with no racers to follow is not held up.
  for (const Watched& w : racers_)
    if (!w.ended) return false;
  return true;
}

void AutopilotRaces::CloseRacers(RaceResult& result) {
  const float now = Time::time();
  result.racers.clear();
  for (Watched& w : racers_) {
    // A racer still going when the wait runs out is cut off here: it gets the nodes behind it so
    // far and a flight up to now, but no result of its own.
    if (!w.ended) {
      if (CharacterBehaviour* racer = w.racer.get()) {
        std::string inside;
        w.result.passed = NodesBehind(w.result.line, racer->transform().position().x, inside);
      }
      w.endAt = now;
    }
    // The racer's own time in the air: take-off at 12.0 and an end at 40.5 give 28.5, and one that
    // never took off gets 0.
    w.result.flight = w.takeOffAt >= 0.0f ? w.endAt - w.takeOffAt : 0.0f;
    result.racers.push_back(w.result);
  }
  std::sort(result.racers.begin(), result.racers.end(),
            [](const RacerResult& a, const RacerResult& b) { return a.line < b.line; });
  std::vector<float> crossed;
  for (const RacerResult& r : result.racers)
    if (r.landingAt >= 0.0f) crossed.push_back(r.landingAt);
  std::sort(crossed.begin(), crossed.end());
  // The time between the first two to begin landing; -1 when fewer than two did.
  result.gap = crossed.size() >= 2 ? crossed[1] - crossed[0] : -1.0f;
}

void AutopilotRaces::SetFinger(bool down) {
  SetFinger(down, Input::ScreenSize() * 0.5f);  // the middle of the screen, away from any button
}

void AutopilotRaces::SetFinger(bool down, Vec2 at) {
  // Only changes reach the pointer, so callers may state the finger's place on every frame, and
  // presses and releases always alternate.
  if (down == fingerDown_) return;
  fingerDown_ = down;
  if (down) {
    Input::ReportPress(at);
  } else {
    Input::ReportRelease(at);
  }
}

// A tap on the continue button where the screen shows it: down on one frame,
// up on the next, as a finger would. The button reacts once it is shown and
// takes taps (its screen fades in first).
void AutopilotRaces::PressContinue(Scene& scene) {
  UIGameoverScreen* screen = nullptr;
  for (UIGameoverScreen* s : scene.FindObjectsOfType<UIGameoverScreen>())
    if (s->isActiveAndEnabled()) screen = s;
  Button* button = screen ? screen->continueButton.get() : nullptr;
  // With no screen or button to press, the game is sent on directly. The finger is lifted first,
  // as a new race begins with it up.
  if (!button) {
    SetFinger(false);
    GameplayManager::SetGameplayState(GameplayState::Home_Waiting);
    return;
  }
  // Where the button is now (headless, nothing else lays the UI out).
  if (auto* ui = scene.GetSystem<UISystem>()) ui->Layout();
  const RectTransform* rt = RectTransform::Of(button->gameObject());
  const Vec2 at = rt ? rt->screenRect().center() : Input::ScreenSize() * 0.5f;
  // The release goes to the button's present place, so press and release both fall on it. If the
  // tap has no effect, the next frame presses again.
  if (fingerDown_) {
    SetFinger(false, at);
    return;
  }
  if (!screen->ScreenEnable() || !button->IsInteractable() || !rt || rt->groupAlpha() < 0.99f) return;
  SetFinger(true, at);
  ++continueTaps_;
}

// A tap on `button` where the screen shows it, down on one frame and up on
// the next, once it takes taps. False when it is not there to be pressed.
bool AutopilotRaces::Tap(Scene& scene, Button* button) {
  if (!button) return false;
  if (auto* ui = scene.GetSystem<UISystem>()) ui->Layout();
  const RectTransform* rt = RectTransform::Of(button->gameObject());
  if (!rt) return false;
  const Vec2 at = rt->screenRect().center();
  if (fingerDown_) {
    SetFinger(false, at);
    return true;
  }
  // True is returned even while the button takes no taps yet, which tells the caller that it is
  // there and worth waiting for.
  if (button->IsInteractable() && rt->groupAlpha() >= 0.99f) SetFinger(true, at);
  return true;
}

// The offline-earnings popup, when it is up over the home screen: collected
// first, as a returning player does, so the run's tap reaches the race.
bool AutopilotRaces::CollectOfflineEarnings(Scene& scene) {
  // Nearly always no popup: that answer needs no walk of the whole scene.
  if (!OfflineEarningController::AnyPopupShownIn(scene)) return false;
  for (OfflineEarningController* c : scene.FindObjectsOfType<OfflineEarningController>()) {
    const Animator* popup = c->screenContent.get();
    // The controller can be active with its popup closed; the animator's flag tells whether it is
    // open.
    if (!c->isActiveAndEnabled() || !popup || !popup->GetBool("Enable")) continue;
    if (Tap(scene, c->collectButton.get())) return true;
  }
  return false;
}

void AutopilotRaces::AfterLateUpdate(Scene& scene) {
  if (!configured_ || done_) {
    SetFinger(false);
    return;
  }
  const float now = Time::time();
  // Goes on after the user's race has ended, while the result is pending, so that the rivals can
  // finish theirs.
  if (options_.watchRacers && (racing_ || pending_)) WatchRacers();
  if (pending_) {
    SetFinger(false);
    // Waits for the last racer, but no longer than racersWait after the user's end.
    if (!RacersSettled() && now - endedAt_ < options_.racersWait) return;
    pending_ = false;
    CloseRacers(pendingResult_);
    results_.push_back(pendingResult_);
    // Restarts the clock, so continueDelay runs from the report and not from the user's end.
    endedAt_ = now;
    if (onRaceEnd) onRaceEnd(results_.back());
    return;
  }
  if (ended_) {
    if (now - endedAt_ < options_.continueDelay) {
      SetFinger(false);
      return;
    }
    // Asked only after the delay, so the last race's end screen also stays up that long.
    if (static_cast<int>(results_.size()) >= options_.races) {
      SetFinger(false);
      done_ = true;
      return;
    }
    PressContinue(scene);
    return;
  }
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer) return;
  // Counted from the set-up, so time spent on the home screen is included and a race that never
  // starts is ended as well.
  if (now - setUpAt_ > options_.maxRaceSeconds) {
    RaceResult r = current_;
    r.placing = user->placement;
    r.finished = false;
    Finish(r);
    return;
  }
  switch (racer->behaviourState) {
    case CharacterState::Idle:
      // While the popup is up, the start tap waits and the finger belongs to its button.
      if (CollectOfflineEarnings(scene)) break;
      // A tap that did not start the run (something over the screen took
      // it) is given again after a while.
      if (tapped_ && now - tappedAt_ >= kTapAgainSeconds) tapped_ = false;
      // The tap: down once the race has stood for a moment, with the finger
      // lifted for at least a frame before.
      if (!tapped_ && now - setUpAt_ >= options_.tapDelay) {
        // A repeated tap finds the finger still down from the last one: this frame lifts it and
        // the next presses. tapped_ is set only with the press, so the lift does not pass for a
        // tap.
        if (fingerDown_) {
          SetFinger(false);
        } else {
          SetFinger(true);
          tapped_ = true;
          tappedAt_ = now;
        }
      }
      break;
    case CharacterState::Die:
    case CharacterState::Celebration: SetFinger(false); break;
    // Running and taking off come here too, so the pilot decides from the first frame after Idle
    // whether the starting tap is held or let go.
    default: SetFinger(pilot_->Decide(*racer)); break;
  }
}

}  // namespace updraft::game
