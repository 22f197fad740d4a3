// Which opaque draws wait for the end of their group (level sheets only), and
// the order the sheets go in among themselves.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/DrawOrder.h"
#include "engine/render/Primitives.h"

using namespace updraft;

namespace {

TEST(DrawOrder, OnlyFlatLevelFacesAreLevelSheets) {
  const Bounds plane = Primitives::Get("Plane")->bounds(), cube = Primitives::Get("Cube")->bounds();
  const Mat4 ground = glm::scale(glm::translate(Mat4(1.0f), Vec3(50, -0.3f, 50)), Vec3(10, 1, 10));
  const Mat4 tilted = glm::rotate(Mat4(1.0f), glm::radians(20.0f), Vec3(1, 0, 0));
  const Mat4 turned = glm::rotate(Mat4(1.0f), glm::radians(37.0f), Vec3(0, 1, 0));
  const Mat4 slab = glm::scale(Mat4(1.0f), Vec3(10, 0.05f, 10));
  struct Case {
    const char* what;
    Bounds box;
    bool sheet;
  } cases[] = {
      {"a ground tile", plane.Transformed(ground), true},
      {"a plane turned about the vertical", plane.Transformed(turned), true},
      {"a plane tilted off level", plane.Transformed(tilted), false},
      {"a wall (a plane stood up)", plane.Transformed(glm::rotate(Mat4(1.0f), glm::radians(90.0f), Vec3(1, 0, 0))), false},
      {"a box", cube.Transformed(ground), false},
      {"a thin slab", cube.Transformed(slab), false},
      {"nothing (an empty box)", Bounds{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(draw_order::IsLevelSheet(c.box), c.sheet) << c.what;
}

// Seen from above, a line of sight meets the higher sheet first wherever two
// overlap, so that one goes first; a wide sheet under the ground's tiles
// goes after them even though its middle lies behind the eye.
TEST(DrawOrder, SheetsGoNearestFirstByTheirHeightFromTheEye) {
  const Bounds plane = Primitives::Get("Plane")->bounds();
  auto sheet = [&](Vec3 at, float size) {
    return plane.Transformed(glm::scale(glm::translate(Mat4(1.0f), at), Vec3(size, 1, size)));
  };
  const Vec3 eye(0, 40, 0);
  const Bounds tileAhead = sheet({0, 0, 150}, 10), tileUnder = sheet({0, 0, 0}, 10);
  const Bounds wideBelow = sheet({0, -0.6f, -700}, 300), water = sheet({0, -2, 60}, 5);
  EXPECT_LT(draw_order::SheetOrder(tileAhead, eye), draw_order::SheetOrder(wideBelow, eye));
  EXPECT_LT(draw_order::SheetOrder(tileUnder, eye), draw_order::SheetOrder(wideBelow, eye));
  EXPECT_LT(draw_order::SheetOrder(wideBelow, eye), draw_order::SheetOrder(water, eye));
  EXPECT_FLOAT_EQ(draw_order::SheetOrder(tileAhead, eye), draw_order::SheetOrder(tileUnder, eye));
  // Under a sheet (looking up at it), the lower of two goes first.
  const Vec3 below(0, -10, 0);
  EXPECT_LT(draw_order::SheetOrder(wideBelow, below), draw_order::SheetOrder(tileAhead, below));
}

}  // namespace
