// Words painted on the ground: the cells of each glyph become quads of the
// right size, facing the side the word reads from, in reading order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/BlockText.h"

using namespace updraft;

namespace {

float Area(const Mesh& m) {
  float area = 0.0f;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
    area += glm::length(glm::cross(b - a, c - a)) * 0.5f;
  }
  return area;
}

TEST(BlockText, EachFilledCellIsCoveredOnce) {
  struct Case {
    std::string text;
    int filled;  // cells of the glyphs as drawn
  } cases[] = {
      {"I", 15}, {"L", 11}, {"-", 5}, {"T", 11}, {"IL", 26}, {"i", 15}, {" ", 0}, {"@", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto mesh = BlockText::Build(c.text, 0.5f, 2.0f);
    EXPECT_NEAR(Area(*mesh), c.filled * 0.5f * 2.0f, 1e-3f);
    EXPECT_EQ(mesh->positions.size(), mesh->normals.size());
    EXPECT_EQ(mesh->indices.size() % 6, 0u) << "whole quads";
  }
  EXPECT_FALSE(BlockText::HasGlyph('@'));
  EXPECT_TRUE(BlockText::HasGlyph('q'));
  EXPECT_EQ(BlockText::Columns(""), 0);
  EXPECT_EQ(BlockText::Columns("BAD"), 17);
  EXPECT_EQ(BlockText::Columns("PERFECT"), 41);
}

TEST(BlockText, CentredFacingItsReaderAndInReadingOrder) {
  struct Case {
    const char* what;
    Vec3 right, up, normal;
  } cases[] = {
      {"read from above", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {"read flying along +x", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
      {"a sign facing -z", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto mesh = BlockText::Build("BAD", 0.5f, 2.0f, c.right, c.up);
    ASSERT_FALSE(mesh->indices.empty());
    // B, A and D fill their outer columns and B and D their top and bottom
    // rows: the word spans 17 x 7 cells around the origin.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : mesh->positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    EXPECT_NEAR(std::fabs(glm::dot(hi - lo, c.right)), 8.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(glm::dot(hi - lo, c.up)), 14.0f, 1e-4f);
    EXPECT_NEAR(glm::length((hi + lo) * 0.5f), 0.0f, 1e-4f);
    for (const Vec3& n : mesh->normals) EXPECT_NEAR(glm::distance(n, c.normal), 0.0f, 1e-5f);
    // Every triangle is wound with its front to the reader.
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      const Vec3 a = mesh->positions[mesh->indices[i]], b = mesh->positions[mesh->indices[i + 1]],
                 d = mesh->positions[mesh->indices[i + 2]];
      ASSERT_GT(glm::dot(glm::cross(b - a, d - a), c.normal), 0.0f) << "triangle " << i / 3;
    }
    // The first quads are B's, in the first five of the 17 columns: on the
    // left of the reading direction.
    const float first = glm::dot((mesh->positions[0] + mesh->positions[2]) * 0.5f, c.right);
    EXPECT_GE(first, -4.25f);
    EXPECT_LE(first, -4.25f + 5 * 0.5f);
  }
}

}  // namespace
