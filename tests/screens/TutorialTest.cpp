// The first-glide lesson: when it shows, how the hold counts, and the slow motion.
#include "ScreensTestKit.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/ui/UITutorialScreen.h"

namespace updraft::game {
namespace {

using screens_test::ScreensTest;

constexpr float kStep = 0.125f;  // real seconds a tick here: exact in binary

class Tutorial : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    popup = Screen<UITutorialScreen>("Tutorial");
    popup->tutorialHoldTime = 1.0f;
    popup->tutorialMaxTime = 5.0f;
    popup->tutorialTimeScale = 0.1f;
    popup->SetView(false, true);
    popup->Register();
  }
  // A new race whose racer takes off and then glides.
  void Glide() {
    GameObject* go = scene->CreateObject("Racer");
    racer = go->AddComponent<CharacterBehaviour>();
    GameplayManager::UserPlayer(std::make_shared<PlayerData>(racer));
    GameplayManager::SetGameplayState(GameplayState::Flying);
    racer->OnChangeBehaviour.Raise(CharacterState::TakeOff);
    racer->OnChangeBehaviour.Raise(CharacterState::Flying);
  }
  void Step(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) scene->Tick(kStep, false);
  }
  void Press() {
    Input::ReportPress(Vec2(540, 900));
    Step();
  }
  void Lift() {
    Input::ReportRelease(Vec2(540, 900));
    Step();
  }
  bool Shown() const { return popup->ScreenEnable() && popup->screenContent->activeSelf(); }
  bool Done() const { return GameManager::User().tutorial; }

  UITutorialScreen* popup = nullptr;
  CharacterBehaviour* racer = nullptr;
};

TEST_F(Tutorial, ShowsAtTheFirstGlideInSlowMotion) {
  GameplayManager::SetGameplayState(GameplayState::Running);
  EXPECT_FALSE(Shown());
  Glide();
  EXPECT_TRUE(Shown());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
  Step();
  EXPECT_FLOAT_EQ(Time::deltaTime(), Time::kTickSeconds * 0.1f) << "the race runs at a tenth of its speed";
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), kStep) << "the lesson's clock does not slow";
}

TEST_F(Tutorial, HoldRules) {
  struct Case {
    const char* name;
    bool pressedBefore;       // the finger was already down when the popup came up
    int holdTicksBefore;      // held that long first (ticks), then lifted; 0: not
    int holdTicks;            // then held this long
    bool endsAtLastTick;
  };
  const Case cases[] = {
      {"exactly the hold time does not end it", false, 0, 8, false},
      {"a hold longer than it does", false, 0, 9, true},
      {"a press from before must be lifted first", true, 0, 9, true},
      {"lifting mid-hold starts the count again", false, 6, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.pressedBefore) Press();
    Glide();
    ASSERT_TRUE(Shown());
    if (c.pressedBefore) {
      Step(20);  // 2.5 s of holding that does not count
      EXPECT_TRUE(Shown());
      Lift();
    }
    if (c.holdTicksBefore) {
      Input::ReportPress(Vec2(540, 900));
      Step(c.holdTicksBefore);
      Lift();
    }
    Input::ReportPress(Vec2(540, 900));
    Step(c.holdTicks - 1);
    EXPECT_TRUE(Shown());
    Step();
    EXPECT_EQ(!Shown(), c.endsAtLastTick);
    EXPECT_EQ(Done(), c.endsAtLastTick);
    EXPECT_FLOAT_EQ(Time::timeScale(), c.endsAtLastTick ? 1.0f : 0.1f);
    Lift();
    TearDown();
  }
}

TEST_F(Tutorial, EndsByItselfAfterTheMaximumTimeAndNeverComesBack) {
  Glide();
  Step(40);  // 5 s: not past the maximum yet
  EXPECT_TRUE(Shown());
  Step();
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(Done());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

  Glide();  // the next race
  EXPECT_FALSE(Shown());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(Tutorial, DestroyedPopupLeavesTheGameAtFullSpeedAndUnsubscribed) {
  Glide();
  ASSERT_FLOAT_EQ(Time::timeScale(), 0.1f);
  scene->Destroy(&popup->gameObject());
  Step();
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(GameplayManager::OnChangeState.Count(), 0u);
  EXPECT_EQ(racer->OnChangeBehaviour.Count(), 0u);
}

}  // namespace
}  // namespace updraft::game
