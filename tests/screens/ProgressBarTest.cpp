// The race progress bar and the placing panel of the gameplay screen.
#include "ScreensTestKit.h"
#include "engine/anim/Animator.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelConstructor.h"
#include "game/ui/UIGameplayScreen.h"

namespace updraft::game {
namespace {

using screens_test::ScreensTest;

// Checks the bar that follows the racer along the level and the placing panel beside it. SetUp
// wires the controller and leaves it disabled; a test calls Race first if it wants a racer, then
// Enable, which connects the controller to the user's entry. Position, gameplay state and racer
// state are picked up on each Tick, while a placing change rewrites the texts at once.
class ProgressBar : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The level runs from 0 to 100, so a racer's x reads directly as a percentage of the bar.
    LevelConstructor::levelPivot = 0.0f;
    LevelConstructor::levelLenght = 100.0f;
    GameObject* go = Object("Progress");
    bar = go->AddComponent<LevelProgressController>();
    GameObject* sliderGo = Object("Slider", go);
    slider = sliderGo->AddComponent<Slider>();
    GameObject* panel = Object("Placing", go);
    animator = panel->AddComponent<Animator>();
    animator->controller.SetPath("Animations/Enable");
    bar->placingContent = animator;
    bar->progressSlider = slider;
    bar->placingNumber = AddText("Number", panel);
    bar->placingInitials = AddText("Initials", panel);
    // Staying off until Enable lets Race put the user's entry in place first.
    go->SetActive(false);  // enabled with its screen, after the race is set up
  }
  // Makes a racer and registers it as the user's player. Without this call the controller has no
  // racer to follow.
  CharacterBehaviour* Race() {
    GameObject* go = scene->CreateObject("Racer");
    auto* racer = go->AddComponent<CharacterBehaviour>();
    GameplayManager::UserPlayer(std::make_shared<PlayerData>(racer));
    return racer;
  }
  void Enable() { bar->gameObject().SetActive(true); }
  std::string Placing() const { return bar->placingNumber->text + " " + bar->placingInitials->text; }

  LevelProgressController* bar = nullptr;
  Slider* slider = nullptr;
  Animator* animator = nullptr;
};

TEST_F(ProgressBar, BeforeAnyRace) {
  Enable();
  Tick();
  // With no entry at all the panel reads "1 ST", unlike an entry not yet placed, which reads "0
  // TH" in the next test.
  EXPECT_EQ(Placing(), "1 ST");
  EXPECT_FLOAT_EQ(slider->value(), 0.0f);
  EXPECT_FALSE(bar->showPlacing);
  GameplayManager::state = GameplayState::Flying;
  Tick();
  EXPECT_TRUE(bar->showPlacing) << "without a racer it follows the gameplay state alone";
}

TEST_F(ProgressBar, FollowsTheRacerAndShowsThePlacingOnlyWhileGliding) {
  CharacterBehaviour* racer = Race();
  Enable();
  EXPECT_EQ(Placing(), "0 TH") << "not placed yet";
  // (25 - 0) / 100 puts the bar at 0.25.
  racer->transform().SetPosition(Vec3(25, 0, 0));
  GameplayManager::state = GameplayState::Running;
  racer->behaviourState = CharacterState::Running;
  Tick();
  EXPECT_FLOAT_EQ(slider->value(), 0.25f) << "the bar follows while running";
  EXPECT_FALSE(bar->showPlacing);

  struct Step {
    GameplayState gameplay;
    CharacterState racer;
    bool shown;
  };
  // The panel shows only when both states are Flying. The first step fails on the racer, the third
  // on the gameplay state, and the last on both.
  const Step steps[] = {
      {GameplayState::Flying, CharacterState::TakeOff, false},
      {GameplayState::Flying, CharacterState::Flying, true},
      {GameplayState::Landing, CharacterState::Flying, false},
      {GameplayState::Crash, CharacterState::Die, false},
  };
  for (const Step& s : steps) {
    GameplayManager::state = s.gameplay;
    racer->behaviourState = s.racer;
    Tick();
    EXPECT_EQ(bar->showPlacing, s.shown) << ToString(s.gameplay) << " / " << ToString(s.racer);
    // The animator's flag has to move together with showPlacing, since it is what opens and closes
    // the panel.
    EXPECT_EQ(animator->GetBool("Enable"), s.shown);
  }
  // 250 / 100 would be 2.5, so the bar stops at 1. The state is still Crash from the last step,
  // and the bar follows even then.
  racer->transform().SetPosition(Vec3(250, 0, 0));
  Tick();
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
}

TEST_F(ProgressBar, APlacingChangeRewritesTheTexts) {
  Race();
  Enable();
  auto user = GameplayManager::UserPlayer();
  // No tick is needed between the change and the check, because the entry itself tells the panel.
  user->Placing(0);
  EXPECT_EQ(Placing(), "1 ST");
  user->Placing(2);
  EXPECT_EQ(Placing(), "3 RD");
  // Disabling drops the subscription, so placing 1 never turns the text into "2 ND".
  bar->gameObject().SetActive(false);
  user->Placing(1);
  EXPECT_EQ(Placing(), "3 RD") << "let go of the entry when disabled";
}

TEST_F(ProgressBar, ShowingTwiceSetsEnableOnce) {
  Enable();
  bar->UpdatePlacingView(true);
  EXPECT_TRUE(animator->GetBool("Enable"));
  // Clearing the flag behind the controller's back makes a repeated set visible. The controller
  // still counts the panel as shown, so the second call must leave the animator alone.
  animator->SetBool("Enable", false);  // a second set would turn it back on
  bar->UpdatePlacingView(true);
  EXPECT_FALSE(animator->GetBool("Enable"));
}

}  // namespace
}  // namespace updraft::game
