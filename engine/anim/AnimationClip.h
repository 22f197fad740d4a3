#pragma once
// A keyframe clip: tracks of local position, rotation and scale of named
// transforms below the animated object ("Hips/Spine"; "" is the object
// itself), and of float properties such as a UI element's "alpha".
//
// Asset form ("Animations/<Name>.json"):
//   {"type": "AnimationClip", "data": {
//     "length": 0.25, "loop": false,
//     "tracks": [
//       {"path": "Hips/Spine", "property": "localRotation",
//        "interpolation": "linear" | "smooth" | "step",
//        "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 0.5, "v": [20, 0, 0]}]},
//       {"path": "", "property": "alpha", "keys": [{"t": 0, "v": 0}, {"t": 0.25, "v": 1}]}]}}
// Rotation keys are Euler degrees [x, y, z] or a quaternion [x, y, z, w].
// The length defaults to the last key's time.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/io/JsonFields.h"

namespace updraft {

enum class TrackProperty { LocalPosition, LocalRotation, LocalScale, Float };
enum class Interpolation { Linear, Smooth, Step };

struct Keyframe {
  float time = 0.0f;
  Vec4 value{0.0f};  // xyz for vectors, a quaternion (x, y, z, w) for rotations, x for floats
};

struct AnimationTrack {
  std::string path;
  TrackProperty property = TrackProperty::LocalPosition;
  std::string floatName;  // for Float tracks: "alpha", ...
  Interpolation interpolation = Interpolation::Linear;
  std::vector<Keyframe> keys;  // sorted by time

  // The track's value at `time` (seconds, already wrapped or clamped).
  Vec4 Sample(float time) const;
};

class AnimationClip {
 public:
  static constexpr const char* kAssetType = "AnimationClip";
  static std::shared_ptr<AnimationClip> FromAsset(const Json& data, const std::string& path);
  // Parses the "data" part; `where` names the source for log lines.
  // Never fails outright: malformed tracks are logged and skipped.
  static std::shared_ptr<AnimationClip> Parse(const Json& data, const std::string& where);

  std::string name;
  float length = 0.0f;
  bool loop = false;
  std::vector<AnimationTrack> tracks;

  // Wraps (looping) or clamps a state time into [0, length].
  float LocalTime(float time) const;
};

// Rotation helpers shared by clips, blending and constraints.
Vec4 QuatToVec4(const Quat& q);
Quat Vec4ToQuat(const Vec4& v);

}  // namespace updraft
