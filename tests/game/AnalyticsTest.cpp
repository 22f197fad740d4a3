// What each race reports, the texts it is reported with, and the social
// client's activations.
#include <gtest/gtest.h>

#include <memory>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"
#include "game/services/AnalyticsManager.h"

namespace updraft::game {
namespace {

// The fixture keeps its own shared pointers to both recording clients, so a test can still read
// what they recorded after the manager is destroyed. Declaring them before any test body runs also
// means each test starts with empty recordings.
class AnalyticsTest : public testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Set before AddComponent, because the manager takes its clients from this factory; set later,
    // it would miss the recording ones.
    AnalyticsManager::clientFactory = [this] { return AnalyticsClients{analytics, social}; };
    manager = scene.CreateObject("Analytics")->AddComponent<AnalyticsManager>();
  }

  std::shared_ptr<RecordingAnalyticsClient> analytics = std::make_shared<RecordingAnalyticsClient>();
  std::shared_ptr<RecordingSocialClient> social = std::make_shared<RecordingSocialClient>();
  Scene scene;
  AnalyticsManager* manager = nullptr;
};

TEST_F(AnalyticsTest, RaceEventsCarryTheLevelTheResultAndTheCoins) {
  EXPECT_EQ(analytics->initializeCalls, 1);
  GameplayManager::OnStart.Raise();
  // Placings count from 0, so 0 is reported as 1ST. The user's level is still 0 here and is
  // reported as Level 1.
  GameplayManager::OnGameover.Raise(0, 120, AirstripRegionType::Perfect);
  // Changed between two races to show that the level is read when an event is raised: the later
  // reports say Level 5, while those already recorded keep Level 1.
  GameManager::User().level = 4;
  GameplayManager::OnGameover.Raise(2, 35, AirstripRegionType::Unknown);
  GameplayManager::OnCrash.Raise(1, 17, 0.456f);

  ProgressionEvent start{ProgressionStatus::Start, "Level 1", "", "", std::nullopt};
  ProgressionEvent won{ProgressionStatus::Complete, "Level 1", "Finished in 1ST", "Landing on Perfect region", 120};
  ProgressionEvent outside{ProgressionStatus::Complete, "Level 5", "Finished in 3RD", "Landing on Unknown region", 35};
  // A crash reports progress in place of a placing: 0.456 is 45.6 percent, rounded to 46. It has
  // no landing text, but its coins are still sent.
  ProgressionEvent crash{ProgressionStatus::Fail, "Level 5", "Completed 46 percent of level", "", 17};
  EXPECT_EQ(analytics->events, (std::vector<ProgressionEvent>{start, won, outside, crash}));
}

TEST_F(AnalyticsTest, TextsForPlacingsAndProgress) {
  // 10 and 20 guard the suffix rule: 11 takes TH although it ends in 1, while 21 goes back to ST.
  const struct {
    int placing;
    const char* text;
  } placings[] = {{0, "Finished in 1ST"}, {1, "Finished in 2ND"}, {2, "Finished in 3RD"}, {3, "Finished in 4TH"},
                  {10, "Finished in 11TH"}, {20, "Finished in 21ST"}};
  for (const auto& c : placings) EXPECT_EQ(manager->GetPlacingString(c.placing), c.text);

  // 0.125 is 12.5 percent and rounds up to 13, where rounding half to even would give 12. Progress
  // is not capped at 1: 12.3456 becomes 1234.56, shown as 1,235 with a thousands separator.
  const struct {
    float progress;
    const char* text;
  } progress[] = {{0.456f, "Completed 46 percent of level"}, {0.0f, "Completed 0 percent of level"},
                  {1.0f, "Completed 100 percent of level"}, {0.125f, "Completed 13 percent of level"},
                  {12.3456f, "Completed 1,235 percent of level"}};
  for (const auto& c : progress) EXPECT_EQ(manager->GetLevelProgressString(c.progress), c.text);
  EXPECT_EQ(manager->GetLevelString(0), "Level 1");
  EXPECT_EQ(manager->GetLandingString(AirstripRegionType::Bad), "Landing on Bad region");
}

TEST_F(AnalyticsTest, ActivationOnlyOnceTheSocialClientIsReady) {
  manager->OnApplicationPause(false);  // resumed before the client is ready
  EXPECT_EQ(social->activations, 0);
  social->FinishInitialize();  // its completion sends the first activation
  EXPECT_EQ(social->activations, 1);
  // Pausing sends nothing; the next activation comes with the resume.
  manager->OnApplicationPause(true);
  EXPECT_EQ(social->activations, 1);
  manager->OnApplicationPause(false);
  EXPECT_EQ(social->activations, 2);
}

TEST_F(AnalyticsTest, AGoneManagerReportsNothing) {
  // The subscriptions are static and outlive the scene, so the manager has to remove its own three
  // handlers when it goes.
  scene.Destroy(&manager->gameObject());
  scene.Tick(1.0f / 60.0f, false);
  EXPECT_EQ(GameplayManager::OnStart.Count(), 0u);
  EXPECT_EQ(GameplayManager::OnGameover.Count(), 0u);
  EXPECT_EQ(GameplayManager::OnCrash.Count(), 0u);
  GameplayManager::OnStart.Raise();
  EXPECT_TRUE(analytics->events.empty());
  social->FinishInitialize();  // a late completion after the manager went
  // The completion still activates the client once, so it must not depend on the manager being
  // alive.
  EXPECT_EQ(social->activations, 1);
}

}  // namespace
}  // namespace updraft::game
