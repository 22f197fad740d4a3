// Building a level from its record: nodes per line, rings and their coins,
// the airstrip at the end, the seeded layout and the clean-up between builds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "LevelTestKit.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/Clock.h"

#include "game/level/BirdBehaviour.h"
#include "game/level/CloudBehaviour.h"

namespace updraft::game {
namespace {

using testing::LevelWorldTest;

// The base numbers are chosen so that results can be worked out by hand: a 10 s level at the kit's
// base speed of 5, the first node at 2 s and one more each 3 s after. The tests change the level
// record or the manager's settings, call Build, and then read the constructor's static fields or
// the children of its two holders.
class LevelLayoutTest : public LevelWorldTest {
 protected:
  void SetUp() override {
    // The base set-up must come first: it replaces the manager's settings with a blank record,
    // which would wipe the lines chosen next.
    LevelWorldTest::SetUp();
    UseLines({0, 7, -7});
    level.levelTime = 10;
    // A range whose ends are equal leaves nothing to chance, so node times are exact without
    // fixing a seed.
    level.firstObstacleTime = std::make_shared<RangeValueFloat>(2.0f, 2.0f);
    level.obstacleTime = std::make_shared<RangeValueFloat>(3.0f, 3.0f);
    node = MakeNodeTemplate("Arch", {{0, 20, 0}});
    AddNode(node);
  }
  // The entry refers to the template, which stays in the templates scene. The weight matters once
  // a level has several entries: 2 is drawn twice as often as 1.
  void AddNode(LevelNode* model, float weight = 1) {
    auto entry = std::make_shared<LevelNodeData>();
    entry->drawWeight = weight;
    entry->node = model;
    level.nodes.push_back(entry);
  }
  // The catalogue receives a copy of the record as it stands now, so a test can edit the level
  // between builds and the next call picks the edits up.
  void Build() {
    UseLevel(level);
    constructor->BakeLevel(0);
  }
  // Gives x relative to the holder, in placing order. A null entry, left where a time came up but
  // no template could be drawn, shows as -1, which no placed node has in these tests.
  static std::vector<float> NodeXs(size_t line) {
    std::vector<float> xs;
    for (const auto& n : LevelConstructor::nodeLines[line]) xs.push_back(n ? n->transform().localPosition().x : -1.0f);
    return xs;
  }
  // Where every node of every line stands and which template it came from.
  static std::string Layout() {
    // Packs the nodes into one string, so that two layouts can be compared after the first one's
    // objects are gone. It dereferences each entry unchecked, so the level must have at least one
    // node template. World positions are used, and y is left out.
    std::string out;
    for (const auto& line : LevelConstructor::nodeLines) {
      for (const auto& n : line) {
        const Vec3 p = n->transform().position();
        out += n->gameObject().name + "@" + std::to_string(p.x) + "," + std::to_string(p.z) + " ";
      }
      out += "| ";
    }
    return out;
  }

  LevelData level;
  LevelNode* node = nullptr;
  // This initializer runs before SetUp. That works because the scene it creates objects in belongs
  // to the base class, which is already constructed.
  LevelConstructor* constructor = MakeConstructor();

  // A level with enough coins to be placed over several frames: two rings on
  // each node, twenty coins a ring. Returns how many coins it holds in all.
  int LayOutManyCoins() {
    // Twenty coins half a metre apart trail 10 m behind a ring point. With the usual three nodes a
    // line, the level holds 3 * 3 * 2 * 20 = 360 coins.
    LevelManager::settings.gameplaySettings.coinCountByBoost = 20;
    LevelManager::settings.gameplaySettings.coinOffsetDistance = 0.5f;
    auto& models = LevelManager::settings.gameplayModels;
    models.boostRingModel = MakeTemplate<BoostRingBehaviour>("Ring");
    models.coinModel = MakeTemplate<CoinBehaviour>("Coin");
    // Drops the Arch template from SetUp. If it stayed, some nodes would be drawn with one ring
    // instead of two and the coin total would vary.
    level.nodes.clear();
    AddNode(MakeNodeTemplate("Two Rings", {{-2, 20, 1}, {12, 30, 0}}));
    return 3 * 3 * 2 * 20;  // lines, nodes, rings on each, coins a ring
  }

  // Coins standing under the collectables' holder (the ones a rebuild has
  // removed are not counted).
  int CoinsPlaced() {
    int n = 0;
    // Looks at direct children, which is where the constructor puts rings and coins alike; the
    // component check leaves the rings out.
    for (const auto& t : constructor->collectableHolder->transform().children())
      if (!t->gameObject().IsDestroyed() && t->gameObject().GetComponent<CoinBehaviour>()) ++n;
    return n;
  }
};

TEST_F(LevelLayoutTest, NodesStandAtTheirTimesTimesTheBaseSpeedOnEveryLine) {
  node->transform().SetLocalRotation(math::Euler(0, 30, 0));  // a turned template is placed unturned
  Build();
  // Length is time multiplied by speed: 10 s * 5 = 50. Nodes fall at 2, 5 and 8 s, so at 10, 25
  // and 40; the next time, 11 s, gives 55.
  EXPECT_FLOAT_EQ(LevelConstructor::levelLenght, 50.0f);
  ASSERT_EQ(LevelConstructor::nodeLines.size(), 3u);
  const float depths[] = {0, 7, -7};
  for (size_t line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(NodeXs(line), (std::vector<float>{10, 25, 40})) << "the next, 55, is past the end";
    for (const auto& n : LevelConstructor::nodeLines[line]) {
      // The node's own x is used on both sides, so this checks height and depth; x is covered by
      // the list compared above.
      EXPECT_EQ(n->transform().position(), Vec3(n->transform().position().x, 0, depths[line]));
      EXPECT_EQ(n->transform().parent(), &constructor->levelHolder->transform());
      // Quat takes w first, so this is the identity, not the template's 30 degree turn.
      EXPECT_EQ(n->transform().localRotation(), Quat(1, 0, 0, 0));
    }
  }
}

// Node templates are shared by every line; each placed copy's birds and
// clouds act on the racer of the line it stands on.
TEST_F(LevelLayoutTest, ObstaclesOfANodeBelongToTheLineItStandsOn) {
  GameObject* bird = templates.CreateObject("Bird", &node->transform());
  bird->AddComponent<BirdBehaviour>()->lineIndex = 2;
  GameObject* cloud = templates.CreateObject("Cloud", &node->transform());
  cloud->AddComponent<CloudBehaviour>()->lineIndex = 2;
  cloud->SetActive(false);  // inactive ones too
  Build();
  for (size_t line = 0; line < 3; ++line)
    for (const auto& n : LevelConstructor::nodeLines[line]) {
      // The argument includes inactive objects. Without it the switched-off cloud would be missed
      // and the count would be 1.
      auto obstacles = n->gameObject().GetComponentsInChildren<ObstacleBehaviour>(true);
      ASSERT_EQ(obstacles.size(), 2u);
      for (ObstacleBehaviour* o : obstacles) EXPECT_EQ(o->lineIndex, static_cast<int>(line));
    }
}

TEST_F(LevelLayoutTest, NodesFollowTheHolderAndTheSpeedUpgrade) {
  struct Case {
    float speed;
    Vec3 holder;
    std::vector<float> xs;
  } cases[] = {
      {5, {100, 3, 2}, {110, 125, 140}},
      {10, {0, 0, 0}, {20, 50, 80}},  // twice the speed: twice as far, same times
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    UseBaseSpeed(c.speed);
    constructor->levelHolder->transform().SetPosition(c.holder);
    Build();
    EXPECT_FLOAT_EQ(LevelConstructor::levelPivot, c.holder.x);
    std::vector<float> xs;
    for (const auto& n : LevelConstructor::nodeLines[1]) xs.push_back(n->transform().position().x);
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(LevelConstructor::nodeLines[1][0]->transform().position().z, c.holder.z + 7);
  }
}

TEST_F(LevelLayoutTest, NodeTimesEndALineEarly) {
  struct Case {
    const char* name;
    float obstacleMin, obstacleMax;
    float firstMin, firstMax;
    std::vector<float> xs;
  } cases[] = {
      {"no time between nodes", 0, 0, 2, 2, {10}},
      {"a negative time between nodes", -1, -1, 2, 2, {10}},
      {"no time to the first node", 3, 3, 0, 0, {}},
      {"the first node past the end", 3, 3, 11, 11, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    level.obstacleTime = std::make_shared<RangeValueFloat>(c.obstacleMin, c.obstacleMax);
    level.firstObstacleTime = std::make_shared<RangeValueFloat>(c.firstMin, c.firstMax);
    Build();
    for (size_t line = 0; line < 3; ++line) EXPECT_EQ(NodeXs(line), c.xs);
  }
}

TEST_F(LevelLayoutTest, NodeTimesTooShortToPlayStopALineWithALogLine) {
  // Capturing starts before the build, since the messages are written during it.
  LogCapture logs;
  // With no templates the entries are null, so the long walk makes no objects.
  level.nodes.clear();
  // From 2 s to 10 s in steps of 0.0001 s would take about 80,000 nodes. The walk gives up at 2000
  // a line.
  level.obstacleTime = std::make_shared<RangeValueFloat>(0.0001f, 0.0001f);
  Build();
  for (const auto& line : LevelConstructor::nodeLines) EXPECT_EQ(line.size(), 2000u);
  // One message for each of the three lines.
  EXPECT_EQ(logs.Count("node times too short"), 3);
}

TEST_F(LevelLayoutTest, RingsHangOnTheRingPointsAndCoinsTrailThem) {
  LevelManager::settings.gameplaySettings.coinCountByBoost = 3;
  LevelManager::settings.gameplaySettings.coinOffsetDistance = 2;
  auto& models = LevelManager::settings.gameplayModels;
  models.boostRingModel = MakeTemplate<BoostRingBehaviour>("Ring");
  models.coinModel = MakeTemplate<CoinBehaviour>("Coin");
  level.nodes.clear();
  AddNode(MakeNodeTemplate("Two Rings", {{-2, 20, 1}, {12, 30, 0}}));
  Build();

  Transform& props = constructor->collectableHolder->transform();
  ASSERT_EQ(LevelConstructor::ringLines.size(), 3u);
  for (size_t line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    const auto& rings = LevelConstructor::ringLines[line];
    const auto points = LevelConstructor::GetBoostRingPositions(LevelConstructor::nodeLines[line]);
    ASSERT_EQ(rings.size(), 6u) << "two rings on each of three nodes";
    ASSERT_EQ(points.size(), 6u);
    for (size_t i = 0; i < rings.size(); ++i) {
      // Rings and points share an index: nodes in line order, and within a node the order of its
      // points.
      EXPECT_EQ(rings[i]->transform().position(), points[i]);
      EXPECT_EQ(rings[i]->transform().parent(), &props);
    }
  }
  // Every ring is followed by coins 2, 4 and 6 m ahead on its height and z.
  std::vector<Vec3> coins, expected;
  // The comparison is ordered, so coins must be created line by line, ring by ring and nearest
  // first. The 3 * 6 * 3 = 54 coins fit into the first slice, which is why no tick is needed
  // before reading them.
  for (const auto& go : props.children())
    if (go->gameObject().GetComponent<CoinBehaviour>()) coins.push_back(go->position());
  for (const auto& line : LevelConstructor::ringLines)
    for (const auto& ring : line)
      for (float dx : {2.0f, 4.0f, 6.0f}) expected.push_back(ring->transform().position() + Vec3(dx, 0, 0));
  EXPECT_EQ(coins, expected);
  // Three lines of six rings, where a ring and its three coins make four objects.
  EXPECT_EQ(props.childCount(), 3 * 6 * 4);
}

// A long level's coins come a slice at a frame, the first inside the build;
// a rebuild while they come starts over, with none of the old level's left.
TEST_F(LevelLayoutTest, ManyCoinsArePlacedOverTheNextFramesAndARebuildStartsOver) {
  const int all = LayOutManyCoins();
  Build();
  EXPECT_TRUE(constructor->IsPlacingCoins());
  // Taken right after the build and before any tick, so these are the coins placed by the build
  // call itself.
  const int first = CoinsPlaced();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, all);
  Tick();
  EXPECT_GT(CoinsPlaced(), first);
  Build();  // again, before the first build's coins are all out
  // Five slices remain after the one in the build, so ten ticks are more than enough. The spare
  // ticks would also show a leftover run of the first build, as the count would pass the total.
  Tick(10);
  EXPECT_FALSE(constructor->IsPlacingCoins());
  EXPECT_EQ(CoinsPlaced(), all);
}

// Builds the level from inside a tick's updates, as the game's buttons do.
class BuildButton : public Component {
  UPDRAFT_COMPONENT(BuildButton)
 public:
  std::function<void()> build;
  void Update() override {
    // The exchange empties the member before the call is made, so the build runs in one update and
    // later updates find nothing to do.
    if (build) std::exchange(build, nullptr)();
  }
};

// A build pressed from a frame's updates places one slice of coins in that
// frame and one slice in each frame after it, never two in one frame.
TEST_F(LevelLayoutTest, CoinsComeOneSliceAFrameFromABuildInsideAFrame) {
  const int all = LayOutManyCoins();
  auto* button = scene.CreateObject("Button")->AddComponent<BuildButton>();
  // The lambda refers to the fixture, and it is used up in the first tick below.
  button->build = [&] { Build(); };
  std::vector<int> perFrame;
  for (int i = 0; i < 8; ++i) {
    Tick();
    perFrame.push_back(CoinsPlaced());
  }
  // The first tick both builds and places 60 coins. If the placing also went on in that same
  // frame, the first count would be 120. The sixth frame reaches 360 and the last two show that
  // nothing is added afterwards.
  EXPECT_EQ(perFrame, (std::vector<int>{60, 120, 180, 240, 300, 360, 360, 360}));
  EXPECT_EQ(perFrame.back(), all);
  EXPECT_FALSE(constructor->IsPlacingCoins());
}

TEST_F(LevelLayoutTest, RingPointsSkipAbsentNodesAndPoints) {
  LevelNode* a = MakeNodeTemplate("A", {{1, 0, 0}, {2, 0, 0}});
  LevelNode* b = MakeNodeTemplate("B", {{3, 0, 0}});
  // Puts an empty reference between two valid points, so the search has to go on past it rather
  // than stop.
  a->floatingPoints.insert(a->floatingPoints.begin() + 1, Ref<Transform>());
  std::vector<Ref<LevelNode>> nodes = {a, nullptr, b};
  std::vector<Vec3> xs;
  // The templates stand at the origin, so world positions equal the local ones given above.
  for (Vec3 p : LevelConstructor::GetBoostRingPositions(nodes)) xs.push_back(p);
  EXPECT_EQ(xs, (std::vector<Vec3>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_TRUE(LevelConstructor::GetBoostRingPositions({}).empty());
  EXPECT_EQ(LevelConstructor::GetBoostRingTransforms(nodes).size(), 3u);
}

TEST_F(LevelLayoutTest, TheAirstripLiesBeyondTheEndWithTheUsersLaneOnTheFirstLine) {
  LevelManager::settings.gameplaySettings.landingDistance = 80;
  LevelManager::settings.gameplayModels.airstipModel = MakeAirstripTemplate();
  struct Case {
    int userLandingIndex;
    // The strip is moved by the first line's depth minus the lane's depth. Lane 2 lies at 5, so z
    // is 0 - 5 = -5; index 7 is clamped to lane 2 and -3 to lane 0.
    float z;
  } cases[] = {{1, 0}, {2, -5}, {7, -5}, {0, 5}, {-3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userLandingIndex);
    LevelManager::settings.gameplaySettings.userLandingIndex = c.userLandingIndex;
    Build();
    AirstripBehaviour* strip = LevelConstructor::airstrip.get();
    ASSERT_NE(strip, nullptr);
    // One lane for each of the three lines: 15 m in lanes of 5 m, centred on the strip.
    EXPECT_EQ(strip->landingDepth, (std::vector<float>{-5, 0, 5}));
    // The level's end, 5 * 10 = 50, plus the landing distance of 80 gives x = 130.
    EXPECT_EQ(strip->transform().position(), Vec3(5 * 10 + 80, 0, c.z));
    EXPECT_EQ(strip->transform().parent(), &constructor->levelHolder->transform());
    EXPECT_EQ(strip->regions.size(), 2u) << "laid out when built";
    // The user's lane starts on the first racing line.
    const int lane = std::clamp(c.userLandingIndex, 0, 2);
    EXPECT_FLOAT_EQ(strip->GetLandingDirection(lane, true).origin.z, 0.0f);
  }
}

TEST_F(LevelLayoutTest, TheFirstLineGivesTheAirstripItsDepth) {
  // A first depth other than zero shows that it is added; the second line's depth affects the lane
  // count but not the offset.
  UseLines({3, 10});
  LevelManager::settings.gameplaySettings.userLandingIndex = 0;
  LevelManager::settings.gameplayModels.airstipModel = MakeAirstripTemplate();
  Build();
  // Two lanes over 15 m: -3.75 and 3.75; lane 0 lies on line 0 at z = 3.
  EXPECT_FLOAT_EQ(LevelConstructor::airstrip->transform().position().z, 3 + 3.75f);
}

TEST_F(LevelLayoutTest, TheLeapPlainStandsAtTheOriginAtLeapHeight) {
  LevelManager::settings.gameplaySettings.leapHeight = 30;
  auto* plain = MakeTemplate<LeapPlainBehaviour>("Leap Plain");
  // The template's own place and turn must not reach the copy, so both are set to something
  // noticeable.
  plain->transform().SetLocalPosition({5, 5, 5});
  plain->transform().SetLocalRotation(math::Euler(0, 90, 0));
  LevelManager::settings.gameplayModels.leapPlainModel = plain;
  constructor->levelHolder->transform().SetPosition({10, 2, 1});
  Build();
  ASSERT_TRUE(LevelConstructor::leapPlain);
  // Holder height 2 plus leap height 30 gives 32; x and z are the holder's.
  EXPECT_EQ(LevelConstructor::leapPlain->transform().position(), Vec3(10, 32, 1));
  EXPECT_EQ(LevelConstructor::leapPlain->transform().localRotation(), Quat(1, 0, 0, 0));
}

TEST_F(LevelLayoutTest, MissingTemplatesAreSkipped) {
  // Coins are fully configured here, so the absence of rings is the one thing that keeps them out.
  LevelManager::settings.gameplaySettings.coinCountByBoost = 2;
  LevelManager::settings.gameplaySettings.coinOffsetDistance = 1;
  LevelManager::settings.gameplayModels.coinModel = MakeTemplate<CoinBehaviour>("Coin");
  Build();  // no plain, no airstrip, no ring template
  EXPECT_FALSE(LevelConstructor::leapPlain);
  EXPECT_FALSE(LevelConstructor::airstrip);
  // A line without rings still has its entry, so the line index stays valid for ringLines.
  ASSERT_EQ(LevelConstructor::ringLines.size(), 3u);
  for (const auto& rings : LevelConstructor::ringLines) EXPECT_TRUE(rings.empty());
  EXPECT_EQ(constructor->collectableHolder->transform().childCount(), 0) << "no rings, so no coins";

  // Rings without a coin template.
  LevelManager::settings.gameplayModels.coinModel = nullptr;
  LevelManager::settings.gameplayModels.boostRingModel = MakeTemplate<BoostRingBehaviour>("Ring");
  Build();
  Tick();
  EXPECT_EQ(constructor->collectableHolder->transform().childCount(), 3 * 3);

  // A level without node templates walks its times but places nothing.
  level.nodes.clear();
  Build();
  // The nodes and rings of the previous build stay children until their frame ends. The child
  // counts below would include them without this tick.
  Tick();
  // Three null entries for the times 2, 5 and 8 s.
  for (size_t line = 0; line < 3; ++line) EXPECT_EQ(NodeXs(line), (std::vector<float>{-1, -1, -1}));
  EXPECT_EQ(constructor->levelHolder->transform().childCount(), 0);
  EXPECT_EQ(constructor->collectableHolder->transform().childCount(), 0);
}

TEST_F(LevelLayoutTest, TheEmptyLevelHasNoNodesAndItsAirstripAtTheLandingDistance) {
  LevelManager::settings.gameplaySettings.landingDistance = 80;
  LevelManager::settings.gameplayModels.airstipModel = MakeAirstripTemplate();
  LevelManager::levels.reset();  // no level assets: every level number is the empty record
  constructor->BakeLevel(3);
  for (const auto& line : LevelConstructor::nodeLines) EXPECT_TRUE(line.empty());
  EXPECT_FLOAT_EQ(LevelConstructor::levelLenght, 0);
  // With no level time the end lies at 0, which leaves the landing distance alone.
  EXPECT_FLOAT_EQ(LevelConstructor::airstrip->transform().position().x, 80);
}

TEST_F(LevelLayoutTest, WithoutLinesTheLevelKeepsItsLengthAndTheStripItsDepth) {
  UseLines({});
  LevelManager::settings.gameplayModels.airstipModel = MakeAirstripTemplate();
  // A marker value: it is still there afterwards because the length isn't written when there are
  // no lines.
  LevelConstructor::levelLenght = 77;
  Build();
  EXPECT_TRUE(LevelConstructor::nodeLines.empty());
  EXPECT_TRUE(LevelConstructor::ringLines.empty());
  EXPECT_FLOAT_EQ(LevelConstructor::levelLenght, 77);
  EXPECT_TRUE(LevelConstructor::airstrip->landingDepth.empty());
  // The strip's x comes from the level time, 10 s * 5, and not from the kept length of 77. With no
  // first line and no lanes, z stays 0.
  EXPECT_EQ(LevelConstructor::airstrip->transform().position(), Vec3(50, 0, 0));
}

TEST_F(LevelLayoutTest, ARebuildReplacesTheOldLevel) {
  LevelManager::settings.gameplayModels.boostRingModel = MakeTemplate<BoostRingBehaviour>("Ring");
  LevelManager::settings.gameplayModels.airstipModel = MakeAirstripTemplate();
  Build();
  Tick();
  // These references are kept to watch the old objects through the rebuild: still set but marked
  // destroyed right after it, empty once the frame has ended.
  std::vector<Ref<LevelNode>> old = LevelConstructor::nodeLines[0];
  Ref<AirstripBehaviour> oldStrip = LevelConstructor::airstrip;
  const int pieces = constructor->levelHolder->transform().childCount();
  // Nine nodes and the airstrip; no leap plain template is set.
  EXPECT_EQ(pieces, 3 * 3 + 1);
  Build();
  EXPECT_TRUE(old[0]->IsDestroyed()) << "marked at once, removed after the frame";
  // Comparing addresses is meaningful here because the old strip hasn't been removed yet, so its
  // memory can't have been reused.
  EXPECT_NE(LevelConstructor::airstrip.get(), oldStrip.get());
  Tick();
  EXPECT_FALSE(old[0]);
  EXPECT_FALSE(oldStrip);
  EXPECT_EQ(constructor->levelHolder->transform().childCount(), pieces);
  EXPECT_EQ(constructor->collectableHolder->transform().childCount(), 3 * 3);
}

TEST_F(LevelLayoutTest, WithoutHoldersTheConstructorsOwnObjectHoldsTheLevel) {
  GameObject* go = scene.CreateObject("Bare Level");
  go->transform().SetPosition({-20, 0, 0});
  auto* bare = go->AddComponent<LevelConstructor>();
  LevelManager::settings.gameplayModels.boostRingModel = MakeTemplate<BoostRingBehaviour>("Ring");
  UseLevel(level);
  bare->BakeLevel(0);
  EXPECT_EQ(&bare->AssetHolder(), go);
  EXPECT_EQ(&bare->PropsHolder(), go);
  // Nodes and rings share the one parent: nine of each.
  EXPECT_EQ(go->transform().childCount(), 3 * 3 * 2);
  EXPECT_FLOAT_EQ(LevelConstructor::levelPivot, -20);
}

TEST_F(LevelLayoutTest, TheSameSeedGivesTheSameLayout) {
  level.randomSeed = 42;
  level.levelTime = 60;
  level.firstObstacleTime = std::make_shared<RangeValueFloat>(1.0f, 3.0f);
  level.obstacleTime = std::make_shared<RangeValueFloat>(2.0f, 5.0f);
  // With Arch at weight 1 the shares are 1/4 Arch, 2/4 Pillar and 1/4 Gate.
  AddNode(MakeNodeTemplate("Pillar"), 2);
  AddNode(MakeNodeTemplate("Gate"), 1);
  Build();
  const std::string first = Layout();
  // Moves the shared generator elsewhere, so the second layout can match only if the build seeds
  // it from the record.
  Random::InitState(999);  // whatever ran in between
  Build();
  EXPECT_EQ(Layout(), first);
  // Guards against a layout that repeats merely because one template is drawn throughout.
  EXPECT_NE(first.find("Pillar"), std::string::npos);
  EXPECT_NE(first.find("Gate"), std::string::npos);

  level.randomSeed = 0;  // a fresh seed at every build
  Build();
  const std::string fresh = Layout();
  Build();
  EXPECT_NE(Layout(), fresh);
}

TEST_F(LevelLayoutTest, TheGeneratorIsReseededFromTheClockAfterTheLayout) {
  const int64_t ticks = 638'000'000'123'456'789;
  Clock::Set(std::make_shared<FakeClock>(ticks));
  level.randomSeed = 42;
  Build();
  // The state must be saved before the next line overwrites it with the expected one.
  const Random::State after = Random::GetState();
  // The expected seed is the low 32 bits of the tick count, reinterpreted as a signed number.
  Random::InitState(static_cast<int32_t>(static_cast<uint32_t>(ticks & 0xFFFFFFFF)));
  EXPECT_EQ(after, Random::GetState());
}

TEST_F(LevelLayoutTest, AFloorIsBakedAndKeptUntilAnotherIsFound) {
  auto* floorObject = scene.CreateObject("Floor")->AddComponent<FloorBehaviour>();
  constructor->floorContent = floorObject;
  Build();
  // The floor is the very object handed in, not a copy as with nodes and rings.
  EXPECT_EQ(LevelConstructor::floor.get(), floorObject);
  constructor->floorContent = nullptr;
  Build();
  EXPECT_EQ(LevelConstructor::floor.get(), floorObject);
}

}  // namespace
}  // namespace updraft::game
