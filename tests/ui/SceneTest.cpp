// The authored UI content: the sample scene loads cleanly with every type known.
#include "UITestUtil.h"

namespace updraft {
namespace {

class UISceneTest : public uitest::UIFixture {};

TEST_F(UISceneTest, EveryComponentTypeIsRegistered) {
  // Looked up by string, so a type that compiles but was not registered under this name is caught
  // here.
  for (const char* type : {"Canvas", "CanvasGroup", "RectTransform", "Image", "Text", "Button", "Slider",
                           "EventSystem", "UIAnimatorSwitch", "Animator", "PositionConstraint", "RotationConstraint"})
    EXPECT_TRUE(ComponentRegistry::Has(type)) << type;
}

TEST_F(UISceneTest, SampleSceneLoadsWithoutErrors) {
  // Set up before loading, so that errors raised while the scene is read are seen.
  LogCapture log;
  Scene s;
  ASSERT_TRUE(LoadSceneFile(s, "Scenes/UISample"));
  // Only errors fail the test; lines of other levels are let through.
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  EXPECT_NE(s.FindObjectOfType<EventSystem>(), nullptr);
  EXPECT_GE(s.FindObjectsOfType<Button>().size(), 3u);
  EXPECT_NE(s.FindObjectOfType<Slider>(), nullptr);
  EXPECT_GE(s.FindObjectsOfType<Text>().size(), 4u);
  auto animators = s.FindObjectsOfType<Animator>();
  // ASSERT, because front() on an empty list is undefined.
  ASSERT_FALSE(animators.empty());
  EXPECT_TRUE(animators.front()->HasParameter("Enable"));
}

TEST_F(UISceneTest, BrokenReferencesAreLoggedNotFatal) {
  LogCapture log;
  Image* img = BoxImage("Img", nullptr, Vec2(0), Vec2(10));
  EXPECT_FALSE(img->sprite.SetPath("Textures/DoesNotExist"));
  auto* t = Box("T", nullptr, Vec2(0), Vec2(100))->gameObject().AddComponent<Text>();
  EXPECT_FALSE(t->font.SetPath("Fonts/Nope"));
  t->text = "still drawn";
  ui->Layout();
  // The plain image accounts for one quad, so more than one means that glyphs were drawn despite
  // the missing font.
  EXPECT_GT(ui->BuildDrawList().quadCount(), 1u) << "falls back to the default face";
  EXPECT_TRUE(log.ContainsError("Textures/DoesNotExist"));
  EXPECT_TRUE(log.ContainsError("Fonts/Nope"));
  // Thirteen bytes that form no font: the result is null, and the given name appears in the error.
  EXPECT_EQ(Font::FromBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "junk"), nullptr);
  EXPECT_TRUE(log.ContainsError("junk"));
}

}  // namespace
}  // namespace updraft
