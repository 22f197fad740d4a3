#pragma once
// Vector and rotation helpers with the meanings the game's rules are written
// in: degrees, y up, rotations applied about z, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace updraft {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // RGBA, float channels

namespace math {

inline constexpr float kEpsilonNormal = 0.00001f;
inline constexpr float kPi = 3.14159265358979f;  // the one value of pi in the code
inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

float Clamp01(float v);
float Clamp(float v, float lo, float hi);
// Lerp with t clamped to [0, 1].
float Lerp(float a, float b, float t);
Vec2 Lerp(Vec2 a, Vec2 b, float t);
Vec3 Lerp(Vec3 a, Vec3 b, float t);
Color Lerp(const Color& a, const Color& b, float t);
// Lerp without clamping.
float LerpUnclamped(float a, float b, float t);
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);

// Unit vector, or zero when the length is not above 0.00001.
Vec2 Normalize(Vec2 v);
Vec3 Normalize(Vec3 v);

// Spherical interpolation of directions: the angle and the length are
// interpolated separately; t is clamped.
Vec3 Slerp(Vec3 a, Vec3 b, float t);
// Spherical and normalised-linear interpolation of rotations; t is clamped.
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat Nlerp(const Quat& a, const Quat& b, float t);

// Rotation whose forward (+z) looks along `forward` with `up` as close to up
// as possible; identity for a zero forward.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
// Euler angles in degrees, applied about z, then x, then y.
Quat Euler(float x, float y, float z);
Quat Euler(Vec3 degrees);
// The inverse of Euler, each angle in [0, 360).
Vec3 EulerAngles(const Quat& q);
Quat AngleAxis(float degrees, Vec3 axis);
// Angle in degrees between two rotations, 0..180.
float Angle(const Quat& a, const Quat& b);
// Angle in degrees between two directions, 0..180.
float Angle(Vec3 a, Vec3 b);
// Shortest signed difference target - current in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// Interpolates angles in degrees along the shortest way; t clamped.
float LerpAngle(float a, float b, float t);

Vec3 Rotate(const Quat& q, Vec3 v);
Vec3 Forward(const Quat& q);  // +z
Vec3 Up(const Quat& q);       // +y
Vec3 Right(const Quat& q);    // +x

}  // namespace math
}  // namespace updraft
