// Which screen is current and which contents show, as the gameplay state moves.
#include <string>
#include <vector>

#include "ScreensTestKit.h"
#include "engine/anim/Animator.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/ui/UIManager.h"

namespace updraft::game {
namespace {

using screens_test::ScreensTest;

// A content that writes down when it is initialised and disabled.
class RecordingContent : public UIScreenContent {
  UPDRAFT_COMPONENT(RecordingContent)
 public:
  // The fixture's log, shared by its contents so that one list holds their calls in order across
  // objects. Left null, the content stays silent.
  std::vector<std::string>* log = nullptr;
  void Register() override { Note("register"); }
  void Initialize() override { Note("init"); }
  void Disable() override { Note("disable"); }

 private:
  void Note(const char* what) {
    // Entries read as the object's name, a space and the call, such as "Home init".
    if (log) log->push_back(gameObject().name + " " + what);
  }
};

class ScreenRouting : public ScreensTest {
 protected:
  // Builds the content through the kit's Screen, so it has a "Content" child as its visuals. The
  // list names the screens it shows on.
  RecordingContent* Content(const char* name, std::vector<ScreenType> on) {
    auto* c = Screen<RecordingContent>(name);
    c->screenLocalization = std::move(on);
    c->log = &log;
    return c;
  }
  // Call this after the contents exist and before the Tick that starts the manager. AddComponent
  // runs before the routes and screens are filled in, so the start-up that the tests check has to
  // come with that Tick.
  UIManager* Manager(std::vector<ScreenRoute> routes, std::vector<UIScreenContent*> contents) {
    auto* m = scene->CreateObject("UI")->AddComponent<UIManager>();
    m->routes = std::move(routes);
    for (auto* c : contents) m->screens.emplace_back(c);
    return m;
  }
  // Contents keep a raw pointer to this. TearDown destroys the scene and its contents before the
  // fixture's members go, so the pointer never outlives the list.
  std::vector<std::string> log;
  std::vector<ScreenType> changes;
};

TEST_F(ScreenRouting, StartUpHidesEverythingRegistersAndShowsHome) {
  auto* home = Content("Home", {ScreenType::Home});
  auto* play = Content("Play", {ScreenType::Gameplay});
  // Subscribed before the first Tick, because the change to Home is raised during start-up and
  // would otherwise be missed.
  UIManager::OnChangeScreen.Subscribe([&](ScreenType s) { changes.push_back(s); });
  Manager({}, {home, play});
  Tick();
  // Each content is disabled and then registered before the next one is touched, and Home is
  // initialised only after both are done. Play gets no "init", as it does not list Home.
  EXPECT_EQ(log, (std::vector<std::string>{"Home disable", "Home register", "Play disable", "Play register",
                                           "Home init"}));
  EXPECT_EQ(UIManager::uiScreen, ScreenType::Home);
  EXPECT_EQ(changes, std::vector<ScreenType>{ScreenType::Home});
  EXPECT_TRUE(home->ScreenEnable());
  EXPECT_TRUE(home->screenContent->activeSelf()) << "no animator: shown by activation";
  EXPECT_FALSE(play->screenContent->activeSelf());
}

TEST_F(ScreenRouting, AlreadyOnHomeAtStartUpRaisesNoChange) {
  UIManager::uiScreen = ScreenType::Home;
  auto* home = Content("Home", {ScreenType::Home});
  UIManager::OnChangeScreen.Subscribe([&](ScreenType s) { changes.push_back(s); });
  Manager({}, {home});
  Tick();
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(home->ScreenEnable()) << "the contents of the known screen still show";
}

TEST_F(ScreenRouting, FirstMatchingRouteWinsAndUnlistedStatesKeepTheScreen) {
  // The second row lists no states, so it matches none. Running stands in the third and fourth
  // rows, and the third must win: the screen becomes Gameplay, not Crash.
  Manager({ScreenRoute{ScreenType::Home, {GameplayState::Home_Waiting}},
           ScreenRoute{ScreenType::Gameplay, {}},
           ScreenRoute{ScreenType::Gameplay, {GameplayState::Running, GameplayState::Flying}},
           ScreenRoute{ScreenType::Crash, {GameplayState::Running, GameplayState::Crash}}},
          {});
  Tick();
  // Subscribed after the start-up Tick, so the counts below leave out the change to Home.
  UIManager::OnChangeScreen.Subscribe([&](ScreenType s) { changes.push_back(s); });
  struct Step {
    GameplayState state;
    ScreenType screen;
    size_t changes;
  };
  // The counts add up over the steps. Game_Over is in no row either, so the screen stays on Crash
  // and the count stays at 2.
  const Step steps[] = {
      {GameplayState::Running, ScreenType::Gameplay, 1},  // the earlier of two rows with Running
      {GameplayState::Landing, ScreenType::Gameplay, 1},  // listed nowhere: no change raised
      {GameplayState::Crash, ScreenType::Crash, 2},
      {GameplayState::Game_Over, ScreenType::Crash, 2},
      {GameplayState::Home_Waiting, ScreenType::Home, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(ToString(s.state)));
    GameplayManager::SetGameplayState(s.state);
    EXPECT_EQ(UIManager::uiScreen, s.screen);
    EXPECT_EQ(changes.size(), s.changes);
  }
}

TEST_F(ScreenRouting, SettingTheCurrentScreenAgainTouchesNoContent) {
  auto* home = Content("Home", {ScreenType::Home});
  Manager({}, {home});
  Tick();
  log.clear();
  UIManager::OnChangeScreen.Subscribe([&](ScreenType s) { changes.push_back(s); });
  // SetScreen raises the change even for the screen already current, unlike start-up in the test
  // above. Home was visible and stays so, hence no further init or disable.
  UIManager::SetScreen(ScreenType::Home);
  EXPECT_EQ(changes, std::vector<ScreenType>{ScreenType::Home});
  EXPECT_TRUE(log.empty());
}

TEST_F(ScreenRouting, ContentSharedByGameoverAndCrashStaysShown) {
  auto* end = Content("End", {ScreenType::Gameover, ScreenType::Crash});
  auto* none = Content("Nowhere", {});
  Manager({}, {end, none});
  Tick();
  // Drops the start-up entries, so that what follows comes from the two SetScreen calls alone.
  log.clear();
  UIManager::SetScreen(ScreenType::Gameover);
  UIManager::SetScreen(ScreenType::Crash);
  EXPECT_EQ(log, std::vector<std::string>{"End init"}) << "shown once, never re-initialised";
  for (ScreenType s : {ScreenType::Home, ScreenType::Gameplay, ScreenType::Gameover, ScreenType::Crash}) {
    UIManager::SetScreen(s);
    EXPECT_FALSE(none->ScreenEnable()) << "a content that lists no screen never shows";
  }
}

TEST_F(ScreenRouting, ScreenWithoutVisualsIsStillInitialisedAndDisabled) {
  // Built without the kit's Screen, so screenContent is never set. The manager must still make its
  // calls on a content with nothing to show or hide.
  auto* bare = scene->CreateObject("Bare")->AddComponent<RecordingContent>();
  bare->screenLocalization = {ScreenType::Gameplay};
  bare->log = &log;
  Manager({}, {bare});
  Tick();
  UIManager::SetScreen(ScreenType::Gameplay);
  UIManager::SetScreen(ScreenType::Home);
  EXPECT_EQ(log, (std::vector<std::string>{"Bare disable", "Bare register", "Bare init", "Bare disable"}));
}

TEST_F(ScreenRouting, AnimatedContentShowsThroughEnableAndHiddenContentTakesNoTaps) {
  auto* home = Content("Home", {ScreenType::Home});
  auto* animator = home->screenContent->AddComponent<Animator>();
  animator->controller.SetPath("Animations/Enable");
  Button* button = AddButton("Button", home->screenContent.get(), Vec2(0, 0));
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  AddEventSystem();
  Manager({}, {home});
  // Thirty ticks let the show animation finish before the button is tapped.
  Tick(30);
  EXPECT_TRUE(animator->GetBool("Enable"));
  // The point is taken while the content is shown and used again for the later taps, so all three
  // aim at the same spot.
  const Vec2 at = CentreOf(button);
  Tap(at);
  EXPECT_EQ(clicks, 1);
  // Home does not list Gameplay, so this hides it. With an animator on the visuals that means
  // clearing the "Enable" bool, while the object stays active and the taps have to be refused some
  // other way.
  UIManager::SetScreen(ScreenType::Gameplay);
  EXPECT_FALSE(animator->GetBool("Enable"));
  EXPECT_TRUE(home->screenContent->activeSelf()) << "the animation hides it, not deactivation";
  Tap(at);  // during the hide animation
  Tick(30);
  Tap(at);  // once hidden
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScreenRouting, DestroyedManagerNoLongerRoutes) {
  // The route lists Running, so a manager still subscribed would move the screen to Gameplay.
  // Staying on Home shows that destroying it ended the routing.
  auto* m = Manager({ScreenRoute{ScreenType::Gameplay, {GameplayState::Running}}}, {});
  Tick();
  scene->Destroy(&m->gameObject());
  // Lets the destruction take effect before the state changes.
  Tick();
  GameplayManager::SetGameplayState(GameplayState::Running);
  EXPECT_EQ(UIManager::uiScreen, ScreenType::Home);
}

TEST(AnimatorButtonTest, ShowsByAnimatorOrByActivation) {
  Scene scene;
  GameObject* go = scene.CreateObject("Button");
  // No animator is given here, so SetView switches the button's own object on and off.
  AnimatorButton plain;
  plain.button = go->AddComponent<Button>();
  plain.SetView(false);
  EXPECT_FALSE(go->activeSelf());
  plain.SetView(true);
  EXPECT_TRUE(go->activeSelf());
}

}  // namespace
}  // namespace updraft::game
