// One whole round of the game in a real window, driven by mouse events sent
// to the window as a player's clicks would be: the home screen, a tap that
// buys an upgrade, the tap that starts the run, the first-glide lesson, the
// glide (a pilot decides when to hold), the landing, the game-over panel
// with its reward and receipt, continue, and the home screen again with the
// new balance and level. What is on screen is read from the screens.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/Clock.h"
#include "engine/io/SceneFile.h"
#include "engine/platform/AppLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UI.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIGameoverScreen.h"
#include "game/ui/UIHomeScreen.h"
#include "game/ui/UIManager.h"
#include "game/ui/UITutorialScreen.h"

namespace updraft::game {
namespace {

class WindowLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    PrepareGameRuntime();
    Clock::Set(std::make_shared<FakeClock>(Clock::ToTicks(DateTime{2026, 1, 1, 12, 0, 0, 0})));
    Random::InitState(3);
    WindowOptions options;
    options.width = 360;
    options.height = 640;
    std::string error;
    window = Window::Create(options, &error);
    if (!window) GTEST_SKIP() << "no window here: " << error;
    scene = std::make_unique<Scene>();
    Scene::SetActive(scene.get());
    RenderSystem::Of(*scene);
  }
  void TearDown() override {
    loop.reset();
    scene.reset();
    window.reset();
    Clock::Set(nullptr);
    StaticState::ResetAll();
  }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(loop->RunFrame());
  }
  // Runs frames until `done` holds, at most `limit` of them.
  template <class F>
  bool FramesUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (!loop->RunFrame()) return false;
    }
    return done();
  }
  // A mouse event at a point of the drawable in pixels from the bottom left,
  // in the window's own coordinates (points from the top left).
  void Mouse(Uint32 type, Vec2 pixels) {
    int pw = 0, ph = 0, w = 0, h = 0;
    SDL_GL_GetDrawableSize(window->sdl(), &pw, &ph);
    SDL_GetWindowSize(window->sdl(), &w, &h);
    SDL_Event e{};
    const int x = static_cast<int>(pixels.x * w / pw), y = static_cast<int>((ph - pixels.y) * h / ph);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = SDL_GetWindowID(window->sdl());
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = SDL_GetWindowID(window->sdl());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  void Press(Vec2 at) {
    Mouse(SDL_MOUSEMOTION, at);
    Mouse(SDL_MOUSEBUTTONDOWN, at);
    down = true;
  }
  void Release(Vec2 at) {
    Mouse(SDL_MOUSEBUTTONUP, at);
    down = false;
  }
  void Click(Vec2 at) {
    Press(at);
    Frames(2);
    Release(at);
    Frames(2);
  }
  Vec2 Centre(Component* c) {
    return RectTransform::Of(c->gameObject())->screenRect().center();  // laid out by the last drawn frame
  }
  Vec2 Middle() {
    int pw = 0, ph = 0;
    SDL_GL_GetDrawableSize(window->sdl(), &pw, &ph);
    return Vec2(pw * 0.5f, ph * 0.5f);
  }
  template <class T>
  T* Find() {
    auto all = scene->FindObjectsOfType<T>();
    return all.empty() ? nullptr : all.front();
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<AppLoop> loop;
  bool down = false;
};

TEST_F(WindowLoop, AWholeRoundThroughTheScreensWithClicksOnly) {
  UserData& user = GameManager::User();
  user.gold = 200;  // enough for one upgrade; the lesson has not been had
  ASSERT_TRUE(LoadSceneFile(*scene, "Scenes/Main"));
  loop = std::make_unique<AppLoop>(*scene, window.get());
  loop->SetFixedStep(true);
  auto* home = Find<UIHomeScreen>();
  auto* gameover = Find<UIGameoverScreen>();
  auto* lesson = Find<UITutorialScreen>();
  ASSERT_TRUE(home && gameover && lesson);
  Frames(30);

  // The home screen, and a tap that buys the first speed level.
  ASSERT_EQ(UIManager::uiScreen, ScreenType::Home);
  ASSERT_TRUE(home->ScreenEnable());
  EXPECT_EQ(home->level->text, "LEVEL 1");
  UIUpgradeButton* speed = nullptr;
  for (auto* b : scene->FindObjectsOfType<UIUpgradeButton>())
    if (b->type == UpgradeType::Speed) speed = b;
  ASSERT_TRUE(speed && speed->affordable());
  const int price = speed->GetLevelCost(1);
  Click(Centre(speed->button.get()));
  EXPECT_EQ(user.upgradeData.speedLevel, 1);
  EXPECT_EQ(user.gold, 200 - price);
  auto* coins = Find<UIUserResource>();
  ASSERT_TRUE(coins);
  EXPECT_EQ(coins->coinText->text, std::to_string(200 - price));

  // The tap that starts the run, away from every button.
  Click(Middle());
  ASSERT_EQ(GameplayManager::state, GameplayState::Running);
  EXPECT_EQ(UIManager::uiScreen, ScreenType::Gameplay);
  EXPECT_FALSE(home->ScreenEnable());

  // The glide: a pilot decides, the mouse holds and lets go.
  auto pilot = Autopilot::Make("aim", 3);
  pilot->BeginRace();
  bool lessonShown = false, slowed = false;
  const bool ended = FramesUntil([&] {
    const GameplayState s = GameplayManager::state;
    if (s == GameplayState::Game_Over || s == GameplayState::Crash) return true;
    lessonShown = lessonShown || lesson->ScreenEnable();
    slowed = slowed || Time::timeScale() < 0.5f;
    auto entry = GameplayManager::UserPlayer();
    CharacterBehaviour* racer = entry ? entry->character.get() : nullptr;
    const bool hold = racer && pilot->Decide(*racer);
    if (hold && !down) Press(Middle());
    if (!hold && down) Release(Middle());
    return false;
  }, 60 * 150);
  if (down) Release(Middle());
  ASSERT_TRUE(ended) << "the race did not end";
  EXPECT_TRUE(lessonShown) << "the first glide of a new player shows the lesson";
  EXPECT_TRUE(slowed);
  EXPECT_TRUE(user.tutorial);
  ASSERT_EQ(GameplayManager::state, GameplayState::Game_Over) << "the pilot crashed";

  // The game-over panel with its reward and the receipt.
  Frames(90);
  EXPECT_EQ(UIManager::uiScreen, ScreenType::Gameover);
  ASSERT_TRUE(gameover->ScreenEnable());
  EXPECT_TRUE(gameover->gameoverContent->activeInHierarchy());
  EXPECT_FALSE(gameover->crashContent->activeInHierarchy());
  const int reward = GameplayManager::lastReward.total;
  EXPECT_GT(reward, 0);
  EXPECT_EQ(gameover->gameoverRewardValue->text, "+" + std::to_string(reward)) << "counted up to the reward";
  const std::string receipt = gameover->gameoverReceipt->labels->text;
  EXPECT_NE(receipt.find("RACE VALUE"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("TOTAL"), std::string::npos) << receipt;
  EXPECT_NE(gameover->gameoverReceipt->values->text.find(std::to_string(reward)), std::string::npos);

  // Continue, and the home screen with the new balance and level.
  Click(Centre(gameover->continueButton.get()));
  EXPECT_EQ(GameplayManager::state, GameplayState::Home_Waiting);
  Frames(30);
  EXPECT_EQ(UIManager::uiScreen, ScreenType::Home);
  EXPECT_TRUE(home->ScreenEnable());
  EXPECT_FALSE(gameover->ScreenEnable());
  EXPECT_EQ(user.gold, 200 - price + reward);
  EXPECT_EQ(coins->coinText->text, std::to_string(user.gold));
  EXPECT_EQ(home->level->text, "LEVEL " + std::to_string(user.level + 1));
}

}  // namespace
}  // namespace updraft::game
