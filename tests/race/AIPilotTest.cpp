// The rivals' pilot: where it looks, which way the line runs there, when it
// climbs, how late it reacts, and the line it bakes at take-off.
#include <cmath>
#include <vector>

#include "LandingKit.h"
#include "engine/core/Random.h"
#include "game/characters/AIController.h"
#include "game/characters/FlightModel.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelNode.h"

namespace updraft::game {
namespace {

using testing_kit::LandingTest;

class AIPilot : public LandingTest {
 protected:
  // A pilot on a racer that does not move by itself: the test sets the
  // racer's position, velocity and state, and the pilot reads them.
  AIController* MakePilot(Vec3 at, std::vector<AIRectionData> reactions = {}) {
    racer = MakeLander(at);
    racer->SetEnabled(false);
    auto* pilot = racer->gameObject().AddComponent<AIController>();
    LevelAIData data;
    data.rectionDatas = std::move(reactions);
    pilot->Initialize(racer, data, 1);
    return pilot;
  }
  static AIRectionData Reaction(float weight, float seconds) {
    AIRectionData r;
    r.weight = weight;
    r.timer = std::make_shared<RangeValueFloat>(seconds, seconds);
    return r;
  }
  CharacterBehaviour* racer = nullptr;
};

TEST_F(AIPilot, InterestPointIsTheNearestLinePointAheadInX) {
  AIController* pilot = MakePilot({0, 10, 0});
  pilot->SetBehaviourLine(std::vector<Vec3>{{0, 10, 0}, {10, 12, 0}, {10, 14, 0}, {20, 8, 0}, {30, 6, 0}});
  racer->velocity = {15, -2, 0};
  struct Case {
    float x;
    int index;
    Vec3 point;
    Vec3 direction;
  } cases[] = {
      {-1.0f, 0, {0, 10, 0}, math::Normalize(Vec3(10, 2, 0))},
      {0.0f, 1, {10, 12, 0}, {0, 1, 0}},  // strictly ahead; of two at equal x the first
      {9.5f, 1, {10, 12, 0}, {0, 1, 0}},
      {10.0f, 3, {20, 8, 0}, math::Normalize(Vec3(10, -2, 0))},
      {25.0f, 4, {30, 6, 0}, {1, 0, 0}},          // the last point: straight on
      {30.0f, -1, {45, 8, 0}, {1, 0, 0}},         // past the line: a second ahead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "racer at x " << c.x);
    racer->transform().SetPosition({c.x, 10, 0});
    int32_t index = 99;
    const Vec3 p = pilot->GetNextInterestPoint(index);
    EXPECT_EQ(index, c.index);
    if (c.index < 0) {
      EXPECT_NEAR(glm::distance(p, Vec3(c.x, 10, 0) + racer->velocity), 0.0f, 1e-4f);
    } else {
      EXPECT_NEAR(glm::distance(p, c.point), 0.0f, 1e-4f);
    }
    EXPECT_NEAR(glm::distance(pilot->GetFlyingDirection(), c.direction), 0.0f, 1e-4f);
  }
}

// Lines that double back in x, repeat an x, or carry far-apart and nearly
// equal x: the point found is always the one the rule names (the nearest
// ahead in x; of equal gaps the earlier in the line), from every position.
TEST_F(AIPilot, InterestPointFollowsTheRuleOnLinesThatDoubleBack) {
  struct Case {
    const char* name;
    std::vector<float> xs;
  } cases[] = {
      {"straight", {0, 5, 10, 15, 20}},
      {"doubles back", {0, 10, 6, 14, 3, 14, 20, 9}},
      {"repeats", {4, 4, 4, 8, 8, 2, 2}},
      {"far from the origin", {1000.0f, 1000.0001f, 1000.0002f, 999.9999f, 1000.0001f, 5000.0f}},
      {"tiny gaps near a big racer x", {1.0e7f, 1.0e7f + 1.0f, 1.0e7f + 2.0f, 1.0e7f + 1.0f}},
      {"one point", {7}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AIController* pilot = MakePilot({0, 10, 0});
    std::vector<Vec3> line;
    for (size_t i = 0; i < c.xs.size(); ++i) line.emplace_back(c.xs[i], static_cast<float>(i), 0.0f);
    pilot->SetBehaviourLine(line);
    std::vector<float> probes = {-1.0e9f, -1.0f, 0.0f, 1.0e7f + 0.5f, 1.0e7f + 1.0f};
    for (float x : c.xs) probes.insert(probes.end(), {x, std::nextafter(x, -INFINITY), std::nextafter(x, INFINITY), x - 0.5f});
    for (float x : probes) {
      racer->transform().SetPosition({x, 10, 0});
      const float at = racer->transform().position().x;
      int32_t expected = -1;
      float nearest = 0.0f;
      for (size_t i = 0; i < line.size(); ++i) {
        if (!(line[i].x > at)) continue;
        const float gap = std::fabs(line[i].x - at);
        if (expected < 0 || gap < nearest) {
          nearest = gap;
          expected = static_cast<int32_t>(i);
        }
      }
      int32_t index = 99;
      const Vec3 p = pilot->GetNextInterestPoint(index);
      EXPECT_EQ(index, expected) << "racer at x " << at;
      if (expected >= 0) {
        EXPECT_EQ(p, line[static_cast<size_t>(expected)]);
      }
    }
    scene->Destroy(&racer->gameObject());
    Tick();
  }
}

TEST_F(AIPilot, WithoutALineItAimsASecondAheadStraightOn) {
  AIController* pilot = MakePilot({5, 10, 0});
  EXPECT_FALSE(pilot->behaviourLine().has_value()) << "no level was built, nothing baked";
  racer->velocity = {12, 3, 0};
  int32_t index = 7;
  EXPECT_NEAR(glm::distance(pilot->GetNextInterestPoint(index), Vec3(17, 13, 0)), 0.0f, 1e-4f);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(pilot->GetFlyingDirection(), Vec3(1, 0, 0));
}

TEST_F(AIPilot, ClimbsWhenTravellingBelowTheWantedDirection) {
  const float max = 25.0f;
  // The descent angle exactly as the racer measures it.
  const Vec3 atMax = DirectionOfPitch(-max) * 14.0f;
  const float measured = -CharacterBehaviour::GetAnglyByDirection(atMax);
  struct Case {
    CharacterState state;
    float lineY;    // height of the line ahead
    Vec3 velocity;
    bool climb;
  } cases[] = {
      {CharacterState::Flying, 20.0f, {14, 0, 0}, true},    // line above: up
      {CharacterState::Flying, 0.0f, {14, 0, 0}, false},    // line below: down
      {CharacterState::Flying, -40.0f, atMax, false},       // steep is fine in flight
      {CharacterState::Landing, -40.0f, atMax, true},       // at the limit on the approach: pull up
      {CharacterState::Landing, -40.0f, DirectionOfPitch(-max + 1.0f) * 14.0f, false},
      {CharacterState::Landing, 20.0f, {14, 0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << ToString(c.state) << " line at y " << c.lineY);
    AIController* pilot = MakePilot({0, 10, 0});
    racer->settings.landingCrashMaxAngle = measured;
    racer->behaviourState = c.state;
    racer->velocity = c.velocity;
    racer->flyingUpper = !c.climb;
    pilot->SetBehaviourLine(std::vector<Vec3>{{5, c.lineY, 0}, {10, c.lineY, 0}, {15, c.lineY, 0}});
    pilot->Update();
    EXPECT_EQ(racer->flyingUpper, c.climb);
    scene->Destroy(&racer->gameObject());
    Tick();
  }
}

TEST_F(AIPilot, CrossingTheInterestHeightFreezesTheDecisionForAReactionTime) {
  AIController* pilot = MakePilot({0, 10, 0}, {Reaction(1.0f, 0.5f)});
  pilot->SetBehaviourLine(std::vector<Vec3>{{50, 12, 0}, {100, 12, 0}});
  racer->behaviourState = CharacterState::Flying;
  racer->velocity = {14, 0, 0};
  Tick();  // below the line: climbs, no crossing yet
  EXPECT_TRUE(racer->flyingUpper);
  EXPECT_EQ(pilot->reactionTime, 0.0f);

  racer->transform().SetPosition({0, 14, 0});  // now above it
  Tick();
  const float crossedAt = Time::time();
  EXPECT_FALSE(racer->flyingUpper);
  EXPECT_NEAR(pilot->reactionTime, crossedAt + 0.5f, 1e-4f);
  EXPECT_TRUE(pilot->inputState);

  racer->transform().SetPosition({0, 8, 0});  // below again, but the pilot is slow
  TickFor(0.4f);
  EXPECT_FALSE(racer->flyingUpper) << "the last decision stays during the reaction";
  TickFor(0.2f);
  EXPECT_TRUE(racer->flyingUpper);
  EXPECT_FALSE(pilot->inputState);
  EXPECT_GT(pilot->reactionTime, crossedAt + 0.5f) << "the second crossing draws a new reaction";
}

TEST_F(AIPilot, ReactionTimesFollowTheirWeights) {
  EXPECT_EQ(AIRectionData::GetReactionTime({}), 0.0f);
  struct Case {
    float weightA, weightB;
    float shareA;
  } cases[] = {{1, 1, 0.5f}, {3, 1, 0.75f}, {0, 1, 0.0f}};
  Random::InitState(1234);
  for (const auto& c : cases) {
    const std::vector<AIRectionData> table = {Reaction(c.weightA, 0.1f), Reaction(c.weightB, 0.5f)};
    int a = 0, b = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
      const float t = AIRectionData::GetReactionTime(table);
      if (t == 0.1f) ++a;
      if (t == 0.5f) ++b;
    }
    EXPECT_EQ(a + b, n);
    EXPECT_NEAR(static_cast<float>(a) / n, c.shareA, 0.03f) << "weights " << c.weightA << ", " << c.weightB;
  }
}

TEST_F(AIPilot, BakesItsLineThroughItsRingsToItsLaneAtTakeOff) {
  AirstripBehaviour* strip = MakeStrip();
  // Line 1 holds one node with two ring points.
  GameObject* node = scene->CreateObject("Node");
  auto* levelNode = node->AddComponent<LevelNode>();
  for (Vec3 p : {Vec3(40, 16, 0), Vec3(70, 12, 0)}) {
    GameObject* point = scene->CreateObject("Ring Point", &node->transform());
    point->transform().SetPosition(p);
    levelNode->floatingPoints.emplace_back(&point->transform());
  }
  LevelConstructor::nodeLines = {{}, {Ref<LevelNode>(levelNode)}};
  AIController* pilot = MakePilot({0, 20, 0});
  racer->landingLineIndex = 2;  // z = 5
  EXPECT_FALSE(pilot->behaviourLine().has_value());
  racer->SetBehaviourState(CharacterState::Flying);
  ASSERT_TRUE(pilot->behaviourLine().has_value());
  const std::vector<Vec3>& line = *pilot->behaviourLine();
  ASSERT_GT(line.size(), 30u);
  EXPECT_NEAR(glm::distance(line.front(), Vec3(0, 20, 0)), 0.0f, 1e-3f);
  auto nearest = [&](Vec3 p) {
    float best = 1e9f;
    for (Vec3 q : line) best = std::min(best, glm::distance(p, q));
    return best;
  };
  EXPECT_LT(nearest({40, 16, 0}), 3.0f) << "through the first ring";
  EXPECT_LT(nearest({70, 12, 0}), 3.0f) << "through the second ring";
  // It ends on the lane, on the strip, short of the lane's end.
  const AirstripLandingRay lane = strip->GetLandingDirection(2, false);
  EXPECT_NEAR(line.back().z, lane.target.z, 0.5f);
  EXPECT_NEAR(line.back().y, lane.target.y, 0.5f);
  EXPECT_GT(line.back().x, lane.target.x - 6.0f);
  EXPECT_LT(line.back().x, lane.target.x);

  // Baked once per take-off: without a level line for it, the old line stays.
  LevelConstructor::nodeLines.clear();
  racer->SetBehaviourState(CharacterState::Flying);
  EXPECT_EQ(pilot->behaviourLine()->size(), line.size());
}

TEST_F(AIPilot, APilotJoiningAFlyingRacerBakesAtOnceAndNoRacerSwitchesItOff) {
  MakeStrip();
  LevelConstructor::nodeLines = {{}, {}};
  CharacterBehaviour* flyer = MakeLander({0, 20, 0});
  flyer->SetBehaviourState(CharacterState::Flying);
  auto* pilot = flyer->gameObject().AddComponent<AIController>();
  pilot->Initialize(flyer, LevelAIData{}, 1);
  ASSERT_TRUE(pilot->behaviourLine().has_value());
  EXPECT_FALSE(pilot->behaviourLine()->empty()) << "from the racer to its lane";

  auto* orphan = scene->CreateObject("Orphan")->AddComponent<AIController>();
  orphan->Initialize(nullptr, LevelAIData{}, 2);
  EXPECT_FALSE(orphan->enabled());
}

TEST_F(AIPilot, RivalsWaitWhileTheUserWaitsAndRunWhenItRuns) {
  // The user's racer is entry 0 of the race; a rival watches it.
  CharacterBehaviour* user = MakeLander({0, 20, -4});
  AIController* pilot = MakePilot({0, 20, 4});
  pilot->userCharacter = user;
  racer->SetEnabled(true);
  Tick(3);
  EXPECT_EQ(racer->behaviourState, CharacterState::Idle);
  user->SetBehaviourState(CharacterState::Running);
  Tick();
  EXPECT_EQ(racer->behaviourState, CharacterState::Running);
  user->SetBehaviourState(CharacterState::Idle);
  Tick();
  EXPECT_EQ(racer->behaviourState, CharacterState::Idle);
  EXPECT_TRUE(pilot->enabled());
}

}  // namespace
}  // namespace updraft::game
