/*
 * Checks how one racer behaves as it is put into states by hand or left to the clock: target speed
 * and direction, steering around the flight ceiling, boosts, landing, coins and physics flags.
 * Tests build the racer through the fixture, overwrite the settings they depend on with round
 * numbers, then read its fields or the events they subscribed to. Order matters: settings a state
 * works from are written before SetBehaviourState, and the level's ceiling before the racer is
 * made. Event times come from the game clock, so late switches are judged in fractions of a tick.
 */
#include <algorithm>
#include <vector>

#include "RaceTestKit.h"

namespace updraft::game {
namespace {

using testing_kit::RaceTest;

class Racer : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    UseLevelSettings(1);
  }
  // A racer already gliding level at `speed` at height `y`.
  CharacterBehaviour* MakeFlyer(float y, float speed) {
    CharacterBehaviour* r = MakeRacer();
    r->transform().SetPosition({0, y, 0});
    r->speed = speed;
    // Equal to the current speed, so the racer enters flight with no surplus to work off, and a
    // boost test can expect it to come back to exactly this value.
    r->settings.flyingSpeed = speed;
    r->SetBehaviourState(CharacterState::Flying);
    return r;
  }
};

TEST_F(Racer, InitializeEntersIdleWithItsOwnEntryActionsFirst) {
  CharacterBehaviour* r = MakeRacer();
  EXPECT_EQ(r->behaviourState, CharacterState::Idle);
  float seenTarget = -1.0f;
  // The target is read inside the callback, not after the call: this proves that the new state has
  // already set its speed when subscribers hear of it. The -1 start value would show a callback
  // that never ran.
  r->OnChangeBehaviour.Subscribe([&](CharacterState) { seenTarget = r->targetSpeed; });
  r->SetBehaviourState(CharacterState::Running);
  EXPECT_EQ(seenTarget, r->settings.runningMaxSpeed);
  EXPECT_EQ(r->acceleration, r->settings.runningAcceleration);
}

TEST_F(Racer, TakeOffFollowsTheClimbPlan) {
  CharacterBehaviour* r = MakeRacer();
  r->settings.takeOffDelay = 1.0f;
  r->settings.flyingAcceleration = 2.0f;
  r->settings.startFlyingHeight = 3.0f;
  r->speed = 10.0f;
  r->SetBehaviourState(CharacterState::TakeOff);
  // The expected numbers fit a straight climb. In 1 s from speed 10 at acceleration 2 the racer
  // covers 10 + 1 = 11 forward while rising 3, a path of sqrt(121 + 9) = 11.40. The direction is
  // then (11, 3) / 11.40 = (0.965, 0.263), and the speed at its end sqrt(100 + 2 * 2 * 11.40) =
  // 12.07.
  EXPECT_NEAR(r->targetSpeed, 12.07f, 0.01f);
  EXPECT_NEAR(r->behaviourDirection.x, 0.965f, 0.001f);
  EXPECT_NEAR(r->behaviourDirection.y, 0.263f, 0.001f);
  EXPECT_EQ(r->behaviourDirection.z, 0.0f);
  EXPECT_EQ(r->acceleration, 2.0f);
}

TEST_F(Racer, RunsTakesOffAndFliesByItself) {
  CharacterBehaviour* r = MakeRacer();
  r->settings.runningMaxTime = 1.0f;
  r->settings.takeOffDelay = 0.5f;
  std::vector<std::pair<CharacterState, float>> seen;
  r->OnChangeBehaviour.Subscribe([&](CharacterState s) { seen.emplace_back(s, Time::time()); });
  // Gets the tick that runs Start out of the way, so the running time below is measured on a racer
  // that has already started.
  Tick();
  r->SetBehaviourState(CharacterState::Running);
  const float start = Time::time();
  TickFor(2.0f);
  // An assertion that ends the test, because the lines below index seen[1] and seen[2]. The first
  // entry is the Running set by hand; the 2 s of ticking cover 1 s of running and 0.5 s of
  // take-off.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].first, CharacterState::TakeOff);
  EXPECT_EQ(seen[2].first, CharacterState::Flying);
  // Strictly after the running time, at most a frame late.
  EXPECT_GT(seen[1].second - start, 1.0f);
  // One tick for the late frame and half a tick of slack for float rounding in the clock.
  EXPECT_LE(seen[1].second - start, 1.0f + 1.5f * Time::kTickSeconds);
  EXPECT_GE(seen[2].second - seen[1].second, 0.5f - 1e-4f);
  EXPECT_GT(r->transform().position().x, 0.0f);
  EXPECT_GT(r->transform().position().y, 0.0f);
}

TEST_F(Racer, HeldClimbOscillatesAroundTheCeiling) {
  LevelManager::settings.gameplaySettings.maxFlyingHeight = 6.0f;
  CharacterBehaviour* r = MakeFlyer(2.0f, 12.0f);
  // Shows that the racer took its ceiling from the level when it was made, which is why the level
  // setting is written first.
  ASSERT_EQ(r->settings.maxFlyingHeight, 6.0f);
  // The two rates differ so that the turn alone tells which side of the ceiling the steering saw:
  // at 60 ticks a second, 1 degree up a tick below it and 0.75 degrees down above it.
  r->settings.flyingControllerMultiplier = 60.0f;
  r->settings.fallingControllerMultiplier = 45.0f;
  r->flyingUpper = true;
  Tick();
  // The steering of a frame sees the height the physics step just reached,
  // which is where the frame leaves the racer.
  std::vector<float> ys, pitches;
  for (int i = 0; i < 60 * 20; ++i) {
    Tick();
    ys.push_back(r->transform().position().y);
    pitches.push_back(r->GetDirectionAngle());
  }
  const float dt = Time::kTickSeconds;
  int above = 0, below = 0, crossings = 0;
  for (size_t i = 1; i < ys.size(); ++i) {
    const float turn = pitches[i] - pitches[i - 1];
    if (ys[i] > 6.0f) {
      ++above;
      // At the steepest dive the pitch is held by its limit and turns by less than the full rate,
      // so only frames short of the limit are compared. The climb below is treated the same way.
      if (pitches[i] > r->settings.minFlyingTurningAngle) {
        EXPECT_NEAR(turn, -45.0f * dt, 1e-3) << "frame " << i;
      }
    } else {
      ++below;
      if (pitches[i] < r->settings.maxFlyingTurningAngle) {
        EXPECT_NEAR(turn, 60.0f * dt, 1e-3) << "frame " << i;
      }
    }
    crossings += (ys[i] > 6.0f) != (ys[i - 1] > 6.0f) ? 1 : 0;
  }
  EXPECT_GE(crossings, 6) << "it keeps crossing the ceiling, up and down";
  EXPECT_GT(above, 100);
  EXPECT_GT(below, 100);
  // Around the ceiling, never far off it.
  auto [lo, hi] = std::minmax_element(ys.begin() + 300, ys.end());
  // The first 300 frames, 5 s, are left out because the racer is still arriving from height 2. The
  // 12 m allowed either way is one second of flight at its speed.
  EXPECT_LT(*hi, 6.0f + 12.0f);
  EXPECT_GT(*lo, 6.0f - 12.0f);
}

// The rule behind the table: the racer climbs when exactly one of upper and inverse is set and it
// is not over the ceiling. Over the ceiling it dives whatever the controls say.
TEST_F(Racer, InverseControlsSwapClimbAndDiveButNotTheCeiling) {
  struct Case {
    bool upper, inverse, overCeiling, climbs;
  } cases[] = {
      {true, false, false, true},  {false, false, false, false}, {true, true, false, false},
      {false, true, false, true},  {true, false, true, false},   {false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "upper " << c.upper << " inverse " << c.inverse << " over " << c.overCeiling);
    LevelManager::settings.gameplaySettings.maxFlyingHeight = 10.0f;
    CharacterBehaviour* r = MakeFlyer(c.overCeiling ? 12.0f : 5.0f, 10.0f);
    Tick();  // Start, and a first level frame
    // Puts the racer back to level after the first frame, so the sign read after the next tick
    // comes from this case's controls.
    r->velocity = {10, 0, 0};
    r->flyingUpper = c.upper;
    r->inverseFlying = c.inverse;
    Tick();
    if (c.climbs) {
      EXPECT_GT(r->behaviourDirection.y, 0.0f);
    } else {
      EXPECT_LT(r->behaviourDirection.y, 0.0f);
    }
    scene->Destroy(&r->gameObject());
    Tick();
  }
}

TEST_F(Racer, BoostLastsItsTimeAndASecondRingRestartsIt) {
  CharacterBehaviour* r = MakeFlyer(20.0f, 10.0f);
  r->settings.boostActiveTime = 2.0f;
  std::vector<std::pair<bool, float>> switches;
  r->OnChangeBoost.Subscribe([&](bool on) { switches.emplace_back(on, Time::time()); });
  Tick();
  r->SetBoostActive(true);
  const float first = Time::time();
  TickFor(1.0f);
  EXPECT_TRUE(r->hasBoosting);
  r->SetBoostActive(true);  // the second ring
  const float second = Time::time();
  // The second ring sets the timer back to the full 2 s instead of adding to the second that was
  // left, which would give 3.
  EXPECT_FLOAT_EQ(r->boostTimer, 2.0f);
  TickFor(1.5f);
  EXPECT_TRUE(r->hasBoosting) << "durations restart, so 2.5 s after the first ring it still boosts";
  TickFor(1.0f);
  EXPECT_FALSE(r->hasBoosting);
  ASSERT_EQ(switches.size(), 3u);
  EXPECT_TRUE(switches[0].first);
  EXPECT_TRUE(switches[1].first);
  EXPECT_FALSE(switches[2].first);
  EXPECT_NEAR(switches[2].second - second, 2.0f, 1.5f * Time::kTickSeconds);
  // Off comes about 3 s after the first ring: 1 s until the second, then its full 2 s. Ignoring
  // the second ring would have ended the boost at 2 s.
  EXPECT_GT(switches[2].second - first, 2.9f);
}

TEST_F(Racer, ABoostFliesLevelAtBoostSpeedWhateverTheDive) {
  CharacterBehaviour* r = MakeFlyer(50.0f, 10.0f);
  r->settings.boostSpeed = 20.0f;
  r->settings.boostAcceleration = 20.0f;
  r->settings.boostActiveTime = 3.0f;
  r->flyingUpper = false;
  TickFor(0.5f);
  ASSERT_LT(r->velocity.y, 0.0f) << "diving before the ring";
  r->SetBoostActive(true);
  TickFor(1.0f);
  EXPECT_EQ(r->velocity.y, 0.0f);
  // Going from 10 to 20 at 20 per second takes 0.5 s, so after 1 s the boost speed has been
  // reached and held.
  EXPECT_NEAR(r->speed, 20.0f, 1e-4);
  // After the boost the racer brakes back to its target at the boost rate.
  TickFor(2.5f);
  EXPECT_FALSE(r->hasBoosting);
  EXPECT_NEAR(r->speed, 10.0f, 1e-4);
}

TEST_F(Racer, BoostProgressIsQuietForThreeTenthsAfterEnteringFlight) {
  CharacterBehaviour* r = MakeRacer();
  r->transform().SetPosition({0, 30, 0});
  r->settings.flyingSpeed = 10.0f;
  r->settings.boostSpeed = 20.0f;
  r->settings.boostAcceleration = 0.0f;  // keep the surplus speed
  std::vector<std::pair<float, float>> reports;  // (time since Flying, progress)
  Tick();
  r->speed = 15.0f;
  r->SetBehaviourState(CharacterState::Flying);
  const float entered = Time::time();
  r->OnUpdateBoost.Subscribe([&](float p) { reports.emplace_back(Time::time() - entered, p); });
  TickFor(0.6f);
  // Without reports the loop would pass having checked nothing; the last check likewise makes sure
  // that the time after 0.3 s was reached.
  ASSERT_FALSE(reports.empty());
  for (auto [t, p] : reports) {
    if (t <= 0.3f) {
      EXPECT_EQ(p, 0.0f) << "at " << t;
    } else {
      // Progress is the share of the way from flying to boost speed: (15 - 10) / (20 - 10) = 0.5.
      // It stays there because the zero acceleration keeps the speed at 15.
      EXPECT_NEAR(p, 0.5f, 1e-4) << "at " << t;
    }
  }
  EXPECT_GT(reports.back().first, 0.3f);
}

TEST_F(Racer, LandingStopsTheBoostAndSaysSo) {
  for (bool boosting : {true, false}) {
    CharacterBehaviour* r = MakeFlyer(20.0f, 10.0f);
    if (boosting) r->SetBoostActive(true);
    std::vector<bool> switches;
    // Subscribed after the boost is switched on, so the list holds only what landing reports: a
    // single false, even for a racer that was not boosting.
    r->OnChangeBoost.Subscribe([&](bool on) { switches.push_back(on); });
    r->SetBehaviourState(CharacterState::Landing);
    EXPECT_FALSE(r->hasBoosting);
    EXPECT_EQ(switches, std::vector<bool>{false});
    EXPECT_EQ(r->targetSpeed, r->settings.landingSpeed);
  }
}

TEST_F(Racer, CoinsNeverGoNegativeAndAlwaysReport) {
  CharacterBehaviour* r = MakeRacer();
  std::vector<int> reports;
  r->OnChangeCoins.Subscribe([&](int c) { reports.push_back(c); });
  struct Case {
    int write, stored;
  } cases[] = {{3, 3}, {3, 3}, {-5, 0}, {12, 12}};
  for (const auto& c : cases) {
    r->Coins(c.write);
    EXPECT_EQ(r->Coins(), c.stored);
  }
  // Writing 3 twice reports twice, and the write of -5 reports the stored 0, not the value asked
  // for.
  EXPECT_EQ(reports, (std::vector<int>{3, 3, 0, 12}));
}

TEST_F(Racer, PhysicsFollowsTheState) {
  CharacterBehaviour* r = MakeRacer();
  Rigidbody* rb = r->body.get();
  Collider* col = r->bodyCollider.get();
  struct Case {
    CharacterState state;
    bool kinematic, collider;
  } cases[] = {
      {CharacterState::Running, false, false}, {CharacterState::TakeOff, false, false},
      {CharacterState::Flying, false, true},   {CharacterState::Landing, false, true},
      {CharacterState::Die, true, false},      {CharacterState::Idle, false, false},
      {CharacterState::Celebration, true, false},
  };
  // One racer goes through the states in a row, so Idle after Die also checks that the body is
  // released from kinematic again.
  for (const auto& c : cases) {
    r->SetBehaviourState(c.state);
    EXPECT_EQ(rb->isKinematic(), c.kinematic) << ToString(c.state);
    EXPECT_EQ(col->enabled(), c.collider) << ToString(c.state);
  }
  r->SetBehaviourState(CharacterState::Flying);
  EXPECT_FALSE(rb->useGravity());
  EXPECT_TRUE(rb->freezeRotation());
}

}  // namespace
}  // namespace updraft::game
