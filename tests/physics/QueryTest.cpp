// Ray casts and sphere overlaps: nearest hit, masks, triggers, order.
#include <algorithm>

#include "PhysicsTestKit.h"

namespace updraft::test {
namespace {

// Unit boxes put their near faces half a unit before their centres, at 2.5, 4.5 and 9.5; the
// ball's radius of 1 puts its surface at 14. The ray tables below expect these distances from a
// ray that starts at the origin.
class Queries : public PhysicsTest {
 protected:
  // Along +x: a trigger at 3, a box at 5 (Default), a box at 10 (Ground),
  // a sphere at 15 (Obstacle).
  void SetUp() override {
    Box("gate", Vec3(3, 0, 0), Vec3(1), true);
    Box("near", Vec3(5, 0, 0), Vec3(1));
    Box("far", Vec3(10, 0, 0), Vec3(1))->layer = Layers::NameToLayer("Ground");
    Sphere("ball", Vec3(15, 0, 0), 1.0f)->layer = Layers::NameToLayer("Obstacle");
  }
};

struct RayCase {
  const char* name;
  std::vector<std::string> maskLayers;  // empty: every layer
  QueryTriggerInteraction triggers;
  float maxDistance;
  const char* expected;  // nullptr: no hit
  // Not read when no hit is expected.
  float distance;
};

class Raycasts : public Queries, public ::testing::WithParamInterface<RayCase> {};

// The direction has length 2 on purpose: the expected distances hold only if the cast measures in
// world units and not in multiples of the direction given.
TEST_P(Raycasts, NearestHitRespectsMaskTriggersAndDistance) {
  const RayCase& c = GetParam();
  // An empty name list stands for all layers here, so a case that should match nothing has to name
  // a layer no object uses.
  LayerMask mask = c.maskLayers.empty() ? kAllLayers : Layers::GetMask(c.maskLayers);
  auto hit = world->Raycast(Vec3(0, 0, 0), Vec3(2, 0, 0), c.maxDistance, mask, c.triggers);
  if (!c.expected) {
    EXPECT_FALSE(hit.has_value());
    return;
  }
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider->gameObject().name, c.expected);
  EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
  // The ray starts at the origin and runs along +x, so the hit's x equals its distance.
  EXPECT_NEAR(hit->point.x, c.distance, 1e-3f);
  // The normal points back towards the ray's start, out of the face that was hit.
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
  EXPECT_EQ(hit->transform(), &hit->collider->transform());
}

// Each row changes the mask, the trigger rule or the length. The far box's face is at 9.5, so a
// length of 9.0 stops short and 9.6 reaches it. The row masked to UI finds nothing because no
// object in the row of targets is on that layer.
INSTANTIATE_TEST_SUITE_P(
    Table, Raycasts,
    ::testing::Values(
        RayCase{"TriggersHitByDefault", {}, QueryTriggerInteraction::Collide, kInfiniteDistance, "gate", 2.5f},
        RayCase{"TriggersIgnored", {}, QueryTriggerInteraction::Ignore, kInfiniteDistance, "near", 4.5f},
        RayCase{"MaskSkipsDefault", {"Ground", "Obstacle"}, QueryTriggerInteraction::Collide, kInfiniteDistance, "far", 9.5f},
        RayCase{"MaskObstacleOnly", {"Obstacle"}, QueryTriggerInteraction::Collide, 100.0f, "ball", 14.0f},
        RayCase{"TooShort", {"Ground"}, QueryTriggerInteraction::Collide, 9.0f, nullptr, 0.0f},
        RayCase{"JustLongEnough", {"Ground"}, QueryTriggerInteraction::Collide, 9.6f, "far", 9.5f},
        RayCase{"EmptyMask", {"UI"}, QueryTriggerInteraction::Collide, kInfiniteDistance, nullptr, 0.0f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Queries, RaycastAllListsEveryColliderNearestFirst) {
  auto hits = world->RaycastAll(Vec3(0, 0, 0), Vec3(1, 0, 0));
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.collider->gameObject().name);
  EXPECT_EQ(names, (Strings{"gate", "near", "far", "ball"}));
  // Ignoring triggers drops the gate, and the length of 12 stops before the ball at 14, which
  // leaves near at 4.5 and far at 9.5.
  auto solid = world->RaycastAll(Vec3(0, 0, 0), Vec3(1, 0, 0), 12.0f, kAllLayers, QueryTriggerInteraction::Ignore);
  ASSERT_EQ(solid.size(), 2u);
  EXPECT_NEAR(solid[1].distance, 9.5f, 1e-3f);
}

// The same questions go through the static Physics calls, which take no world and so depend on
// which scene is active.
TEST_F(Queries, FacadeUsesTheActiveScene) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(1, 0, 0), hit, 50.0f, kAllLayers, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name, "near");
  EXPECT_EQ(Physics::OverlapSphere(Vec3(15, 0, 0), 0.1f).size(), 1u);
  // The scene and its colliders still exist; clearing the active scene alone must turn the
  // facade's answers into misses rather than a crash.
  Scene::SetActive(nullptr);
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, 0), Vec3(1, 0, 0)).has_value());
  EXPECT_TRUE(Physics::OverlapSphere(Vec3(15, 0, 0), 0.1f).empty());
}

// No step runs between the moves and the rays, so the queries themselves have to pick up the new
// pose. At z = -5 the post's near face is 4.5 from the origin.
TEST_F(Queries, MovedStaticColliderIsFoundWhereItIsNow) {
  GameObject* post = Box("post", Vec3(0, 0, 5), Vec3(1));
  post->transform().SetPosition(Vec3(0, 0, -5));
  auto hit = world->Raycast(Vec3(0, 0, 0), Vec3(0, 0, -1));
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  // The opposite ray shows that the old place at z = 5 is empty, so the post was moved and not
  // found twice.
  EXPECT_FALSE(world->Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1)).has_value());
  post->transform().SetLocalScale(Vec3(4));  // a scale change rebuilds the shape
  hit = world->Raycast(Vec3(0, 0, 0), Vec3(0, 0, -1));
  ASSERT_TRUE(hit.has_value());
  // Scaled by 4, the unit box reaches 2 from its centre, which brings the face from 4.5 to 3.
  EXPECT_NEAR(hit->distance, 3.0f, 1e-3f);
}

// The post's own transform is never written here; its world pose changes through the holder alone,
// and that has to reach physics too.
TEST_F(Queries, StaticMovedByItsParentIsFoundWhereItIsNow) {
  GameObject* holder = Object("holder", Vec3(0, 0, 5));
  Box("post", Vec3(0), Vec3(1), false, &holder->transform());
  GameObject* bystander = Object("bystander", Vec3(0));
  // This first ray makes the world take in the post's starting pose, so the later checks test an
  // update and not a first build.
  ASSERT_TRUE(world->Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1)).has_value());
  bystander->transform().SetPosition(Vec3(3, 0, 0));  // moves nothing physics holds
  ASSERT_TRUE(world->Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1)).has_value());
  holder->transform().SetPosition(Vec3(0, 0, -5));
  auto hit = world->Raycast(Vec3(0, 0, 0), Vec3(0, 0, -1));
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_FALSE(world->Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1)).has_value());
}

// Statics that move and settle again, or go, over many steps reshape the
// broadphase's resting tree (it is rebuilt as they add up); rays must find
// each post where it stands at every stage.
class Resting : public PhysicsTest {};

// Posts stand 2 apart and are 1 wide, so a ray straight down at one post's x cannot touch its
// neighbours. Of every three posts one moves away and returns, one is destroyed and one stays
// untouched throughout.
TEST_F(Resting, PostsMovedAndRemovedInBatchesAreFoundWhereTheyStand) {
  constexpr int kPosts = 60;
  std::vector<GameObject*> posts;
  for (int i = 0; i < kPosts; ++i) posts.push_back(Box("post" + std::to_string(i), Vec3(2.0f * i, 0, 0), Vec3(1)));
  enum class Where { Row, Moved, Gone };
  // The expected state of each post, changed alongside the scene and read by every check.
  std::vector<Where> where(kPosts, Where::Row);
  // Looks for each post in both places, the row at z = 0 and the moved line at z = 10, so a stale
  // copy left behind fails as surely as a lost post. The rays start at y = 5 with length 10 and
  // pass right through the posts' height.
  auto check = [&](const char* stage) {
    for (int i = 0; i < kPosts; ++i) {
      SCOPED_TRACE(std::string(stage) + ", post " + std::to_string(i));
      auto inRow = world->Raycast(Vec3(2.0f * i, 5, 0), Vec3(0, -1, 0), 10.0f);
      auto moved = world->Raycast(Vec3(2.0f * i, 5, 10), Vec3(0, -1, 0), 10.0f);
      EXPECT_EQ(inRow.has_value(), where[i] == Where::Row);
      EXPECT_EQ(moved.has_value(), where[i] == Where::Moved);
      if (inRow) {
        // Comparing the collider itself catches an entry that is in the right place but belongs to
        // another post.
        EXPECT_EQ(inRow->collider, posts[i]->GetComponent<Collider>());
      }
      if (moved) {
        EXPECT_EQ(moved->collider, posts[i]->GetComponent<Collider>());
      }
    }
  };
  Tick(3);
  check("built");
  // Every third post moves, a few a step, then all settle.
  for (int i = 0; i < kPosts; i += 3) {
    posts[i]->transform().SetPosition(Vec3(2.0f * i, 0, 10));
    where[i] = Where::Moved;
    // The index goes up in threes, so this steps after the moves of posts 0, 9, 18 and so on. Some
    // posts are then already settling while others have yet to move.
    if (i % 9 == 0) Tick();
  }
  Tick(4);
  check("moved");
  // The next of every three goes.
  for (int i = 1; i < kPosts; i += 3) {
    scene->Destroy(posts[i]);
    where[i] = Where::Gone;
  }
  Tick(4);
  check("removed");
  // And the moved ones come back.
  for (int i = 0; i < kPosts; i += 3) {
    posts[i]->transform().SetPosition(Vec3(2.0f * i, 0, 0));
    where[i] = Where::Row;
  }
  Tick(4);
  check("back");
}

// A zero direction, a zero length, a NaN origin and a negative radius are all accepted as input
// and answered with no result.
TEST_F(Queries, DegenerateRaysHitNothing) {
  EXPECT_FALSE(world->Raycast(Vec3(0), Vec3(0)).has_value());
  EXPECT_FALSE(world->Raycast(Vec3(0), Vec3(1, 0, 0), 0.0f).has_value());
  EXPECT_FALSE(world->Raycast(Vec3(NAN, 0, 0), Vec3(1, 0, 0)).has_value());
  EXPECT_TRUE(world->OverlapSphere(Vec3(0), -1.0f).empty());
}

// One of each shape, with the surfaces the sphere is tested against.
class Overlaps : public PhysicsTest {
 protected:
  // The shapes stand about 10 apart along x, far enough for a small sphere to touch one at a time.
  // Their order of creation is also the order in which overlaps list them.
  void SetUp() override {
    Box("box", Vec3(0, 0, 0), Vec3(2));  // faces at +-1
    Sphere("sphere", Vec3(10, 0, 0), 1.0f);
    GameObject* cap = Object("capsule", Vec3(20, 0, 0));
    auto* c = cap->AddComponent<CapsuleCollider>();
    c->SetRadius(0.5f);
    c->SetHeight(4.0f);  // ends at y = +-2
    Sphere("coin", Vec3(30, 0, 0), 0.5f, true)->layer = Layers::NameToLayer("Collectable");
    GameObject* ramp = Object("ramp", Vec3(40, 0, 0));
    // A flat 4 by 4 square at y = 0 made of two triangles, wound so that their normals point up.
    ramp->AddComponent<MeshCollider>()->SetMesh({Vec3(-2, 0, -2), Vec3(2, 0, -2), Vec3(2, 0, 2), Vec3(-2, 0, 2)},
                                                 {0, 2, 1, 0, 3, 2});
    GameObject* racer = Object("racer", Vec3(50, 0, 0));
    // Kinematic, so gravity does not move the racer and its wing when a test ticks first.
    Body(racer, true);
    // The wing has a collider but no body of its own. Its world centre is x = 50 + 1.5 = 51.5, and
    // its top is at y = 0.1.
    Box("wing", Vec3(1.5f, 0, 0), Vec3(1, 0.2f, 1), false, &racer->transform());
  }
  // Keeps the order of the world's answer, so comparing the result with a list checks order as
  // well as content.
  Strings Names(Vec3 centre, float radius, LayerMask mask = kAllLayers,
                QueryTriggerInteraction q = QueryTriggerInteraction::Collide) {
    Strings out;
    for (Collider* c : world->OverlapSphere(centre, radius, mask, q)) out.push_back(c->gameObject().name);
    return out;
  }
};

struct OverlapCase {
  const char* name;
  Vec3 centre;
  float radius;
  Strings expected;
};

class OverlapTable : public Overlaps, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTable, FindsExactlyWhatItTouches) {
  const OverlapCase& c = GetParam();
  EXPECT_EQ(Names(c.centre, c.radius), c.expected);
}

// Most shapes have a radius just under and just over the exact gap. The face gap is 1, between
// 0.98 and 1.02; the corner gap from (2, 2) to (1, 1) is about 1.414, between 1.40 and 1.43. For
// the coin, 0.9 is less than the two radii of 0.5 together. The wing's top is 0.4 below its centre
// point, within 0.45.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OverlapTable,
    ::testing::Values(OverlapCase{"BoxFaceMiss", Vec3(2.0f, 0, 0), 0.98f, {}},
                      OverlapCase{"BoxFaceHit", Vec3(2.0f, 0, 0), 1.02f, {"box"}},
                      OverlapCase{"BoxCornerMiss", Vec3(2, 2, 0), 1.40f, {}},
                      OverlapCase{"BoxCornerHit", Vec3(2, 2, 0), 1.43f, {"box"}},
                      OverlapCase{"Inside", Vec3(0.2f, 0, 0), 0.1f, {"box"}},
                      OverlapCase{"SphereMiss", Vec3(12.0f, 0, 0), 0.98f, {}},
                      OverlapCase{"SphereHit", Vec3(12.0f, 0, 0), 1.02f, {"sphere"}},
                      OverlapCase{"CapsuleEndMiss", Vec3(20, 2.5f, 0), 0.48f, {}},
                      OverlapCase{"CapsuleEndHit", Vec3(20, 2.5f, 0), 0.52f, {"capsule"}},
                      OverlapCase{"CapsuleSideHit", Vec3(21, 1.5f, 0), 0.52f, {"capsule"}},
                      OverlapCase{"Trigger", Vec3(30, 0.9f, 0), 0.5f, {"coin"}},
                      OverlapCase{"MeshAbove", Vec3(40.5f, 0.3f, 0.5f), 0.28f, {}},
                      OverlapCase{"MeshTouch", Vec3(40.5f, 0.3f, 0.5f), 0.32f, {"ramp"}},
                      OverlapCase{"BodyChild", Vec3(51.5f, 0.5f, 0), 0.45f, {"wing"}},
                      OverlapCase{"Several", Vec3(5, 0, 0), 5.0f, {"box", "sphere"}}),
    [](const auto& p) { return std::string(p.param.name); });

// RaysIn: a ray it screens out finds nothing, and it screens out most rays
// that pass well clear of everything.
struct RegionCase {
  const char* name;
  LayerMask mask;
  QueryTriggerInteraction triggers;
};

class RayRegions : public Overlaps, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RayRegions, AScreenedRayFindsNothing) {
  const RegionCase& c = GetParam();
  Tick();  // the body's pose as a step leaves it
  // This box encloses all the shapes of the fixture, so the region has them all to consider before
  // mask and trigger rule apply.
  const Vec3 lo(-5, -3, -3), hi(60, 3, 3);
  const RayRegion region = world->RaysIn(lo, hi, c.mask, c.triggers);
  int screened = 0, hits = 0, rays = 0;
  // A fixed seed repeats the same rays on each run, so a failure can be reproduced.
  uint32_t seed = 12345;
  auto next = [&](float a, float b) {
    seed = seed * 1664525u + 1013904223u;
    // The shift keeps the upper 24 bits, which a float holds exactly; divided by 2 to the 24th
    // they give a fraction below 1, scaled to run from a to b.
    return a + (b - a) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 4000; ++i) {
    const Vec3 from(next(lo.x, hi.x), next(lo.y, hi.y), next(lo.z, hi.z));
    // Clamping keeps the end inside the region, because a ray that leaves it is not screened and
    // would test nothing here.
    const Vec3 to = glm::clamp(from + Vec3(next(-8, 8), next(-3, 3), next(-3, 3)), lo, hi);
    const Vec3 d = to - from;
    const float length = glm::length(d);
    // Clamping can bring both ends together, and the direction below is divided by this length.
    if (length < 1e-3f) continue;
    ++rays;
    const bool hit = world->Raycast(from, d / length, length, c.mask, c.triggers).has_value();
    hits += hit;
    // A ray that may hit is allowed to miss, so only the screened ones are held to a claim.
    if (region.MayHit(from, to)) continue;
    ++screened;
    EXPECT_FALSE(hit) << "screened ray from " << from.x << "," << from.y << "," << from.z << " to " << to.x << ","
                      << to.y << "," << to.z;
  }
  // These two floors keep the test from passing emptily: some rays must hit something, and more
  // than half must be screened out.
  EXPECT_GT(hits, 0);
  EXPECT_GT(screened, rays / 2);
}

// The region's own rays meet exactly what the world's rays meet: the same
// distance and point to the bit, whether both ends are in the region (tested
// on its candidates alone) or not (the world's ray); with anyHit, whether
// there is a hit at all.
TEST_P(RayRegions, ItsRaysMeetWhatTheWorldsRaysMeet) {
  const RegionCase& c = GetParam();
  Box("roof", Vec3(30, 6, 0), Vec3(40, 1, 8));  // over the region: only rays leaving it reach it
  Tick();  // the body's pose as a step leaves it
  const Vec3 lo(-5, -3, -3), hi(60, 3, 3);
  const RayRegion region = world->RaysIn(lo, hi, c.mask, c.triggers);
  uint32_t seed = 777;
  auto next = [&](float a, float b) {
    seed = seed * 1664525u + 1013904223u;
    return a + (b - a) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  // Inside and outside count rays by where they end, as they always start inside the region.
  int hits = 0, inside = 0, outside = 0;
  for (int i = 0; i < 4000; ++i) {
    const Vec3 from(next(lo.x, hi.x), next(lo.y, hi.y), next(lo.z, hi.z));
    // The offsets are longer than in the screening test, so that unclamped rays often end outside
    // the region.
    Vec3 to = from + Vec3(next(-20, 20), next(-4, 4), next(-4, 4));
    if (i % 4 != 0) to = glm::clamp(to, lo, hi);  // one ray in four may leave the region
    const Vec3 d = to - from;
    const float length = glm::length(d);
    if (length < 1e-3f) continue;
    const bool in = glm::all(glm::greaterThanEqual(to, lo)) && glm::all(glm::lessThanEqual(to, hi));
    (in ? inside : outside) += 1;
    // The world's ray is the reference; the region applies the mask and trigger rule it was built
    // with.
    const auto want = world->Raycast(from, d / length, length, c.mask, c.triggers);
    const auto got = region.Raycast(from, d / length, length);
    ASSERT_EQ(got.has_value(), want.has_value()) << i;
    // With anyHit the region may stop at a hit that is not the nearest, so just the presence of
    // one is compared.
    ASSERT_EQ(region.Raycast(from, d / length, length, /*anyHit=*/true).has_value(), want.has_value()) << i;
    if (!want) continue;
    ++hits;
    // Exact comparison on purpose, without a tolerance: code may swap one ray for the other only
    // if the results are identical.
    ASSERT_EQ(got->distance, want->distance) << i;
    ASSERT_EQ(got->point, want->point) << i;
  }
  // The floors show that both paths were used. Three rays in four are clamped, about 3000 of 4000,
  // and the other 1000 supply those that leave.
  EXPECT_GT(hits, 200);
  EXPECT_GT(inside, 2000);
  EXPECT_GT(outside, 200);
  // Rays that are no rays meet nothing, as the world's do.
  EXPECT_FALSE(region.Raycast(Vec3(0), Vec3(0), 5.0f).has_value());
  EXPECT_FALSE(region.Raycast(Vec3(NAN), Vec3(1, 0, 0), 5.0f).has_value());
  EXPECT_FALSE(region.Raycast(Vec3(-4, 0, 0), Vec3(1, 0, 0), -1.0f).has_value());
}

// The three cases run for each parameterised test of this suite, including the one defined further
// down.
INSTANTIATE_TEST_SUITE_P(
    Table, RayRegions,
    ::testing::Values(RegionCase{"Everything", kAllLayers, QueryTriggerInteraction::Collide},
                      RegionCase{"NoTriggers", kAllLayers, QueryTriggerInteraction::Ignore},
                      RegionCase{"DefaultLayerOnly", Layers::GetMask({"Default"}), QueryTriggerInteraction::Collide}),
    [](const auto& p) { return std::string(p.param.name); });

// RaycastAny with no rule, with "nearer than d" and with "below x" on rays
// heading to +x says exactly whether the nearest hit passes the rule.
TEST_P(RayRegions, AnyHitAnswersAsTheNearestHitDoes) {
  // Both rules hold for all hits up to some point along the ray and for none after it. If the
  // nearest hit fails, every farther one fails too, and so the nearest hit alone gives the right
  // answer for the whole ray.
  const RegionCase& c = GetParam();
  Tick();  // the body's pose as a step leaves it
  const Vec3 lo(-5, -3, -3), hi(60, 3, 3);
  uint32_t seed = 777;
  auto next = [&](float a, float b) {
    seed = seed * 1664525u + 1013904223u;
    return a + (b - a) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int hits = 0, nearRejected = 0, belowRejected = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vec3 from(next(lo.x, hi.x), next(lo.y, hi.y), next(lo.z, hi.z));
    // The x offset leans to the positive side, so that more rays qualify for the rule on x.
    const Vec3 to = glm::clamp(from + Vec3(next(-3, 12), next(-3, 3), next(-3, 3)), lo, hi);
    const Vec3 d = to - from;
    const float length = glm::length(d);
    if (length < 1e-3f) continue;
    const Vec3 dir = d / length;
    const auto nearest = world->Raycast(from, dir, length, c.mask, c.triggers);
    hits += nearest.has_value();
    ASSERT_EQ(world->RaycastAny(from, dir, length, c.mask, c.triggers), nearest.has_value()) << i;
    // Hits in the last two fifths of the ray are the ones this rule turns down.
    const float near = length * 0.6f;
    auto nearer = [&](const RaycastHit& h) { return h.distance < near; };
    const bool nearPasses = nearest && nearer(*nearest);
    nearRejected += nearest && !nearPasses;
    ASSERT_EQ(world->RaycastAny(from, dir, length, c.mask, c.triggers, nearer), nearPasses) << i;
    // The rule on x needs a ray that heads to +x. On one heading the other way, a farther hit has
    // a smaller x and could pass where the nearest failed.
    if (d.x > 0.0f) {
      const float bound = from.x + d.x * 0.5f;
      auto below = [&](const RaycastHit& h) { return h.point.x < bound; };
      const bool belowPasses = nearest && below(*nearest);
      belowRejected += nearest && !belowPasses;
      ASSERT_EQ(world->RaycastAny(from, dir, length, c.mask, c.triggers, below), belowPasses) << i;
    }
  }
  EXPECT_GT(hits, 50);
  // The rejection counts make sure that the rules did turn hits down and were not merely passed
  // each time.
  EXPECT_GT(nearRejected, 5);
  EXPECT_GT(belowRejected, 5);
}

// A hit the rule turns down does not end the search: a farther one may pass.
TEST_F(Overlaps, AnyHitLooksPastHitsItsRuleTurnsDown) {
  const Vec3 from(-5, 0, 0), dir(1, 0, 0);
  // Makes a rule that accepts one object by name. The returned lambda holds its own copy of the
  // pointer, which refers to a string literal.
  auto named = [](const char* name) {
    return [name](const RaycastHit& h) { return h.collider->gameObject().name == name; };
  };
  ASSERT_EQ(world->Raycast(from, dir, 20.0f)->collider->gameObject().name, "box");
  // Whichever of the two the search meets first, the other is still found.
  EXPECT_TRUE(world->RaycastAny(from, dir, 20.0f, kAllLayers, QueryTriggerInteraction::Collide, named("sphere")));
  EXPECT_TRUE(world->RaycastAny(from, dir, 20.0f, kAllLayers, QueryTriggerInteraction::Collide, named("box")));
  // From x = -5, a length of 12 ends at 7, well before the capsule's side at 19.5; that side is
  // 24.5 away, so the length of 30 below does reach it.
  EXPECT_FALSE(world->RaycastAny(from, dir, 12.0f, kAllLayers, QueryTriggerInteraction::Collide, named("capsule")));
  EXPECT_TRUE(world->RaycastAny(from, dir, 30.0f, kAllLayers, QueryTriggerInteraction::Collide, named("capsule")));
  // At y = 5 the ray passes over everything, as the tallest shape ends at y = 2. Without a rule
  // any hit would count, so the answer is a plain miss.
  EXPECT_FALSE(world->RaycastAny(Vec3(0, 5, 0), dir, 100.0f));
  EXPECT_FALSE(world->RaycastAny(from, Vec3(0), 20.0f));
  // The facade asks the active scene's world.
  EXPECT_TRUE(Physics::RaycastAny(from, dir, 20.0f, kAllLayers));
}

TEST_F(Overlaps, RayRegionKeepsOnlyWhatTheRaysLookAt) {
  const Vec3 lo(25, -1, -1), hi(35, 1, 1);  // only the coin (a trigger) is there
  // The candidate count shows that mask and trigger rule are applied when the region is built, and
  // not for each ray afterwards.
  EXPECT_EQ(world->RaysIn(lo, hi, kAllLayers, QueryTriggerInteraction::Collide).candidates(), 1u);
  EXPECT_EQ(world->RaysIn(lo, hi, kAllLayers, QueryTriggerInteraction::Ignore).candidates(), 0u);
  EXPECT_EQ(world->RaysIn(lo, hi, Layers::GetMask({"Default"})).candidates(), 0u);
  const RayRegion empty = world->RaysIn(lo, hi, kAllLayers, QueryTriggerInteraction::Ignore);
  // With no candidates, a ray that stays inside can be ruled out without a cast.
  EXPECT_FALSE(empty.MayHit(Vec3(26, 0, 0), Vec3(34, 0, 0)));
  // A ray leaving the region was not screened: it may meet anything.
  EXPECT_TRUE(empty.MayHit(Vec3(26, 0, 0), Vec3(45, 0, 0)));
  // A region that is no box screens nothing.
  EXPECT_TRUE(world->RaysIn(hi, lo).MayHit(Vec3(26, 0, 0), Vec3(34, 0, 0)));
  EXPECT_TRUE(world->RaysIn(Vec3(NAN), hi).MayHit(Vec3(26, 0, 0), Vec3(34, 0, 0)));
}

// The box moves with no step before the region is built, so building one has to take in moved
// statics just as a ray cast does.
TEST_F(Overlaps, RayRegionSeesAStaticMovedByHand) {
  GameObject* box = scene->Find("box");
  ASSERT_NE(box, nullptr);
  box->transform().SetPosition(Vec3(30, 0, 5));
  const RayRegion region = world->RaysIn(Vec3(25, -1, 4), Vec3(35, 1, 6), kAllLayers, QueryTriggerInteraction::Ignore);
  // The box now fills x from 29 to 31 and z from 4 to 6, right across this ray.
  EXPECT_TRUE(region.MayHit(Vec3(26, 0, 5), Vec3(34, 0, 5)));
  EXPECT_TRUE(world->Raycast(Vec3(26, 0, 5), Vec3(1, 0, 0), 8.0f).has_value());
  // This short ray stays at x = 26, 3 short of the box, so the region can rule it out although it
  // does hold a candidate.
  EXPECT_FALSE(region.MayHit(Vec3(26, 0.9f, 4.1f), Vec3(26, 0.9f, 4.2f)));
}

// OverlapSphereHas answers for one collider what the whole list says.
TEST_P(OverlapTable, OneColliderAtATimeAgreesWithTheList) {
  const OverlapCase& c = GetParam();
  Tick();  // the body's pose as a step leaves it
  // Two trigger rules and two masks give four combinations, so colliders left out by a filter are
  // compared as well as those out of reach.
  for (QueryTriggerInteraction q : {QueryTriggerInteraction::Collide, QueryTriggerInteraction::Ignore})
    for (LayerMask mask : {kAllLayers, Layers::GetMask({"Default"})}) {
      const std::vector<Collider*> listed = world->OverlapSphere(c.centre, c.radius, mask, q);
      for (const char* name : {"box", "sphere", "capsule", "coin", "ramp", "wing"}) {
        GameObject* go = scene->Find(name);
        ASSERT_NE(go, nullptr);
        const Collider* col = go->GetComponent<Collider>();
        // The full list is the reference: the single answer must be true exactly when the collider
        // is in it.
        const bool inList = std::find(listed.begin(), listed.end(), col) != listed.end();
        EXPECT_EQ(world->OverlapSphereHas(*col, c.centre, c.radius, mask, q), inList) << go->name;
      }
    }
}

TEST_F(Overlaps, OneColliderAtATimeSkipsWhatTheListSkips) {
  GameObject* a = Sphere("a", Vec3(70, 0, 0), 0.5f);
  GameObject* b = Sphere("b", Vec3(70, 0, 0), 0.5f);
  // The references are taken first, since the colliders are asked about again after one is
  // disabled and the other is marked for removal.
  const Collider& ca = *a->GetComponent<SphereCollider>();
  const Collider& cb = *b->GetComponent<SphereCollider>();
  // Checked while the collider is still enabled, so the later misses come from its state and not
  // from its place.
  EXPECT_TRUE(world->OverlapSphereHas(ca, Vec3(70, 0, 0), 1.0f));
  a->GetComponent<SphereCollider>()->SetEnabled(false);
  // No tick follows, so the collider has to be left out from the moment of the call.
  scene->Destroy(b);
  EXPECT_FALSE(world->OverlapSphereHas(ca, Vec3(70, 0, 0), 1.0f));
  EXPECT_FALSE(world->OverlapSphereHas(cb, Vec3(70, 0, 0), 1.0f));
  EXPECT_FALSE(world->OverlapSphereHas(*scene->Find("box")->GetComponent<Collider>(), Vec3(0), -1.0f));
  // A collider of another world is never in this one's list.
  Scene other;
  GameObject* elsewhere = other.CreateObject("elsewhere");
  // It stands at the origin, within the radius of 5 asked about below, so distance cannot be the
  // reason for the miss.
  elsewhere->AddComponent<SphereCollider>();
  EXPECT_FALSE(world->OverlapSphereHas(*elsewhere->GetComponent<SphereCollider>(), Vec3(0), 5.0f));
}

TEST_F(Overlaps, TheJoinCountGrowsWheneverAColliderJoinsAWorld) {
  // The count is static and covers all worlds, so the test compares against its value at the start
  // and not against zero.
  const uint64_t before = PhysicsWorld::collidersJoined();
  GameObject* a = Sphere("a", Vec3(70, 0, 0), 0.5f);
  EXPECT_EQ(PhysicsWorld::collidersJoined(), before + 1);
  a->GetComponent<SphereCollider>()->SetRadius(2.0f);  // still in: no join
  // Leaving does not lower the count; it goes up again when the collider comes back.
  a->GetComponent<SphereCollider>()->SetEnabled(false);
  EXPECT_EQ(PhysicsWorld::collidersJoined(), before + 1);
  a->GetComponent<SphereCollider>()->SetEnabled(true);
  EXPECT_EQ(PhysicsWorld::collidersJoined(), before + 2);
  // Switching the whole object off and on counts as one more join, like switching the collider
  // itself.
  a->SetActive(false);
  a->SetActive(true);
  EXPECT_EQ(PhysicsWorld::collidersJoined(), before + 3);
}

// The same sphere around the coin is asked three times. It is found only when its own layer is in
// the mask and triggers are included.
TEST_F(Overlaps, MaskAndTriggerParameterFilter) {
  EXPECT_EQ(Names(Vec3(30, 0, 0), 1.0f, kAllLayers, QueryTriggerInteraction::Ignore), Strings{});
  EXPECT_EQ(Names(Vec3(30, 0, 0), 1.0f, Layers::GetMask({"Default"})), Strings{});
  EXPECT_EQ(Names(Vec3(30, 0, 0), 1.0f, Layers::GetMask({"Collectable"})), Strings{"coin"});
}

TEST_F(Overlaps, ResultsComeInCreationOrder) {
  // Made in reverse place order; the answer still lists them as made.
  Sphere("z", Vec3(62, 0, 0), 0.5f);
  Sphere("y", Vec3(61, 0, 0), 0.5f);
  Sphere("x", Vec3(60, 0, 0), 0.5f);
  // The sphere covers x from 59 to 63, which holds these three and none of the fixture's own
  // shapes.
  EXPECT_EQ(Names(Vec3(61, 0, 0), 2.0f), (Strings{"z", "y", "x"}));
}

// All three would be inside the sphere, and no step runs before the query, so each kind of removal
// must take effect at once.
TEST_F(Overlaps, DisabledInactiveAndDestroyedCollidersAreNotFound) {
  GameObject* a = Sphere("a", Vec3(70, 0, 0), 0.5f);
  GameObject* b = Sphere("b", Vec3(70, 0, 0), 0.5f);
  GameObject* c = Sphere("c", Vec3(70, 0, 0), 0.5f);
  a->GetComponent<SphereCollider>()->SetEnabled(false);
  b->SetActive(false);
  scene->Destroy(c);
  EXPECT_EQ(Names(Vec3(70, 0, 0), 1.0f), Strings{});
}

}  // namespace
}  // namespace updraft::test
