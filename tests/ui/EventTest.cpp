/*
 * Drives the UI with simulated touches and checks what they hit and change. A press, move or
 * release is reported to Input and takes effect at the next Tick, when the EventSystem component
 * looks for the graphics under the point and passes the touch to a Button or Slider. The tests go
 * from the plain hit list, through clicks, looks and listeners, to slider dragging and copied
 * controls. Tests that touch something need an EventSystem in the scene, which the fixtures
 * without one add themselves.
 */
#include "UITestUtil.h"

namespace updraft {
namespace {

class EventTest : public uitest::UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    events = scene.CreateObject("EventSystem")->AddComponent<EventSystem>();
  }
  // A button: a rounded image with a Button on it.
  Button* MakeButton(const char* name, Vec2 position, Vec2 size = Vec2(300, 150)) {
    Image* img = BoxImage(name, nullptr, position, size);
    img->shape = ImageShape::RoundedRect;
    return img->gameObject().AddComponent<Button>();
  }
  // Screen point at an offset from the middle of the 1080 x 1920 screen. Top-level elements are
  // placed by the same offset, so Centre(Vec2(0, 300)) is the middle of a button made at (0, 300).
  static Vec2 Centre(Vec2 offset = Vec2(0)) { return Vec2(540, 960) + offset; }
  EventSystem* events = nullptr;
};

TEST_F(EventTest, FindsEveryElementUnderAPointTopFirst) {
  Image* panel = BoxImage("Panel", nullptr, Vec2(0), Vec2(800, 800));
  Image* icon = BoxImage("Icon", &panel->gameObject(), Vec2(0), Vec2(100, 100));
  Image* deco = BoxImage("Deco", &panel->gameObject(), Vec2(0), Vec2(200, 200));
  // Deco is drawn over the icon, being the later sibling, so without this it would come first in
  // the hits at the centre.
  deco->raycastTarget = false;
  Image* later = BoxImage("Later", nullptr, Vec2(300, 300), Vec2(100, 100));
  Image* off = BoxImage("Inactive", nullptr, Vec2(0), Vec2(1000, 1000));
  off->gameObject().SetActive(false);
  struct Case {
    Vec2 point;
    // Sizes are halved around the centre: at x offset 90 the point is past the icon's 50 but
    // within deco's 100. At 450 it is past the panel's 400 but within the inactive image's 500, so
    // a hit there would mean inactive objects are found.
    std::vector<Graphic*> expected;
  } cases[] = {
      {Centre(), {icon, panel}},               // deco opted out, the inactive one is not there
      {Centre(Vec2(90, 0)), {panel}},          // inside deco only: skipped
      {Centre(Vec2(300, 300)), {later, panel}},
      {Centre(Vec2(450, 0)), {}},              // outside everything
      {Vec2(-5, -5), {}},
  };
  for (const auto& c : cases) {
    auto hits = events->RaycastAll(c.point);
    std::vector<Graphic*> got;
    for (auto& h : hits) got.push_back(h.graphic);
    EXPECT_EQ(got, c.expected) << c.point.x << "," << c.point.y;
    for (auto& h : hits) EXPECT_EQ(h.layer, 5) << "UI elements are on the layer UI";
  }
  EXPECT_TRUE(events->IsPointerOverLayer(Centre(), 5));
  EXPECT_FALSE(events->IsPointerOverLayer(Centre(Vec2(450, 0)), 5));
}

TEST_F(EventTest, GroupsThatAreInvisibleOrDoNotBlockAreNotHit) {
  Image* popup = BoxImage("Popup", nullptr, Vec2(0), Vec2(400, 400));
  auto* group = popup->gameObject().AddComponent<CanvasGroup>();
  BoxImage("Child", &popup->gameObject(), Vec2(0), Vec2(100, 100));
  struct Case {
    float alpha;
    bool blocks;
    size_t hits;
  } cases[] = {{1, true, 2}, {0.5f, true, 2}, {0, true, 0}, {1, false, 0}};
  // The group is on the popup but governs the child too, so the count is both or none. Half
  // transparent still counts as hit; only alpha 0 or blocksRaycasts off removes them.
  for (const auto& c : cases) {
    group->alpha = c.alpha;
    group->blocksRaycasts = c.blocks;
    EXPECT_EQ(events->RaycastAll(Centre()).size(), c.hits) << c.alpha << " " << c.blocks;
  }
}

TEST_F(EventTest, AClickCallsItsListenerOnce) {
  Button* b = MakeButton("Play", Vec2(0));
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  Tap(Centre());
  EXPECT_EQ(clicks, 1);
  // Further ticks without input must not repeat the click.
  Tick();
  Tick();
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, OnlyADownAndUpOnTheSameInteractableButtonClicks) {
  Button* a = MakeButton("A", Vec2(0, 300));
  Button* b = MakeButton("B", Vec2(0, -300));
  int ca = 0, cb = 0;
  a->onClick.AddListener([&] { ++ca; });
  b->onClick.AddListener([&] { ++cb; });
  Tap(Centre(Vec2(0, 300)), Centre(Vec2(0, -300)));  // down on A, up on B
  Tap(Centre(Vec2(400, 0)), Centre(Vec2(0, 300)));   // down outside, up on A
  Tap(Centre(Vec2(0, 300)), Centre(Vec2(400, 0)));   // down on A, up outside
  // One sum covers the three taps above, since none of them may click either button.
  EXPECT_EQ(ca + cb, 0);
  a->SetInteractable(false);
  Tap(Centre(Vec2(0, 300)));
  EXPECT_EQ(ca, 0);
  // B still clicks, so disabling A affects A alone.
  Tap(Centre(Vec2(0, -300)));
  EXPECT_EQ(cb, 1);
}

TEST_F(EventTest, PressedAndDisabledLooks) {
  Button* b = MakeButton("Buy", Vec2(0));
  Graphic* g = b->target();
  ASSERT_NE(g, nullptr);
  // Pressed and held over one tick, because Tap would release again before the look could be
  // checked.
  Input::ReportPress(Centre());
  Tick();
  EXPECT_EQ(b->state(), SelectionState::Pressed);
  EXPECT_EQ(g->tint, b->pressedColor);
  Input::ReportRelease(Centre());
  Tick();
  EXPECT_EQ(g->tint, b->normalColor);
  b->SetInteractable(false);
  // No Tick comes between, so SetInteractable has to update the tint itself.
  EXPECT_EQ(g->tint, b->disabledColor);
  auto* group = b->gameObject().AddComponent<CanvasGroup>();
  // The button's own flag goes back on, so that Disabled below can only come from the group.
  b->SetInteractable(true);
  group->interactable = false;
  // The group's flag is set by plain assignment, so the button's state is read after a layout
  // pass.
  ui->Layout();
  EXPECT_EQ(b->state(), SelectionState::Disabled) << "a group can switch its controls off";
  b->transition = SelectionTransition::None;
  b->RefreshLook();
  EXPECT_EQ(g->tint, Color(1)) << "no transition: the look never changes";
}

TEST_F(EventTest, RemoveAllListenersLeavesNone) {
  Button* b = MakeButton("B", Vec2(0));
  int calls = 0;
  // The returned subscription is the handle for removing this one listener; the second listener's
  // is not kept, so only RemoveAllListeners can take it off.
  Subscription first = b->onClick.AddListener([&] { ++calls; });
  b->onClick.AddListener([&] { ++calls; });
  b->onClick.RemoveListener(first);
  EXPECT_EQ(b->onClick.ListenerCount(), 1u);
  b->onClick.RemoveAllListeners();
  EXPECT_EQ(b->onClick.ListenerCount(), 0u);
  Tap(Centre());
  EXPECT_EQ(calls, 0);
}

TEST_F(EventTest, AListenerMayReplaceTheListenersDuringTheClick) {
  // The pattern of the upgrade and collect buttons: the handler clears the
  // button and adds the next action, which must wait for the next click.
  Button* b = MakeButton("Collect", Vec2(0));
  std::vector<std::string> calls;
  b->onClick.AddListener([&] {
    calls.push_back("first");
    // This also removes the listener that is running, and the next line still uses what it
    // captured. The click must therefore keep a running listener alive until it returns.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([&] { calls.push_back("replacement"); });
  });
  // Present when the click starts but removed by the first listener before its turn, so it must be
  // skipped.
  b->onClick.AddListener([&] { calls.push_back("removed before it ran"); });
  Tap(Centre());
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  // The replacement runs now, at the second click, and stays, since it does not remove itself.
  Tap(Centre());
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "replacement"}));
  EXPECT_EQ(b->onClick.ListenerCount(), 1u);
}

TEST_F(EventTest, ATopDisabledControlSwallowsThePress) {
  Button* under = MakeButton("Under", Vec2(0), Vec2(600, 600));
  Button* over = MakeButton("Over", Vec2(0));
  over->SetInteractable(false);
  int clicks = 0;
  under->onClick.AddListener([&] { ++clicks; });
  Tap(Centre());
  EXPECT_EQ(clicks, 0);
  // Over reaches 150 to each side of the centre and Under 300, so an offset of 250 lands on Under
  // alone.
  Tap(Centre(Vec2(250, 0)));
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, WithoutAnEventSystemNothingIsClicked) {
  Button* b = MakeButton("B", Vec2(0));
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  // The listener stays on the button; only the component that turns touches into clicks goes away.
  scene.Destroy(&events->gameObject());
  Tick();
  EXPECT_EQ(EventSystem::current(), nullptr);
  Tap(Centre());
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(b->Click()) << "code can still click it";
  EXPECT_EQ(clicks, 1);
}

// An 800 wide bar centred on the screen, so it runs from x 140 to x 940. The fill lies in an area
// that covers the bar, and the slider resizes it to show the value.
class SliderTest : public uitest::UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    bar = Box("Bar", nullptr, Vec2(0), Vec2(800, 40));
    slider = bar->gameObject().AddComponent<Slider>();
    auto* area = Element("Fill Area", &bar->gameObject(), Vec2(0), Vec2(1), Vec2(0), Vec2(0));
    fill = Element("Fill", &area->gameObject(), Vec2(0), Vec2(1), Vec2(0), Vec2(0));
    fill->gameObject().AddComponent<Image>();
    slider->fillRect = fill;
  }
  RectTransform* bar = nullptr;
  RectTransform* fill = nullptr;
  Slider* slider = nullptr;
};

TEST_F(SliderTest, ValueFillsThatPartOfTheBar) {
  struct Case {
    float value, stored, fillWidth;
  } cases[] = {{0, 0, 0}, {0.25f, 0.25f, 200}, {1, 1, 800}, {1.5f, 1, 800}, {-2, 0, 0}};
  int changes = 0;
  slider->onValueChanged.Subscribe([&](float) { ++changes; });
  for (const auto& c : cases) {
    slider->SetValue(c.value);
    ui->Layout();
    EXPECT_FLOAT_EQ(slider->value(), c.stored);
    EXPECT_NEAR(fill->screenRect().size().x, c.fillWidth, 1e-3) << c.value;
    EXPECT_NEAR(fill->screenRect().min.x, 140.0f, 1e-3);
  }
  // The three are 0.25, 1 and the return to 0. The first 0 and the clamped 1.5 leave the stored
  // value as it was.
  EXPECT_EQ(changes, 3) << "raised only when the value changed";
}

TEST_F(SliderTest, DirectionAndRange) {
  slider->direction = SliderDirection::RightToLeft;
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->SetValue(2.5f);
  ui->Layout();
  // 2.5 of 10 is a quarter, 200 px of the bar. Filled from the right it runs from 740 to 940.
  EXPECT_NEAR(fill->screenRect().min.x, 140.0f + 600.0f, 1e-3);
  EXPECT_NEAR(fill->screenRect().max.x, 940.0f, 1e-3);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
}

TEST_F(SliderTest, DraggingSetsTheValue) {
  scene.CreateObject("EventSystem")->AddComponent<EventSystem>();
  slider->targetGraphic = fill->gameObject().GetComponent<Image>();
  // The fill has no width at value 0, so the bar needs a graphic of its own for the press to hit.
  bar->gameObject().AddComponent<Image>();
  // The value is the distance from the bar's left edge over its width: 200 / 800 is 0.25, and the
  // move to 600 gives 0.75.
  Input::ReportPress(Vec2(140 + 200, 960));
  Tick();
  EXPECT_NEAR(slider->value(), 0.25f, 1e-4);
  Input::ReportMove(Vec2(140 + 600, 960));
  Tick();
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4);
  // Released far past the right end. The value stays at 0.75, so the release point does not count
  // as a drag.
  Input::ReportRelease(Vec2(2000, 960));
  Tick();
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4);
}

}  // namespace
}  // namespace updraft

namespace updraft {
namespace {

class CopyTest : public uitest::UIFixture {};

TEST_F(CopyTest, InstantiatedControlsWorkOnTheirOwn) {
  scene.CreateObject("EventSystem")->AddComponent<EventSystem>();
  Image* img = BoxImage("Button", nullptr, Vec2(0, 300), Vec2(300, 150));
  auto* original = img->gameObject().AddComponent<Button>();
  auto* label = Box("Label", &img->gameObject(), Vec2(0), Vec2(300, 150))->gameObject().AddComponent<Text>();
  label->text = "PLAY";
  GameObject* copy = scene.Instantiate(img->gameObject(), &root->transform());
  // Moved away from the original, which sits at +300, so that the tap below can reach only the
  // copy.
  RectTransform::Of(*copy)->anchoredPosition = Vec2(0, -300);
  auto* copied = copy->GetComponent<Button>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->onClick.ListenerCount(), 0u) << "listeners belong to the original";
  int a = 0, b = 0;
  original->onClick.AddListener([&] { ++a; });
  copied->onClick.AddListener([&] { ++b; });
  Tap(Vec2(540, 960 - 300));
  // The copy must call its own listener and leave the original's alone.
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  ui->Layout();
  EXPECT_EQ(ui->elements().size(), 4u) << "both buttons and both labels draw";
}

}  // namespace
}  // namespace updraft
