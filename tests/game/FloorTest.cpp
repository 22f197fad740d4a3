// The floor under the level: its size, its tiles, the scattering of props
// and clouds, and the background ring.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "LevelTestKit.h"
#include "engine/render/RenderSystem.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/BackgroundBehaviour.h"
#include "game/level/FloorBehaviour.h"
#include "game/level/MakeMontain.h"

namespace updraft::game {
namespace {

// The floor's propLayerMask holds just these two layers, so a slab must be on one of them to take
// part in the prop scan.
constexpr int kGroundLayer = 11;
constexpr int kObstacleLayer = 12;

class FloorTest : public testing::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    // The prop scan casts rays at colliders, so the scene needs a physics world before any floor
    // is populated.
    scene.GetOrAddSystem<PhysicsWorld>();
    GameObject* go = scene.CreateObject("Floor");
    go->tag = "Ground";
    floor = go->AddComponent<FloorBehaviour>();
    // Tiles, props and clouds hang under separate holders, so each kind can be counted and
    // replaced without touching the others.
    floor->groundHolder = scene.CreateObject("Ground", &go->transform());
    floor->propHolder = scene.CreateObject("Props", &go->transform());
    floor->cloudHolder = scene.CreateObject("Clouds", &go->transform());
    floor->propLayerMask = (1u << kGroundLayer) | (1u << kObstacleLayer);
    prop = MakeTemplate<PropBehaviour>("Prop");
  }

  // A solid slab whose top is at height 0 over the given x and z ranges.
  GameObject* Slab(const std::string& tag, int layer, Vec2 xs, Vec2 zs, float top = 0.0f) {
    GameObject* go = scene.CreateObject("Slab " + tag);
    go->tag = tag;
    go->layer = layer;
    // The box is 1 thick, so its centre lies 0.5 below the top: a top of 12 puts it at 11.5. The x
    // range -1 to 3.5 gives a centre of 1.25 and a size of 4.5.
    go->transform().SetPosition(Vec3((xs.x + xs.y) * 0.5f, top - 0.5f, (zs.x + zs.y) * 0.5f));
    go->AddComponent<BoxCollider>()->SetSize(Vec3(xs.y - xs.x, 1.0f, zs.y - zs.x));
    return go;
  }
  // The level of the worked example: plain at x 0, strip at x 600, lines at
  // depths -6, 0 and 6.
  void WorkedExampleLevel() {
    UseLines({-6, 0, 6});
    LevelConstructor::leapPlain = scene.CreateObject("Plain")->AddComponent<LeapPlainBehaviour>();
    GameObject* strip = scene.CreateObject("Strip");
    strip->transform().SetPosition({600, 0, 0});
    LevelConstructor::airstrip = strip->AddComponent<AirstripBehaviour>();
  }
  std::vector<Vec3> PropPositions() const {
    std::vector<Vec3> out;
    for (Transform* t : floor->propHolder->transform().children()) out.push_back(t->position());
    return out;
  }
  int PropCount() const { return floor->propHolder->transform().childCount(); }
  // Every cell passes the noise test.
  static ThemePropsSettings EveryCell(int step, int perFrame = 100000) {
    ThemePropsSettings s;
    s.assetsDistance = step;
    // A cell takes a prop when its noise is not above the density, and 2 is higher than the noise
    // gets. The large default frame cap lets the whole walk finish in one slice.
    s.density = 2.0f;
    s.maxInstancesPerFrame = perFrame;
    return s;
  }

  FloorBehaviour* floor = nullptr;
  PropBehaviour* prop = nullptr;
};

TEST_F(FloorTest, TheWorkedExampleFloorAndItsTiles) {
  WorkedExampleLevel();
  auto* slab = floor->gameObject().AddComponent<BoxCollider>();
  slab->SetSize({1, 2, 1});
  floor->Bake();
  // The plain at 0 and the strip at 600 are each extended by 100, and so are the outer lines at -6
  // and 6. The floor object then moves to the middle of the width, (-100 + 700) / 2 = 300.
  EXPECT_EQ(floor->width, Vec2(-100, 700));
  EXPECT_EQ(floor->depth, Vec2(-106, 106));
  EXPECT_EQ(floor->transform().position(), Vec3(300, 0, 0));
  // Width 700 + 100 and depth 106 + 106, while the authored height of 2 is kept; half of it, 1, is
  // how far the centre sinks.
  EXPECT_EQ(slab->size(), Vec3(800, 2, 212)) << "one slab under the whole area";
  EXPECT_EQ(slab->center(), Vec3(0, -1, 0)) << "its top at the ground";

  auto* tile = MakeTemplate<GroundNode>("Tile");
  tile->size = 50;
  const std::vector<GroundNode*> tiles = floor->BakeGround(tile);
  // 800 / 50 gives 16 columns. 212 / 50 is 4.24, rounded up to 5 rows so that no strip of floor
  // stays bare.
  ASSERT_EQ(tiles.size(), 16u * 5u);
  std::set<float> xs, zs;
  for (GroundNode* t : tiles) {
    xs.insert(t->transform().localPosition().x);
    zs.insert(t->transform().localPosition().z);
  }
  EXPECT_EQ(xs.size(), 16u);
  // Positions are relative to the floor's centre: -400 is half the width, and 15 steps of 50 later
  // the last column is at 350. The 5 rows span 250, so they start at -125.
  EXPECT_EQ(*xs.begin(), -400.0f);
  EXPECT_EQ(*xs.rbegin(), 350.0f);
  EXPECT_EQ(zs, (std::set<float>{-125, -75, -25, 25, 75}));
  EXPECT_EQ(tiles[1]->transform().localPosition(), Vec3(-400, 0, -75)) << "across first, then forward";

  // A new bake replaces the tiles.
  Tick();
  // The returned list has only the new tiles. The old ones leave the holder by the end of the
  // tick, so the children are counted after one.
  EXPECT_EQ(floor->BakeGround(tile).size(), 80u);
  Tick();
  EXPECT_EQ(floor->groundHolder->transform().childCount(), 80);
}

TEST_F(FloorTest, MissingPiecesGiveAnEmptyFloor) {
  floor->Bake();  // no plain, no strip, no lines
  EXPECT_EQ(floor->width, Vec2(0, 0));
  EXPECT_EQ(floor->depth, Vec2(0, 0));
  // A usable tile is passed here, so the empty result comes from the floor having no area; the
  // next call covers the missing tile.
  auto* tile = MakeTemplate<GroundNode>("Tile");
  EXPECT_TRUE(floor->BakeGround(tile).empty());
  EXPECT_TRUE(floor->BakeGround(nullptr).empty());
}

TEST_F(FloorTest, ATileWithoutSizeLaysNothingAndSaysSo) {
  WorkedExampleLevel();
  floor->Bake();
  // The tile count comes from dividing by the size, so zero and negative sizes have to be turned
  // away before that. The error names the template, so the faulty asset can be found.
  for (float size : {0.0f, -5.0f}) {
    auto* tile = MakeTemplate<GroundNode>("Flat Tile");
    tile->size = size;
    LogCapture logs;
    EXPECT_TRUE(floor->BakeGround(tile).empty());
    EXPECT_TRUE(logs.ContainsError("Flat Tile")) << size;
  }
}

TEST_F(FloorTest, ThePropScanWalksTheWorkedExampleGrid) {
  WorkedExampleLevel();
  floor->Bake();
  // Cleared after Bake, which needs the strip to find the width. Left in place, it would keep the
  // cells around x 600 empty.
  LevelConstructor::airstrip = nullptr;  // no keep-out: every cell can take a prop
  // Larger than the floor on each side, so no ray at the border misses the ground.
  Slab("Ground", kGroundLayer, {-200, 800}, {-200, 200});
  floor->Populate({prop}, EveryCell(10), nullptr);
  EXPECT_EQ(PropCount(), 0) << "the scan waits for the physics step";
  Tick();
  std::set<float> xs, zs;
  for (Vec3 p : PropPositions()) {
    xs.insert(p.x);
    zs.insert(p.z);
    EXPECT_NEAR(p.y, 0.0f, 0.01f) << "on the ground the ray hit";
  }
  // The scan leaves a border of 50: x runs from -50 to 650 in steps of 10 with the end left out,
  // so 70 columns, the last at 640. Depth runs from -56 to 56, 112 / 10 rounded up to 12 rows, the
  // last at 54.
  ASSERT_EQ(xs.size(), 70u);
  EXPECT_EQ(*xs.begin(), -50.0f);
  EXPECT_EQ(*xs.rbegin(), 640.0f);
  ASSERT_EQ(zs.size(), 12u);
  EXPECT_EQ(*zs.begin(), -56.0f);
  EXPECT_EQ(*zs.rbegin(), 54.0f);
  EXPECT_EQ(PropCount(), 70 * 12);
  EXPECT_EQ(floor->behaviourRoutine, 0u) << "the handle is cleared when the walk is done";
}

TEST_F(FloorTest, CellsUnderSomethingElseOrOffTheGroundGetNoProp) {
  // Setting the area by hand in place of Bake, with no border and a step of 1, makes a cell's
  // number equal to its x; the depth of 1 leaves a single row.
  floor->areaOffset = 0;
  floor->width = {0, 5};
  floor->depth = {0, 1};
  Slab("Ground", kGroundLayer, {-1, 3.5f}, {-1, 1});   // cells 0..3 on the ground, 4 off it
  // The ray for cell 2 meets this slab before the ground, and its tag is not Ground, so the cell
  // is dropped.
  Slab("Untagged", kObstacleLayer, {1.5f, 2.5f}, {-1, 1}, 12.0f);  // a node over cell 2
  floor->Populate({prop}, EveryCell(1), nullptr);
  Tick();
  std::set<float> xs;
  for (Vec3 p : PropPositions()) xs.insert(p.x);
  EXPECT_EQ(xs, (std::set<float>{0, 1, 3}));
}

TEST_F(FloorTest, NoPropWithinTheAirstripKeepOut) {
  floor->areaOffset = 0;
  floor->width = {0, 60};
  floor->depth = {0, 1};
  Slab("Ground", kGroundLayer, {-1, 61}, {-1, 1});
  GameObject* strip = scene.CreateObject("Strip");
  strip->transform().SetPosition({99, 0, 0});
  LevelConstructor::airstrip = strip->AddComponent<AirstripBehaviour>();
  // The height of 7 is left out: 99 - 49 is 50, where a distance in space would be about 50.5.
  EXPECT_FLOAT_EQ(floor->GetAirstripDistance({49, 7, 0}), 50.0f);
  EXPECT_FLOAT_EQ(floor->GetAirstripDistance({50, 0, 0}), 49.0f);
  floor->Populate({prop}, EveryCell(1), nullptr);
  Tick();
  float last = -1;
  for (Vec3 p : PropPositions()) last = std::max(last, p.x);
  EXPECT_EQ(last, 49.0f) << "50 m from the entry can take a prop, 49 m cannot";
  LevelConstructor::airstrip = nullptr;
  // With no strip the distance returned is the limit itself. The limit is inclusive, as the 50 m
  // case above shows, so each cell passes.
  EXPECT_EQ(floor->GetAirstripDistance({99, 0, 0}), floor->airstripPropsDistance) << "no strip: the test passes";
}

// Records, once per frame between the physics step and the end of the
// frame, how many props there are.
class PropCounter : public Component {
  UPDRAFT_COMPONENT(PropCounter)
 public:
  Transform* holder = nullptr;
  std::vector<int> seen;
  void LateUpdate() override { seen.push_back(holder->childCount()); }
};

TEST_F(FloorTest, PropsAppearInSlicesOfTheFrameCap) {
  floor->areaOffset = 0;
  floor->width = {0, 60};
  floor->depth = {0, 1};
  Slab("Ground", kGroundLayer, {-1, 61}, {-1, 1});
  auto* counter = scene.CreateObject("Counter")->AddComponent<PropCounter>();
  counter->holder = &floor->propHolder->transform();
  std::vector<int> called;
  // The cap of 25 splits the 60 cells into slices of 25, 25 and 10.
  floor->Populate({prop}, EveryCell(1, 25), [&](PropBehaviour&) { called.push_back(PropCount()); });
  std::vector<int> afterTick;
  for (int i = 0; i < 3; ++i) {
    Tick();
    afterTick.push_back(PropCount());
  }
  // 25 after the physics step, 25 more when the frame ends, the last 10 at
  // the end of the next frame.
  EXPECT_EQ(counter->seen, (std::vector<int>{25, 50, 60}));
  // Read after the whole tick, so the first value already holds both slices of that frame, 25 +
  // 25.
  EXPECT_EQ(afterTick, (std::vector<int>{50, 60, 60}));
  EXPECT_EQ(called.size(), 60u) << "the callback sees every prop";
}

TEST_F(FloorTest, ANewPopulateStartsOver) {
  floor->areaOffset = 0;
  floor->width = {0, 60};
  floor->depth = {0, 1};
  Slab("Ground", kGroundLayer, {-1, 61}, {-1, 1});
  floor->Populate({prop}, EveryCell(1, 25), nullptr);
  Tick();
  // The first walk is caught midway, with 50 props placed and 10 to come. If it were not stopped
  // and cleared, the count would end above 60.
  floor->Populate({prop}, EveryCell(1, 100), nullptr);
  Tick(3);
  EXPECT_EQ(PropCount(), 60) << "the first walk stopped and its props went";
  // An empty list of props still clears the old ones, and starts no walk, so the handle stays 0.
  floor->Populate({}, EveryCell(1), nullptr);
  Tick();
  EXPECT_EQ(PropCount(), 0);
  EXPECT_EQ(floor->behaviourRoutine, 0u);
}

TEST_F(FloorTest, NoiseOnTheLatticeTakesAllCellsOrNone) {
  floor->areaOffset = 0;
  floor->width = {0, 10};
  floor->depth = {0, 10};
  Slab("Ground", kGroundLayer, {-1, 11}, {-1, 11});
  ThemePropsSettings s = EveryCell(1);
  s.noiseSize = 1;  // every sample on a lattice point
  // Gradient noise has the same value at each lattice point, so the sample at (3, 7) stands for
  // all 100 cells.
  const float lattice = PerlinNoise(3, 7);
  // A density exactly equal to the noise still passes; 0.001 less, and each cell fails.
  s.density = lattice;
  floor->Populate({prop}, s, nullptr);
  Tick();
  EXPECT_EQ(PropCount(), 100);
  s.density = lattice - 0.001f;
  floor->Populate({prop}, s, nullptr);
  // The 100 props of the first walk have to go as well before the count can be 0.
  Tick(2);
  EXPECT_EQ(PropCount(), 0);
}

TEST_F(FloorTest, CloudsFloatBetweenTheCeilingAndItsOffset) {
  LevelManager::settings.gameplaySettings.maxFlyingHeight = 40;
  floor->width = {0, 200};
  floor->depth = {-50, 50};
  ThemeCloudSettings s;
  s.assetsDistance = 10;
  s.density = 2;
  // The offset is added to the flying ceiling: 40 + 5 to 40 + 10 gives the heights from 45 to 50
  // checked below.
  s.maxHeightOffset = std::make_shared<RangeValueFloat>(5.0f, 10.0f);
  s.maxInstancesPerFrame = 1000;
  floor->PopulateCloud({prop}, s, nullptr);
  Transform& clouds = floor->cloudHolder->transform();
  // 200 / 10 columns by 100 / 10 rows. No tick comes first, since clouds need no ray to the ground
  // and so no physics step.
  ASSERT_EQ(clouds.childCount(), 20 * 10) << "clouds start at once, over the whole floor";
  std::set<float> xs;
  for (Transform* c : clouds.children()) {
    xs.insert(c->position().x);
    EXPECT_GE(c->position().y, 45.0f);
    EXPECT_LE(c->position().y, 50.0f);
  }
  EXPECT_EQ(*xs.begin(), 0.0f);
  EXPECT_EQ(*xs.rbegin(), 190.0f);
  EXPECT_EQ(floor->cloudBehaviourRoutine, 0u);
}

TEST_F(FloorTest, PropsTurnAndScaleAsTheyAppear) {
  GameObject* mesh = templates.CreateObject("Mesh", &prop->transform());
  // The authored tilt of -90 reads back as 270. The random turn must change only the yaw, or the
  // mesh would no longer stand upright.
  mesh->transform().SetLocalRotation(math::Euler(-90, 0, 0));
  prop->mesh = mesh->AddComponent<MeshRenderer>();
  prop->size = RangeValueFloat(2.0f, 3.0f);
  std::set<float> yaws;
  for (int i = 0; i < 5; ++i) {
    GameObject* go = scene.Instantiate(prop->gameObject());
    Transform& t = go->GetComponent<PropBehaviour>()->mesh->transform();
    EXPECT_GE(t.localScale().x, 2.0f);
    EXPECT_LE(t.localScale().x, 3.0f);
    EXPECT_EQ(t.localScale().x, t.localScale().y);
    EXPECT_NEAR(t.localEulerAngles().x, 270.0f, 0.05f) << "keeps its tilt";
    yaws.insert(t.localEulerAngles().y);
  }
  // The yaw is random, so the test asks only that five copies do not all face the same way.
  EXPECT_GT(yaws.size(), 1u);

  // NaN marks a range that was never set. The copy then keeps a scale of 1 and logs a message, as
  // a NaN scale would spoil its transform.
  prop->size = RangeValueFloat(NAN, NAN);  // left out of the template
  LogCapture logs;
  GameObject* plain = scene.Instantiate(prop->gameObject());
  EXPECT_EQ(plain->GetComponent<PropBehaviour>()->mesh->transform().localScale(), Vec3(1.0f));
  EXPECT_TRUE(logs.Contains("no size range"));
}

TEST_F(FloorTest, AnUndressedFloorTakesItsOwnDressing) {
  WorkedExampleLevel();
  auto* tile = MakeTemplate<GroundNode>("Tile");
  tile->size = 100;
  floor->groundModel = tile;
  floor->Bake();
  Tick();
  // 800 / 100 gives 8 columns, and 212 / 100 is rounded up to 3 rows. The floor waits for the next
  // frame before it lays its own tiles, which leaves a theme time to act first.
  EXPECT_EQ(floor->groundHolder->transform().childCount(), 8 * 3);
  // A theme that dresses the floor right after the bake is not overridden.
  floor->Bake();
  // Even a null tile counts as dressing: it lays nothing, and it also stops the floor's own tiles
  // from coming in the tick.
  floor->BakeGround(nullptr);
  Tick();
  EXPECT_EQ(floor->groundHolder->transform().childCount(), 0);
}

class BackgroundTest : public testing::LevelWorldTest {
 protected:
  void SetUp() override {
    LevelWorldTest::SetUp();
    GameObject* go = scene.CreateObject("Background");
    background = go->AddComponent<BackgroundBehaviour>();
    background->contentHolder = scene.CreateObject("Content", &go->transform());
    background->meshModels = {templates.CreateObject("Hills")};
  }
  int Segments() const { return background->contentHolder->transform().childCount(); }
  BackgroundBehaviour* background = nullptr;
};

TEST_F(BackgroundTest, TheRingClosesAroundItsCentre) {
  background->Bake();
  ASSERT_EQ(Segments(), 20);
  for (Transform* s : background->contentHolder->transform().children()) {
    // 20 segments take 18 degrees each. The slight stretch makes a whole number of them close the
    // ring without a gap.
    EXPECT_NEAR(s->localScale().x, 1.0005f, 0.0001f);
    const Vec3 p = s->localPosition();
    // On a ring of radius 1, the middle of a chord across 18 degrees lies cos 9 degrees, about
    // 0.988, from the centre.
    EXPECT_NEAR(glm::length(p), std::cos(glm::radians(9.0f)), 1e-4f) << "midway between two ring points";
    const Vec3 forward = s->rotation() * Vec3(0, 0, 1);
    EXPECT_NEAR(glm::dot(forward, -glm::normalize(p)), 1.0f, 1e-4f) << "faces the centre";
  }
  background->Bake();
  Tick();
  EXPECT_EQ(Segments(), 20) << "rebuilt, not added to";
}

TEST_F(BackgroundTest, SegmentCountsAreBounded) {
  // A width of 0 has to be caught before the ring is divided by it, and gives no segments.
  background->meshSize = 0;
  background->Bake();
  EXPECT_EQ(Segments(), 0);
  background->meshSize = 100;  // wider than the ring: one segment
  background->Bake();
  EXPECT_EQ(Segments(), 1);
  // A ring of radius 1 is about 6.28 round, so this width would ask for over six million segments;
  // the cap holds and a message is logged.
  background->meshSize = 1e-6f;
  LogCapture logs;
  background->Bake();
  // The single segment of the bake before is still attached until the tick ends, and would be
  // counted too.
  Tick();
  EXPECT_EQ(Segments(), BackgroundBehaviour::kMaxSegments);
  EXPECT_TRUE(logs.Contains("Background"));
}

TEST_F(BackgroundTest, TheRingFollowsTheCameraOverTheGround) {
  Tick();
  EXPECT_EQ(background->transform().position(), Vec3(0.0f)) << "no camera: the origin";
  GameObject* cam = scene.CreateObject("Main Camera");
  // The ring finds its camera by this tag, not through a field.
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  cam->transform().SetPosition({120, 35, -8});
  Tick();
  // x and z follow the camera while its height of 35 is dropped, so the ring stays on the ground.
  EXPECT_EQ(background->transform().position(), Vec3(120, 0, -8));
  // A run that draws nothing (the simulator's races) leaves it where it is.
  RenderSystem::SetEffectsStepped(false);
  cam->transform().SetPosition({200, 35, 4});
  Tick();
  EXPECT_EQ(background->transform().position(), Vec3(120, 0, -8));
  // The switch is static, so it must be on again before the test ends; the next tick then brings
  // the ring straight to the camera.
  RenderSystem::SetEffectsStepped(true);
  Tick();
  EXPECT_EQ(background->transform().position(), Vec3(200, 0, 4));
}

}  // namespace
}  // namespace updraft::game
