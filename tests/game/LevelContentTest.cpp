// The authored level world: every template loads cleanly, the settings name
// them, level nodes leave room for rings and coins and stay on their line,
// the airstrip grades a touchdown by its regions, the water lies under the
// level, and the levels grow harder from the first to the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LevelTestKit.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/io/SceneFile.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"
#include "game/level/BirdBehaviour.h"
#include "game/level/CloudBehaviour.h"

namespace updraft::game {
namespace {

using testing::LevelWorldTest;

// Asset paths ("Prefabs/Level/Coin") of every JSON file under a folder.
std::vector<std::string> AssetsUnder(const std::string& folder) {
  // A missing folder makes the iterator throw, so a wrong path fails the test instead of giving an
  // empty list that passes.
  std::vector<std::string> paths;
  const std::filesystem::path root(Resources::Root());
  for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    std::filesystem::path rel = std::filesystem::relative(e.path(), root);
    // Drops ".json", since the loaders take asset paths without it; generic_string then keeps
    // forward slashes on every platform.
    rel.replace_extension();
    paths.push_back(rel.generic_string());
  }
  // Directory order is unspecified, so sorting keeps runs and their failure output in the same
  // order.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Runs the level world on the authored files in place of settings filled in by a test, and adds
// helpers for asking the physics world what stands at a point.
class LevelContentTest : public LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    // Has to follow the base SetUp: dropping the loaded assets and templates and clearing both
    // flags makes the next use read the authored files again.
    Resources::ReleaseAll();
    ClearTemplates();
    LevelManager::hasInitialize = false;  // the authored settings and levels
    UpgradeManager::isInitialized = false;
    Physics::LoadSettings();
  }
  static LayerMask Mask(const char* layer) { return Layers::GetMask({layer}); }
  // True when a solid collider on any layer touches the sphere. Triggers do not count, so rings,
  // coins and water never block a place.
  static bool Blocked(Vec3 centre, float radius) {
    for (Collider* c : Physics::OverlapSphere(centre, radius, kAllLayers, QueryTriggerInteraction::Ignore))
      if (!c->isTrigger()) return true;
    return false;
  }
};

// The type written in each document decides how it is loaded, and a file that is neither a prefab
// nor a material fails. The counts at the end guard against a folder that has lost files: 8 nodes
// need at least 14 prefabs.
TEST_F(LevelContentTest, EveryLevelTemplateAndMaterialLoadsCleanly) {
  const auto paths = AssetsUnder("Prefabs/Level");
  int prefabs = 0, nodes = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // A new capture for each file, so a logged error is reported under the path that caused it.
    LogCapture logs;
    auto doc = Resources::ReadDocument(path);
    ASSERT_TRUE(doc.has_value());
    if (doc->type == "Prefab") {
      GameObject* root = LoadTemplate(path);
      ASSERT_NE(root, nullptr);
      ++prefabs;
      if (root->GetComponent<LevelNode>()) ++nodes;
    } else {
      EXPECT_EQ(doc->type, "Material");
      EXPECT_NE(Resources::Load<Material>(path), nullptr);
    }
    for (const auto& line : logs.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  }
  EXPECT_GE(nodes, 8);
  EXPECT_GE(prefabs, nodes + 6) << "plain, airstrip, region, ring, coin and water besides the nodes";
}

TEST_F(LevelContentTest, TheSettingsNameEveryStaticTemplate) {
  LogCapture logs;
  const LevelSettingsData s = LevelManager::Settings();
  EXPECT_TRUE(s.gameplayModels.leapPlainModel);
  EXPECT_TRUE(s.gameplayModels.airstipModel);
  EXPECT_TRUE(s.gameplayModels.boostRingModel);
  EXPECT_TRUE(s.gameplayModels.coinModel);
  EXPECT_FALSE(logs.ContainsError(""));
  // The cast to the common base lets one loop check the ring and the coin, which have different
  // component types.
  for (Component* collectable : {static_cast<Component*>(s.gameplayModels.boostRingModel.get()),
                                 static_cast<Component*>(s.gameplayModels.coinModel.get())}) {
    SCOPED_TRACE(collectable->gameObject().name);
    Collider* trigger = collectable->GetComponent<Collider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger()) << "racers fly through collectables";
    EXPECT_EQ(collectable->gameObject().layer, Layers::NameToLayer("Collectable"));
  }
}

// Every node keeps to its stretch (x from -6 to 26, within 3.2 m of its line)
// so that nodes 40 m apart and lines 7 m apart never touch, and each ring
// point has open air for the ring and the coins trailing it.
TEST_F(LevelContentTest, LevelNodesLeaveRoomForRingsAndCoinsAndStayOnTheirLine) {
  const LevelSettings g = LevelManager::Settings().gameplaySettings;
  ASSERT_TRUE(LevelManager::levels.has_value());
  // A set, because levels share nodes and each kind needs to be checked only once.
  std::set<std::string> used;
  for (const auto& [index, records] : *LevelManager::levels)
    for (const LevelData& level : records)
      for (const auto& entry : level.nodes) used.insert(entry->node->gameObject().name);
  EXPECT_GE(used.size(), 8u) << "the levels use at least eight kinds of node";
  int x = 0;
  for (const std::string& name : used) {
    SCOPED_TRACE(name);
    // The path is rebuilt from the object's name, so a node's root object must be named exactly
    // like its file in the Nodes folder.
    LevelNode* model = LoadTemplate("Prefabs/Level/Nodes/" + name)->GetComponent<LevelNode>();
    GameObject* go = scene.Instantiate(model->gameObject());
    // Earlier nodes stay in the scene, so each gets its own place, at x 1000, 2000 and so on;
    // otherwise the overlap checks below could hit a neighbour.
    go->transform().SetPosition({1000.0f * ++x, 0, 0});
    LevelNode* node = go->GetComponent<LevelNode>();
    const Vec3 origin = go->transform().position();
    EXPECT_FALSE(node->meshs.empty());
    int solid = 0;
    for (Collider* c : go->GetComponentsInChildren<Collider>()) {
      if (c->isTrigger()) continue;
      ++solid;
      EXPECT_EQ(c->gameObject().layer, Layers::NameToLayer("Obstacle")) << c->gameObject().name;
    }
    EXPECT_GE(solid, 1) << "every node holds a solid obstacle";
    // Bounds are in world space, so x is measured from the node's origin; y and z need no such
    // step because the node stands at 0 there. The extra 0.01 absorbs rounding.
    for (const auto& mesh : node->meshs) {
      const Bounds b = mesh->worldBounds();
      EXPECT_GE(b.min().x - origin.x, -6.01f) << mesh->gameObject().name;
      EXPECT_LE(b.max().x - origin.x, 26.01f) << mesh->gameObject().name;
      EXPECT_LE(std::max(std::abs(b.min().z), std::abs(b.max().z)), 3.21f) << mesh->gameObject().name;
      EXPECT_LT(b.max().y, g.maxFlyingHeight) << "a racer can always pass over or under";
    }
    ASSERT_FALSE(node->floatingPoints.empty());
    // Ring points come from the constructor's own method, so the test looks at the places the game
    // would use and not at the raw floating points.
    for (Vec3 p : LevelConstructor::GetBoostRingPositions({node})) {
      EXPECT_GT(p.y, 8.0f);
      EXPECT_LT(p.y, g.maxFlyingHeight - 4.0f);
      EXPECT_FALSE(Blocked(p, 3.3f)) << "ring at " << p.x - origin.x << ", " << p.y;
      for (int k = 1; k <= g.coinCountByBoost; ++k) {
        // Coins trail the ring along x at equal steps: with a step of 3 and a ring at x 10, the
        // second coin is at 16. The last one must still lie inside the node's stretch, or it could
        // reach into the next node.
        const Vec3 coin = p + Vec3(g.coinOffsetDistance * static_cast<float>(k), 0, 0);
        EXPECT_FALSE(Blocked(coin, 1.2f)) << "coin " << k << " after the ring at " << p.x - origin.x;
        EXPECT_LE(coin.x - origin.x, 26.01f);
      }
    }
  }
}

// Repeats the lookup by which a touchdown finds its grade, for each lane of each region, so layer,
// tag, collider and region component all have to agree.
TEST_F(LevelContentTest, TheAirstripGradesATouchdownByItsRegions) {
  AirstripBehaviour* model = LevelManager::Settings().gameplayModels.airstipModel.get();
  ASSERT_NE(model, nullptr);
  GameObject* go = scene.Instantiate(model->gameObject());
  go->transform().SetPosition({500, 0, 0});
  AirstripBehaviour* strip = go->GetComponent<AirstripBehaviour>();
  // Called after the strip has been moved, so the points and regions read below belong to its
  // final place.
  strip->Initialize();
  const Vec3 enter = strip->EnterPoint(), exit = strip->ExitPoint();
  EXPECT_LT(enter.x, exit.x);
  EXPECT_EQ(enter.y, exit.y);
  ASSERT_GE(strip->regions.size(), 3u);
  EXPECT_EQ(strip->landingDepth.size(), static_cast<size_t>(LevelManager::Settings().PlayerCount()));
  // Lanes are offsets in z from the middle of the strip, so each has to be less than half the
  // depth away: a depth of 20 allows lanes between -10 and 10.
  for (float lane : strip->landingDepth) EXPECT_LT(std::abs(lane), strip->regionDepth * 0.5f);

  std::set<AirstripRegionType> types;
  // Running end of the regions: it starts at the enter point plus the offset and grows by each
  // width. An offset of 10 and three regions of 20 end 70 past the enter point.
  float end = enter.x + strip->regionOffset;
  for (const auto& region : strip->regions) {
    SCOPED_TRACE(region->gameObject().name);
    types.insert(region->type);
    end += region->regionWidth;
    // Where a racer touching down in the region's middle looks for its grade.
    for (float lane : strip->landingDepth) {
      const Vec3 probe = region->transform().position() + Vec3(0, 0.25f, lane);
      // Stays Unknown when no collider fits, so a region that cannot be found fails the
      // comparison.
      AirstripRegionType found = AirstripRegionType::Unknown;
      for (Collider* c : Physics::OverlapSphere(probe, 0.5f, Mask("Airstrip"))) {
        auto* hit = c->gameObject().GetComponentInParent<AirstripRegion>();
        // A tagged collider with no region above it is passed over and the search goes on, so such
        // a part of the strip does not hide the region.
        if (c->gameObject().CompareTag("Airstrip") && hit) {
          found = hit->type;
          break;
        }
      }
      EXPECT_EQ(found, region->type) << "lane " << lane;
    }
  }
  EXPECT_LE(end, exit.x) << "every region lies before the exit";
  // Comparing whole sets demands all three grades and rejects any other, Unknown included.
  EXPECT_EQ(types, (std::set<AirstripRegionType>{AirstripRegionType::Bad, AirstripRegionType::Good,
                                                 AirstripRegionType::Perfect}));
  // With Bad at both ends and all three grades present, Good and Perfect can only lie between
  // them.
  EXPECT_EQ(strip->regions.front()->type, AirstripRegionType::Bad) << "the best grade is in the middle";
  EXPECT_EQ(strip->regions.back()->type, AirstripRegionType::Bad);
  for (AirstripRegionType t : types) {
    int colours = 0;
    // Counts only colours that can be seen, so a grade fails when its colour is missing, fully
    // transparent or listed twice.
    for (const auto& c : strip->regionColorSettings) colours += c.type == t && c.regionColor.a > 0 ? 1 : 0;
    EXPECT_EQ(colours, 1) << ToString(t);
  }
  // Before the first region there is strip, but no grade.
  EXPECT_TRUE(Physics::OverlapSphere(enter + Vec3(2, 0.25f, 0), 0.5f, Mask("Airstrip")).empty());
}

// One constructor bakes all the levels in turn, so each pass also checks that a new level properly
// takes the place of the one before.
TEST_F(LevelContentTest, EveryLevelBuildsWithWaterBelowAndItsStripAtTheEnd) {
  LogCapture logs;
  LevelConstructor* constructor = MakeConstructor();
  const LevelSettingsData s = LevelManager::Settings();
  const int levels = static_cast<int>(LevelManager::levels->size());
  for (int level = 0; level < levels; ++level) {
    SCOPED_TRACE(level);
    constructor->BakeLevel(level);
    Tick();
    ASSERT_TRUE(LevelConstructor::airstrip);
    ASSERT_TRUE(LevelConstructor::leapPlain);
    // The strip stands past the end of the level by the landing distance: a length of 400 and a
    // distance of 100 put it at x 500.
    EXPECT_NEAR(LevelConstructor::airstrip->transform().position().x,
                LevelConstructor::levelLenght + s.gameplaySettings.landingDistance, 1e-3);
    // Has to be an assertion that stops the test, because the loop below indexes the ring lines by
    // gameplay line.
    ASSERT_EQ(LevelConstructor::ringLines.size(), s.gameplayLines.size());
    for (size_t line = 0; line < s.gameplayLines.size(); ++line) {
      EXPECT_GE(LevelConstructor::nodeLines[line].size(), 3u);
      EXPECT_GE(LevelConstructor::ringLines[line].size(), 3u);
    }
    // The water lies under the whole run, from the start to past the strip.
    const float from = -s.gameplaySettings.leapCharacterOffset;
    const float to = LevelConstructor::airstrip->ExitPoint().x + 50;
    for (const auto& line : s.gameplayLines) {
      for (float x = from; x <= to; x += 50) {
        bool water = false;
        // The water is a trigger tagged Floor, so the query has to report triggers; the small
        // sphere just below height 0 needs the water's volume to reach up there.
        for (Collider* c : Physics::OverlapSphere({x, -0.5f, line.depth}, 0.1f))
          water = water || (c->isTrigger() && c->gameObject().CompareTag("Floor"));
        EXPECT_TRUE(water) << "at x " << x;
      }
    }
    const float deck = LevelConstructor::airstrip->EnterPoint().y;
    EXPECT_GT(deck, 0.5f) << "the strip stands above the water";
  }
  EXPECT_FALSE(logs.ContainsError(""));
}

// Compares neighbouring levels for a steady climb, where equal values are allowed, and then the
// first with the last for a clear overall difference.
TEST_F(LevelContentTest, LevelsGrowHarderFromTheFirstToTheLast) {
  // SetUp cleared the flag, so the levels are loaded here before they are read.
  LevelManager::Initialize();
  ASSERT_TRUE(LevelManager::levels.has_value());
  const auto& levels = *LevelManager::levels;
  ASSERT_GE(levels.size(), 12u);
  const LevelData& first = levels.begin()->second.front();
  const LevelData& last = levels.rbegin()->second.front();
  EXPECT_GT(first.randomSeed, 0) << "the first level is the same for everyone";
  // Per level number, taking the hardest record of the number.
  float previousGap = 1e9f, previousTime = 0;
  int previousRival = -1;
  for (const auto& [index, records] : levels) {
    SCOPED_TRACE(index);
    float gap = 1e9f, time = 0;
    int rival = 0;
    for (const LevelData& d : records) {
      // The hardest record has the shortest gap, the longest time and the fastest rivals; these
      // may come from different records of the same number.
      gap = std::min(gap, d.obstacleTime->min);
      time = std::max(time, d.levelTime);
      rival = std::max(rival, d.aiData.speedStatus.levelRange->max);
    }
    EXPECT_LE(gap, previousGap) << "nodes come no less often";
    EXPECT_GE(time, previousTime) << "levels last no less long";
    EXPECT_GE(rival, previousRival) << "rivals fly no slower";
    previousGap = gap;
    previousTime = time;
    previousRival = rival;
  }
  // A last gap of 2 needs a first gap above 3, so the climb cannot be met by tiny steps alone.
  EXPECT_GT(first.obstacleTime->min, last.obstacleTime->min * 1.5f);
  // The two ranges may not overlap: the fastest rival of the first level is still below the
  // slowest of the last.
  EXPECT_LT(first.aiData.speedStatus.levelRange->max, last.aiData.speedStatus.levelRange->min);
  EXPECT_LT(first.aiData.speedStatus.valueMultiplier, last.aiData.speedStatus.valueMultiplier);
  EXPECT_GT(first.aiData.rectionDatas.front().timer->min, last.aiData.rectionDatas.front().timer->min)
      << "rivals react faster";
  // The kinds of node of the first level make up little of the last one.
  std::set<std::string> easy;
  for (const auto& e : first.nodes) easy.insert(e->node->gameObject().name);
  // Shares are by draw weight and not by number of kinds: easy nodes weighing 10 out of 100 give
  // 0.1, however many they are.
  float easyWeight = 0, total = 0;
  for (const auto& e : last.nodes) {
    total += e->drawWeight;
    if (easy.count(e->node->gameObject().name)) easyWeight += e->drawWeight;
  }
  // Stops the test before a division by zero when the last level has no weight to draw from.
  ASSERT_GT(total, 0.0f);
  EXPECT_LT(easyWeight / total, 0.25f);
  EXPECT_GT(last.nodes.size(), first.nodes.size() + 4) << "the last level draws from more kinds";
}

}  // namespace
}  // namespace updraft::game

namespace updraft::game {
namespace {

// From the third level on, every level, as its seed lays it out, puts at
// least one bird and one storm cloud on the racers' lines, and every
// obstacle acts on the line it stands on.
TEST_F(LevelContentTest, EveryLevelFromTheThirdOnMeetsBirdsAndClouds) {
  LevelConstructor* constructor = MakeConstructor();
  // The right side runs only when the levels are absent, and asking for the settings then has them
  // loaded before the next line reads them.
  ASSERT_TRUE(LevelManager::levels.has_value() || LevelManager::Settings().PlayerCount() > 0);
  // Falls back to 0 if there are still no levels, so the following assertion fails cleanly instead
  // of an empty optional being read.
  const int last = LevelManager::levels ? LevelManager::levels->rbegin()->first : 0;
  ASSERT_GE(last, 2);
  for (int level = 0; level <= last; ++level) {
    SCOPED_TRACE(level);
    constructor->BakeLevel(level);
    int birds = 0, clouds = 0;
    for (size_t line = 0; line < LevelConstructor::nodeLines.size(); ++line)
      for (const auto& node : LevelConstructor::nodeLines[line]) {
        if (!node) continue;
        for (ObstacleBehaviour* o : node->gameObject().GetComponentsInChildren<ObstacleBehaviour>(true)) {
          // An obstacle has to carry the index of the line its node was laid on, or it would act
          // on racers of another line.
          EXPECT_EQ(o->lineIndex, static_cast<int>(line));
          // The cast gives null for other kinds of obstacle, so the comparison adds 1 for a bird
          // and 0 for the rest.
          birds += dynamic_cast<BirdBehaviour*>(o) != nullptr;
          clouds += dynamic_cast<CloudBehaviour*>(o) != nullptr;
        }
      }
    // Level numbers start at 0, so 0 and 1 must have neither kind and the third level, number 2,
    // is the first that needs both.
    if (level < 2) {
      EXPECT_EQ(birds + clouds, 0) << "the first two levels teach flying first";
    } else {
      EXPECT_GE(birds, 1);
      EXPECT_GE(clouds, 1);
    }
    Tick();
  }
}

}  // namespace
}  // namespace updraft::game
