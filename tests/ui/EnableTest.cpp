// The "Enable" show/hide animation on UI elements.
#include "UITestUtil.h"

namespace updraft {
namespace {

// A 600 x 600 popup in the middle of the screen with a smaller "Collect" image inside it. The
// animator sits on the popup, so its fade and scale act on both.
class EnableTest : public uitest::UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    events = scene.CreateObject("EventSystem")->AddComponent<EventSystem>();
    popup = BoxImage("Popup", nullptr, Vec2(0), Vec2(600, 600));
    BoxImage("Collect", &popup->gameObject(), Vec2(0, -200), Vec2(300, 120));
    animator = popup->gameObject().AddComponent<Animator>();
    ASSERT_TRUE(animator->controller.SetPath("Animations/Enable"));
  }
  // Turns seconds into ticks at 60 a second, rounded to the nearest: 0.5 s is 30 ticks.
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) Tick();
  }
  // Looked up at each call, because the popup is built without a group and one appears only once
  // the animation needs it.
  CanvasGroup* Group() { return popup->gameObject().GetComponent<CanvasGroup>(); }
  EventSystem* events = nullptr;
  Image* popup = nullptr;
  Animator* animator = nullptr;
};

TEST_F(EnableTest, TrueAndFalseReachTheShownAndHiddenStates) {
  struct Step {
    bool enable;
    const char* state;
    float alpha;
    float scale;
    // Graphics hit at a point inside both the popup and Collect: 2 when shown, and 0 when hidden
    // because the alpha is 0.
    size_t hits;
  } steps[] = {
      {false, "Hidden", 0, 0.85f, 0},
      {true, "Shown", 1, 1, 2},
      {false, "Hidden", 0, 0.85f, 0},
      {true, "Shown", 1, 1, 2},
  };
  // The first step hides a popup that was never shown. The later ones go through a full show and
  // hide, then show again, so no state is left stuck.
  for (const auto& s : steps) {
    animator->SetBool("Enable", s.enable);
    Run(0.5f);
    EXPECT_EQ(animator->GetCurrentStateInfo().name, s.state);
    ASSERT_NE(Group(), nullptr) << "a group is added for the alpha";
    EXPECT_FLOAT_EQ(Group()->alpha, s.alpha) << s.state;
    EXPECT_FLOAT_EQ(popup->transform().localScale().x, s.scale) << s.state;
    EXPECT_EQ(events->RaycastAll(Vec2(540, 960 - 200)).size(), s.hits) << s.state;
  }
}

TEST_F(EnableTest, FadesInOverAFewFramesAndCanTurnBackMidway) {
  animator->SetBool("Enable", true);
  // Two ticks are enough to start the fade but not to finish it, so the switch back comes while
  // the alpha is between 0 and 1.
  Tick();
  Tick();
  float early = Group()->alpha;
  EXPECT_GT(early, 0.0f);
  EXPECT_LT(early, 1.0f);
  animator->SetBool("Enable", false);
  Run(0.5f);
  EXPECT_EQ(animator->GetCurrentStateInfo().name, "Hidden");
  EXPECT_FLOAT_EQ(Group()->alpha, 0.0f);
}

TEST_F(EnableTest, ASwitchOpensAndClosesThePopupFromButtons) {
  Image* openImg = BoxImage("Open", nullptr, Vec2(0, 700), Vec2(300, 120));
  auto* open = openImg->gameObject().AddComponent<Button>();
  // Child 0 is the Collect image, which becomes the closing button.
  Button* close = popup->transform().GetChild(0)->gameObject().AddComponent<Button>();
  auto* opener = openImg->gameObject().AddComponent<UIAnimatorSwitch>();
  opener->button = open;
  opener->animator = animator;
  opener->value = true;
  opener->Wire();
  auto* closer = close->gameObject().AddComponent<UIAnimatorSwitch>();
  closer->animator = animator;
  closer->value = false;
  closer->button = close;
  closer->Wire();
  // Wiring a second time must not add a second listener.
  closer->Wire();
  EXPECT_EQ(close->onClick.ListenerCount(), 1u) << "one listener, never two";
  // The Open image is centred at y 1660, above the popup's top edge at 1260, so the popup does not
  // cover it.
  Tap(Vec2(540, 960 + 700));
  Run(0.5f);
  EXPECT_TRUE(animator->GetBool("Enable"));
  Tap(Vec2(540, 960 - 200));
  Run(0.5f);
  EXPECT_FALSE(animator->GetBool("Enable"));
  EXPECT_EQ(animator->GetCurrentStateInfo().name, "Hidden");
}

}  // namespace
}  // namespace updraft
