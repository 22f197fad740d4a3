// Paying a returning player for the time away: the stored clock, what each
// absence earns, the popup and its collect button.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

#include "GameTestUtil.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/Clock.h"
#include "engine/io/PreferenceMirror.h"
#include "engine/io/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/progression/GameManager.h"
#include "game/progression/OfflineDate.h"
#include "game/progression/OfflineEarningController.h"

namespace updraft::game {
namespace {

using testing::ScratchAssets;

// A clock whose local time sits `offsetHours` from UTC (time zones, daylight saving).
class ZonedClock : public ClockSource {
 public:
  int64_t utc = Clock::ToTicks(DateTime{2026, 12, 23, 14, 5, 9, 0});
  double offsetHours = 0;
  int64_t NowTicks() override { return utc + static_cast<int64_t>(offsetHours * 3600) * Clock::kTicksPerSecond; }
  int64_t UtcNowTicks() override { return utc; }
  void Advance(double seconds) { utc += static_cast<int64_t>(seconds * Clock::kTicksPerSecond); }
};

class OfflineEarningTest : public testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    PreferenceStore::DeleteKey(OfflineEarningController::dataKey);
    enable = Resources::Load<AnimatorController>("Animations/Enable");
    assets = std::make_unique<ScratchAssets>();
    // One coin a second, from a minute of absence up to an hour.
    assets->Write("Settings/Upgrade Settings", "UpgradeDataAsset",
                  R"({"data": {"offlineEarning": [{"minSecondsTime": 60, "maxSecondsTime": 3600, "goldPerMinute": 60}]}})");
    Clock::Set(clock);
  }
  void TearDown() override {
    PreferenceStore::DeleteKey(OfflineEarningController::dataKey);
    assets.reset();
    GameTest::TearDown();
  }

  // The popup as the main scene has it; its Start is the first login.
  OfflineEarningController* MakeController() {
    GameObject* popup = scene.CreateObject("Offline Earning Popup");
    auto* animator = popup->AddComponent<Animator>();
    animator->SetController(enable);
    auto* c = popup->AddComponent<OfflineEarningController>();
    c->screenContent = animator;
    c->earningCount = scene.CreateObject("Count", &popup->transform())->AddComponent<Text>();
    c->collectButton = scene.CreateObject("Collect", &popup->transform())->AddComponent<Button>();
    return c;
  }
  // Goes away for `seconds` and comes back.
  void Away(OfflineEarningController* c, double seconds) {
    c->OnApplicationPause(true);
    clock->Advance(seconds);
    c->OnApplicationPause(false);
  }
  static bool Shown(OfflineEarningController* c) { return c->screenContent->GetBool("Enable"); }
  static std::string Amount(OfflineEarningController* c) { return c->earningCount->text; }
  static OfflineDate Stored() {
    return OfflineDate::FromStoredText(PreferenceStore::GetString(OfflineEarningController::dataKey)).value();
  }

  std::shared_ptr<AnimatorController> enable;
  std::unique_ptr<ScratchAssets> assets;
  std::shared_ptr<ZonedClock> clock = std::make_shared<ZonedClock>();
  Scene scene;
};

TEST_F(OfflineEarningTest, FirstRunShowsNothingAndLeavingStoresTheClock) {
  auto* c = MakeController();
  c->Login();
  EXPECT_FALSE(Shown(c));
  clock->Advance(30);
  c->Logout();
  EXPECT_EQ(PreferenceStore::GetString(OfflineEarningController::dataKey),
            R"({"disconnectDateJson":"2026-12-23T14:05:39.0000000Z","accumulatedTime":0.0})");
}

TEST_F(OfflineEarningTest, WhatOneAbsenceEarns) {
  const struct {
    double seconds;
    bool shown;
    const char* amount;
  } cases[] = {
      {59.5, false, ""},       // too short
      {60.0, true, "60"},      // exactly the shortest paid absence
      {600.0, true, "600"},
      {3600.0, true, "3600"},
      {400.0 * 86400, true, "3600"},  // a clock set far forward pays the cap
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.seconds);
    StaticState::ResetAll();
    Clock::Set(clock);
    PreferenceStore::DeleteKey(OfflineEarningController::dataKey);
    auto* c = MakeController();
    c->Login();
    Away(c, k.seconds);
    EXPECT_EQ(Shown(c), k.shown);
    EXPECT_EQ(Amount(c), k.amount);
    EXPECT_DOUBLE_EQ(OfflineEarningController::uncollectedTime, k.seconds);
  }
}

TEST_F(OfflineEarningTest, ShortAbsencesAddUpAndAnUncollectedPopupGrows) {
  auto* c = MakeController();
  c->Login();
  Away(c, 25);
  Away(c, 25);
  EXPECT_FALSE(Shown(c));
  Away(c, 25);
  EXPECT_TRUE(Shown(c));
  EXPECT_EQ(Amount(c), "75");
  Away(c, 30);  // shown, not collected
  EXPECT_EQ(Amount(c), "105");
  ASSERT_EQ(c->collectButton->onClick.ListenerCount(), 1u);
  EXPECT_TRUE(c->collectButton->Click());
  EXPECT_EQ(GameManager::User().gold, 105) << "the new amount, not the first";
}

TEST_F(OfflineEarningTest, CollectingTwiceIsImpossible) {
  auto* c = MakeController();
  c->Login();
  Away(c, 120);
  EXPECT_TRUE(c->collectButton->Click());
  EXPECT_FALSE(Shown(c));
  c->collectButton->Click();
  EXPECT_EQ(GameManager::User().gold, 120);
  EXPECT_EQ(c->collectButton->onClick.ListenerCount(), 0u);
  EXPECT_EQ(OfflineEarningController::uncollectedTime, 0.0);
}

TEST_F(OfflineEarningTest, AClockSetBackTakesTimeOff) {
  auto* c = MakeController();
  c->Login();
  Away(c, 50);  // carried: 50 s
  Away(c, -20);
  EXPECT_DOUBLE_EQ(OfflineEarningController::uncollectedTime, 30.0);
  EXPECT_FALSE(Shown(c));
  Away(c, 40);
  EXPECT_EQ(Amount(c), "70");
}

TEST_F(OfflineEarningTest, AKillAfterCollectingNeverPaysTheSameAbsenceAgain) {
  const auto dir = std::filesystem::temp_directory_path() / ("updraft-offline-kill-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  PreferenceStore::SetDataDir(dir.string());
  auto* c = MakeController();
  c->Login();
  Away(c, 600);
  ASSERT_TRUE(c->collectButton->Click());
  EXPECT_EQ(GameManager::User().gold, 600);

  // Killed: no logout. The next run reads what is on disk.
  clock->Advance(20);
  scene.Destroy(&c->gameObject());
  StaticState::ResetAll();
  Clock::Set(clock);
  PreferenceStore::SetDataDir(dir.string());
  EXPECT_EQ(GameManager::User().gold, 600);
  auto* again = MakeController();
  again->Login();
  EXPECT_FALSE(Shown(again));
  EXPECT_DOUBLE_EQ(OfflineEarningController::uncollectedTime, 20.0) << "only the time since the collection";

  // Killed right after a login that showed, but did not collect, a popup.
  Away(again, 100);  // 120 s carried
  StaticState::ResetAll();
  Clock::Set(clock);
  PreferenceStore::SetDataDir(dir.string());
  clock->Advance(5);
  auto* third = MakeController();
  third->Login();
  EXPECT_DOUBLE_EQ(OfflineEarningController::uncollectedTime, 125.0) << "the 120 s once, plus 5 s";
  PreferenceStore::DeleteKey(OfflineEarningController::dataKey);
  PreferenceStore::DeleteKey(UserData::databaseKey);
  PreferenceStore::Save();
  std::filesystem::remove_all(dir);
}

// Every file a save leaves on disk while collecting: none may hold the
// coins paid and the absence still carried (a kill there pays it again).
TEST_F(OfflineEarningTest, NoSaveWhileCollectingHoldsTheCoinsAndTheOldClockTogether) {
  // Every text the store writes, seen through a mirror as a browser keeps it.
  struct Recorder : MemoryMirror {
    std::vector<std::string> files;
    bool Write(const std::string& name, const std::string& text) override {
      if (name == PreferenceStore::kFileName) files.push_back(text);
      return MemoryMirror::Write(name, text);
    }
  };
  auto recorder = std::make_shared<Recorder>();
  const auto dir = std::filesystem::temp_directory_path() / ("updraft-offline-collect-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  PreferenceStore::SetDataDir(dir.string());
  PreferenceMirror::Set(recorder);
  auto* c = MakeController();
  c->Login();
  Away(c, 600);
  ASSERT_EQ(Amount(c), "600");
  recorder->files.clear();
  ASSERT_TRUE(c->collectButton->Click());
  ASSERT_FALSE(recorder->files.empty());
  for (const std::string& text : recorder->files) {
    const Json file = Json::parse(text);
    const Json profile = Json::parse(file.value(UserData::databaseKey, std::string("{}")));
    const auto date = OfflineDate::FromStoredText(file.value(OfflineEarningController::dataKey, std::string()));
    ASSERT_TRUE(date.has_value()) << text;
    const bool paid = profile.value("gold", 0) == 600;
    EXPECT_FALSE(paid && date->accumulatedTime > 0) << "coins and the old clock in one file: " << text;
  }
  const Json last = Json::parse(recorder->files.back());
  EXPECT_EQ(Json::parse(last[UserData::databaseKey].get<std::string>())["gold"], 600);
  PreferenceMirror::Set(nullptr);
  StaticState::ResetAll();
  std::filesystem::remove_all(dir);
}

TEST_F(OfflineEarningTest, TimeZonesDoNotMatterAndAnUnreadableDateCountsAsNoGap) {
  auto* c = MakeController();
  c->Login();
  clock->offsetHours = 2;
  c->Logout();
  clock->Advance(90);
  clock->offsetHours = -5;  // flew west, daylight saving ended, ...
  c->Login();
  EXPECT_DOUBLE_EQ(OfflineEarningController::uncollectedTime, 90.0);

  // A record from a build that stored local text, or a damaged one.
  std::vector<std::string> lines;
  Log::SetSink([&](const LogLine& l) { lines.push_back(l.text); });
  c->Logout();
  PreferenceStore::SetString(OfflineEarningController::dataKey,
                             R"({"disconnectDateJson":"12/23/2026 14:05:09","accumulatedTime":40.0})");
  clock->Advance(3000);
  c->Login();
  Log::SetSink({});
  EXPECT_DOUBLE_EQ(OfflineEarningController::uncollectedTime, 40.0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot be read"), std::string::npos) << lines[0];
  EXPECT_TRUE(OfflineDate::ParseUtc(Stored().disconnectDateJson).has_value()) << "re-anchored";

  PreferenceStore::SetString(OfflineEarningController::dataKey, "{not json");
  c->Logout();
  c->Login();
  EXPECT_DOUBLE_EQ(OfflineEarningController::uncollectedTime, 40.0);
}

// The autopilot asks every idle frame whether a popup waits to be collected;
// the live list it asks must say what a walk of the scene says.
TEST_F(OfflineEarningTest, APopupShownIsFoundAsAWalkOfTheSceneFindsIt) {
  auto walk = [this] {
    for (OfflineEarningController* c : scene.FindObjectsOfType<OfflineEarningController>())
      if (c->isActiveAndEnabled() && c->screenContent && c->screenContent->GetBool("Enable")) return true;
    return false;
  };
  EXPECT_FALSE(OfflineEarningController::AnyPopupShownIn(scene)) << "no controller";
  auto* a = MakeController();
  auto* b = MakeController();
  b->screenContent = nullptr;  // a popup without its content shows nothing
  b->SetEarningPopup(true);
  const struct {
    const char* step;
    std::function<void()> change;
    bool shown;
  } steps[] = {
      {"hidden", [] {}, false},
      {"shown", [&] { a->SetEarningPopup(true); }, true},
      {"controller off", [&] { a->SetEnabled(false); }, false},
      {"controller on", [&] { a->SetEnabled(true); }, true},
      {"object inactive", [&] { a->gameObject().SetActive(false); }, false},
      {"object active", [&] { a->gameObject().SetActive(true); }, true},
      {"hidden again", [&] { a->SetEarningPopup(false); }, false},
      {"shown, then removed", [&] {
         a->SetEarningPopup(true);
         scene.Destroy(&a->gameObject());
       }, false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.change();
    EXPECT_EQ(OfflineEarningController::AnyPopupShownIn(scene), s.shown);
    EXPECT_EQ(walk(), s.shown);
  }
  {
    // A popup shown in another scene is not this one's, and leaves no trace
    // once that scene is gone.
    Scene other;
    GameObject* o = other.CreateObject("Other Popup");
    auto* animator = o->AddComponent<Animator>();
    animator->SetController(enable);
    auto* c = o->AddComponent<OfflineEarningController>();
    c->screenContent = animator;
    c->SetEarningPopup(true);
    EXPECT_TRUE(OfflineEarningController::AnyPopupShownIn(other));
    EXPECT_FALSE(OfflineEarningController::AnyPopupShownIn(scene));
  }
  auto* d = MakeController();
  d->SetEarningPopup(true);
  EXPECT_TRUE(OfflineEarningController::AnyPopupShownIn(scene)) << "a new controller counts";
}

}  // namespace
}  // namespace updraft::game
