// Developer aids: debug lines and splines, the frame-rate label, objects
// that remove themselves, and the overlay's key.
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/DebugDraw.h"
#include "engine/ui/Text.h"
#include "game/devtools/AutoDestroy.h"
#include "game/devtools/DeveloperOverlay.h"
#include "game/devtools/GizmosUtils.h"
#include "game/devtools/Status_View.h"
#include "game/devtools/TestDrawLine.h"

namespace updraft::game {
namespace {

class DevtoolsTest : public testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // DebugDraw keeps its shapes in static lists, so they are emptied before and after each test;
    // otherwise one test would count another's lines.
    DebugDraw::Clear();
  }
  void TearDown() override {
    DebugDraw::Clear();
    GameTest::TearDown();
  }
  void Ticks(int n, float realStep = Time::kTickSeconds) {
    for (int i = 0; i < n; ++i) scene.Tick(realStep, false);
  }
  Scene scene;
};

TEST_F(DevtoolsTest, APolylineDrawsOneSegmentBetweenEachPairOfPoints) {
  // A list of n points gives n - 1 segments, 4 points giving 3. The empty list has its own case
  // because an unsigned size of 0 minus 1 would wrap to a huge count.
  const struct {
    std::vector<Vec3> points;
    size_t segments;
  } cases[] = {
      {{}, 0},
      {{Vec3(1, 2, 3)}, 0},
      {{Vec3(0), Vec3(1, 0, 0)}, 1},
      {{Vec3(0), Vec3(1, 0, 0), Vec3(2, 1, 0), Vec3(3, 0, 0)}, 3},
  };
  DebugDraw::color = Color(0.2f, 0.4f, 0.6f, 1.0f);
  for (const auto& c : cases) {
    DebugDraw::Clear();
    GizmosUtils::DrawLine(c.points);
    ASSERT_EQ(DebugDraw::lines().size(), c.segments);
    for (size_t i = 0; i < c.segments; ++i) {
      EXPECT_EQ(DebugDraw::lines()[i].a, c.points[i]);
      EXPECT_EQ(DebugDraw::lines()[i].b, c.points[i + 1]);
      EXPECT_EQ(DebugDraw::lines()[i].color, DebugDraw::color);
    }
  }
}

TEST_F(DevtoolsTest, TheSandboxDrawsPointsLineAndCurveOnlyWhileShapesAreOn) {
  GameObject* go = scene.CreateObject("Spline Sandbox");
  auto* sandbox = go->AddComponent<TestDrawLine>();
  const Vec3 points[] = {Vec3(0, 0, 0), Vec3(4, 2, 0), Vec3(8, 0, 0)};
  // The sandbox takes its points from its child objects, in child order.
  for (const Vec3& p : points) scene.CreateObject("Point", &go->transform())->transform().SetPosition(p);
  EXPECT_EQ(sandbox->GetPoints(), std::vector<Vec3>(std::begin(points), std::end(points)));

  Ticks(1);
  EXPECT_TRUE(DebugDraw::lines().empty());
  GizmosUtils::drawGizmos = true;
  Ticks(1);
  EXPECT_EQ(DebugDraw::spheres().size(), 3u);
  size_t raw = 0, curve = 0;
  // Lines are told apart by colour alone: those in lineColor join the raw points, 3 points making
  // 2, and the rest count as the curve.
  for (const auto& line : DebugDraw::lines()) (line.color == sandbox->lineColor ? raw : curve) += 1;
  EXPECT_EQ(raw, 2u);
  EXPECT_GT(curve, 2u) << "the spline is sampled finer than the points";
}

TEST_F(DevtoolsTest, FrameRateCountsRealTimeAndSkipsNoTime) {
  GameObject* go = scene.CreateObject("Status");
  auto* view = go->AddComponent<Status_View>();
  Ticks(2);  // without a label nothing happens
  view->fpsText = scene.CreateObject("FPS", &go->transform())->AddComponent<Text>();
  Time::SetTimeScale(0.0f);  // paused game: real time still runs
  Ticks(1);
  EXPECT_EQ(view->fpsText->text, "FPS: 60");
  Time::SetTimeScale(0.25f);
  // At a time scale of 0.25 this step is 1/120 s of game time, so a label built on scaled time
  // would read 120.
  Ticks(1, 1.0f / 30.0f);
  EXPECT_EQ(view->fpsText->text, "FPS: 30");

  std::string label = "unchanged";
  // No elapsed time means no rate: the call returns false and leaves the text alone, so nothing is
  // divided by zero.
  EXPECT_FALSE(Status_View::FpsLabel(0.0, label));
  EXPECT_EQ(label, "unchanged");
  EXPECT_TRUE(Status_View::FpsLabel(1.0 / 1500.0, label));
  EXPECT_EQ(label, "FPS: 1,500");
  Time::SetTimeScale(1.0f);
}

TEST_F(DevtoolsTest, AutoDestroyRemovesItsObjectAfterItsDuration) {
  GameObject* go = scene.CreateObject("Puff");
  go->AddComponent<AutoDestroy>()->duration = 0.5f;
  // A Ref turns false when its object is destroyed, whereas the plain pointer would be left
  // dangling.
  Ref<GameObject> ref(go);
  // Half a second is 30 ticks at 60 a second. Checking after 29 and after 31 leaves a tick of room
  // for rounding on either side.
  Ticks(29);
  EXPECT_TRUE(ref);
  Ticks(2);
  EXPECT_FALSE(ref);
}

TEST_F(DevtoolsTest, TheOverlayKeyTogglesItAndTheDebugShapes) {
  auto* overlay = scene.CreateObject("Developer Overlay")->AddComponent<DeveloperOverlay>();
  Ticks(1);
  EXPECT_FALSE(overlay->visible);
  Input::ReportKeyDown(DeveloperOverlay::kToggleKey);
  Ticks(1);
  EXPECT_TRUE(overlay->visible);
  EXPECT_TRUE(GizmosUtils::drawGizmos);
  EXPECT_EQ(DeveloperOverlay::RacerLines(), "No racer");
  // No new key press is reported here, so a toggle on a held key would show up as a hidden
  // overlay.
  Ticks(3);  // the key counts once
  EXPECT_TRUE(overlay->visible);
  Input::ReportKeyDown(DeveloperOverlay::kToggleKey);
  Ticks(1);
  EXPECT_FALSE(overlay->visible);
  EXPECT_FALSE(GizmosUtils::drawGizmos);
}

}  // namespace
}  // namespace updraft::game
