// The real main scene, played headless under a scripted finger: tap, run,
// take-off and flight.
#include <vector>

#include "RaceTestKit.h"
#include "engine/core/Log.h"
#include "engine/anim/Anim.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/core/FingerScript.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"

namespace updraft::game {
namespace {

using testing_kit::RaceTest;

// Adds to the shared race set-up what the real scene file needs in order to load, and a way to run
// the game under a scripted finger.
class MainScene : public RaceTest {
 protected:
  void SetUp() override {
    // The base set-up resets the static state, so the registrations and the profile change have to
    // come after it.
    RaceTest::SetUp();
    RegisterRenderComponents();
    RegisterUIComponents();
    RegisterAnimComponents();
    Physics::LoadSettings();
    // A player who has had the first-glide lesson: the race runs at full
    // speed from the take-off (the lesson has tests of its own).
    GameManager::User().tutorial = true;
  }
  // Feeds the script before each tick with the time that tick will reach, so the tick already sees
  // the steps due by then. The script follows game time, not time since the call, so calls in a
  // row carry on where the last one stopped. The tick count is cut, not rounded.
  void Play(FingerScript& script, float seconds) {
    const Vec2 finger = Input::ScreenSize() * 0.5f;
    const int ticks = static_cast<int>(seconds / Time::kTickSeconds);
    for (int i = 0; i < ticks; ++i) {
      script.Play(Time::time() + Time::kTickSeconds, finger);
      Tick();
    }
  }
};

TEST_F(MainScene, TapRunTakeOffAndFly) {
  LogCapture log;
  std::vector<GameplayState> states;
  int starts = 0;
  // Subscribed before the scene is loaded, so the Home_Waiting of the first tick is recorded too.
  GameplayManager::OnChangeState.Subscribe([&](GameplayState s) { states.push_back(s); });
  GameplayManager::OnStart.Subscribe([&] { ++starts; });
  ASSERT_TRUE(LoadSceneFile(*scene, "Scenes/Main"));
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;

  Tick();
  ASSERT_EQ(states, std::vector<GameplayState>{GameplayState::Home_Waiting});
  auto user = GameplayManager::UserPlayer();
  ASSERT_TRUE(user);
  CharacterBehaviour& racer = *user->character;
  EXPECT_EQ(racer.gameObject().tag, "Player");
  EXPECT_EQ(static_cast<int>(GameplayManager::players->size()), LevelManager::Settings().PlayerCount());
  std::vector<CharacterState> racerStates;
  // Subscribed after the first tick, so the list holds only what the racer does from the tap
  // onwards.
  racer.OnChangeBehaviour.Subscribe([&](CharacterState s) { racerStates.push_back(s); });
  const Vec3 start = racer.transform().position();

  // Tap and hold through the take-off, let go in the air, then climb again.
  FingerScript script = FingerScript::Parse("0.2 down\n4.0 up\n6.0 down\n7.0 up\n");
  // This call and the next end at about 1 s and 3.5 s, before the release at 4 s, so the finger
  // stays down through the run, the take-off and the first climb.
  Play(script, 1.0f);
  EXPECT_EQ(states.back(), GameplayState::Running);
  EXPECT_EQ(GameplayManager::GetPlayerData(1)->character->behaviourState, CharacterState::Running)
      << "the rivals run with the user";
  Play(script, 2.5f);
  // Take-off already counts as Flying for the game, so the racer's own Flying adds no further
  // entry here.
  EXPECT_EQ(states, (std::vector<GameplayState>{GameplayState::Home_Waiting, GameplayState::Running,
                                                GameplayState::Flying}));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(racerStates,
            (std::vector<CharacterState>{CharacterState::Running, CharacterState::TakeOff, CharacterState::Flying}));
  EXPECT_TRUE(racer.flyingUpper) << "the finger held since the tap climbs";

  const float yHeld = racer.transform().position().y;
  Play(script, 2.5f);  // released at 4 s: diving
  EXPECT_FALSE(racer.flyingUpper);
  EXPECT_LT(racer.velocity.y, 0.0f);
  EXPECT_GT(racer.transform().position().x, start.x + 40.0f);
  EXPECT_GT(yHeld, start.y);
  Play(script, 0.5f);  // pressed again at 6 s
  EXPECT_TRUE(racer.flyingUpper);
  EXPECT_EQ(GameplayManager::state, GameplayState::Flying);
  // Flying racers are placed, and exactly one of them leads.
  int leaders = 0;
  for (auto& entry : *GameplayManager::players) leaders += entry->placement == 0 ? 1 : 0;
  EXPECT_EQ(leaders, 1);
}

TEST(FingerScriptText, ReadsStepsInTimeOrderAndSkipsBadLines) {
  LogCapture log;
  FingerScript s = FingerScript::Parse(
      "# a comment\n"
      "2.5 up\n"
      "0.5 down   # the tap\n"
      "\n"
      "soon down\n"
      "3 sideways\n"
      "-1 down\n"
      "4 down extra\n"
      "9 end\n");
  // Only "0.5 down" and "2.5 up" become steps; "9 end" sets the end time instead.
  ASSERT_EQ(s.steps().size(), 2u);
  EXPECT_EQ(s.steps()[0].time, 0.5f);
  EXPECT_EQ(s.steps()[0].action, FingerScript::Action::Down);
  EXPECT_EQ(s.steps()[1].action, FingerScript::Action::Up);
  ASSERT_TRUE(s.endTime().has_value());
  EXPECT_EQ(*s.endTime(), 9.0f);
  // The four are a time that is no number, an unknown action, a negative time and a word too many.
  EXPECT_EQ(log.Count("script:"), 4) << "one error per unreadable line";
}

// The result is an empty optional, not an empty script, so a caller can tell a missing file from
// one without steps.
TEST(FingerScriptText, AMissingFileIsReported) {
  LogCapture log;
  EXPECT_FALSE(FingerScript::Load("/nonexistent/finger.txt").has_value());
  EXPECT_TRUE(log.ContainsError("finger script"));
}

}  // namespace
}  // namespace updraft::game
