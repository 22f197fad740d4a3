// The beating hint: its scale swells and its group's alpha dips with the
// beat, on the group the element has (made when it has none), and on a new
// one when that group is removed.
#include "UITestUtil.h"
#include "engine/ui/Pulse.h"

namespace updraft::uitest {
namespace {

class PulseTest : public UIFixture {};

TEST_F(PulseTest, BeatsTheScaleAndTheAlphaOfItsGroup) {
  RectTransform* rt = Box("Hint", nullptr, Vec2(0), Vec2(100, 50));
  GameObject& go = rt->gameObject();
  auto* own = go.AddComponent<CanvasGroup>();
  auto* pulse = go.AddComponent<Pulse>();
  pulse->period = 1.0f;
  pulse->minAlpha = 0.4f;
  pulse->scaleAmount = 0.1f;
  for (int i = 0; i < 30; ++i) Tick();  // half a beat: the height
  EXPECT_NEAR(own->alpha, 0.4f, 0.02f);
  EXPECT_NEAR(go.transform().localScale().x, 1.1f, 0.01f);
  EXPECT_EQ(go.GetComponents<CanvasGroup>().size(), 1u) << "the element's own group beats";

  go.scene().Destroy(own);
  for (int i = 0; i < 30; ++i) Tick();  // the start of the next beat
  auto* fresh = go.GetComponent<CanvasGroup>();
  ASSERT_NE(fresh, nullptr) << "a removed group is made again";
  EXPECT_NE(fresh, own);
  EXPECT_NEAR(fresh->alpha, 1.0f, 0.02f);
  for (int i = 0; i < 30; ++i) Tick();
  EXPECT_NEAR(fresh->alpha, 0.4f, 0.02f) << "the new group takes the beat";
}

}  // namespace
}  // namespace updraft::uitest
