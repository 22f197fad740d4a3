// No two boxes or planes of an authored template share a face plane where
// they overlap facing the same way: such faces fight for the same depth and
// show as stripes that flicker as the camera moves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace updraft::game {
namespace {

// One flat face, axis-aligned in the template's space.
struct Face {
  std::string owner;
  int axis;        // 0 x, 1 y, 2 z: the axis of its normal
  float sign;      // which way along that axis it faces
  float plane;     // its coordinate on that axis
  Vec2 lo, hi;     // its extent on the two other axes
};

bool AxisAligned(Vec3 n, int& axis, float& sign) {
  for (int a = 0; a < 3; ++a)
    if (std::abs(n[a]) > 0.9999f) {
      axis = a;
      sign = n[a] > 0 ? 1.0f : -1.0f;
      return true;
    }
  return false;
}

// The faces of a unit cube (centred) or of a plane (10 x 10, facing +y) under
// a transform; faces that are not axis-aligned are left out.
void AddFaces(const Mat4& m, bool cube, const std::string& owner, std::vector<Face>& out) {
  struct Local {
    Vec3 normal;
    float offset;
    float half;
  };
  std::vector<Local> locals;
  if (cube) {
    for (int a = 0; a < 3; ++a)
      for (float s : {-1.0f, 1.0f}) {
        Vec3 n(0.0f);
        n[a] = s;
        locals.push_back({n, 0.5f, 0.5f});
      }
  } else {
    locals.push_back({Vec3(0, 1, 0), 0.0f, 5.0f});
  }
  for (const Local& l : locals) {
    const Vec3 n = glm::normalize(Vec3(glm::transpose(glm::inverse(m)) * Vec4(l.normal, 0.0f)));
    Face f;
    f.owner = owner;
    if (!AxisAligned(n, f.axis, f.sign)) continue;
    // The four corners of the face in the template's space.
    std::vector<int> others;
    for (int a = 0; a < 3; ++a)
      if (l.normal[a] == 0.0f) others.push_back(a);
    Vec3 lo(1e9f), hi(-1e9f);
    for (float su : {-1.0f, 1.0f})
      for (float sv : {-1.0f, 1.0f}) {
        Vec3 p = l.normal * l.offset;
        p[others[0]] = su * l.half;
        p[others[1]] = sv * l.half;
        const Vec3 w = Vec3(m * Vec4(p, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
      }
    const int a0 = (f.axis + 1) % 3, a1 = (f.axis + 2) % 3;
    f.plane = (lo[f.axis] + hi[f.axis]) * 0.5f;
    f.lo = Vec2(lo[a0], lo[a1]);
    f.hi = Vec2(hi[a0], hi[a1]);
    out.push_back(f);
  }
}

bool Fight(const Face& a, const Face& b) {
  if (a.owner == b.owner || a.axis != b.axis || a.sign != b.sign) return false;
  if (std::abs(a.plane - b.plane) > 1e-3f) return false;
  const Vec2 lo = glm::max(a.lo, b.lo), hi = glm::min(a.hi, b.hi);
  return hi.x - lo.x > 1e-3f && hi.y - lo.y > 1e-3f;  // they overlap, not just touch
}

std::vector<std::string> Templates(const std::string& dir) {
  std::vector<std::string> out;
  const std::filesystem::path root = std::filesystem::path(Resources::Root()) / dir;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".json") continue;
    auto doc = Resources::ReadDocument(dir + "/" + std::filesystem::relative(e.path(), root).replace_extension().string(),
                                       false);
    if (doc && doc->type == "Prefab")
      out.push_back(dir + "/" + std::filesystem::relative(e.path(), root).replace_extension().string());
  }
  return out;
}

std::vector<std::string> Fights(GameObject& root) {
  const Mesh* cube = Primitives::Get("Cube").get();
  const Mesh* plane = Primitives::Get("Plane").get();
  const Mat4 toRoot = root.transform().worldToLocalMatrix();
  std::vector<Face> faces;
  for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
    const MeshFilter* filter = r->filter();
    const Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
    if (mesh != cube && mesh != plane) continue;
    const std::string owner = r->gameObject().name + "#" + std::to_string(faces.size());
    AddFaces(toRoot * r->transform().localToWorldMatrix(), mesh == cube, owner, faces);
  }
  std::vector<std::string> fights;
  for (size_t i = 0; i < faces.size(); ++i)
    for (size_t j = i + 1; j < faces.size(); ++j)
      if (Fight(faces[i], faces[j])) fights.push_back(faces[i].owner + " / " + faces[j].owner);
  return fights;
}

class CoplanarSurfacesTest : public testing::GameTest {};

TEST_F(CoplanarSurfacesTest, NoAuthoredTemplateHasFacesThatFightForDepth) {
  Scene scene;
  const std::vector<std::string> templates = Templates("Prefabs");
  ASSERT_GE(templates.size(), 20u);
  for (const std::string& path : templates) {
    SCOPED_TRACE(path);
    GameObject* model = LoadTemplate(path);
    ASSERT_NE(model, nullptr);
    GameObject* copy = scene.Instantiate(*model);
    EXPECT_EQ(Fights(*copy), std::vector<std::string>{});
  }
}

// The check itself: a thin slab whose top lies in a box's top fights; one
// raised above it does not.
TEST_F(CoplanarSurfacesTest, ASlabOnABoxFightsUntilItStandsProud) {
  Scene scene;
  GameObject* root = scene.CreateObject("Plain");
  auto box = [&](const char* name, Vec3 pos, Vec3 scale) {
    GameObject* go = scene.CreateObject(name, &root->transform());
    go->transform().SetLocalPosition(pos);
    go->transform().SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetMesh(Primitives::Get("Cube"));
    go->AddComponent<MeshRenderer>();
    return go;
  };
  box("Deck", {0, -15.3f, 0}, {70, 30, 36});
  GameObject* turf = box("Turf", {0, -0.325f, 0}, {70.2f, 0.05f, 36.2f});
  EXPECT_EQ(Fights(*root).size(), 1u);
  turf->transform().SetLocalPosition({0, -0.28f, 0});
  turf->transform().SetLocalScale({70.2f, 0.08f, 36.2f});
  EXPECT_TRUE(Fights(*root).empty());
}

}  // namespace
}  // namespace updraft::game
