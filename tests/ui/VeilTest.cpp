// The veil: one colour over the whole screen, under every canvas.
#include "UITestUtil.h"

namespace updraft {
namespace {

using uitest::UIFixture;

class Veil : public UIFixture {};

TEST_F(Veil, CoversTheScreenUnderTheCanvasesAndIsNotCountedAsTheirs) {
  BoxImage("Box", nullptr, Vec2(0), Vec2(100, 50), Color(1, 0, 0, 1));
  struct Case {
    float alpha;
    size_t quads;
  };
  // Alpha 0 adds no quad, leaving just the box; 3 is out of range and must act like 1.
  for (Case c : {Case{0.0f, 1}, Case{0.4f, 2}, Case{1.0f, 2}, Case{3.0f, 2}}) {
    SCOPED_TRACE(c.alpha);
    ui->SetVeil(Color(0.8f, 0.6f, 0.4f, c.alpha));
    ui->Layout();
    const UIDrawList& list = ui->BuildDrawList();
    ASSERT_EQ(list.quadCount(), c.quads);
    EXPECT_EQ(ui->screenQuadCount(), 1u) << "the box alone is the canvases'";
    // Without a veil the first vertices belong to the box, so the checks below would not apply.
    if (c.quads == 1) continue;
    const UIVertex* v = list.vertices.data();  // the veil's quad comes first
    EXPECT_LE(v[0].x, 0.0f);
    EXPECT_LE(v[0].y, 0.0f);
    // Vertex 2 is the corner opposite vertex 0, so these two bound the quad.
    EXPECT_GE(v[2].x, 1080.0f);
    EXPECT_GE(v[2].y, 1920.0f);
    EXPECT_EQ(v[0].halfW, 540.0f);
    EXPECT_EQ(v[0].halfH, 960.0f);
    EXPECT_EQ(v[0].radius, 0.0f) << "square corners";
    EXPECT_EQ(v[0].mode, float(QuadMode::Shape));
    EXPECT_EQ(v[0].r, 204);
    // Clamped, then rounded: 0.4 gives 102, and both 1 and 3 give 255.
    EXPECT_EQ(v[0].a, static_cast<uint8_t>(std::min(c.alpha, 1.0f) * 255.0f + 0.5f));
    // Drawn, never hit.
    std::vector<RaycastResult> hits;
    // The point is far from the centred box, so a hit here could come only from the veil.
    ui->RaycastAll(Vec2(10, 10), hits);
    EXPECT_TRUE(hits.empty());
  }
}

}  // namespace
}  // namespace updraft
