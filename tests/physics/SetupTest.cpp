// Registration, authored fields through templates and scene files, project
// settings, debug shapes, and statics moved between steps.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "PhysicsTestKit.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/io/JsonFields.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"

namespace updraft::test {
namespace {

class Setup : public PhysicsTest {};

// Scene files and templates name components by these strings, so a missing type could not be
// created from data.
TEST_F(Setup, EveryComponentTypeIsRegistered) {
  RegisterPhysicsComponents();
  for (const char* type : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                           "HingeJoint", "ConeTwistJoint"})
    EXPECT_TRUE(ComponentRegistry::Has(type)) << type;
}

TEST_F(Setup, InstantiateCopiesAuthoredFieldsAndRemapsTheJointBody) {
  RegisterPhysicsComponents();
  Scene store;
  // Set before any object is made, so that the colliders added below stay out of physics.
  store.isTemplateStore = true;
  GameObject* tpl = store.CreateObject("racer");
  auto* box = tpl->AddComponent<BoxCollider>();
  box->SetSize(Vec3(2, 3, 4));
  box->SetCenter(Vec3(0, 1, 0));
  box->SetTrigger(true);
  auto* rb = tpl->AddComponent<Rigidbody>();
  rb->SetMass(5.0f);
  rb->SetUseGravity(false);
  rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
  GameObject* arm = store.CreateObject("arm", &tpl->transform());
  arm->AddComponent<Rigidbody>();
  auto* hinge = arm->AddComponent<HingeJoint>();
  // This points at the template's own body. The copy must refer to the body of the copied racer
  // instead, or its joint would be tied to an object that is never simulated.
  hinge->connectedBody = rb;
  hinge->useLimits = true;
  hinge->maxAngle = 10.0f;
  std::vector<Vec3> verts{Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
  arm->AddComponent<MeshCollider>()->SetMesh(verts, {0, 1, 2});
  EXPECT_EQ(world->colliderCount(), 0u);  // templates never join a world

  // Scene::Instantiate copies the whole tree, arm included, into the active scene, where its
  // colliders join the world.
  GameObject* copy = scene->Instantiate(*tpl);
  auto* cbox = copy->GetComponent<BoxCollider>();
  ASSERT_NE(cbox, nullptr);
  EXPECT_EQ(cbox->size(), Vec3(2, 3, 4));
  EXPECT_EQ(cbox->center(), Vec3(0, 1, 0));
  EXPECT_TRUE(cbox->isTrigger());
  auto* crb = copy->GetComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(crb->mass(), 5.0f);
  EXPECT_FALSE(crb->useGravity());
  EXPECT_TRUE(crb->freezeRotation());
  GameObject* carm = &copy->transform().GetChild(0)->gameObject();
  auto* chinge = carm->GetComponent<HingeJoint>();
  EXPECT_EQ(chinge->connectedBody.get(), crb);
  EXPECT_FLOAT_EQ(chinge->maxAngle, 10.0f);
  EXPECT_EQ(carm->GetComponent<MeshCollider>()->triangleCount(), 1);
  // Attachment is already known before the first step.
  EXPECT_EQ(cbox->attachedRigidbody(), crb);
  // The joint is checked after a step, with both copied bodies in the world.
  Tick();
  EXPECT_TRUE(chinge->built());
  // The racer's box and the arm's mesh; the templates they came from still do not count.
  EXPECT_EQ(world->colliderCount(), 2u);
}

// A scratch assets folder for file tests; the real one comes back after.
class ScratchAssets : public PhysicsTest {
 protected:
  // The process id in the folder name keeps test processes that run at the same time out of each
  // other's files. The old root is read before it is replaced, so the destructor can put it back.
  ScratchAssets() {
    dir = std::filesystem::temp_directory_path() / ("updraft_physics_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Settings");
    std::filesystem::create_directories(dir / "Prefabs");
    previous = Resources::Root();
    Resources::SetRoot(dir.string());
  }
  ~ScratchAssets() override {
    // The root is restored before the folder is deleted, so it never names a folder that is gone.
    Resources::SetRoot(previous);
    std::filesystem::remove_all(dir);
  }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk when
  // this returns. It does not create folders; the constructor makes the two that are used.
  void Write(const std::string& path, const std::string& text) { std::ofstream(dir / path) << text; }
  std::filesystem::path dir;
  std::string previous;
};

struct SettingsCase {
  const char* name;
  const char* text;  // nullptr: no file
  bool playerIgnoresPlayer;
  const char* error;  // fragment of the error line, nullptr: none
};

class ProjectSettings : public ScratchAssets, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(ProjectSettings, MatrixLoadsOrFallsBackToEverythingTouching) {
  const SettingsCase& c = GetParam();
  if (c.text) Write("Settings/Project Settings.json", c.text);
  // The capture has to exist before the load, or the error lines would be missed.
  LogCapture log;
  Physics::LoadSettings();
  // The position of Player in the layer list below, counted from 0 with the blank names included.
  const int player = 8;
  EXPECT_EQ(Physics::GetIgnoreLayerCollision(player, player), c.playerIgnoresPlayer);
  // Layer 0 is named in no ignore list, so this pair must keep colliding in each case.
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, player));
  if (c.error)
    EXPECT_TRUE(log.ContainsError(c.error));
  else
    EXPECT_TRUE(std::none_of(log.Lines().begin(), log.Lines().end(),
                             [](const LogLine& l) { return l.level == LogLevel::Error; }));
}

// The blank names hold their places and so keep UI at 5 and Player at 8. It is a macro, so that
// the compiler can join it to the literals around it.
#define LAYERS R"("layers": ["Default", "", "", "", "", "UI", "", "", "Player"])"
// A bad entry does not discard the rest: the row with unknown layers logs an error, yet its valid
// Player pair still takes effect. A matrix of the wrong kind or a file that cannot be parsed
// leaves all pairs colliding. A missing file does the same without an error.
INSTANTIATE_TEST_SUITE_P(
    Files, ProjectSettings,
    ::testing::Values(
        SettingsCase{"Missing", nullptr, false, nullptr},
        SettingsCase{"Valid", R"({"type": "ProjectSettings", "data": {)" LAYERS
                              R"(, "collisionMatrix": [{"layer": "Player", "ignore": ["Player"]}]}})",
                     true, nullptr},
        SettingsCase{"NotAList", R"({"type": "ProjectSettings", "data": {)" LAYERS R"(, "collisionMatrix": 5}})",
                     false, "is not a list"},
        SettingsCase{"UnknownLayer", R"({"type": "ProjectSettings", "data": {)" LAYERS
                                     R"(, "collisionMatrix": [{"layer": "Nope", "ignore": ["Player"]},
                                         {"layer": "Player", "ignore": ["Player", "Ghost"]}]}})",
                     true, "unknown layer"},
        SettingsCase{"Corrupt", "{ not json", false, "malformed JSON"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ScratchAssets, SceneFileSetsColliderAndBodyFields) {
  RegisterPhysicsComponents();
  // Cleared before and after, so the test loads from its own folder and leaves no template of it
  // to later tests.
  ClearTemplates();
  Write("Prefabs/Crate.json", R"({"type": "Prefab", "data": {"name": "Crate", "components": [
      {"type": "BoxCollider", "size": [2, 1, 1], "isTrigger": true},
      {"type": "Rigidbody", "mass": 3, "isKinematic": true, "useGravity": false, "constraints": 112}]}})");
  GameObject* tpl = LoadTemplate("Prefabs/Crate");
  ASSERT_NE(tpl, nullptr);
  GameObject* crate = scene->Instantiate(*tpl);
  EXPECT_EQ(crate->GetComponent<BoxCollider>()->size(), Vec3(2, 1, 1));
  EXPECT_TRUE(crate->GetComponent<BoxCollider>()->isTrigger());
  auto* rb = crate->GetComponent<Rigidbody>();
  EXPECT_FLOAT_EQ(rb->mass(), 3.0f);
  EXPECT_TRUE(rb->isKinematic());
  // The file stores the constraints as a plain number, which has to be read back as frozen
  // rotation.
  EXPECT_TRUE(rb->freezeRotation());
  ClearTemplates();
}

TEST_F(Setup, ACapsuleAxisOutsideTheThreeIsLoggedAndClamped) {
  for (int stored : {7, -1, 2147483647}) {
    SCOPED_TRACE(stored);
    GameObject* bone = Object("bone", Vec3(0, 3, 0));
    auto* cap = bone->AddComponent<CapsuleCollider>();
    LogCapture log;
    // Nothing may be logged before the load, so the error found below belongs to this stored
    // value.
    EXPECT_FALSE(log.ContainsError("direction"));
    FromJson(Json{{"direction", stored}, {"radius", 0.2f}, {"height", 1.0f}}, *cap);
    // The nearest valid axis is taken: 7 and the largest int become 2, and -1 becomes 0.
    EXPECT_EQ(cap->direction(), std::clamp(stored, 0, 2));
    EXPECT_TRUE(log.ContainsError("\"direction\""));
    Body(bone);
    world->Step(1.0f / 60.0f);  // builds the shape from the axis
  }
}

TEST_F(Setup, DebugShapesListEveryColliderWithItsWorldSize) {
  GameObject* wall = Box("wall", Vec3(1, 2, 3), Vec3(1, 2, 3));
  wall->transform().SetLocalScale(Vec3(2, 1, 1));
  Sphere("coin", Vec3(0, 5, 0), 0.5f, true);
  GameObject* racer = Object("racer", Vec3(10, 0, 0));
  auto* cap = racer->AddComponent<CapsuleCollider>();
  cap->SetDirection(0);
  cap->SetRadius(0.25f);
  cap->SetHeight(2.0f);
  Body(racer);
  // Recorded on request, without a step, so the shapes must already reflect the sizes and scales
  // set above.
  world->RecordDebugShapes();
  const auto& shapes = world->debugShapes();
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].type, ColliderShape::Box);
  // The size includes the transform's scale: 1 times 2 along x, while z stays at 3.
  EXPECT_NEAR(shapes[0].size.x, 2.0f, 1e-4f);
  EXPECT_NEAR(shapes[0].size.z, 3.0f, 1e-4f);
  EXPECT_NEAR(shapes[0].position.z, 3.0f, 1e-4f);
  EXPECT_TRUE(shapes[0].isStatic);
  EXPECT_EQ(shapes[1].type, ColliderShape::Sphere);
  EXPECT_TRUE(shapes[1].isTrigger);
  // For a sphere, x holds the radius.
  EXPECT_FLOAT_EQ(shapes[1].size.x, 0.5f);
  EXPECT_EQ(shapes[2].type, ColliderShape::Capsule);
  EXPECT_FALSE(shapes[2].isStatic);
  EXPECT_NEAR(shapes[2].size.y, 2.0f, 1e-4f);
  // A recorded capsule is long along its own y and is turned into place by its rotation. With
  // direction 0 that axis ends up along world x, and either sign will do.
  Vec3 longAxis = shapes[2].rotation * Vec3(0, 1, 0);
  EXPECT_NEAR(std::abs(longAxis.x), 1.0f, 1e-4f);

  // From here on each step records the shapes again, so the last tick's poses are read without
  // another request.
  world->SetRecordDebugShapes(true);
  Tick(30);
  EXPECT_LT(world->debugShapes()[2].position.y, -0.5f);  // follows the falling body
}

// A copy put in place before it wakes joins the world where it stands: a ray
// finds it there at once, before any step, and nothing is left at the spot
// the template would have woken at.
TEST_F(Setup, InstantiatePlacedJoinsTheWorldWherePut) {
  RegisterPhysicsComponents();
  Scene store;
  store.isTemplateStore = true;
  GameObject* tpl = store.CreateObject("coin");
  tpl->AddComponent<BoxCollider>()->SetSize(Vec3(2, 2, 2));
  GameObject* holder = Object("holder", Vec3(10, 0, 0));
  // Starts at -1, so the check for 0 also proves that the callback ran.
  int placedBeforeJoining = -1;
  GameObject* copy = scene->InstantiatePlaced(*tpl, &holder->transform(), [&](GameObject& go) {
    placedBeforeJoining = static_cast<int>(world->colliderCount());
    // A local offset of 100 under a holder at 10 gives world x = 110, where the ray below looks.
    go.transform().SetLocalPosition(Vec3(100, 0, 0));
  });
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(placedBeforeJoining, 0);
  EXPECT_EQ(copy->transform().parent(), &holder->transform());
  EXPECT_EQ(world->colliderCount(), 1u);
  auto hit = world->Raycast(Vec3(110, 20, 0), Vec3(0, -1, 0));
  ASSERT_TRUE(hit.has_value());
  // The box is 2 high and centred at y = 0, so its top is at 1.
  EXPECT_NEAR(hit->point.y, 1.0f, 1e-4f);
  EXPECT_FALSE(world->Raycast(Vec3(10, 20, 0), Vec3(0, -1, 0)).has_value());
}

TEST_F(Setup, StaticMovedBetweenStepsCatchesAFallingBody) {
  GameObject* shelf = Box("shelf", Vec3(50, 0, 0), Vec3(4, 0.5f, 4));
  GameObject* ball = Sphere("ball", Vec3(0, 3, 0), 0.5f);
  Body(ball);
  Record(ball);
  Tick(10);
  // The shelf starts 50 away, and is put under the ball while the ball is already falling. A
  // static body moved this way must still stop it.
  shelf->transform().SetPosition(Vec3(0, 0, 0));
  Tick(90);
  EXPECT_EQ(Calls(), (Strings{"ball:collision:shelf"}));
  // The shelf's top at 0.25 plus the ball's radius of 0.5 gives the resting height.
  EXPECT_NEAR(ball->transform().position().y, 0.75f, 0.05f);
}

// Statics refitted where the moves above them were recorded find the same
// poses as a world that looks at every static each time: two copies of a
// field of nested holders and statics, the second scanning every static,
// through thousands of moves, turns, rescales, moves between parents,
// removals and additions, with queries and steps in between (and far more
// moves than the record of moves keeps).
TEST_F(Setup, StaticsRefittedWhereTheyMovedMatchAWorldThatLooksAtAll) {
  Scene other;
  PhysicsWorld& otherWorld = other.GetOrAddSystem<PhysicsWorld>();
  // This world is the reference, so the two differ just in how they find moved statics.
  otherWorld.SetScanAllStatics(true);
  Scene* scenes[2] = {scene.get(), &other};
  PhysicsWorld* worlds[2] = {world, &otherWorld};
  std::vector<Transform*> nodes[2];  // the same index is the same object in both
  std::vector<bool> solid;           // holds a collider
  std::mt19937 rng(11);
  auto pick = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  auto unit = [&rng] { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng); };
  // Adds one object to both scenes under the same index and name. Kind 0 is a bare holder, 1 a box
  // and 2 a trigger sphere.
  auto add = [&](int parent, int kind) {
    for (int k = 0; k < 2; ++k) {
      GameObject* go = scenes[k]->CreateObject("n" + std::to_string(nodes[k].size()),
                                               parent < 0 ? nullptr : nodes[k][static_cast<size_t>(parent)]);
      go->transform().SetLocalPosition(Vec3(static_cast<float>(nodes[k].size() % 7) * 3.0f, 1.0f, 2.0f));
      if (kind == 1) go->AddComponent<BoxCollider>()->SetSize(Vec3(1.0f, 2.0f, 0.5f));
      if (kind == 2) go->AddComponent<SphereCollider>()->SetTrigger(true);
      nodes[k].push_back(&go->transform());
    }
    solid.push_back(kind != 0);
  };
  // The first four objects are roots and later ones hang under a random earlier one, which gives
  // nesting of mixed depth.
  for (int i = 0; i < 60; ++i) add(i < 4 ? -1 : static_cast<int>(pick(nodes[0].size())), i % 3);
  int compared = 0;
  for (int step = 0; step < 6000; ++step) {
    // All random values are drawn once per step, before the loop over the two scenes, so both get
    // the same change.
    const size_t i = pick(nodes[0].size());
    const int op = static_cast<int>(pick(20));
    const Vec3 v(unit() * 5.0f, unit() * 5.0f, unit() * 5.0f);
    // The fixed 1 in the first component keeps the length from being zero, so normalizing is well
    // defined.
    const Quat q = glm::normalize(Quat(1.0f, unit(), unit(), unit()));
    const size_t to = pick(nodes[0].size());
    const bool stays = pick(2) == 0;
    const bool toRoot = pick(5) == 0;
    const float scale = 1.0f + 0.1f * static_cast<float>(pick(3));
    for (int k = 0; k < 2; ++k) {
      Transform* t = nodes[k][i];
      if (!t) continue;
      // Out of 20 values, 0 to 7 move, 8 to 11 turn, 12 rescales, 13 to 15 change the parent, 16
      // destroys an object with a collider and 17 adds one. The last two change nothing.
      if (op < 8) t->SetLocalPosition(v);
      else if (op < 12) t->SetLocalRotation(q);
      else if (op < 13) t->SetLocalScale(Vec3(scale));
      else if (op < 16) t->SetParent(toRoot || !nodes[k][to] ? nullptr : nodes[k][to], stays);
      else if (op < 17 && solid[i]) scenes[k]->Destroy(&t->gameObject());
    }
    // Added outside the loop, because add itself serves both scenes. If the chosen parent is gone,
    // the new object becomes a root.
    if (op == 17) add(nodes[0][to] ? static_cast<int>(to) : -1, 1 + static_cast<int>(pick(2)));
    // Cleared only after both scenes have destroyed their copy, so later steps skip this index.
    if (op < 17 && solid[i] && op >= 16) nodes[0][i] = nodes[1][i] = nullptr;  // gone at the end of the tick
    if (step % 11 == 0) {
      scenes[0]->Tick(Time::kTickSeconds, false);
      other.Tick(Time::kTickSeconds, false);
      // Children of a removed holder go with it.
      for (size_t n = 0; n < nodes[0].size(); ++n)
        if (nodes[0][n] && nodes[0][n]->IsDestroyed()) nodes[0][n] = nodes[1][n] = nullptr;
    }
    // Steps that are multiples of 7 but not of 11 compare poses with no tick since the last
    // change, so recording has to refit by itself.
    if (step % 7 == 0) {
      for (PhysicsWorld* w : worlds) w->RecordDebugShapes();
      const auto& a = worlds[0]->debugShapes();
      const auto& b = worlds[1]->debugShapes();
      ASSERT_EQ(a.size(), b.size()) << "step " << step;
      for (size_t n = 0; n < a.size(); ++n) {
        // Shapes are paired by position in the list, so the names have to agree before comparing
        // poses means anything.
        ASSERT_EQ(a[n].collider->gameObject().name, b[n].collider->gameObject().name) << "step " << step;
        // Compared byte for byte: the short way must give the very same floats, not just close
        // ones.
        ASSERT_EQ(std::memcmp(&a[n].position, &b[n].position, sizeof(Vec3)), 0) << "step " << step << " shape " << n;
        ASSERT_EQ(std::memcmp(&a[n].rotation, &b[n].rotation, sizeof(Quat)), 0) << "step " << step << " shape " << n;
        ASSERT_EQ(std::memcmp(&a[n].size, &b[n].size, sizeof(Vec3)), 0) << "step " << step << " shape " << n;
      }
      ++compared;
    }
  }
  // The multiples of 7 from 0 to 5999 number 858, so no comparison was skipped.
  EXPECT_EQ(compared, 858);
  // And the poses are where the transforms put them.
  world->RecordDebugShapes();
  ASSERT_FALSE(world->debugShapes().empty());
  for (const DebugShape& d : world->debugShapes()) {
    // No collider here has a centre offset, so its shape belongs exactly at its transform. This
    // catches an error that both worlds would share.
    const Vec3 p = d.collider->transform().position();
    EXPECT_NEAR(glm::length(d.position - p), 0.0f, 1e-3f) << d.collider->gameObject().name;
  }
}

TEST_F(Setup, MeshColliderIsSolidAndBadIndicesAreLeftOut) {
  LogCapture log;
  GameObject* floor = Object("floor");
  // The first two triangles form the floor. The third uses index 9, though there are just four
  // vertices.
  floor->AddComponent<MeshCollider>()->SetMesh({Vec3(-5, 0, -5), Vec3(5, 0, -5), Vec3(5, 0, 5), Vec3(-5, 0, 5)},
                                              {0, 2, 1, 0, 3, 2, 0, 1, 9});
  EXPECT_TRUE(log.ContainsError("MeshCollider on floor"));
  // The count is of the triangles given, the bad one included; leaving it out affects the shape
  // that is built.
  EXPECT_EQ(floor->GetComponent<MeshCollider>()->triangleCount(), 3);
  GameObject* ball = Sphere("ball", Vec3(0, 2, 0), 0.5f);
  Body(ball);
  Tick(120);
  // The floor is at y = 0, so the ball comes to rest with its centre one radius above it.
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.06f);
  // Cast at x = 2 and z = 2, clear of the ball resting at the middle.
  auto hit = world->Raycast(Vec3(2, 5, 2), Vec3(0, -1, 0));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->gameObject().name, "floor");
  EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace updraft::test
