/*
 * Implements interpolation, angle and rotation helpers on top of glm, as pure functions without
 * shared state. Angles come in and go out in degrees and are turned into radians just around the
 * trigonometric calls. Much of the code handles degenerate input such as zero vectors, parallel
 * directions and cosines rounded past 1.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace updraft::math {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
Color Lerp(const Color& a, const Color& b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// The bounds may be reversed: InverseLerp(10, 0, 2) is -8 / -10 = 0.8. Equal bounds give 0 instead
// of dividing by zero.
float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

// Lands exactly on the target once it is within maxDelta, so it cannot overshoot: from 0 to 10 by
// 3 goes 3, 6, 9, 10. A negative maxDelta moves away from the target.
float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec2 Normalize(Vec2 v) {
  float len = glm::length(v);
  return len > kEpsilonNormal ? v / len : Vec2(0.0f);
}

Vec3 Normalize(Vec3 v) {
  float len = glm::length(v);
  return len > kEpsilonNormal ? v / len : Vec3(0.0f);
}

Vec3 Slerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  float la = glm::length(a), lb = glm::length(b);
  // A zero vector has no direction to turn from or to, so blend in a straight line.
  if (la < kEpsilonNormal || lb < kEpsilonNormal) return Lerp(a, b, t);
  Vec3 na = a / la, nb = b / lb;
  // Rounding can push the dot product just past 1, where acos gives NaN.
  float dot = std::clamp(glm::dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(dot);
  float len = LerpUnclamped(la, lb, t);
  if (theta < 1e-5f) return na * len;
  Vec3 axis;
  if (dot < -0.99999f) {
    // Opposite directions: turn about any axis perpendicular to a.
    axis = std::fabs(na.x) < 0.9f ? glm::cross(na, Vec3(1, 0, 0)) : glm::cross(na, Vec3(0, 1, 0));
  } else {
    axis = glm::cross(na, nb);
    // The rounding of acos near 1 leaves a small angle between equal
    // directions, whose cross product is zero: no turn then.
    if (glm::length(axis) < kEpsilonNormal) return na * len;
  }
  axis = glm::normalize(axis);
  Quat r = glm::angleAxis(theta * t, axis);
  return (r * na) * len;
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }

Quat Nlerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  // b and -b are the same rotation; taking the one on a's side keeps the blend on the shorter way.
  Quat bb = glm::dot(a, b) < 0.0f ? -b : b;
  Quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
  return glm::normalize(r);
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = Normalize(forward);
  if (f == Vec3(0.0f)) return Quat(1, 0, 0, 0);
  // With up = +y and f = +z this gives +x, the right axis.
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < kEpsilonNormal) {
    // Looking straight along up: any right axis will do.
    r = glm::cross(std::fabs(f.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 0, 1), f);
  }
  r = glm::normalize(r);
  // Recomputed from f and r, so the three axes stay perpendicular even when the given up is tilted
  // towards forward.
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

Quat Euler(float x, float y, float z) {
  Quat qx = glm::angleAxis(x * kDeg2Rad, Vec3(1, 0, 0));
  Quat qy = glm::angleAxis(y * kDeg2Rad, Vec3(0, 1, 0));
  Quat qz = glm::angleAxis(z * kDeg2Rad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Quat Euler(Vec3 d) { return Euler(d.x, d.y, d.z); }

namespace {
float Wrap360(float a) {
  // fmod leaves an angle of less than a full turn as it is (exactly): only
  // larger ones (and NaN) need it.
  if (!(std::fabs(a) < 360.0f)) a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative angle such as -0.000001 rounds to exactly 360 after the addition; this brings
  // it to 0.
  if (a >= 360.0f) a -= 360.0f;
  return a;
}
}  // namespace

Vec3 EulerAngles(const Quat& qin) {
  Quat q = glm::normalize(qin);
  // R = Ry * Rx * Rz; read the angles back from the matrix.
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Near x = 90 or 270 degrees the cosine of x nearly vanishes, and with it both arguments of
  // these atan2 calls.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put all of the turn into y.
    y = std::atan2(-m[0][2], m[0][0]);
    // Only the difference or sum of y and z matters here: Euler(90, 30, 10) reads back as about
    // (90, 20, 0), the same rotation with other angles.
    z = 0.0f;
  }
  return Vec3(Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg));
}

Quat AngleAxis(float degrees, Vec3 axis) { return glm::angleAxis(degrees * kDeg2Rad, Normalize(axis)); }

float Angle(const Quat& a, const Quat& b) {
  float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  // The dot product is the cosine of half the angle, hence the doubling. Turns below about 0.16
  // degrees read as 0, which hides the rounding noise of acos near 1.
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

float Angle(Vec3 a, Vec3 b) {
  float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0.0f;
  float d = std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f);
  return std::acos(d) * kRad2Deg;
}

// From 350 to 10: fmod leaves -340, adding 360 gives 20. From 10 to 350: 340 becomes -20.
float DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The result is not wrapped: from 350 to 10 at t = 1 it is 370.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

Vec3 Rotate(const Quat& q, Vec3 v) { return q * v; }
Vec3 Forward(const Quat& q) { return q * Vec3(0, 0, 1); }
Vec3 Up(const Quat& q) { return q * Vec3(0, 1, 0); }
Vec3 Right(const Quat& q) { return q * Vec3(1, 0, 0); }

}  // namespace updraft::math
