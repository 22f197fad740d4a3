// Which receivers a caster's shadow can reach, under a sun straight above.
#include <gtest/gtest.h>

#include "engine/render/ShadowReach.h"

using namespace updraft;

namespace {

// Tests which boxes a caster's shadow reaches by turning boxes into footprints seen from the
// light. Box takes a centre and a full size, and halves the size for Bounds. Each test makes its
// own Sun, whose fixed view gives the footprints that are then passed to AddCaster, Reached or
// OnMap. Casters have to be added before a receiver is asked about.
Bounds Box(Vec3 center, Vec3 size) { return {center, size * 0.5f}; }

// The sun 100 m above the origin, looking down; the map 20 m a side.
struct Sun {
  // The up vector is z because the view runs along y; an up vector parallel to the view would
  // leave lookAt without a sideways axis.
  Mat4 view = glm::lookAt(Vec3(0, 100, 0), Vec3(0.0f), Vec3(0, 0, 1));
  ShadowReach reach;
  // Reset takes half the side: 10 covers -10 to 10 both ways.
  Sun() { reach.Reset(Vec2(10)); }
  ShadowReach::Footprint Of(const Bounds& b) const { return ShadowReach::Of(b, view); }
};

TEST(ShadowReach, FootprintIsTheBoxAcrossAndAlongTheLight) {
  Sun sun;
  ShadowReach::Footprint f = sun.Of(Box({2, 5, -3}, {2, 4, 6}));
  EXPECT_NEAR(f.nearDepth, 93, 1e-4);  // top at y 7
  EXPECT_NEAR(f.farDepth, 97, 1e-4);   // bottom at y 3
  EXPECT_NEAR(f.hi.x - f.lo.x, 2, 1e-4);
  EXPECT_NEAR(f.hi.y - f.lo.y, 6, 1e-4);
}

TEST(ShadowReach, OnlyReceiversBelowAnotherCasterAreReached) {
  Sun sun;
  int slab = 0;
  // The slab covers x -5 to -1, so the box at -0.6, covering -1.1 to -0.1, is under it by only
  // 0.1.
  sun.reach.AddCaster(sun.Of(Box({-3, 4, 0}, {4, 0.2f, 4})), &slab);
  struct Case {
    const char* what;
    Bounds box;
    bool reached;
  } cases[] = {
      {"under the slab", Box({-3, 0.5f, 0}, {1, 1, 1}), true},
      {"partly under its edge", Box({-0.6f, 0.5f, 0}, {1, 1, 1}), true},
      {"beside it", Box({3, 0.5f, 0}, {1, 1, 1}), false},
      {"above it", Box({-3, 6, 0}, {1, 1, 1}), false},
      {"the ground under everything", Box({0, 0, 0}, {20, 0, 20}), true},
      {"off the map", Box({-3, 0.5f, 40}, {1, 1, 1}), false},
  };
  // A null owner leaves no caster out; the last check passes the slab's own key, so the slab
  // cannot shade itself.
  for (const Case& c : cases) EXPECT_EQ(sun.reach.Reached(sun.Of(c.box), nullptr), c.reached) << c.what;
  EXPECT_TRUE(sun.reach.OnMap(sun.Of(Box({9.8f, 0.5f, 0}, {1, 1, 1})))) << "partly on it";
  EXPECT_FALSE(sun.reach.OnMap(sun.Of(Box({-3, 0.5f, 40}, {1, 1, 1}))));
  EXPECT_FALSE(sun.reach.Reached(sun.Of(Box({-3, 4, 0}, {4, 0.2f, 4})), &slab)) << "its own shadow";
}

TEST(ShadowReach, CastersOffTheMapAndForgottenOnesReachNothing) {
  Sun sun;
  int a = 0, b = 0;
  sun.reach.AddCaster(sun.Of(Box({0, 4, 30}, {2, 1, 2})), &a);  // beyond the map's edge
  // This receiver straddles the edge at z 10, so a caster at z 30 pulled in to the edge would show
  // up here.
  EXPECT_FALSE(sun.reach.Reached(sun.Of(Box({0, 0, 10}, {20, 0, 2})), nullptr));
  sun.reach.AddCaster(sun.Of(Box({0, 4, 0}, {2, 1, 2})), &b);
  EXPECT_TRUE(sun.reach.Reached(sun.Of(Box({0, 0.5f, 0}, {1, 1, 1})), nullptr));
  // Reset also drops the casters: the same receiver was reached a line earlier.
  sun.reach.Reset(Vec2(10));
  EXPECT_FALSE(sun.reach.Reached(sun.Of(Box({0, 0.5f, 0}, {1, 1, 1})), nullptr));
}

}  // namespace
