// Sprites from picture files and sprite assets under the assets root.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "UITestUtil.h"
#include "engine/io/Resources.h"
#include "engine/ui/StbCodecs.h"

namespace updraft {
namespace {
namespace fs = std::filesystem;

// Gives each test its own assets folder holding one good picture, two sprite assets that cut it
// and one file that is no picture, then points Resources at it.
class SpriteTest : public uitest::UIFixture {
 protected:
  void SetUp() override {
    UIFixture::SetUp();
    // The root is shared by the whole process, so it is kept here and put back in TearDown.
    oldRoot = Resources::Root();
    // One folder per test and process: ctest runs tests side by side.
    dir = fs::path(::testing::TempDir()) / ("updraft_sprite_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Makes both levels at once; the file streams below would not create a missing folder.
    fs::create_directories(dir / "Textures");
    // 8 x 8: red top half, blue bottom half.
    std::vector<uint8_t> px(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        // Rows run one after another with four bytes per pixel: x = 3, y = 4 starts at (4 * 8 + 3)
        // * 4 = 140. Green is never written and stays 0 from the vector.
        uint8_t* p = &px[static_cast<size_t>(y * 8 + x) * 4];
        p[0] = y < 4 ? 255 : 0;
        p[2] = y < 4 ? 0 : 255;
        p[3] = 255;
      }
    ASSERT_TRUE(ui_codec::WritePng((dir / "Textures/Flag.png").string(), 8, 8, px.data()));
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before any test loads it.
    std::ofstream(dir / "Textures/Panel.json")
        << R"({"type": "Sprite", "data": {"texture": "Textures/Flag", "border": [2, 3, 2, 3], "pixelsPerUnit": 2}})";
    // 5 + 5 = 10 pixels of border do not fit in a picture 8 wide.
    std::ofstream(dir / "Textures/TooWide.json")
        << R"({"type": "Sprite", "data": {"texture": "Textures/Flag", "border": [5, 0, 5, 0]}})";
    std::ofstream(dir / "Textures/Broken.png") << "not a picture at all";
    Resources::SetRoot(dir.string());
  }
  void TearDown() override {
    // Resources leaves the folder before it is deleted.
    Resources::SetRoot(oldRoot);
    fs::remove_all(dir);
    UIFixture::TearDown();
  }
  std::string oldRoot;
  fs::path dir;
};

TEST_F(SpriteTest, PictureFilesAndSpriteAssetsLoad) {
  SpriteRef whole;
  ASSERT_TRUE(whole.SetPath("Textures/Flag"));
  ASSERT_NE(whole.get()->texture, nullptr);
  EXPECT_EQ(whole.get()->texture->width, 8);
  EXPECT_EQ(whole.get()->texture->pixels[0], 255) << "top-left pixel is red";
  EXPECT_FALSE(whole.get()->hasBorder());
  SpriteRef panel;
  ASSERT_TRUE(panel.SetPath("Textures/Panel"));
  EXPECT_EQ(panel.get()->border, Vec4(2, 3, 2, 3));
  // Compares identity, not pixels: both sprites must share one texture.
  EXPECT_EQ(panel.get()->texture, whole.get()->texture) << "one picture, loaded once";

  Image* img = BoxImage("Panel", nullptr, Vec2(0), Vec2(100, 100));
  img->sprite = panel;
  img->type = ImageType::Sliced;
  ui->Layout();
  const UIDrawList& list = ui->BuildDrawList();
  // Borders on all four sides cut the image into 3 x 3 parts.
  ASSERT_EQ(list.quadCount(), 9u);
  EXPECT_FLOAT_EQ(list.vertices[1].x - list.vertices[0].x, 1.0f) << "2 pixels at 2 pixels per unit";
}

TEST_F(SpriteTest, BrokenPicturesAndBordersAreLogged) {
  LogCapture log;
  SpriteRef broken;
  EXPECT_FALSE(broken.SetPath("Textures/Broken"));
  EXPECT_TRUE(log.ContainsError("cannot decode picture"));
  SpriteRef wide;
  // A bad border does not fail the load; the sprite arrives without one.
  ASSERT_TRUE(wide.SetPath("Textures/TooWide"));
  EXPECT_FALSE(wide.get()->hasBorder());
  EXPECT_TRUE(log.ContainsError("borders are wider than the sprite"));
}

}  // namespace
}  // namespace updraft
