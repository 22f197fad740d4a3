// The order a start shows the game in: the screens first, then the world
// under a veil of the backdrop colour that lifts over the fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/platform/StartupReveal.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"

using namespace updraft;

namespace {

class Reveal : public ::testing::Test {
 protected:
  void SetUp() override { StaticState::ResetAll(); }
  void TearDown() override { StaticState::ResetAll(); }
  Scene scene;
};

// One presented frame a row: whether its screens drew; what the next frame
// then draws (world or not, the veil's alpha) and whether this one showed the
// world whole.
struct Step {
  bool screensDrew;
  bool worldNext;
  float veilNext;
  bool whole;
};

TEST_F(Reveal, ScreensFirstThenTheWorldUnderAVeilThatLifts) {
  const float tick = Time::kTickSeconds, fade = 4 * tick;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"screens on the second frame",
       {{false, false, 0.0f, false},
        {true, true, 1.0f, false},  // the world next, fully veiled
        {true, true, 0.75f, false},
        {true, true, 0.5f, false},
        {true, true, 0.25f, false},
        {true, true, 0.0f, false},
        {true, true, 0.0f, true},
        {true, true, 0.0f, true}}},
      {"screens that never draw: the world from the third frame on",
       {{false, false, 0.0f, false},
        {false, false, 0.0f, false},
        {false, true, 1.0f, false},
        {false, true, 0.75f, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaticState::ResetAll();
    Scene s;
    UISystem& ui = s.GetOrAddSystem<UISystem>();
    StartupReveal reveal(s, fade);
    EXPECT_FALSE(RenderSystem::Of(s).worldShown()) << "the first frame draws no world";
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& st = c.steps[i];
      reveal.AfterFrame(tick, st.screensDrew);
      EXPECT_EQ(RenderSystem::Of(s).worldShown(), st.worldNext) << "after frame " << i + 1;
      EXPECT_NEAR(ui.veil().a, st.veilNext, 1e-5f) << "after frame " << i + 1;
      EXPECT_EQ(reveal.worldWhole(), st.whole) << "frame " << i + 1;
    }
  }
}

TEST_F(Reveal, AStepOfManyTicksLiftsTheVeilByTheTimeItTook) {
  UISystem& ui = scene.GetOrAddSystem<UISystem>();
  StartupReveal reveal(scene, 0.2f);
  reveal.AfterFrame(Time::kTickSeconds, true);
  EXPECT_FLOAT_EQ(ui.veil().a, 1.0f);
  reveal.AfterFrame(0.1f, true);
  EXPECT_NEAR(ui.veil().a, 0.5f, 1e-5f);
  reveal.AfterFrame(0.5f, true);
  EXPECT_EQ(ui.veil().a, 0.0f);
}

TEST_F(Reveal, TheVeilIsTheSkysHorizonColour) {
  UISystem& ui = scene.GetOrAddSystem<UISystem>();
  GameObject* cam = scene.CreateObject("Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>()->backgroundColor = Color(1, 0, 1, 1);
  StartupReveal reveal(scene);
  reveal.AfterFrame(Time::kTickSeconds, true);
  EXPECT_EQ(Vec3(ui.veil()), Vec3(1, 0, 1)) << "no sky: the camera's background";
  auto sky = std::make_shared<Material>("Sky/Gradient");
  sky->SetColor("_TopColor", Color(0.2f, 0.4f, 0.9f, 1));
  sky->SetColor("_HorizonColor", Color(0.9f, 0.8f, 0.6f, 1));
  RenderSettings::skybox = sky;
  reveal.AfterFrame(Time::kTickSeconds, true);
  EXPECT_EQ(Vec3(ui.veil()), Vec3(0.9f, 0.8f, 0.6f));
  EXPECT_GT(ui.veil().a, 0.0f);
}

TEST_F(Reveal, ASceneWithoutScreensShowsItsWorldWholeFromTheFirstFrame) {
  StartupReveal reveal(scene);
  EXPECT_TRUE(RenderSystem::Of(scene).worldShown());
  reveal.AfterFrame(Time::kTickSeconds, true);
  EXPECT_TRUE(reveal.worldWhole());
  EXPECT_EQ(scene.GetSystem<UISystem>(), nullptr);
}

// The first picture shows something when its screens have anything on
// them; screens fading in from nothing have not, on their first tick.
TEST_F(Reveal, TheFirstPictureShowsSomethingWhenItsScreensDo) {
  RegisterUIComponents();
  UISystem& ui = scene.GetOrAddSystem<UISystem>();
  ui.SetScreenSize(Vec2(540, 960));
  GameObject* root = scene.CreateObject("Canvas");
  root->AddComponent<Canvas>();
  auto* group = root->AddComponent<CanvasGroup>();
  GameObject* box = scene.CreateObject("Box", &root->transform());
  auto* rt = box->AddComponent<RectTransform>();
  rt->sizeDelta = Vec2(100, 100);
  box->AddComponent<Image>();
  StartupReveal reveal(scene);
  for (auto [alpha, shows] : {std::pair{0.0f, false}, {0.4f, true}, {1.0f, true}}) {
    group->alpha = alpha;
    EXPECT_EQ(reveal.FirstPictureShows(), shows) << alpha;
  }
  group->alpha = 0.0f;
  reveal.AfterFrame(Time::kTickSeconds, true);  // the world shows from the next frame
  EXPECT_TRUE(reveal.FirstPictureShows()) << "the world is something to see";
}

}  // namespace
