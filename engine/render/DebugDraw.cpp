/*
 * Collects debug shapes in two shared lists, one of line segments and one of solid spheres, for a
 * renderer to read through lines() and spheres(). The wire shapes, squares and polylines are
 * broken down into calls of Line. Each item carries the time it expires, and EndFrame removes
 * those whose time has come, so it has to run after the lists have been drawn.
 */
#include "engine/render/DebugDraw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/StaticState.h"
#include "engine/core/Time.h"

namespace updraft {

namespace {
std::vector<DebugDraw::LineItem> g_lines;
std::vector<DebugDraw::SphereItem> g_spheres;
// Headless runs never render: keep the lists bounded.
constexpr size_t kMaxItems = 100000;
StaticReset reset_([] {
  DebugDraw::Clear();
  DebugDraw::color = Color(1.0f);
});
// A duration of 0 or less expires at the current time, so the item goes at the next EndFrame.
float Expiry(float duration) { return Time::realtimeSinceStartup() + std::max(duration, 0.0f); }
}  // namespace

Color DebugDraw::color{1.0f};

void DebugDraw::Line(Vec3 a, Vec3 b, Color c, float duration) {
  // At the limit the new line is dropped and the older ones stay. Spheres have the same limit on
  // their own list.
  if (g_lines.size() >= kMaxItems) return;
  g_lines.push_back({a, b, c, Expiry(duration)});
}

void DebugDraw::Polyline(const std::vector<Vec3>& points, Color c, float duration) {
  for (size_t i = 1; i < points.size(); ++i) Line(points[i - 1], points[i], c, duration);
}

void DebugDraw::WireSphere(Vec3 center, float radius, Color c, float duration) {
  const int n = 24;
  // Three circles of 24 segments, 72 lines in all, one around each axis. For axis 0 the cosine
  // goes to y and the sine to z.
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < n; ++i) {
      float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
      auto at = [&](float a) {
        Vec3 p{0.0f};
        p[(axis + 1) % 3] = std::cos(a) * radius;
        p[(axis + 2) % 3] = std::sin(a) * radius;
        return center + p;
      };
      Line(at(a0), at(a1), c, duration);
    }
}

void DebugDraw::WireCube(Vec3 center, Vec3 size, Color c, float duration) {
  Vec3 h = size * 0.5f;
  auto corner = [&](int i) {
    // Bits 0, 1 and 2 of `i` choose the positive side in x, y and z: corner 5 is (+x, -y, +z).
    return center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  };
  // Joining a corner only to those with one more bit set draws each of the 12 edges once: corner 0
  // goes to 1, 2 and 4, corner 5 just to 7.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) Line(corner(i), corner(i | bit), c, duration);
}

void DebugDraw::Sphere(Vec3 center, float radius, Color c, float duration) {
  if (g_spheres.size() >= kMaxItems) return;
  g_spheres.push_back({center, radius, c, Expiry(duration)});
}

void DebugDraw::Square(Vec3 center, float size, Color c, float duration) {
  float h = size * 0.5f;
  Vec3 p[4] = {center + Vec3(-h, 0, -h), center + Vec3(h, 0, -h), center + Vec3(h, 0, h), center + Vec3(-h, 0, h)};
  // The modulo joins the last corner back to the first.
  for (int i = 0; i < 4; ++i) Line(p[i], p[(i + 1) % 4], c, duration);
}

// This is the live list, so adding a line while iterating over it can invalidate the iteration.
const std::vector<DebugDraw::LineItem>& DebugDraw::lines() { return g_lines; }
const std::vector<DebugDraw::SphereItem>& DebugDraw::spheres() { return g_spheres; }

void DebugDraw::EndFrame() {
  float now = Time::realtimeSinceStartup();
  // With < instead of <=, a line of duration 0 would outlive an EndFrame that reads the same time.
  std::erase_if(g_lines, [now](const LineItem& l) { return l.expires <= now; });
  std::erase_if(g_spheres, [now](const SphereItem& s) { return s.expires <= now; });
}

void DebugDraw::Clear() {
  g_lines.clear();
  g_spheres.clear();
}

}  // namespace updraft
