// Every boost ring the levels hang can be flown to, and every level asks
// for values the game can play.
//
// A racer leaves a ring flying level on its boost for the boost's time, and
// only then turns its nose up or down, no faster than its steering turns and
// no further than its pitch limits. So the heights it can be at a given
// distance past a ring lie between its hardest climb and its hardest dive
// from there. Each ring must lie in that band as seen from the ring before
// it: inside its node, from the last ring of any node a level may put
// before it (at the closest spacing the level allows), and from the take-off
// for the first node of a level. Checked for the racers of each level: a
// user whose upgrades keep up with the level's rivals, and the slowest and
// fastest of those rivals.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "LevelTestKit.h"
#include "engine/io/SceneFile.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/FlightModel.h"
#include "game/progression/UpgradeData.h"

namespace updraft::game {
namespace {

using testing::LevelWorldTest;

// Half the height of a ring's opening a racer's middle may pass through.
constexpr float kRingHalfOpening = 2.5f;
// Below this a racer skims the ground: no ring is reachable by going lower.
constexpr float kLowestSafe = 3.0f;

struct Speeds {
  float flying = 0, boost = 0;
};

// The lowest and highest height a racer can be at `dx` metres on from a point
// where it flies level at height `y`, after a boost when `boosted`.
struct Band {
  float low = 0, high = 0;
};
Band Reach(const CharacterBehaviourSettings& s, float ceiling, float y, Speeds v, bool boosted, float dx) {
  Band band;
  constexpr float dt = 1.0f / 60.0f;
  for (bool climb : {true, false}) {
    float x = 0, h = y, speed = v.flying, pitch = 0;
    float boost = boosted ? s.boostActiveTime : 0.0f;
    while (x < dx) {
      if (boost > 0) {  // a boost flies level
        boost -= dt;
        speed = ApproachSpeed(speed, v.boost, s.boostAcceleration, dt);
        x += speed * dt;
        continue;
      }
      speed = ApproachSpeed(speed, v.flying, speed > v.flying ? s.boostAcceleration : s.flyingAcceleration, dt);
      pitch = SteerPitch(pitch, climb && h <= ceiling, s, dt);
      const Vec3 d = DirectionOfPitch(pitch);
      x += d.x * speed * dt;
      h += d.y * speed * dt;
    }
    (climb ? band.high : band.low) = climb ? h : std::max(h, kLowestSafe);
  }
  return band;
}

struct Ring {
  float x = 0, y = 0;  // in its node
};

class RingReachTest : public LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    Resources::ReleaseAll();
    ClearTemplates();
    LevelManager::hasInitialize = false;
    UpgradeManager::isInitialized = false;
    LevelManager::Initialize(false);
    upgrades = UpgradeDataAsset::GetData();
    GameObject* racer = LoadTemplate("Prefabs/Racer");
    ASSERT_NE(racer, nullptr);
    ASSERT_NE(racer->GetComponent<CharacterBehaviour>(), nullptr);
    flight = racer->GetComponent<CharacterBehaviour>()->settings;
    gameplay = LevelManager::Settings().gameplaySettings;
    ASSERT_TRUE(LevelManager::levels.has_value());
    ASSERT_FALSE(upgrades.speed.empty());
    ASSERT_FALSE(upgrades.boost.empty());
  }

  static std::vector<Ring> RingsOf(const LevelNode& node) {
    std::vector<Ring> rings;
    for (const auto& p : node.floatingPoints)
      if (const Transform* t = p.get()) rings.push_back({t->localPosition().x, t->localPosition().y});
    return rings;
  }

  template <class Table>
  static float Row(const Table& table, int level) {
    return table[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(table.size()) - 1))].value;
  }
  // The user's speeds at the middle of the rivals' upgrade range on a level,
  // where a player who keeps up with its upgrades flies it.
  Speeds UserOn(const LevelData& d) const {
    const auto& sp = d.aiData.speedStatus.levelRange;
    const auto& bo = d.aiData.boostStatus.levelRange;
    return {Row(upgrades.speed, (sp->min + sp->max) / 2), Row(upgrades.boost, (bo->min + bo->max) / 2)};
  }
  // The racers of a level: that user, and its slowest and fastest rivals.
  std::vector<Speeds> RacersOn(const LevelData& d) const {
    const auto& sp = d.aiData.speedStatus;
    const auto& bo = d.aiData.boostStatus;
    return {UserOn(d),
            {sp.valueMultiplier * Row(upgrades.speed, sp.levelRange->min) + sp.valueOffset->min,
             bo.valueMultiplier * Row(upgrades.boost, bo.levelRange->min) + bo.valueOffset->min},
            {sp.valueMultiplier * Row(upgrades.speed, sp.levelRange->max) + sp.valueOffset->max,
             bo.valueMultiplier * Row(upgrades.boost, bo.levelRange->max) + bo.valueOffset->max}};
  }
  // Every racer of every level.
  std::vector<Speeds> AllRacers() const {
    std::vector<Speeds> all;
    for (const auto& [index, records] : *LevelManager::levels)
      for (const LevelData& d : records)
        for (Speeds v : RacersOn(d)) all.push_back(v);
    return all;
  }

  // Why a ring at height `toY`, `dx` ahead of where a racer flies level at
  // `fromY` (after a ring's boost when `boosted`), cannot be flown to at one
  // of these speeds; empty when it can at all of them.
  std::string Unreachable(const std::vector<Speeds>& racers, float fromY, bool boosted, float dx, float toY) const {
    for (const Speeds& v : racers) {
      const Band b = Reach(flight, gameplay.maxFlyingHeight, fromY, v, boosted, dx);
      if (toY > b.high + kRingHalfOpening || toY < b.low - kRingHalfOpening)
        return "at " + std::to_string(v.flying) + " m/s, " + std::to_string(dx) + " m on, the racer reaches " +
               std::to_string(b.low) + " to " + std::to_string(b.high) + " m";
    }
    return "";
  }

  UpgradeData upgrades;
  CharacterBehaviourSettings flight;
  LevelSettings gameplay;
};

TEST(RingReach, TheBandWidensWithDistanceAndABoostFliesLevelFirst) {
  CharacterBehaviourSettings s;
  s.flyingControllerMultiplier = 60;
  s.fallingControllerMultiplier = 60;
  s.maxFlyingTurningAngle = 45;
  s.minFlyingTurningAngle = -45;
  s.boostActiveTime = 1.0f;
  s.boostAcceleration = 1000;  // at boost speed at once
  const Speeds v{10, 20};
  const Band near = Reach(s, 100, 20, v, false, 10);
  const Band far = Reach(s, 100, 20, v, false, 40);
  EXPECT_GT(near.high, 20.5f);
  EXPECT_LT(near.low, 19.5f);
  EXPECT_GT(far.high - far.low, near.high - near.low);
  // Pitch at 60 deg/s to 45 deg takes 0.75 s; after that a climb gains a
  // metre for every metre forward.
  EXPECT_LT(far.high - 20, 40.0f);
  EXPECT_GT(far.high - 20, 25.0f);
  // A 1 s boost at 20 m/s covers the first 20 m level.
  const Band boosted = Reach(s, 100, 20, v, true, 20);
  EXPECT_NEAR(boosted.high, 20, 0.01f);
  EXPECT_NEAR(boosted.low, 20, 0.01f);
  // The ceiling stops a climb and the ground a dive.
  EXPECT_LT(Reach(s, 30, 20, v, false, 200).high, 33.0f);
  EXPECT_EQ(Reach(s, 100, 20, v, false, 200).low, kLowestSafe);
}

TEST_F(RingReachTest, EveryRingOfANodeCanBeFlownToFromTheRingBeforeIt) {
  std::set<std::string> used;
  for (const auto& [index, records] : *LevelManager::levels)
    for (const LevelData& level : records)
      for (const auto& entry : level.nodes) used.insert(entry->node->gameObject().name);
  ASSERT_FALSE(used.empty());
  for (const std::string& name : used) {
    SCOPED_TRACE(name);
    const LevelNode* node = LoadTemplate("Prefabs/Level/Nodes/" + name)->GetComponent<LevelNode>();
    ASSERT_NE(node, nullptr);
    const std::vector<Ring> rings = RingsOf(*node);
    ASSERT_FALSE(rings.empty());
    for (size_t i = 1; i < rings.size(); ++i) {
      ASSERT_GT(rings[i].x, rings[i - 1].x) << "rings run forward";
      EXPECT_EQ(Unreachable(AllRacers(), rings[i - 1].y, true, rings[i].x - rings[i - 1].x, rings[i].y), "")
          << "ring " << i << " from ring " << i - 1;
    }
  }
}

TEST_F(RingReachTest, EveryLevelsFirstRingsAndEachNodeAfterAnotherCanBeFlownTo) {
  const float start = gameplay.leapHeight + flight.startFlyingHeight;
  for (const auto& [index, records] : *LevelManager::levels)
    for (const LevelData& level : records) {
      SCOPED_TRACE("level " + std::to_string(index));
      // The closest the level puts two nodes, for the user it is built for.
      const std::vector<Speeds> racers = RacersOn(level);
      const float base = UserOn(level).flying;
      const float firstAt = base * level.firstObstacleTime->min;
      const float spacing = base * level.obstacleTime->min;
      for (const auto& a : level.nodes) {
        const std::vector<Ring> from = RingsOf(*a->node);
        ASSERT_FALSE(from.empty());
        // From the take-off: the racer runs, climbs off the plain and flies
        // on from the start height.
        const float t = flight.runningMaxTime, a0 = flight.runningAcceleration, vmax = flight.runningMaxSpeed;
        const float accel = std::min(t, vmax / a0);
        const float run = 0.5f * a0 * accel * accel + vmax * (t - accel);
        const TakeOffPlan plan =
            PlanTakeOff(std::min(vmax, a0 * t), flight.takeOffDelay, flight.flyingAcceleration, flight.startFlyingHeight);
        const float takeOff = -gameplay.leapCharacterOffset + run + plan.distance;
        EXPECT_EQ(Unreachable(racers, start, false, firstAt + from.front().x - takeOff, from.front().y), "")
            << a->node->gameObject().name << " first";
        for (const auto& b : level.nodes) {
          const std::vector<Ring> to = RingsOf(*b->node);
          ASSERT_FALSE(to.empty());
          EXPECT_EQ(Unreachable(racers, from.back().y, true, spacing + to.front().x - from.back().x, to.front().y), "")
              << b->node->gameObject().name << " after " << a->node->gameObject().name;
        }
      }
    }
}

// Every level record: nodes to draw from, times that give a race of the
// right length with room between nodes, and rivals whose speeds stay close
// to the user's at that level, boost faster than they fly, and react in
// time.
TEST_F(RingReachTest, EveryLevelAsksForValuesTheGameCanPlay) {
  ASSERT_GE(LevelManager::levels->size(), 24u) << "an hour of levels";
  for (const auto& [index, records] : *LevelManager::levels) {
    ASSERT_FALSE(records.empty());
    for (const LevelData& d : records) {
      SCOPED_TRACE("level " + std::to_string(index));
      ASSERT_FALSE(d.nodes.empty());
      float weights = 0;
      for (const auto& n : d.nodes) weights += n->drawWeight;
      EXPECT_GT(weights, 0.0f);
      EXPECT_GE(d.levelTime, 18.0f);
      EXPECT_LE(d.levelTime, 30.0f);
      EXPECT_GE(d.firstObstacleTime->min, 1.5f);
      EXPECT_GE(d.obstacleTime->min, 3.0f) << "a racer leaving a ring's boost needs room to turn";
      EXPECT_LE(d.obstacleTime->max, 7.0f);
      const Speeds user = UserOn(d);
      const std::vector<Speeds> racers = RacersOn(d);
      for (size_t r = 1; r < racers.size(); ++r) {
        EXPECT_GT(racers[r].flying, 0.8f * user.flying);
        EXPECT_LT(racers[r].flying, 1.1f * user.flying);
        EXPECT_GT(racers[r].boost, racers[r].flying * 1.2f);
      }
      ASSERT_FALSE(d.aiData.rectionDatas.empty());
      for (const auto& reaction : d.aiData.rectionDatas) {
        EXPECT_GT(reaction.weight, 0.0f);
        EXPECT_GE(reaction.timer->min, 0.05f);
        EXPECT_LE(reaction.timer->max, 1.0f);
      }
    }
  }
}

}  // namespace
}  // namespace updraft::game
