// The main scene's screens, headless, through whole races under an
// autopilot that only taps: home screen, race screen, game-over panel and
// its continue button, and home again.
#include <string>
#include <vector>

#include "ScreensTestKit.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/Clock.h"
#include "engine/io/SceneFile.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotRaces.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/ui/UIGameoverScreen.h"
#include "game/ui/UIHomeScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/UITutorialScreen.h"

namespace updraft::game {
namespace {

using screens_test::ScreensTest;

// Runs the real main scene without a window and checks that the screens follow the gameplay state.
// One test lets an autopilot play two races while a listener records each state with the screen it
// brought up. The other loads the scene, drops it and loads it again, comparing listener counts,
// because the gameplay events are static and outlive a scene. SetUp fixes the clock and the random
// seed so that runs can be repeated.
class MainSceneScreens : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    Clock::Set(std::make_shared<FakeClock>(Clock::ToTicks(DateTime{2026, 1, 1, 12, 0, 0, 0})));
    Random::InitState(3);
  }
  void TearDown() override {
    // The clock is shared by the whole process, so the fake one must not stay for later tests.
    Clock::Set(nullptr);
    ScreensTest::TearDown();
  }
  // Gives the first object of the type, or null when the scene has none, so callers check before
  // use.
  template <class T>
  T* Find() {
    auto all = scene->FindObjectsOfType<T>();
    return all.empty() ? nullptr : all.front();
  }
};

TEST_F(MainSceneScreens, RacesGoThroughTheScreensAndContinueIsTapped) {
  // Has to exist before the load, or errors logged while the scene is read would be missed.
  LogCapture log;
  ASSERT_TRUE(LoadSceneFile(*scene, "Scenes/Main"));
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  auto* home = Find<UIHomeScreen>();
  auto* gameover = Find<UIGameoverScreen>();
  auto* lesson = Find<UITutorialScreen>();
  ASSERT_TRUE(home && gameover && lesson);

  auto& races = scene->GetOrAddSystem<AutopilotRaces>();
  AutopilotRaces::Options options;
  options.races = 2;
  options.maxRaceSeconds = 90.0f;
  races.Configure(Autopilot::Make("aim", 3), options);

  // What is on screen at each gameplay state, as the races go.
  std::vector<std::string> seen;
  bool lessonShown = false;
  // The first tick brings up the home screen. The listener is added only afterwards, so the list
  // starts with the race and not with that opening change.
  Tick();
  ASSERT_TRUE(home->ScreenEnable());
  UIManager::OnChangeScreen.Subscribe([&](ScreenType s) {
    seen.push_back(std::string(ToString(GameplayManager::state)) + ">" + std::string(ToString(s)));
  });
  // A cap so that a stuck race cannot hang the test: 12000 ticks are 200 seconds at 60 a second, a
  // little more than two races of at most 90.
  for (int i = 0; i < 60 * 200 && !races.done(); ++i) {
    Tick();
    // The lesson may come and go within a race, so having seen it once is remembered.
    lessonShown = lessonShown || lesson->ScreenEnable();
  }
  ASSERT_TRUE(races.done());
  ASSERT_EQ(races.results().size(), 2u);
  // Only the first result is continued from. The second ends the run, which is why the game-over
  // screen is still up below.
  EXPECT_EQ(races.continueTaps(), 1) << "one tap on continue between the two races";
  EXPECT_TRUE(lessonShown) << "a fresh profile gets the first-glide lesson";
  EXPECT_TRUE(GameManager::User().tutorial);
  // Each state change routes to its screen.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(seen[0], "Running>Gameplay");
  EXPECT_EQ(seen[1], "Flying>Gameplay");
  // The flight may end in a landing or a crash, so either is accepted, provided the screen matches
  // the state.
  const std::string end = seen[3];
  EXPECT_TRUE(end == "Game_Over>Gameover" || end == "Crash>Crash") << end;
  EXPECT_EQ(seen[4], "Home_Waiting>Home");
  EXPECT_TRUE(gameover->ScreenEnable()) << "the second race's result is on screen";
  EXPECT_FALSE(home->ScreenEnable());
  EXPECT_GT(GameManager::User().gold, 0);
}

TEST_F(MainSceneScreens, ASecondGameInOneProcessHearsEachRaceOnce) {
  ASSERT_TRUE(LoadSceneFile(*scene, "Scenes/Main"));
  Tick();
  // What one loaded game subscribes, taken as the measure for the second. Had the first left
  // listeners behind, the later counts would be higher.
  const size_t overs = GameplayManager::OnGameover.Count(), changes = GameplayManager::OnChangeState.Count();
  scene.reset();  // the scene goes; its screens let go of the race's events
  EXPECT_EQ(GameplayManager::OnGameover.Count(), 0u);
  EXPECT_EQ(GameplayManager::OnCrash.Count(), 0u);
  scene = std::make_unique<Scene>();
  // The old active scene is gone, so the new one takes its place before anything is loaded into
  // it.
  Scene::SetActive(scene.get());
  ASSERT_TRUE(LoadSceneFile(*scene, "Scenes/Main"));
  Tick();
  EXPECT_EQ(GameplayManager::OnGameover.Count(), overs);
  EXPECT_EQ(GameplayManager::OnChangeState.Count(), changes);
  EXPECT_EQ(UIManager::uiScreen, ScreenType::Home);
  auto homes = scene->FindObjectsOfType<UIHomeScreen>();
  ASSERT_EQ(homes.size(), 1u);
  // uiScreen is static and may still say Home from the first game, so the screen itself is checked
  // as well.
  EXPECT_TRUE(homes.front()->ScreenEnable()) << "the reloaded home screen shows";
}

}  // namespace
}  // namespace updraft::game
