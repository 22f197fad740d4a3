// The renderer's components, assets and simulation without a GL context.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/Lighting.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderSystem.h"

using namespace updraft;

namespace {

// Resetting the static state on both sides of a test keeps what one test switches, such as
// RenderSystem's effects stepping or the debug lines, from reaching the next. A test that changes
// something outside that state, such as the Resources root, puts it back itself.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    RegisterCoreComponents();
    RegisterRenderComponents();
  }
  void TearDown() override { StaticState::ResetAll(); }
  // The counts passed here are in ticks, sixty to a second: Run(s, 30) is half a second of
  // simulation and Run(s, 90) is one and a half.
  void Run(Scene& s, int ticks) {
    for (int i = 0; i < ticks; ++i) s.Tick(Time::kTickSeconds, true);
  }
};

struct PrimitiveCase {
  const char* name;
  Vec3 extents;
  // Steers the inward check in CheckShape and is not the value expected of Mesh::convex: Plane and
  // Quad are false here, yet their meshes must be flagged convex.
  bool convex;
  bool round;  // carries coarser lods
};

// Size, winding and outward normals of a primitive or one of its lods.
void CheckShape(const Mesh& m, const PrimitiveCase& c) {
  // A failed ASSERT in a helper leaves only the helper, so the calling test goes on with its next
  // lod or primitive.
  ASSERT_EQ(m.indices.size() % 3, 0u);
  // Without this an empty mesh would pass, since the loop below would find nothing wrong.
  ASSERT_GT(m.indices.size(), 0u);
  EXPECT_NEAR(m.bounds().extents.x, c.extents.x, 0.02f);
  EXPECT_NEAR(m.bounds().extents.y, c.extents.y, 0.02f);
  EXPECT_NEAR(m.bounds().extents.z, c.extents.z, 0.02f);
  // The centre must sit at the origin for the inward check below, which takes the direction from
  // the origin to a triangle as the outward one.
  EXPECT_NEAR(glm::length(m.bounds().center), 0.0f, 0.02f);
  int inward = 0, windingOff = 0;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    uint32_t a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
    ASSERT_LT(std::max({a, b, d}), m.positions.size());
    // The cross product points to the side from which a, b, d run counterclockwise: (0,0,0),
    // (1,0,0), (0,1,0) gives (0,0,1). Its length is twice the triangle's area, so a tiny one has
    // no dependable direction.
    Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[d] - m.positions[a]);
    if (glm::length(face) < 1e-7f) continue;  // pole slivers
    // The sum is not normalised, as only the sign of the dot products matters.
    Vec3 n = m.normals[a] + m.normals[b] + m.normals[d];
    if (glm::dot(face, n) <= 0) ++windingOff;
    Vec3 centroid = (m.positions[a] + m.positions[b] + m.positions[d]) / 3.0f;
    // Only a convex solid around the origin has its outward normals pointing away from the origin.
    // The torus runs from radius 0.35 to 0.65, and on its inner side a correct normal points at
    // the axis, which would count as inward here. On the flat shapes the product is about zero and
    // tells nothing.
    if (c.convex && glm::dot(n, centroid) < -1e-4f) ++inward;
  }
  EXPECT_EQ(windingOff, 0) << "triangle winding disagrees with its normals";
  EXPECT_EQ(inward, 0) << "normals point inwards";
}

TEST_F(Headless, PrimitivesHaveDocumentedSizesAndOutwardFrontFaces) {
  const PrimitiveCase cases[] = {
      {"Cube", {0.5f, 0.5f, 0.5f}, true, false},     {"Sphere", {0.5f, 0.5f, 0.5f}, true, true},
      {"Cylinder", {0.5f, 1.0f, 0.5f}, true, true},  {"Cone", {0.5f, 0.5f, 0.5f}, true, true},
      {"Capsule", {0.5f, 1.0f, 0.5f}, true, true},   {"Plane", {5.0f, 0.0f, 5.0f}, false, false},
      {"Quad", {0.5f, 0.5f, 0.0f}, false, false},    {"Torus", {0.65f, 0.15f, 0.65f}, false, true},
      {"Wedge", {0.5f, 0.5f, 0.5f}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Primitives::Get(c.name);
    ASSERT_TRUE(m);
    EXPECT_EQ(m, Primitives::Get(c.name)) << "primitives are shared";
    CheckShape(*m, c);
    EXPECT_EQ(m->lods.empty(), !c.round);
    // Flat ones cannot shadow themselves either: only the ring can.
    EXPECT_EQ(m->convex, std::string(c.name) != "Torus");
    // Each lod is the same shape with fewer triangles, for a smaller size.
    size_t triangles = m->triangleCount();
    // Starts above any real threshold so that the first lod passes; after that each threshold must
    // be strictly lower than the one before. The triangle count starts at the full mesh's, so the
    // first lod too must be coarser than what it replaces.
    float below = 1e9f;
    for (const auto& l : m->lods) {
      ASSERT_TRUE(l.mesh);
      CheckShape(*l.mesh, c);
      EXPECT_EQ(l.mesh->convex, m->convex);
      EXPECT_LT(l.mesh->triangleCount(), triangles);
      EXPECT_LT(l.belowPixels, below);
      triangles = l.mesh->triangleCount();
      below = l.belowPixels;
    }
  }
  // An unknown name gives null, not some default shape.
  EXPECT_EQ(Primitives::Get("Teapot"), nullptr);
}

TEST_F(Headless, LodsAreChosenBySizeAndDroppedWhenTheMeshChanges) {
  auto m = Primitives::Create(PrimitiveType::Sphere);
  EXPECT_TRUE(m->lods.empty()) << "only the shared primitives carry lods";
  auto mid = Primitives::Create(PrimitiveType::Cube), far = Primitives::Create(PrimitiveType::Cube);
  m->lods = {{mid, 32}, {far, 10}};
  // A lod takes over strictly below its threshold: 32 pixels still draws the full mesh and 31
  // draws mid, 10 still draws mid and 9 draws far. Size 0 stays with the last lod.
  const std::pair<float, Mesh*> cases[] = {{500, m.get()}, {32, m.get()}, {31, mid.get()},
                                           {10, mid.get()}, {9, far.get()}, {0, far.get()}};
  for (auto [pixels, want] : cases) EXPECT_EQ(m->ForPixels(pixels), want) << pixels << " pixels";
  // A lod with other sub-meshes than the mesh would draw the wrong materials.
  mid->submeshes = {{0, 6}, {6, 30}};
  // By the thresholds alone 20 pixels would pick mid, being under 32 but not under 10. The
  // mismatch falls back to the full mesh, not to the next lod.
  EXPECT_EQ(m->ForPixels(20), m.get());
  // Checked first, so that the false expected after MarkChanged is known to be a change.
  ASSERT_TRUE(m->convex);
  m->MarkChanged();
  EXPECT_TRUE(m->lods.empty());
  EXPECT_FALSE(m->convex) << "a changed mesh may no longer be convex";
  // One pixel would have picked far before the change.
  EXPECT_EQ(m->ForPixels(1), m.get());
}

TEST_F(Headless, MaterialAssetsReadShaderColoursAndTexture) {
  auto ring = Resources::Load<Material>("Materials/Ring");
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->HasColor("_MaskColor"));
  // Colour channels are held as 0 to 1: 0xE0 is 224, and 224 / 255 is about 0.878.
  EXPECT_NEAR(ring->GetColor("_MaskColor").g, 0xE0 / 255.0f, 1e-3f);
  auto checker = Resources::Load<Material>("Materials/Checker");
  ASSERT_TRUE(checker && checker->mainTexture);
  EXPECT_EQ(checker->mainTexture->width, 16);
  auto sky = Resources::Load<Material>("Materials/Sky");
  ASSERT_TRUE(sky);
  EXPECT_EQ(sky->shaderKind(), ShaderKind::SkyGradient);
  EXPECT_FLOAT_EQ(sky->GetFloat("_Exponent"), 0.8f);
}

TEST_F(Headless, BrokenAssetsAreLoggedAndLoadNothing) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's files.
  fs::path root = fs::temp_directory_path() / ("updraft_render_assets_" + std::to_string(::getpid()));
  // The folders have to exist first, because an ofstream does not create them and would fail
  // without a word. Each stream below is a temporary, closed at the end of its statement, so the
  // files are complete before anything loads them.
  fs::create_directories(root / "Materials");
  fs::create_directories(root / "Meshes");
  std::ofstream(root / "Materials/Odd.json") << R"({"type": "Material", "data": {"shader": "Glow", "mainTexture": "Textures/None"}})";
  std::ofstream(root / "Materials/Cut.json") << R"({"type": "Material", "data": {"shader": )";
  std::ofstream(root / "Meshes/Broken.gltf") << R"({"asset": {"version": "2.0"}, "meshes": [)";
  // The accessor claims 30 vectors of three components from a 4 byte buffer; even at one byte a
  // component that would take 90.
  std::ofstream(root / "Meshes/Short.gltf")
      << R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 4, "uri": "data:application/octet-stream;base64,AAAAAA=="}],
            "bufferViews": [{"buffer": 0, "byteLength": 4}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": 30, "type": "VEC3"}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}], "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}]})";
  // A count so large that its byte span wraps around to a few bytes.
  std::ofstream(root / "Meshes/Huge.gltf")
      << R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 8, "uri": "data:application/octet-stream;base64,AAAAAAAAAAA="}],
            "bufferViews": [{"buffer": 0, "byteLength": 8}],
            "accessors": [{"bufferView": 0, "componentType": 5126, "count": 1537228672809129302, "type": "VEC3"}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}], "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}]})";
  // The root is shared by the whole process, so it is kept here and put back before the temporary
  // folder is deleted.
  std::string oldRoot = Resources::Root();
  Resources::SetRoot(root.string());
  LogCapture log;
  // At 12 bytes a vector, 1537228672809129302 vectors take 18446744073709551624 bytes, which is
  // 2^64 + 8. In 64 bits that wraps to 8, exactly the buffer's length, so a check on the product
  // alone would let it through.
  auto huge = MeshLibrary::Load("Meshes/Huge");
  // Null and a mesh without vertices are both accepted; what matters is that no data is read and
  // the error names the file.
  EXPECT_TRUE(!huge || huge->positions.empty());
  EXPECT_TRUE(log.ContainsError("Huge"));
  auto odd = Resources::Load<Material>("Materials/Odd");
  ASSERT_TRUE(odd);
  // An unknown shader or a missing texture costs only that property: the material still loads,
  // with the Standard shader, and each problem is logged. JSON that cannot be parsed, as in Cut,
  // gives no material.
  EXPECT_EQ(odd->shaderKind(), ShaderKind::Standard);
  EXPECT_TRUE(log.ContainsError("unknown shader"));
  EXPECT_TRUE(log.ContainsError("Textures/None"));
  EXPECT_EQ(Resources::Load<Material>("Materials/Cut"), nullptr);
  EXPECT_EQ(MeshLibrary::Load("Meshes/Broken.gltf"), nullptr);
  EXPECT_TRUE(log.ContainsError("Meshes/Broken.gltf"));
  auto shortMesh = MeshLibrary::Load("Meshes/Short");  // accessor runs past its buffer
  EXPECT_TRUE(!shortMesh || shortMesh->indices.empty());
  EXPECT_TRUE(log.ContainsError("Short"));
  EXPECT_EQ(MeshLibrary::Load("Meshes/Nothing"), nullptr);
  EXPECT_TRUE(log.ContainsError("Meshes/Nothing"));
  Resources::SetRoot(oldRoot);
  fs::remove_all(root);
}

TEST_F(Headless, GltfModelKeepsHierarchyMaterialsAndVertexColours) {
  auto model = MeshLibrary::LoadModel("Meshes/Tree.gltf");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->nodes.size(), 3u);
  EXPECT_EQ(model->nodes[0].name, "Tree");
  // A parent is an index into the same node list.
  EXPECT_EQ(model->nodes[1].parent, 0);
  EXPECT_EQ(model->nodes[2].parent, 1);
  EXPECT_NEAR(model->nodes[2].position.y, 1.1f, 1e-5f);
  ASSERT_TRUE(model->merged);
  EXPECT_EQ(model->merged->subMeshCount(), 2u);
  // One default material for each sub-mesh.
  ASSERT_EQ(model->merged->defaultMaterials.size(), 2u);
  EXPECT_NEAR(model->merged->defaultMaterials[0]->color.r, 0.55f, 1e-4f);
  EXPECT_FALSE(model->merged->colors.empty());
  // The merged mesh has the node offsets applied to its vertices: its top is at 3.3, of which 1.1
  // is the height of the crown's node.
  EXPECT_NEAR(model->merged->bounds().max().y, 1.1f + 0.9f + 1.3f, 0.01f);
  EXPECT_EQ(MeshLibrary::Load("Meshes/Tree"), model->merged) << "the extension may be left off";

  Scene s;
  GameObject* top = SpawnModel(s, *model);
  // The path starts below the spawned object, so the model's own root node, Tree, is its first
  // part.
  Transform* crown = top->transform().Find("Tree/Trunk/Crown");
  ASSERT_TRUE(crown);
  EXPECT_TRUE(crown->gameObject().GetComponent<MeshRenderer>());
  EXPECT_NEAR(crown->position().y, 1.1f, 1e-5f);
}

// Models read ahead on other threads are the models a read when asked gives:
// the same names under whichever path they are asked for, the same data.
TEST_F(Headless, PrefetchedModelsAreTheModelsReadWhenAsked) {
  struct Look {
    std::vector<std::string> names;
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;
    // Compares exactly, with no tolerance and in order: a read on another thread must give the
    // very same floats, names and indices.
    bool operator==(const Look&) const = default;
  };
  auto look = [](const Model& m) {
    Look l;
    l.names.push_back(m.path);
    auto mesh = [&](const Mesh* x) {
      // A node may be a mere joint in the hierarchy without a mesh; its name is still recorded.
      if (!x) return;
      l.names.push_back(x->name);
      for (const auto& mat : x->defaultMaterials) {
        // The dash holds the place of a missing material, so a gap in one read cannot match a
        // shorter list in the other.
        l.names.push_back(mat ? mat->name : "-");
        if (mat && mat->mainTexture) l.names.push_back(mat->mainTexture->name);
      }
      l.positions.insert(l.positions.end(), x->positions.begin(), x->positions.end());
      l.indices.insert(l.indices.end(), x->indices.begin(), x->indices.end());
    };
    for (const auto& n : m.nodes) {
      l.names.push_back(n.name);
      mesh(n.mesh.get());
    }
    mesh(m.merged.get());
    return l;
  };
  const std::vector<std::string> paths = {"Meshes/Tree", "Meshes/Scenery/Bush.gltf", "Meshes/Racer/Head",
                                          "Meshes/Gliders/Delta Sail"};
  // The reference: these models are read on request, before anything is prefetched.
  std::vector<Look> asked;
  for (const std::string& p : paths) {
    auto m = MeshLibrary::LoadModel(p);
    ASSERT_TRUE(m) << p;
    asked.push_back(look(*m));
  }
  EXPECT_EQ(asked[0].names[0], "Meshes/Tree");
  // Without this the loads below could be answered with the models already read, and the prefetch
  // would go untested.
  MeshLibrary::Clear();
  // Begins after the reference reads, so the empty log expected below speaks for the prefetched
  // ones.
  LogCapture log;
  MeshLibrary::PrefetchModels("Meshes");
  for (size_t i = 0; i < paths.size(); ++i) {
    auto m = MeshLibrary::LoadModel(paths[i]);
    ASSERT_TRUE(m) << paths[i];
    EXPECT_TRUE(look(*m) == asked[i]) << paths[i];
  }
  EXPECT_EQ(MeshLibrary::LoadModel("Meshes/Tree.gltf"), MeshLibrary::LoadModel("Meshes/Tree")) << "one model a file";
  EXPECT_TRUE(log.Lines().empty());
  MeshLibrary::Clear();  // reads under way or never asked for are waited for and dropped
  MeshLibrary::PrefetchModels("Meshes");
  MeshLibrary::Clear();
  MeshLibrary::PrefetchModels("../Meshes");  // outside the assets: nothing
  // A refused prefetch must leave ordinary loading working.
  EXPECT_TRUE(look(*MeshLibrary::LoadModel("Meshes/Tree")) == asked[0]);
}

// A broken file read ahead is logged when it is asked for, on the thread
// that asks, as it would be read then.
TEST_F(Headless, BrokenModelsReadAheadAreLoggedWhenAskedFor) {
  namespace fs = std::filesystem;
  fs::path root = fs::temp_directory_path() / ("updraft_prefetch_assets_" + std::to_string(::getpid()));
  fs::create_directories(root / "Meshes/Sub");
  std::ofstream(root / "Meshes/Sub/Broken.gltf") << R"({"asset": {"version": "2.0"}, "meshes": [)";
  std::ofstream(root / "Meshes/Empty.glb") << "";
  std::string oldRoot = Resources::Root();
  Resources::SetRoot(root.string());
  // The round without prefetching sets the behaviour that the round with it has to match, down to
  // the number of log lines.
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead);
    // Makes the second round read the files anew instead of meeting results of the first.
    MeshLibrary::Clear();
    LogCapture log;
    if (ahead) MeshLibrary::PrefetchModels("Meshes");
    EXPECT_EQ(MeshLibrary::LoadModel("Meshes/Sub/Broken"), nullptr);
    EXPECT_TRUE(log.ContainsError("Meshes/Sub/Broken"));
    EXPECT_EQ(MeshLibrary::LoadModel("Meshes/Empty.glb"), nullptr);
    EXPECT_TRUE(log.ContainsError("Meshes/Empty.glb"));
    // One line for each file: a failure met while reading ahead must not be logged then and again
    // on request.
    EXPECT_EQ(log.Lines().size(), 2u);
  }
  // Drops what came from the temporary root before the old root returns, where the same paths
  // would mean other files.
  MeshLibrary::Clear();
  Resources::SetRoot(oldRoot);
  fs::remove_all(root);
}

TEST_F(Headless, OwnMaterialInstanceChangesOnlyItsRenderer) {
  Scene s;
  auto shared = std::make_shared<Material>("Standard");
  shared->color = Color(1, 0, 0, 1);
  // Iterates by reference to pointer, so the loop fills the array.
  MeshRenderer* r[2];
  for (auto*& x : r) {
    GameObject* go = s.CreateObject("box");
    go->AddComponent<MeshFilter>()->SetMesh(Primitives::Get("Cube"));
    x = go->AddComponent<MeshRenderer>();
    x->SetSharedMaterial(shared);
  }
  // The first call to material() makes the renderer's own copy and later calls return it.
  // sharedMaterial() only reports what is drawn with and copies nothing.
  Material* own = r[0]->material();
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(r[0]->material(), own) << "one instance per renderer";
  own->SetColor("_MaskColor", Color(0, 1, 0, 1));
  own->color = Color(0, 0, 1, 1);
  EXPECT_EQ(r[1]->sharedMaterial(), shared.get());
  EXPECT_EQ(shared->color, Color(1, 0, 0, 1));
  EXPECT_FALSE(shared->HasColor("_MaskColor"));
  EXPECT_EQ(r[0]->sharedMaterial(), own) << "the renderer now draws with its own copy";
  // A copy of the object draws with what the original draws with until it asks for its own.
  GameObject* copy = s.Instantiate(r[0]->gameObject());
  EXPECT_FALSE(copy->GetComponent<MeshRenderer>()->HasOwnMaterial());
  // Assigning a shared material gives up the own instance, so the next material() call makes a
  // fresh copy and the edits above are gone.
  r[0]->SetSharedMaterial(shared);
  EXPECT_FALSE(r[0]->HasOwnMaterial());
  EXPECT_NE(r[0]->material(), own) << "a new instance after the shared material came back";
}

TEST_F(Headless, ShowcaseLoadsAndSimulatesWithoutGL) {
  LogCapture log;
  Scene s;
  ASSERT_TRUE(LoadSceneFile(s, "Scenes/Showcase"));
  // Only errors fail the test; lines of other levels may appear.
  for (const auto& l : log.Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
  Run(s, 90);
  auto* sparks = s.Find("Sparks")->GetComponent<ParticleSystem>();
  EXPECT_GT(sparks->particleCount(), 20);
  auto* trail = s.Find("Trail Tip")->GetComponent<TrailRenderer>();
  EXPECT_GT(trail->positionCount(), 5);
  EXPECT_TRUE(RenderSettings::skybox);
  EXPECT_TRUE(RenderSettings::fog);
  ASSERT_TRUE(Camera::main());
  EXPECT_EQ(Camera::main()->gameObject().name, "Main Camera");
  auto* rs = s.GetSystem<RenderSystem>();
  ASSERT_TRUE(rs);
  // The particles and the trail above have advanced although no frame was ever drawn.
  EXPECT_EQ(rs->framesDrawn(), 0);
  EXPECT_GT(rs->meshRenderers().size(), 10u);
  EXPECT_TRUE(s.Find("Tree")->transform().Find("Tree/Trunk/Crown")) << "model nodes built";
}

// A run that never draws (the simulator's races) does not step its effects;
// a reset of the static state steps them again.
TEST_F(Headless, EffectsStandStillWhenSwitchedOffUntilAReset) {
  for (bool stepped : {false, true}) {
    SCOPED_TRACE(stepped ? "stepped" : "switched off");
    // Nothing here calls SetEffectsStepped(true): the second round works only because this reset
    // turns the stepping back on.
    StaticState::ResetAll();
    if (!stepped) RenderSystem::SetEffectsStepped(false);
    EXPECT_EQ(RenderSystem::effectsStepped(), stepped);
    Scene s;
    GameObject* go = s.CreateObject("racer");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = 60;
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->minVertexDistance = 0.1f;
    // When stepped, 30 ticks at 60 particles a second give about 30 particles, and each move of
    // 0.25 is well over the 0.1 a trail point needs. A count of zero therefore means the effects
    // stood still.
    for (int i = 0; i < 30; ++i) {
      go->transform().Translate(Vec3(0.25f, 0, 0));
      s.Tick(Time::kTickSeconds, false);
    }
    EXPECT_EQ(ps->particleCount() > 0, stepped);
    EXPECT_EQ(trail->positionCount() > 0, stepped);
  }
}

struct EmissionCase {
  const char* what;
  float rateOverTime, rateOverDistance, metresPerTick;
  bool enabled;
  // Both bounds are inclusive. The lower one is one short of the exact count, because a sum of 60
  // float steps may end just under a whole particle.
  int ticks, expectLo, expectHi;
};

TEST_F(Headless, ParticleEmissionOverTimeAndDistance) {
  const EmissionCase cases[] = {
      {"10 per second for a second", 10, 0, 0, true, 60, 9, 10},
      {"2 per metre over 5 metres", 0, 2, 5.0f / 60, true, 60, 9, 10},
      {"both", 10, 2, 5.0f / 60, true, 60, 19, 20},
      {"emission off", 10, 2, 5.0f / 60, false, 60, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    auto* ps = s.CreateObject("fx")->AddComponent<ParticleSystem>();
    // Far longer than the run of one second, so none dies and the living particles equal those
    // emitted.
    ps->main.startLifetime = 100;
    ps->emission.rateOverTime = c.rateOverTime;
    ps->emission.rateOverDistance = c.rateOverDistance;
    ps->emission.enabled = c.enabled;
    for (int i = 0; i < c.ticks; ++i) {
      // Moves before the tick so that the tick sees the distance: 60 steps of 5/60 m make 5 m, and
      // at 2 a metre that is 10 particles.
      ps->transform().Translate(Vec3(c.metresPerTick, 0, 0));
      s.Tick(Time::kTickSeconds, false);
    }
    EXPECT_GE(ps->particleCount(), c.expectLo);
    EXPECT_LE(ps->particleCount(), c.expectHi);
  }
}

TEST_F(Headless, ParticlesLiveOutTheirLifetimeAndFallWithGravity) {
  Scene s;
  GameObject* go = s.CreateObject("fx");
  go->transform().SetEulerAngles(Vec3(-90, 0, 0));  // forward = up
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->main.looping = false;
  ps->main.duration = 0.5f;
  ps->main.startLifetime = 1.0f;
  ps->main.startSpeed = 5;
  ps->main.gravityModifier = 1;
  // With no angle and no radius the particles leave exactly along forward, so their whole start
  // speed of 5 is vertical and the formula below holds.
  ps->shape.angle = 0;
  ps->shape.radius = 0;
  ps->emission.rateOverTime = 60;
  Run(s, 30);
  EXPECT_FALSE(ps->isPlaying()) << "a cycle of 0.5 s that does not loop ends";
  int n = ps->particleCount();
  EXPECT_GE(n, 29);
  float vy = ps->particles().front().velocity.y;
  EXPECT_LT(vy, 5.0f);
  // At an age of 0.4 s this expects 5 - 3.924 = 1.076. One tick of gravity is about 0.16, more
  // than the tolerance, so age and velocity must advance on the same ticks.
  EXPECT_NEAR(vy, 5.0f - 9.81f * ps->particles().front().age, 0.05f);
  // Ends at tick 40, about 0.67 s in, before the oldest particle reaches its lifetime of 1 s, so
  // the count can neither grow nor shrink.
  Run(s, 10);
  EXPECT_EQ(ps->particleCount(), n) << "no new particles after the cycle";
  // Ends at tick 100. The last particles, emitted at about tick 30, live for 60 ticks and are gone
  // by about tick 90.
  Run(s, 60);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  Run(s, 6);
  EXPECT_GT(ps->particleCount(), 0);
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Headless, SphereShapeEmitsWithinItsRadius) {
  Scene s;
  GameObject* go = s.CreateObject("fx");
  go->transform().SetPosition(Vec3(10, 0, 0));
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->shape.type = ParticleShapeType::Sphere;
  ps->shape.radius = 2;
  // Without speed the particles stay where the shape puts them, and Emit adds them at once, with
  // no tick needed.
  ps->main.startSpeed = 0;
  ps->Emit(200);
  float far = 0;
  for (const auto& p : ps->particles()) far = std::max(far, glm::distance(p.position, Vec3(10, 0, 0)));
  EXPECT_LE(far, 2.0f + 1e-4f);
  // Rules out a shape that drops its particles at or near the centre.
  EXPECT_GT(far, 1.5f);
  // Lowering the limit below the living count removes nobody; it only blocks new particles.
  ps->main.maxParticles = 50;
  ps->Emit(10);
  EXPECT_EQ(ps->particleCount(), 200) << "no more than maxParticles";
}

TEST_F(Headless, TrailLaysPointsByDistanceAndDropsOldOnes) {
  Scene s;
  GameObject* go = s.CreateObject("racer");
  auto* trail = go->AddComponent<TrailRenderer>();
  trail->time = 0.5f;
  trail->minVertexDistance = 1.0f;
  // At 0.25 m a tick a point is due every fourth tick, and 30 ticks cover 7.5 m. The bounds of 7
  // to 9 leave room for the points at either end.
  for (int i = 0; i < 30; ++i) {
    go->transform().Translate(Vec3(0.25f, 0, 0));
    s.Tick(Time::kTickSeconds, false);
  }
  // 0.5 s of points, one per metre at 15 m/s.
  EXPECT_GE(trail->positionCount(), 7);
  EXPECT_LE(trail->positionCount(), 9);
  // One second without movement is twice the trail's time, so the old points run out.
  for (int i = 0; i < 60; ++i) s.Tick(Time::kTickSeconds, false);
  EXPECT_EQ(trail->positionCount(), 1) << "standing still keeps only the last point";
  // Once emitting is off, the last point ages away too.
  trail->emitting = false;
  for (int i = 0; i < 60; ++i) s.Tick(Time::kTickSeconds, false);
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(Headless, LineRendererPointsInWorldSpace) {
  Scene s;
  GameObject* go = s.CreateObject("line");
  go->transform().SetPosition(Vec3(0, 10, 0));
  auto* line = go->AddComponent<LineRenderer>();
  line->SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
  line->loop = true;
  // A loop repeats its first point at the end, so three positions give four points.
  EXPECT_EQ(line->WorldPoints().size(), 4u);
  EXPECT_EQ(line->WorldPoints().back(), Vec3(0, 0, 0));
  line->useWorldSpace = false;
  // In local space the object's position is added: (1, 0, 0) with the object at (0, 10, 0) gives
  // (1, 10, 0). Before this the height of 10 had no effect.
  EXPECT_EQ(line->WorldPoints()[1], Vec3(1, 10, 0));
  line->SetPosition(7, Vec3(1));  // out of range: ignored
  // Counts the positions that were set, without the closing point of the loop.
  EXPECT_EQ(line->positionCount(), 3);
}

TEST_F(Headless, MainCameraAndScreenPoints) {
  Scene s;
  GameObject* a = s.CreateObject("a");
  // Made first and left untagged, so that the tag and not the order decides below. It is also what
  // main() falls back to at the end.
  a->AddComponent<Camera>();
  GameObject* b = s.CreateObject("b");
  b->tag = "MainCamera";
  Camera* cam = b->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam) << "the tagged camera wins";
  b->transform().SetPosition(Vec3(0, 0, -10));
  // A point straight ahead lands in the middle of the screen, 540 / 2 and 960 / 2, and z is its
  // distance in front of the camera.
  Vec3 p = cam->WorldToScreenPoint(Vec3(0, 0, 0), Vec2(540, 960));
  EXPECT_NEAR(p.x, 270, 0.01f);
  EXPECT_NEAR(p.y, 480, 0.01f);
  EXPECT_NEAR(p.z, 10, 1e-4f);
  Vec3 up = cam->WorldToScreenPoint(Vec3(0, 1, 0), Vec2(540, 960));
  EXPECT_GT(up.y, 480) << "screen y grows upwards";
  Vec3 right = cam->WorldToScreenPoint(Vec3(1, 0, 0), Vec2(540, 960));
  EXPECT_GT(right.x, 270) << "+x is to the right";
  Vec3 origin, dir;
  // The way back: the middle of the screen gives a ray along +z, the direction in which an
  // unrotated camera looks.
  cam->ScreenPointToRay(Vec2(270, 480), Vec2(540, 960), origin, dir);
  EXPECT_NEAR(dir.z, 1.0f, 1e-4f);
  b->SetActive(false);
  EXPECT_EQ(Camera::main(), a->GetComponent<Camera>());
}

TEST_F(Headless, DebugPolylineDrawsSegmentsAndHeadlessRunsDropThem) {
  // A polyline of n points makes n - 1 segments, so a single point draws nothing.
  DebugDraw::Polyline({{0, 0, 0}}, Color(1));
  EXPECT_TRUE(DebugDraw::lines().empty());
  DebugDraw::Polyline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Color(1));
  EXPECT_EQ(DebugDraw::lines().size(), 2u);
  DebugDraw::WireCube(Vec3(0), Vec3(1), Color(1));
  // The cube adds its 12 edges to the 2 segments already there.
  EXPECT_EQ(DebugDraw::lines().size(), 14u);
  Scene s;
  // Called for its effect, not its result: it gives the scene a RenderSystem, so that the tick
  // below has one to drop the lines.
  RenderSystem::Of(s);
  s.Tick(Time::kTickSeconds, false);
  EXPECT_TRUE(DebugDraw::lines().empty());
}

// The renderers drawn are the enabled ones, in the order they were enabled:
// one disabled and enabled again goes last, destroyed ones leave, in bulk as
// when a level is rebuilt, and the rest keep their order.
TEST_F(Headless, MeshRenderersListedInEnableOrderAsTheyComeAndGo) {
  Scene s;
  std::vector<MeshRenderer*> r;
  for (int i = 0; i < 6; ++i) r.push_back(s.CreateObject("R" + std::to_string(i))->AddComponent<MeshRenderer>());
  GameObject* holder = s.CreateObject("Holder");
  for (int i = 0; i < 50; ++i) s.CreateObject("Piece", &holder->transform())->AddComponent<MeshRenderer>();
  auto& rs = RenderSystem::Of(s);
  // The 6 single ones and the 50 pieces.
  EXPECT_EQ(rs.meshRenderers().size(), 56u);
  r[1]->SetEnabled(false);
  // Deactivating the object takes its renderer off the list just as disabling the component does.
  r[3]->gameObject().SetActive(false);
  r[1]->SetEnabled(true);
  s.DestroyChildren(holder);
  s.Destroy(&r[4]->gameObject());
  s.Tick(Time::kTickSeconds, false);
  auto* late = s.CreateObject("Late")->AddComponent<MeshRenderer>();
  // Taking out 1 and 3 leaves 0 2 4 5, enabling 1 again gives 0 2 4 5 1, and destroying 4 leaves 0
  // 2 5 1, with the late one behind. r[4] must not be used from here on.
  EXPECT_EQ(rs.meshRenderers(), (std::vector<MeshRenderer*>{r[0], r[2], r[5], r[1], late}));
  r[3]->gameObject().SetActive(true);
  r[0]->SetEnabled(false);
  // The reactivated r[3] goes behind even the late one instead of back to its old place.
  EXPECT_EQ(rs.meshRenderers(), (std::vector<MeshRenderer*>{r[2], r[5], r[1], late, r[3]}));
}

}  // namespace
