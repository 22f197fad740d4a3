// The airstrip: graded regions laid out from its entry, landing lanes spread
// across it, lane rays and bounds; and one region's plane and outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LevelTestKit.h"
#include "engine/render/Material.h"

namespace updraft::game {
namespace {

using testing::LevelWorldTest;

// Builds airstrips in the test scene and checks how Initialize turns their settings into regions,
// labels and landing lanes, and how points and rays are measured against the strip. MakeStrip only
// wires the objects together, so a test sets colours, region widths or stretch first and then
// calls Initialize itself. Regions are copies of a template kept outside the scene, which lets the
// tests tell a copy's state from the template's. Destroyed objects stay readable until Tick, so
// some checks run before it and others after.
class AirstripTest : public LevelWorldTest {
 protected:
  // A strip in the scene with its entry at `enter` and its exit at `exit`,
  // a region holder at `holderY`, and a region template with a plane and an
  // outline.
  AirstripBehaviour* MakeStrip(Vec3 enter, Vec3 exit, float holderY = 1) {
    // The strip object stays at the origin while its children are placed, so the positions passed
    // in are world positions whatever the parenting.
    GameObject* go = scene.CreateObject("Airstrip");
    auto* strip = go->AddComponent<AirstripBehaviour>();
    GameObject* in = scene.CreateObject("Enter", &go->transform());
    in->transform().SetPosition(enter);
    GameObject* out = scene.CreateObject("Exit", &go->transform());
    out->transform().SetPosition(exit);
    strip->enterTransform = &in->transform();
    strip->exitTransform = &out->transform();
    GameObject* holder = scene.CreateObject("Regions", &go->transform());
    holder->transform().SetPosition({0, holderY, 0});
    strip->regionHolder = holder;
    strip->regionModel = MakeRegionTemplate();
    return strip;
  }
  // Built among the templates rather than in the scene, so that it is not counted as a region.
  // Some tests also call it directly to size one region without a strip.
  AirstripRegion* MakeRegionTemplate() {
    auto* region = MakeTemplate<AirstripRegion>("Region");
    GameObject* plane = templates.CreateObject("Plane", &region->transform());
    region->plane = plane->AddComponent<MeshRenderer>();
    region->plane->SetSharedMaterial(shared);
    GameObject* line = templates.CreateObject("Line", &region->transform());
    // The outline's corners are given in its local XY plane; the quarter turn about x lays that
    // plane flat, so local y runs along the strip's depth.
    line->transform().SetLocalRotation(math::Euler(90, 0, 0));
    region->line = line->AddComponent<LineRenderer>();
    region->line->material.Set(shared);
    return region;
  }
  // Keeps the order of the region list, so comparing the result checks the sequence as well as the
  // positions.
  static std::vector<float> CentresX(const AirstripBehaviour& strip) {
    std::vector<float> xs;
    for (const auto& r : strip.regions) xs.push_back(r->transform().position().x);
    return xs;
  }

  // One material serves both the plane and the outline of the template. Tests compare against this
  // pointer to see that a region got its own copy, and read its colour to see that it was not
  // tinted.
  std::shared_ptr<Material> shared = std::make_shared<Material>("Standard");
};

TEST_F(AirstripTest, RegionsFollowEachOtherFromTheEntry) {
  // The holder is at height 1.5 and the entry at 1, so the height check below can tell which of
  // the two the regions follow.
  AirstripBehaviour* strip = MakeStrip({100, 1, 4}, {200, 1, 4}, 1.5f);
  strip->regionsSettings = {
      {AirstripRegionType::Bad, 20}, {AirstripRegionType::Good, 10}, {AirstripRegionType::Perfect, 5}};
  strip->Initialize();
  ASSERT_EQ(strip->regions.size(), 3u);
  // The first region starts at the default regionOffset of 10 past the entry, at 110. Each centre
  // is the running start plus half the width: 110 + 10 = 120, 130 + 5 = 135, 140 + 2.5 = 142.5.
  EXPECT_EQ(CentresX(*strip), (std::vector<float>{120, 135, 142.5f}));
  const AirstripRegion& last = *strip->regions.back();
  EXPECT_FLOAT_EQ(last.transform().position().x + last.regionWidth * 0.5f, 145) << "the last region's end";
  struct Expect {
    AirstripRegionType type;
    float width;
    const char* name;
  } expected[] = {{AirstripRegionType::Bad, 20, "Region - Bad"},
                  {AirstripRegionType::Good, 10, "Region - Good"},
                  {AirstripRegionType::Perfect, 5, "Region - Perfect"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const AirstripRegion& r = *strip->regions[i];
    EXPECT_EQ(r.type, expected[i].type);
    EXPECT_EQ(r.gameObject().name, expected[i].name);
    EXPECT_FLOAT_EQ(r.regionWidth, expected[i].width);
    EXPECT_FLOAT_EQ(r.regionDepth, 15) << "the strip's depth";
    EXPECT_FLOAT_EQ(r.transform().position().y, 1.5f) << "the holder's height";
    EXPECT_FLOAT_EQ(r.transform().position().z, 4) << "centred on the entry";
    EXPECT_EQ(r.transform().parent(), &strip->regionHolder->transform());
  }
}

TEST_F(AirstripTest, RegionsTakeTheFirstColoursOfTheirType) {
  AirstripBehaviour* strip = MakeStrip({0, 0, 0}, {100, 0, 0});
  const Color green(0, 1, 0, 1), white(1, 1, 1, 1), red(1, 0, 0, 1);
  // Good is listed twice with different colours, so a lookup that took the last match would give a
  // red plane and fail.
  strip->regionColorSettings = {{AirstripRegionType::Good, green, white},
                                {AirstripRegionType::Bad, red, white},
                                {AirstripRegionType::Good, red, red}};
  strip->regionsSettings = {{AirstripRegionType::Good, 10}, {AirstripRegionType::Perfect, 10}};
  strip->Initialize();
  struct Case {
    Color plane, line;
  } cases[] = {{green, white}, {Color(0), Color(0)}};  // no Perfect colours: transparent black
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    AirstripRegion& r = *strip->regions[i];
    EXPECT_EQ(r.plane->sharedMaterial()->color, cases[i].plane);
    EXPECT_EQ(r.line->material->color, cases[i].line);
    // Pointers are compared here, not colours: tinting a shared material would recolour every
    // region that uses it.
    EXPECT_NE(r.plane->sharedMaterial(), shared.get()) << "each region colours its own material";
    EXPECT_NE(r.line->material.get(), shared.get());
  }
  EXPECT_EQ(shared->color, Color(1)) << "the template's material is untouched";
}

TEST_F(AirstripTest, EachGradedRegionCarriesItsWordInTheOutlineColour) {
  AirstripBehaviour* strip = MakeStrip({0, 0, 0}, {200, 0, 0});
  const Color pale(1, 0.9f, 0.8f, 1);
  // The outline colours differ from the plane colours, so a word that took its plane's colour
  // would be caught.
  strip->regionColorSettings = {{AirstripRegionType::Bad, Color(1, 0, 0, 1), pale},
                                {AirstripRegionType::Perfect, Color(0, 1, 0, 1), Color(0.8f, 1, 0.9f, 1)}};
  strip->regionsSettings = {{AirstripRegionType::Bad, 20}, {AirstripRegionType::Perfect, 30}, {AirstripRegionType::Unknown, 10}};
  strip->Initialize();
  ASSERT_EQ(strip->regions.size(), 3u);
  struct Expect {
    const char* mesh;
    Color color;
  } expected[] = {{"Label BAD", pale}, {"Label PERFECT", Color(0.8f, 1, 0.9f, 1)}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].mesh);
    const AirstripRegion& r = *strip->regions[i];
    MeshRenderer* label = r.label();
    ASSERT_NE(label, nullptr);
    auto* filter = label->gameObject().GetComponent<MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh());
    const Mesh& mesh = *filter->sharedMesh();
    EXPECT_EQ(mesh.name, expected[i].mesh);
    EXPECT_EQ(label->sharedMaterial()->color, expected[i].color);
    EXPECT_NE(label->sharedMaterial(), r.plane->sharedMaterial()) << "a colour of its own";
    EXPECT_EQ(label->transform().parent(), &r.transform());
    EXPECT_GT(label->transform().localPosition().y, 0.0f) << "over the plane";
    // Inside the outline, long along the flight, the word's start on the
    // racer's left (+z when flying along +x).
    Vec3 lo(1e9f), hi(-1e9f);
    // The box starts inverted, so the first vertex sets both corners; an empty mesh would leave it
    // inverted and fail the length check below.
    for (const Vec3& p : mesh.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // The outline takes one line width off each side: with the default 0.1, a region 20 wide
    // leaves 19.8 for the word.
    EXPECT_LE(hi.x - lo.x, r.regionWidth - 2 * r.lineWidth);
    EXPECT_LE(hi.z - lo.z, r.regionDepth - 2 * r.lineWidth);
    // The two widths fall on either side of the cap: 20 gives 12, while 30 would give 18 and is
    // held to 14.
    EXPECT_NEAR(hi.x - lo.x, std::min(r.regionWidth * 0.6f, 14.0f), 1e-3f) << "60% of the region long, at most 14 m";
    EXPECT_GT(mesh.positions[0].z, 0.0f) << "the first letter on the left";
  }
  EXPECT_EQ(strip->regions[2]->label(), nullptr) << "an ungraded region has no word";
  // Laid out again: one word per region, the old ones gone with their regions.
  strip->Initialize();
  // Destroyed regions leave the scene on the tick, so the labels are counted after it.
  Tick();
  for (const auto& r : strip->regions) {
    int labels = 0;
    for (Transform* child : r->transform().children()) labels += child->gameObject().name == "Label";
    EXPECT_EQ(labels, r->type == AirstripRegionType::Unknown ? 0 : 1);
  }
}

// Any one of the three missing means no regions, yet old children are still cleared when the
// settings or the template are absent. Only a missing holder leaves them in place.
TEST_F(AirstripTest, WithoutSettingsTemplateOrHolderThereAreNoRegions) {
  struct Case {
    const char* name;
    bool settings, model, holder;
  } cases[] = {{"no region settings", false, true, true},
               {"no region template", true, false, true},
               {"no region holder", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AirstripBehaviour* strip = MakeStrip({0, 0, 0}, {100, 0, 0});
    scene.CreateObject("Old", &strip->regionHolder->transform());
    if (c.settings) strip->regionsSettings = {{AirstripRegionType::Good, 10}};
    if (!c.model) strip->regionModel = nullptr;
    // Taken before the strip's reference is cleared, because the last check needs the holder even
    // when the strip no longer has one.
    GameObject* holder = strip->regionHolder.get();
    if (!c.holder) strip->regionHolder = nullptr;
    strip->Initialize();
    EXPECT_TRUE(strip->regions.empty());
    // There has been no tick, so the old child is still at index 0 and can be asked whether it was
    // destroyed.
    EXPECT_EQ(holder->transform().GetChild(0)->gameObject().IsDestroyed(), c.holder) << "cleaned when there is a holder";
  }
}

TEST_F(AirstripTest, LaidOutAgainTheOldRegionsGo) {
  AirstripBehaviour* strip = MakeStrip({0, 0, 0}, {100, 0, 0});
  strip->regionsSettings = {{AirstripRegionType::Good, 10}, {AirstripRegionType::Bad, 10}};
  strip->Initialize();
  // A copy of the references, since the second Initialize refills the strip's own list and the old
  // regions could not be reached through it.
  std::vector<Ref<AirstripRegion>> old = strip->regions;
  strip->Initialize();
  EXPECT_TRUE(old[0]->IsDestroyed());
  EXPECT_TRUE(old[1]->IsDestroyed());
  EXPECT_EQ(strip->regions.size(), 2u);
  Tick();
  // Counted after the tick: the old two have then left the holder and only the new two remain.
  EXPECT_EQ(strip->regionHolder->transform().childCount(), 2);
}

// The depth of 15 times the stretch is cut into as many bands as there are racing lines. Four
// lines give bands of 3.75 with centres at -5.625, -1.875, 1.875 and 5.625; three lines at half
// stretch share 7.5, so the centres are 2.5 apart.
TEST_F(AirstripTest, LandingLanesAreTheCentresOfEqualBandsAcrossTheStrip) {
  struct Case {
    int lines;
    float stretch;
    std::vector<float> depths;
  } cases[] = {
      {1, 1, {0}},
      {1, 0.5f, {0}},
      {2, 1, {-3.75f, 3.75f}},
      {3, 1, {-5, 0, 5}},
      {3, 0.5f, {-2.5f, 0, 2.5f}},
      {4, 1, {-5.625f, -1.875f, 1.875f, 5.625f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // Only the number of lines matters here, so they are left default. The settings are static and
    // Initialize reads them, so they must be set before it.
    LevelManager::settings.gameplayLines.assign(static_cast<size_t>(c.lines), {});
    AirstripBehaviour* strip = MakeStrip({0, 0, 0}, {100, 0, 0});
    strip->landingStretchDepth = c.stretch;
    strip->Initialize();
    ASSERT_EQ(strip->landingDepth.size(), c.depths.size());
    for (size_t i = 0; i < c.depths.size(); ++i) EXPECT_FLOAT_EQ(strip->landingDepth[i], c.depths[i]) << i;
  }
}

// Counts on gameplayLines being empty, as nothing here sets it; with two lines, Initialize would
// replace these depths with -3.75 and 3.75.
TEST_F(AirstripTest, WithoutRacingLinesTheLanesStayAsAuthored) {
  AirstripBehaviour* strip = MakeStrip({0, 0, 0}, {100, 0, 0});
  strip->landingDepth = {1, 2};
  strip->Initialize();
  EXPECT_EQ(strip->landingDepth, (std::vector<float>{1, 2}));
}

// The lane's depth is added to the z of both ends: lane 0 at -5 turns z = 2 into -3. Without
// normalizing, the direction keeps the full length of 60.
TEST_F(AirstripTest, ALaneRayRunsFromEntryToExitShiftedAcross) {
  AirstripBehaviour* strip = MakeStrip({100, 1, 2}, {160, 1, 2});
  // Set by hand with no Initialize, which could lay out lanes of its own.
  strip->landingDepth = {-5, 0, 5};
  struct Case {
    int index;
    bool normalize;
    Vec3 origin, target, direction;
  } cases[] = {
      {0, true, {100, 1, -3}, {160, 1, -3}, {1, 0, 0}},
      {2, false, {100, 1, 7}, {160, 1, 7}, {60, 0, 0}},
      {-1, true, {100, 1, 2}, {160, 1, 2}, {1, 0, 0}},   // outside the lanes: unshifted
      {3, false, {100, 1, 2}, {160, 1, 2}, {60, 0, 0}},  // the lane count itself is outside too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    AirstripLandingRay ray = strip->GetLandingDirection(c.index, c.normalize);
    EXPECT_EQ(ray.origin, c.origin);
    EXPECT_EQ(ray.target, c.target);
    EXPECT_EQ(ray.direction, c.direction);
  }
  strip->exitTransform = strip->enterTransform;  // a strip of no length has no direction
  // The result must be a zero vector; normalizing a zero length directly would divide by zero and
  // give NaN.
  EXPECT_EQ(strip->GetLandingDirection(1, true).direction, Vec3(0));
}

TEST_F(AirstripTest, InsideBoundsIsStrictlyBetweenEntryAndExitAlongX) {
  AirstripBehaviour* strip = MakeStrip({100, 1, 0}, {160, 1, 0});
  struct Case {
    Vec3 point;
    bool inside;
  } cases[] = {
      {{100, 1, 0}, false},  // exactly at the entry's x
      {{100.01f, 1, 0}, true},
      {{130, -50, 300}, true},  // height and depth do not count
      {{159.99f, 1, 0}, true},
      {{160, 1, 0}, false},
      {{99, 1, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point.x);
    EXPECT_EQ(strip->InsideBounds(c.point), c.inside);
  }
  // Distance is the entry's x minus the point's x, so it is positive before the entry and negative
  // once past it; the sevens show that height and depth are ignored.
  EXPECT_FLOAT_EQ(strip->GetDistance({90, 7, 7}), 10);
  EXPECT_FLOAT_EQ(strip->GetDistance({130, 0, 0}), -30);
}

TEST_F(AirstripTest, WithoutEntryAndExitTheStripsOwnOriginServes) {
  AirstripBehaviour* strip = MakeStrip({100, 1, 0}, {160, 1, 0});
  // A position away from the world origin, so falling back to zero instead of the strip's own
  // place would fail.
  strip->transform().SetPosition({40, 2, 3});
  strip->enterTransform = nullptr;
  strip->exitTransform = nullptr;
  EXPECT_EQ(strip->EnterPoint(), Vec3(40, 2, 3));
  EXPECT_EQ(strip->ExitPoint(), Vec3(40, 2, 3));
  // Entry and exit now share x = 40, and nothing lies strictly between them, not even the strip's
  // own position.
  EXPECT_FALSE(strip->InsideBounds({40, 0, 0}));
}

TEST_F(AirstripTest, ARegionsPlaneFillsItsOutline) {
  AirstripRegion* region = MakeRegionTemplate();
  region->lineWidth = 0.1f;
  region->planeMeshSize = 10;
  region->SetRegion(20, 15);
  const Vec3 scale = region->plane->transform().localScale();
  // The plane is shrunk by a line width on each side and divided by the mesh size: (20 - 0.2) / 10
  // = 1.98 across and (15 - 0.2) / 10 = 1.48 in depth.
  EXPECT_FLOAT_EQ(scale.x, 1.98f);
  EXPECT_FLOAT_EQ(scale.y, 1);
  EXPECT_FLOAT_EQ(scale.z, 1.48f);
  const LineRenderer& line = *region->line;
  ASSERT_EQ(line.positions.size(), 4u);
  // Corners sit half a line width inside the region, 10 - 0.05 = 9.95 and 7.5 - 0.05 = 7.45, so
  // the line's outer edge meets the region's edge and its inner edge meets the plane.
  const std::vector<Vec3> corners = {{-9.95f, 7.45f, 0}, {9.95f, 7.45f, 0}, {9.95f, -7.45f, 0}, {-9.95f, -7.45f, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(line.positions[i].x, corners[i].x, 1e-5) << i;
    EXPECT_NEAR(line.positions[i].y, corners[i].y, 1e-5) << i;
    EXPECT_EQ(line.positions[i].z, 0) << i;
  }
  EXPECT_FLOAT_EQ(line.startWidth, 0.1f);
  EXPECT_FLOAT_EQ(line.endWidth, 0.1f);
}

TEST_F(AirstripTest, ARegionWithoutPlaneOrOutlineStillTakesItsSize) {
  auto* region = MakeTemplate<AirstripRegion>("Bare");
  // Neither plane nor line is set on this region, so both calls must skip the missing parts while
  // the size is still stored.
  region->SetRegion(8, 4);
  region->SetColor(Color(1), Color(1));
  EXPECT_FLOAT_EQ(region->regionWidth, 8);
  EXPECT_FLOAT_EQ(region->regionDepth, 4);
  // Other tests here work out their expected numbers from these defaults, such as the offset of 10
  // and the depth of 15; changing one shifts those figures too.
  AirstripRegion defaults;
  EXPECT_EQ(defaults.type, AirstripRegionType::Unknown);
  EXPECT_FLOAT_EQ(defaults.planeMeshSize, 10);
  EXPECT_FLOAT_EQ(defaults.regionWidth, 1);
  EXPECT_FLOAT_EQ(defaults.regionDepth, 1);
  EXPECT_FLOAT_EQ(defaults.lineWidth, 0.1f);
  AirstripBehaviour strip;
  EXPECT_FLOAT_EQ(strip.landingStretchDepth, 1);
  EXPECT_FLOAT_EQ(strip.regionDepth, 15);
  EXPECT_FLOAT_EQ(strip.regionOffset, 10);
}

}  // namespace
}  // namespace updraft::game
