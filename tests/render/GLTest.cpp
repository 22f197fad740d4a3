// The renderer under a display: frames are drawn into a hidden window and
// read back pixel by pixel. Skips when no GL ES 3.0 context can be made
// (run under xvfb-run; scripts/test does).
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneFile.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageIO.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderContext.h"
#include "engine/render/RenderSystem.h"

using namespace updraft;

namespace {

struct Image {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  // Pixel at (x, y) from the bottom left, as 0..1 colour.
  Color At(Vec2 p) const {
    int x = std::clamp(static_cast<int>(p.x), 0, w - 1), y = std::clamp(static_cast<int>(p.y), 0, h - 1);
    const uint8_t* c = &px[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
    return Color(c[0], c[1], c[2], c[3]) / 255.0f;
  }
};

float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

::testing::AssertionResult Near(Color got, Vec3 want, float tol) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tol)
      return ::testing::AssertionFailure() << "got (" << got.r * 255 << ", " << got.g * 255 << ", " << got.b * 255
                                           << ") want (" << want.x * 255 << ", " << want.y * 255 << ", "
                                           << want.z * 255 << ")";
  return ::testing::AssertionSuccess();
}

Vec3 Hex(const char* hex) {
  unsigned v = std::stoul(hex + 1, nullptr, 16);
  return Vec3((v >> 16) & 255, (v >> 8) & 255, v & 255) / 255.0f;
}

class GL : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    RegisterCoreComponents();
    RegisterRenderComponents();
    WindowOptions o;
    o.hidden = true;
    o.vsync = false;
    std::string error;
    window_ = Window::Create(o, &error);
    if (!window_) GTEST_SKIP() << "no GL ES 3.0 context (" << error << "); run under xvfb-run";
  }
  void TearDown() override {
    window_.reset();
    RenderContext::SetSubmission(RenderContext::Submission::Auto);
    StaticState::ResetAll();
  }
  Image Frame(Scene& s, int ticks = 1) {
    for (int i = 0; i < ticks; ++i) s.Tick(Time::kTickSeconds, true);
    Image img;
    EXPECT_TRUE(ReadFramebuffer(img.px, img.w, img.h));
    return img;
  }
  void Save(const Image& img, const char* name) {
    WritePng(std::string(UPDRAFT_TEST_OUTPUT_DIR) + "/" + name, img.w, img.h, img.px);
  }
  Vec2 Screen(Vec3 world) {
    Vec3 p = Camera::main()->WorldToScreenPoint(world, Vec2(RenderContext::width(), RenderContext::height()));
    return Vec2(p);
  }
  std::unique_ptr<Window> window_;
};

// The same picture whichever way the frame is handed to the GL (here a
// software rasteriser, which takes it in pieces unless told otherwise).
class Showcase : public GL, public ::testing::WithParamInterface<RenderContext::Submission> {};

TEST_P(Showcase, ShowsSkyLightShadowAndFog) {
  RenderContext::SetSubmission(GetParam());
  Scene s;
  LogCapture log;
  ASSERT_TRUE(LoadSceneFile(s, "Scenes/Showcase"));
  Image img = Frame(s, 30);
  Save(img, GetParam() == RenderContext::Submission::OnePass ? "showcase_one_pass.png" : "showcase.png");
  ASSERT_EQ(img.w, 540);
  ASSERT_EQ(img.h, 960);
  for (const auto& l : log.Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
  Camera* cam = Camera::main();
  Light* sun = Light::main();
  ASSERT_TRUE(cam && sun);
  Vec3 L = glm::normalize(sun->direction());
  Vec3 ambient = Vec3(RenderSettings::ambientLight);
  Vec3 fog = Vec3(RenderSettings::fogColor);

  // Sky: the gradient of the sky material along the ray of the top row.
  Vec3 origin, dir;
  cam->ScreenPointToRay(Vec2(270.5f, 959.5f), Vec2(540, 960), origin, dir);
  ASSERT_GT(dir.y, 0);
  Vec3 top = Hex("#3E7FD6"), horizon = Hex("#CFE3F0");
  Vec3 sky = glm::mix(horizon, top, std::pow(dir.y, 0.8f));
  EXPECT_TRUE(Near(img.At({270, 959}), sky, 4 / 255.0f));
  EXPECT_TRUE(Near(img.At({20, 955}), sky, 10 / 255.0f));

  // The lit hero cube: red x (ambient + sun x N.L) on its face towards the camera.
  Vec3 red = Hex("#E04A3A");
  Vec3 lit = red * (ambient + Vec3(glm::dot(Vec3(0, 0, -1), -L)));
  EXPECT_TRUE(Near(img.At(Screen({0, 1, -1.001f})), glm::min(lit, Vec3(1)), 8 / 255.0f)) << "hero cube face";

  // Its shadow on the ground, against open ground beside it.
  Vec3 ground = Hex("#86C26A");
  float ndl = glm::dot(Vec3(0, 1, 0), -L);
  Color inShadow = img.At(Screen({-1.7f, 0, 0.9f})), open = img.At(Screen({-4.5f, 0, 0.9f}));
  EXPECT_TRUE(Near(open, glm::min(ground * (ambient + Vec3(ndl)), Vec3(1)), 8 / 255.0f)) << "open ground";
  EXPECT_LT(Luma(inShadow), Luma(open) * 0.85f) << "shadow darker than the ground beside it";
  Vec3 shadowed = ground * (ambient + Vec3(ndl * (1 - sun->shadowStrength)));
  EXPECT_TRUE(Near(inShadow, shadowed, 10 / 255.0f)) << "shadow strength";

  // Fog: the far white tower is pulled towards the fog colour by its distance.
  auto fogAt = [&](Vec3 p) {
    float d = glm::distance(p, cam->transform().position());
    return (d - RenderSettings::fogStartDistance) / (RenderSettings::fogEndDistance - RenderSettings::fogStartDistance);
  };
  Vec3 face{0, 10, 170};
  float f = fogAt(face);
  Vec3 white = Vec3(1) * (ambient + Vec3(glm::dot(Vec3(0, 0, -1), -L)));
  Vec3 want = glm::min(glm::mix(white, fog, f), Vec3(1));
  Color far = img.At(Screen(face));
  EXPECT_TRUE(Near(far, want, 8 / 255.0f)) << "fogged tower";
  EXPECT_LT(glm::distance(Vec3(far), fog), glm::distance(glm::min(white, Vec3(1)), fog));

  // Open ground far past the shadowed stretch is as lit as near open ground.
  Vec3 farGround{-12, 0, 100};
  Vec3 farLit = glm::mix(glm::min(ground * (ambient + Vec3(ndl)), Vec3(1)), fog, glm::clamp(fogAt(farGround), 0.0f, 1.0f));
  EXPECT_TRUE(Near(img.At(Screen(farGround)), farLit, 8 / 255.0f)) << "far open ground";
}

INSTANTIATE_TEST_SUITE_P(Submissions, Showcase,
                         ::testing::Values(RenderContext::Submission::Auto, RenderContext::Submission::OnePass));

// A row of boxes sharing a mesh and a material, seen by a camera with no
// light (no shadow pass) and no sky (a plain clear).
struct Crowd {
  Scene s;
  std::vector<MeshRenderer*> boxes;
  std::shared_ptr<Material> red = std::make_shared<Material>("Unlit");
  Crowd(int inView, int behind) {
    red->color = Color(1, 0, 0, 1);
    GameObject* cam = s.CreateObject("Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->backgroundColor = Color(0, 0, 0, 1);
    for (int i = 0; i < inView + behind; ++i) {
      GameObject* go = s.CreateObject("Box");
      float z = i < inView ? 10.0f + i * 0.5f : -10.0f - i;
      go->transform().SetPosition(Vec3((i % 5 - 2) * 1.5f, (i / 5 % 5 - 2) * 1.5f, z));
      go->AddComponent<MeshFilter>()->SetMesh(Primitives::Get("Cube"));
      auto* r = go->AddComponent<MeshRenderer>();
      r->SetSharedMaterial(red);
      boxes.push_back(r);
    }
  }
};

TEST_F(GL, RepeatedMeshAndMaterialDrawInstancedAndHiddenObjectsAreCulled) {
  Crowd c(100, 40);
  Frame(c.s);
  const RenderStats& st = c.s.GetSystem<RenderSystem>()->stats();
  EXPECT_EQ(st.drawCalls, 1);
  EXPECT_EQ(st.instancedBatches, 1);
  EXPECT_EQ(st.visibleRenderers, 100);
  EXPECT_EQ(st.culledRenderers, 40);
  EXPECT_EQ(st.triangles, 100 * 12);
  auto blue = std::make_shared<Material>("Unlit");
  for (int i = 0; i < 10; ++i) c.boxes[i]->SetSharedMaterial(blue);
  Frame(c.s);
  EXPECT_EQ(c.s.GetSystem<RenderSystem>()->stats().drawCalls, 2) << "one draw per mesh+material pair";
}

TEST_F(GL, FarRoundMeshesDrawTheirCoarserLods) {
  Crowd c(0, 0);
  auto sphere = Primitives::Get("Sphere"), ring = Primitives::Get("Torus");
  ASSERT_EQ(sphere->lods.size(), 4u);
  ASSERT_EQ(ring->lods.size(), 3u);
  GameObject* go = c.s.CreateObject("Ball");
  go->AddComponent<MeshFilter>();
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(c.red);
  // The view is 960 pixels high: a 1 m ball's box spans about 1440 / distance
  // pixels corner to corner, the 1.3 m ring's about 1550 / distance.
  struct Case {
    std::shared_ptr<Mesh> mesh;
    float distance;
    size_t triangles;
  };
  const Case cases[] = {{sphere, 3, sphere->triangleCount()},
                        {sphere, 30, sphere->lods[0].mesh->triangleCount()},
                        {sphere, 60, sphere->lods[1].mesh->triangleCount()},
                        {sphere, 100, sphere->lods[2].mesh->triangleCount()},
                        {sphere, 450, sphere->lods[3].mesh->triangleCount()},
                        {ring, 10, ring->triangleCount()},
                        {ring, 30, ring->lods[0].mesh->triangleCount()},
                        {ring, 60, ring->lods[1].mesh->triangleCount()},
                        {ring, 150, ring->lods[2].mesh->triangleCount()}};
  for (const Case& k : cases) {
    go->GetComponent<MeshFilter>()->SetMesh(k.mesh);
    go->transform().SetPosition(Vec3(0, 0, k.distance));
    Frame(c.s);
    EXPECT_EQ(c.s.GetSystem<RenderSystem>()->stats().triangles, static_cast<int>(k.triangles))
        << k.mesh->name << " at " << k.distance << " m";
  }
}

// Stripes of red and blue: far away, the mipmaps show their average.
std::shared_ptr<Texture> Stripes(int w, int h) {
  auto t = Texture::Solid(w, h, Color(1, 0, 0, 1));
  for (int y = 0; y < h; ++y)
    for (int x = 1; x < w; x += 2) {
      uint8_t* p = &t->pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = 0;
      p[2] = 255;
    }
  return t;
}

TEST_F(GL, MinifiedTexturesOfAnySizeShowTheirAverage) {
  const std::pair<int, int> sizes[] = {{16, 16}, {6, 3}, {2, 7}, {64, 1}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    Crowd c(1, 0);
    auto mat = std::make_shared<Material>("Unlit");
    mat->mainTexture = Stripes(w, h);
    mat->mainTextureScale = Vec2(1024.0f / w, 1024.0f / h);  // some 7 red-blue pairs a pixel
    c.boxes[0]->SetSharedMaterial(mat);
    c.boxes[0]->transform().SetPosition(Vec3(0, 0, 12));
    Image img = Frame(c.s);
    // Half red and half blue (an incomplete mipmap chain would read black).
    EXPECT_TRUE(Near(img.At(Screen({0, 0, 11.49f})), Vec3(0.5f, 0, 0.5f), 24 / 255.0f));
  }
}

TEST_F(GL, OwnMaterialRecoloursOneRendererAndSettingsChangeAtRunTime) {
  Crowd c(2, 0);
  c.boxes[0]->transform().SetPosition(Vec3(-1.5f, 0, 8));
  c.boxes[1]->transform().SetPosition(Vec3(1.5f, 0, 8));
  c.boxes[0]->material()->color = Color(0, 0, 1, 1);
  Image img = Frame(c.s);
  EXPECT_TRUE(Near(img.At(Screen({-1.5f, 0, 7.49f})), Vec3(0, 0, 1), 2 / 255.0f));
  EXPECT_TRUE(Near(img.At(Screen({1.5f, 0, 7.49f})), Vec3(1, 0, 0), 2 / 255.0f));
  EXPECT_TRUE(Near(img.At({5, 5}), Vec3(0), 1 / 255.0f)) << "background colour without a sky";

  auto sky = std::make_shared<Material>("Sky/Gradient");
  sky->SetColor("_TopColor", Color(0, 1, 0, 1));
  sky->SetColor("_HorizonColor", Color(0, 1, 0, 1));
  RenderSettings::skybox = sky;
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color(1, 1, 1, 1);
  RenderSettings::fogStartDistance = 0;
  RenderSettings::fogEndDistance = 1;
  img = Frame(c.s);
  EXPECT_TRUE(Near(img.At({5, 5}), Vec3(0, 1, 0), 2 / 255.0f)) << "sky material set at run time";
  EXPECT_TRUE(Near(img.At(Screen({1.5f, 0, 7.49f})), Vec3(1), 2 / 255.0f)) << "fog colour set at run time";
}

// Looking down at empty space: below the horizon the gradient runs to the
// bottom colour, or stays the horizon colour when the two are the same.
TEST_F(GL, SkyBelowTheHorizonShowsItsBottomColour) {
  const Color horizon(0.8f, 0.9f, 0.95f, 1), top(0.2f, 0.4f, 0.9f, 1);
  for (Color bottom : {horizon, Color(0.2f, 0.1f, 0.0f, 1)}) {
    SCOPED_TRACE(bottom.r);
    Scene s;
    GameObject* go = s.CreateObject("Camera");
    go->tag = "MainCamera";
    auto* cam = go->AddComponent<Camera>();
    go->transform().SetEulerAngles(Vec3(40, 0, 0));
    auto sky = std::make_shared<Material>("Sky/Gradient");
    sky->SetColor("_TopColor", top);
    sky->SetColor("_HorizonColor", horizon);
    sky->SetColor("_BottomColor", bottom);
    RenderSettings::skybox = sky;
    RenderSystem::Of(s);  // nothing in the scene draws: the sky alone
    Image img = Frame(s);
    const Vec2 size(img.w, img.h);
    for (Vec2 px : {Vec2(img.w / 2, 2), Vec2(5, img.h / 4), Vec2(img.w / 2, img.h - 3)}) {
      Vec3 origin, dir;
      cam->ScreenPointToRay(px + 0.5f, size, origin, dir);
      Vec3 want = dir.y >= 0 ? glm::mix(Vec3(horizon), Vec3(top), dir.y) : glm::mix(Vec3(horizon), Vec3(bottom), -dir.y);
      EXPECT_TRUE(Near(img.At({int(px.x), int(px.y)}), want, 6 / 255.0f)) << px.x << "," << px.y << " ray y " << dir.y;
    }
  }
}

// A sunny yard under a sun straight overhead: a lit ground, a slab floating
// over one cube, another cube and a ring out in the open.
struct Yard {
  Scene s;
  std::shared_ptr<Material> white = std::make_shared<Material>("Standard");
  std::shared_ptr<Material> green = std::make_shared<Material>("Standard");
  Yard() {
    green->color = Color(0.5f, 0.75f, 0.4f, 1);
    GameObject* cam = s.CreateObject("Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->backgroundColor = Color(1, 0, 1, 1);
    cam->transform().SetPosition(Vec3(0, 8, -10));
    cam->transform().SetEulerAngles(Vec3(30, 0, 0));
    GameObject* sun = s.CreateObject("Sun");
    sun->transform().SetEulerAngles(Vec3(90, 0, 0));
    sun->AddComponent<Light>();
    Add("Plane", green, Vec3(0, 0, 10), Vec3(3, 1, 3))->castShadows = false;
    Add("Cube", white, Vec3(-3, 4, 2), Vec3(3, 0.2f, 3));  // the slab
    Add("Cube", white, Vec3(-3, 0.5f, 2), Vec3(1));         // under it
    Add("Cube", white, Vec3(3, 0.5f, 2), Vec3(1));          // in the open
    Add("Torus", white, Vec3(0, 0.5f, 6), Vec3(2));         // can shadow itself
  }
  MeshRenderer* Add(const char* mesh, std::shared_ptr<Material> mat, Vec3 pos, Vec3 scale) {
    GameObject* go = s.CreateObject(mesh);
    go->transform().SetPosition(pos);
    go->transform().SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetMesh(Primitives::Get(mesh));
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(mat));
    return r;
  }
};

// A world not shown is only the backdrop: the sky's horizon colour (else the
// camera's background) everywhere, with nothing drawn.
TEST_F(GL, AWorldNotShownIsTheBackdropColourAlone) {
  Yard y;
  auto sky = std::make_shared<Material>("Sky/Gradient");
  sky->SetColor("_TopColor", Color(0.2f, 0.4f, 0.9f, 1));
  sky->SetColor("_HorizonColor", Color(0.8f, 0.6f, 0.4f, 1));
  for (bool withSky : {false, true}) {
    SCOPED_TRACE(withSky);
    RenderSettings::skybox = withSky ? sky : nullptr;
    const Vec3 backdrop = withSky ? Vec3(0.8f, 0.6f, 0.4f) : Vec3(1, 0, 1);
    RenderSystem& rs = RenderSystem::Of(y.s);
    rs.SetWorldShown(false);
    Image img = Frame(y.s);
    EXPECT_EQ(rs.stats().drawCalls, 0);
    for (Vec2 px : {Vec2(1, 1), Vec2(img.w / 2, img.h / 2), Screen(Vec3(3, 0.5f, 2)), Vec2(img.w - 2, img.h - 2)})
      EXPECT_TRUE(Near(img.At(px), backdrop, 1.5f / 255.0f)) << px.x << "," << px.y;
    rs.SetWorldShown(true);
    img = Frame(y.s);
    EXPECT_GT(rs.stats().drawCalls, 0);
    EXPECT_FALSE(Near(img.At(Screen(Vec3(3, 0.5f, 2))), backdrop, 0.1f)) << "the cube in the open is drawn again";
  }
}

TEST_F(GL, ShadowsDarkenWhatIsUnderACasterAndTheRestSkipsTheLookup) {
  Yard y;
  Image img = Frame(y.s);
  Save(img, "yard.png");
  const RenderStats& st = y.s.GetSystem<RenderSystem>()->stats();
  EXPECT_EQ(st.shadowReceivers, 3) << "the ground, the cube under the slab and the ring";
  Color under = img.At(Screen({-3, 1.001f, 2})), open = img.At(Screen({3, 1.001f, 2}));
  Vec3 lit = glm::min(Vec3(RenderSettings::ambientLight) + Vec3(Light::main()->color), Vec3(1));
  EXPECT_TRUE(Near(open, lit, 6 / 255.0f)) << "top of the cube in the open";
  EXPECT_LT(Luma(under), Luma(open) - 0.1f) << "top of the cube under the slab";
  Color groundShade = img.At(Screen({-4.2f, 0, 1})), groundOpen = img.At(Screen({0, 0, 1}));
  EXPECT_LT(Luma(groundShade), Luma(groundOpen) * 0.85f) << "the slab's shadow on the ground";
}

TEST_F(GL, LeavesTheDocumentedStateForLaterSystems) {
  Scene s;
  ASSERT_TRUE(LoadSceneFile(s, "Scenes/Showcase"));
  Frame(s, 2);
  GLint fbo = -1, program = -1, vao = -1, tex = -1, unit = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex);
  EXPECT_EQ(fbo, 0);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(vao, 0);
  EXPECT_EQ(unit, GL_TEXTURE0);
  EXPECT_EQ(tex, 0);
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], RenderContext::width());
  EXPECT_EQ(viewport[3], RenderContext::height());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Fog from 10 to 100 m over a wide ground, seen from 20 m up: past the fog's
// end a box standing on the ground is fog on fog and is left out; one up in
// the sky there (a fog-coloured shape against it) and one near by are drawn.
TEST_F(GL, PastTheFogsEndWhatIsSeenAgainstTheGroundIsLeftOut) {
  Yard y;  // its scene, camera and materials; the yard itself is moved away
  for (MeshRenderer* r : y.s.FindObjectsOfType<MeshRenderer>()) r->gameObject().SetActive(false);
  Camera::main()->transform().SetPosition(Vec3(0, 20, 0));
  Camera::main()->transform().SetEulerAngles(Vec3(5, 0, 0));
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color(0.5f, 0.5f, 0.5f, 1);
  RenderSettings::fogStartDistance = 10;
  RenderSettings::fogEndDistance = 100;
  y.Add("Plane", y.green, Vec3(0, 0, 0), Vec3(200, 1, 200));
  y.Add("Cube", y.white, Vec3(0, 2, 300), Vec3(8, 4, 8));     // on the ground, past the fog
  y.Add("Cube", y.white, Vec3(40, 60, 300), Vec3(8, 4, 8));   // in the sky, past the fog
  y.Add("Cube", y.white, Vec3(-10, 2, 50), Vec3(4));          // inside the fog's reach
  Image img = Frame(y.s);
  const RenderStats& st = y.s.GetSystem<RenderSystem>()->stats();
  EXPECT_EQ(st.visibleRenderers, 3) << "the ground, the box in the sky, the near box";
  EXPECT_TRUE(Near(img.At(Screen({0, 3, 296})), Vec3(0.5f), 2 / 255.0f)) << "where the far box stands: fogged ground";
  EXPECT_TRUE(Near(img.At(Screen({40, 60, 296})), Vec3(0.5f), 2 / 255.0f)) << "the box in the sky, fog-coloured";
  EXPECT_FALSE(Near(img.At(Screen({40, 66, 296})), Vec3(0.5f), 20 / 255.0f)) << "the sky above it";
}

// Ground tiles draw the plane's coarse stand-in where the fog blended across
// its cells stays within a colour level of the fine plane's, and the fine
// plane where it would not (a plane hundreds of metres a cell).
TEST_F(GL, GroundTilesDrawCoarseCellsThatLookTheSame) {
  Yard y;
  for (MeshRenderer* r : y.s.FindObjectsOfType<MeshRenderer>()) r->gameObject().SetActive(false);
  Camera::main()->transform().SetPosition(Vec3(0, 30, -40));
  Camera::main()->transform().SetEulerAngles(Vec3(20, 0, 0));
  Camera::main()->farClipPlane = 1500;
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color(0.75f, 0.89f, 0.96f, 1);
  RenderSettings::fogStartDistance = 60;
  RenderSettings::fogEndDistance = 400;
  const std::shared_ptr<Mesh> plane = Primitives::Get("Plane");
  ASSERT_TRUE(plane->coarse);
  EXPECT_LT(plane->coarse->triangleCount(), plane->triangleCount());
  EXPECT_EQ(plane->coarse->bounds().extents, plane->bounds().extents);
  // The same plane without a stand-in.
  auto fine = std::make_shared<Mesh>();
  fine->positions = plane->positions;
  fine->normals = plane->normals;
  fine->uvs = plane->uvs;
  fine->indices = plane->indices;
  fine->MarkChanged();
  fine->convex = true;
  std::vector<MeshFilter*> tiles;
  for (int x = -2; x <= 2; ++x)
    for (int z = 0; z < 5; ++z)
      tiles.push_back(y.Add("Plane", y.green, Vec3(x * 100.0f, 0, z * 100.0f), Vec3(10, 1, 10))->filter());
  struct Case {
    const char* what;
    float scale;
    bool coarser;
  } cases[] = {{"tiles of 100 m", 10, true}, {"tiles of 3 km", 300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (MeshFilter* f : tiles) {
      f->transform().SetLocalScale(Vec3(c.scale, 1, c.scale));
      f->SetMesh(plane);
    }
    Image withStandIn = Frame(y.s);
    const int coarseTriangles = y.s.GetSystem<RenderSystem>()->stats().triangles;
    for (MeshFilter* f : tiles) f->SetMesh(fine);
    Image fineImg = Frame(y.s);
    const int fineTriangles = y.s.GetSystem<RenderSystem>()->stats().triangles;
    if (c.coarser) EXPECT_LT(coarseTriangles, fineTriangles);
    else EXPECT_EQ(coarseTriangles, fineTriangles);
    int most = 0;
    for (size_t i = 0; i < fineImg.px.size(); ++i) most = std::max(most, std::abs(int(fineImg.px[i]) - int(withStandIn.px[i])));
    EXPECT_LE(most, 1) << "colour levels apart at the most";
  }
  fine->coarse = plane->coarse;
  fine->MarkChanged();
  EXPECT_FALSE(fine->coarse) << "a changed mesh drops its stand-in";
}

}  // namespace
