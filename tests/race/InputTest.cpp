#include <vector>

#include "RaceTestKit.h"
#include "engine/core/Random.h"
#include "game/characters/CharacterController.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"

namespace updraft::game {
namespace {

using testing_kit::RaceTest;

// The racer carries its own controller and has had one tick before a test begins. Input reported
// by a test has no effect until a tick runs, which is why Press and Release each include one.
class PlayerInput : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    UseLevelSettings(1);
    // A button in the lower half of the screen, on the "UI" layer.
    button = scene->CreateObject("Button");
    button->layer = Layers::NameToLayer("UI");
    // Replaces the scene's hit test: a point with y below 100 hits the button and other points hit
    // nothing. So kButton at y = 50 is on it and kField at y = 600 is not.
    InputController::SetEventSystem([this](Vec2 p) {
      std::vector<GameObject*> hits;
      if (p.y < 100.0f) hits.push_back(button);
      return hits;
    });
    racer = MakeRacer();
    controller = racer->gameObject().AddComponent<CharacterController>();
    controller->Initialize(racer);
    // A run of at most 0.5 s and a take-off delay of 0.5 s fit within the 1.5 s that the flight
    // tests wait before they expect Flying.
    racer->settings.runningMaxTime = 0.5f;
    racer->settings.takeOffDelay = 0.5f;
    Tick();
  }
  void Press(Vec2 at = kField) {
    Input::ReportPress(at);
    Tick();
  }
  void Release(Vec2 at = kField) {
    Input::ReportRelease(at);
    Tick();
  }
  // Puts the racer straight into a state, without the run and take-off, and gives the controller a
  // tick to follow.
  void FlyTo(CharacterState s) {
    racer->SetBehaviourState(s);
    Tick();
  }

  static constexpr Vec2 kField{270, 600};
  static constexpr Vec2 kButton{270, 50};
  GameObject* button = nullptr;
  CharacterBehaviour* racer = nullptr;
  CharacterController* controller = nullptr;
};

TEST_F(PlayerInput, ATapOnAButtonDoesNotStartTheRunATapElsewhereDoes) {
  Press(kButton);
  Release(kButton);
  EXPECT_EQ(racer->behaviourState, CharacterState::Idle);
  // overInput is true after a press the racer may use and false after one on the button.
  EXPECT_FALSE(controller->overInput);
  Press(kField);
  EXPECT_EQ(racer->behaviourState, CharacterState::Running);
  EXPECT_TRUE(controller->overInput);
}

TEST_F(PlayerInput, WithoutAnEventSystemNothingIsUserInterface) {
  InputController::SetEventSystem(nullptr);
  Press(kButton);
  EXPECT_EQ(racer->behaviourState, CharacterState::Running);
}

TEST_F(PlayerInput, AFingerHeldThroughTheTakeOffClimbsFromTheFirstFlyingFrame) {
  Press();
  bool upperAtFlying = false;
  // Reads flyingUpper at the moment the state changes, so a climb that only began on a later frame
  // would leave upperAtFlying false.
  racer->OnChangeBehaviour.Subscribe([&](CharacterState s) {
    if (s == CharacterState::Flying) upperAtFlying = racer->flyingUpper;
  });
  TickFor(1.5f);  // still holding
  ASSERT_EQ(racer->behaviourState, CharacterState::Flying);
  EXPECT_TRUE(upperAtFlying);
  EXPECT_TRUE(racer->flyingUpper);
  Release();
  EXPECT_FALSE(racer->flyingUpper);
  Press();
  EXPECT_TRUE(racer->flyingUpper);
}

TEST_F(PlayerInput, AUserInterfacePressInFlightDoesNotClimbButItsReleaseStillDives) {
  // Press and release both come before the flight, so the racer enters Flying with no finger down
  // and the button press is the first one in the air.
  Press();
  Release();
  TickFor(1.5f);
  ASSERT_EQ(racer->behaviourState, CharacterState::Flying);
  Press(kButton);
  EXPECT_FALSE(racer->flyingUpper) << "the press began on a button";
  // A climb set some other way is cleared by that release: the token has not
  // changed since the last accepted press.
  racer->flyingUpper = true;
  Release(kButton);
  EXPECT_FALSE(racer->flyingUpper);
}

TEST_F(PlayerInput, AfterALandingOrACrashNeitherHoldNorReleaseReachesTheRacer) {
  for (CharacterState end : {CharacterState::Die, CharacterState::Celebration}) {
    SCOPED_TRACE(ToString(end));
    FlyTo(CharacterState::Flying);
    Press();
    ASSERT_TRUE(racer->flyingUpper);
    FlyTo(end);
    // Both ends of a race leave the token at 0, which stops the hold and release of a press still
    // in progress.
    EXPECT_EQ(controller->behaviourIndex, 0);
    Release();
    EXPECT_TRUE(racer->flyingUpper) << "the release callback must not run";
    // Cleared so that the next pass has to see its own press set it again.
    racer->flyingUpper = false;
  }
}

TEST_F(PlayerInput, ATokenIsNeverZeroAndNeverRepeats) {
  Random::InitState(7);
  InputController& c = *controller;
  uint8_t previous = c.behaviourIndex;
  // Tokens run from 1 to 254, so plain random draws would repeat the previous one about 8 times in
  // 2000; none may. The fixed seed gives the same sequence on each run.
  for (int i = 0; i < 2000; ++i) {
    c.SetInput(nullptr, nullptr, nullptr);
    ASSERT_NE(c.behaviourIndex, 0);
    ASSERT_NE(c.behaviourIndex, previous);
    ASSERT_LE(c.behaviourIndex, 254);
    previous = c.behaviourIndex;
  }
}

TEST_F(PlayerInput, HoldAndReleaseBelongToTheBindingThePressBeganUnder) {
  InputController& c = *controller;
  int holds = 0, releases = 0, presses = 0;
  c.SetInput([&] { ++presses; }, [&] { ++holds; }, [&] { ++releases; });
  Press();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(holds, 1) << "the frame it went down counts as held";
  Tick(2);
  // One hold from the tick inside Press and one from each of these two make 3.
  EXPECT_EQ(holds, 3);
  // Kept token: the press in progress continues into the new callbacks.
  int newHolds = 0;
  c.UpdateInput(nullptr, [&] { ++newHolds; }, [&] { ++releases; });
  Tick();
  EXPECT_EQ(newHolds, 1);
  // New token: it no longer does.
  c.SetInput(nullptr, [&] { ++newHolds; }, [&] { ++releases; });
  Tick();
  Release();
  EXPECT_EQ(newHolds, 1);
  EXPECT_EQ(releases, 0);
  // A cleaned binding still runs its press, but nothing after it.
  c.CleanInput();
  // The callback is assigned directly, without SetInput, so no new token is drawn: the press runs
  // and raises presses from 1 to 2, but its release is dropped.
  c.OnStartInput = [&] { ++presses; };
  Press();
  Release();
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(releases, 0);
}

// A null racer switches the controller off within Initialize, while a racer destroyed later is
// noticed in the ticks that follow. The second controller sits on its own object, so it outlives
// its racer.
TEST_F(PlayerInput, AControllerWithoutARacerSwitchesItselfOff) {
  auto* lonely = scene->CreateObject("Lonely")->AddComponent<CharacterController>();
  lonely->Initialize(nullptr);
  EXPECT_FALSE(lonely->enabled());
  scene->Destroy(&racer->gameObject());
  Tick();
  auto* other = scene->CreateObject("Other")->AddComponent<CharacterController>();
  auto* spare = MakeRacer("Spare");
  other->Initialize(spare);
  Tick();
  // It must be on here, or the check at the end would pass without the racer's loss having caused
  // anything.
  ASSERT_TRUE(other->enabled());
  scene->Destroy(&spare->gameObject());
  Tick(2);
  EXPECT_FALSE(other->enabled());
}

}  // namespace
}  // namespace updraft::game

namespace updraft::game {
namespace {

// The same rule against the real user interface: a button drawn by a canvas
// and found by the scene's event system.
using RealUserInterface = testing_kit::RaceTest;

TEST_F(RealUserInterface, AButtonKeepsTheTapFromTheRacer) {
  RegisterUIComponents();
  UseLevelSettings(1);
  const int ui = Layers::NameToLayer("UI");
  scene->CreateObject("EventSystem")->AddComponent<EventSystem>();
  GameObject* canvasObject = scene->CreateObject("Canvas");
  canvasObject->layer = ui;
  canvasObject->AddComponent<RectTransform>();
  canvasObject->AddComponent<Canvas>();
  GameObject* buttonObject = scene->CreateObject("Button", &canvasObject->transform());
  buttonObject->layer = ui;
  auto* rect = buttonObject->AddComponent<RectTransform>();
  // The anchors span the full width of the bottom edge and the pivot is at the bottom, so the bar
  // grows upward by 300 and a press at y = 20 falls inside it.
  rect->anchorMin = {0.0f, 0.0f};
  rect->anchorMax = {1.0f, 0.0f};
  rect->pivot = {0.5f, 0.0f};
  rect->sizeDelta = {0.0f, 300.0f};  // a bar along the bottom of the screen
  buttonObject->AddComponent<Image>();
  CharacterBehaviour* racer = MakeRacer();
  racer->gameObject().AddComponent<CharacterController>()->Initialize(racer);
  Tick(2);
  const Vec2 screen = Input::ScreenSize();
  Input::ReportPress({screen.x * 0.5f, 20.0f});
  Tick();
  // Checked while the finger is down: without a hit on the button, a racer that stays Idle would
  // prove nothing.
  ASSERT_EQ(EventSystem::current()->RaycastAll(Input::PointerPosition()).size(), 1u) << "the press lands on the button";
  Input::ReportRelease({screen.x * 0.5f, 20.0f});
  Tick();
  EXPECT_EQ(racer->behaviourState, CharacterState::Idle);
  Input::ReportPress(screen * 0.5f);
  Tick();
  EXPECT_EQ(racer->behaviourState, CharacterState::Running);
}

}  // namespace
}  // namespace updraft::game
