/*
 * Turns clip JSON into sorted keyframe tracks and samples them at a given time. Parse settles a
 * track's property first, because that decides which value shapes its keys may have, then sorts
 * the keys and derives the clip length. At run time a caller passes a state time through LocalTime
 * and hands the result to Sample, which relies on the sorted order. All values travel as Vec4,
 * whatever the property.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace updraft {

Vec4 QuatToVec4(const Quat& q) { return Vec4(q.x, q.y, q.z, q.w); }
// The Quat constructor takes w first while the Vec4 form keeps it last; both helpers must agree on
// this or every rotation is scrambled.
Quat Vec4ToQuat(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }

Vec4 AnimationTrack::Sample(float time) const {
  if (keys.empty()) return Vec4(0.0f);
  // Times outside the keys hold the nearest end value. These two exits also guarantee that the
  // search below finds a key with another one before it.
  if (time <= keys.front().time || keys.size() == 1) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key later than the time. Of several keys at the same time the last one becomes
  // the left neighbour, so doubled keys make a clean jump.
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  if (interpolation == Interpolation::Step) return a.value;
  float span = b.time - a.time;
  float t = span > 0.0f ? (time - a.time) / span : 1.0f;
  // Eases in and out. With keys at 0.2 and 0.6, time 0.3 gives t = 0.25, which becomes 0.0625 *
  // 2.5 = 0.15625.
  if (interpolation == Interpolation::Smooth) t = t * t * (3.0f - 2.0f * t);
  // Rotations follow the arc between the two quaternions; mixing their components in a straight
  // line would not keep unit length.
  if (property == TrackProperty::LocalRotation)
    return QuatToVec4(glm::slerp(Vec4ToQuat(a.value), Vec4ToQuat(b.value), t));
  return a.value + (b.value - a.value) * t;
}

float AnimationClip::LocalTime(float time) const {
  if (length <= 0.0f) return 0.0f;
  if (loop) {
    float t;
    // The fast path takes ordinary forward times. Negative times, negative zero, an infinite
    // length and very high turn counts go to fmod.
    if (time >= 0.0f && !std::signbit(time) && std::isfinite(length) && time < 536870912.0f * length) {
      // The remainder worked out in doubles, to the bit what fmod gives: with
      // fewer than 2^29 turns both the time and the turns' length are whole
      // multiples of the length's last bit below 2^53 of them, so their
      // difference is exact; a quotient rounded onto the next whole number
      // is put right by one turn, also exactly.
      const double x = time, y = length;
      // For length 0.25 and time 0.6 the quotient is 2.4, so two whole turns come off and about
      // 0.1 is left.
      double r = x - std::floor(x / y) * y;
      if (r < 0.0) r += y;
      else if (r >= y) r -= y;
      t = static_cast<float>(r);
    } else {
      t = std::fmod(time, length);
    }
    // fmod keeps the sign of the time, so a clip played backwards is moved up one turn: -0.1 with
    // length 0.25 becomes 0.15.
    return t < 0.0f ? t + length : t;
  }
  return std::clamp(time, 0.0f, length);
}

namespace {

bool ParseProperty(const std::string& s, AnimationTrack& track) {
  if (s == "localPosition" || s == "position") track.property = TrackProperty::LocalPosition;
  else if (s == "localRotation" || s == "rotation") track.property = TrackProperty::LocalRotation;
  else if (s == "localScale" || s == "scale") track.property = TrackProperty::LocalScale;
  else if (!s.empty()) {
    // Any other non-empty name counts as a float property, so a misspelt transform property is not
    // reported here.
    track.property = TrackProperty::Float;
    track.floatName = s;
  } else {
    return false;
  }
  return true;
}

// Reads one key value in the shape the track's property asks for, so ParseProperty must have
// filled the track already. Returns false for a wrong shape and leaves `out` alone.
bool ParseValue(const Json& v, const AnimationTrack& track, Vec4& out) {
  auto num = [](const Json& j) { return j.is_number(); };
  if (track.property == TrackProperty::Float) {
    if (num(v)) {
      out = Vec4(v.get<float>(), 0, 0, 0);
      return true;
    }
    if (v.is_array() && v.size() == 1 && num(v[0])) {
      out = Vec4(v[0].get<float>(), 0, 0, 0);
      return true;
    }
    return false;
  }
  // An empty array passes this test; the size checks below turn it away.
  if (!v.is_array() || !std::all_of(v.begin(), v.end(), num)) return false;
  if (track.property == TrackProperty::LocalRotation) {
    if (v.size() == 3) {
      out = QuatToVec4(math::Euler(v[0].get<float>(), v[1].get<float>(), v[2].get<float>()));
      return true;
    }
    if (v.size() == 4) {
      // The file lists x, y, z, w but the constructor wants w first. Normalising lets authored
      // values be slightly off unit length.
      out = QuatToVec4(glm::normalize(Quat(v[3].get<float>(), v[0].get<float>(), v[1].get<float>(), v[2].get<float>())));
      return true;
    }
    return false;
  }
  if (v.size() != 3) return false;
  out = Vec4(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), 0.0f);
  return true;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromAsset(const Json& data, const std::string& path) {
  auto clip = Parse(data, path);
  // The asset path replaces a name given in the JSON.
  clip->name = path;
  return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(const Json& data, const std::string& where) {
  auto clip = std::make_shared<AnimationClip>();
  if (!data.is_object()) {
    Log::Error("{}: a clip must be a JSON object", where);
    // The caller still gets an empty clip of length 0, not null.
    return clip;
  }
  if (auto it = data.find("name"); it != data.end() && it->is_string()) clip->name = it->get<std::string>();
  if (auto it = data.find("loop"); it != data.end() && it->is_boolean()) clip->loop = it->get<bool>();
  float lastKey = 0.0f;
  if (auto tracks = data.find("tracks"); tracks != data.end() && tracks->is_array()) {
    for (size_t i = 0; i < tracks->size(); ++i) {
      const Json& tj = (*tracks)[i];
      AnimationTrack track;
      if (!tj.is_object()) {
        Log::Error("{}: track {} must be a JSON object", where, i);
        continue;
      }
      if (auto p = tj.find("path"); p != tj.end() && p->is_string()) track.path = p->get<std::string>();
      std::string prop = tj.contains("property") && tj["property"].is_string() ? tj["property"].get<std::string>() : "";
      if (!ParseProperty(prop, track)) {
        Log::Error("{}: track {} has no property", where, i);
        continue;
      }
      if (auto ip = tj.find("interpolation"); ip != tj.end() && ip->is_string()) {
        std::string s = ip->get<std::string>();
        track.interpolation = s == "step" ? Interpolation::Step : s == "smooth" ? Interpolation::Smooth : Interpolation::Linear;
      }
      auto keys = tj.find("keys");
      if (keys == tj.end() || !keys->is_array() || keys->empty()) {
        Log::Error("{}: track {} (\"{}\" {}) has no keys", where, i, track.path, prop);
        continue;
      }
      // A bad key is dropped alone and the rest of its track stays usable.
      for (const Json& kj : *keys) {
        Keyframe k;
        if (!kj.is_object() || !kj.contains("t") || !kj["t"].is_number() || !kj.contains("v") ||
            !ParseValue(kj["v"], track, k.value)) {
          Log::Error("{}: track {} (\"{}\" {}) has a malformed key", where, i, track.path, prop);
          continue;
        }
        k.time = kj["t"].get<float>();
        track.keys.push_back(k);
      }
      if (track.keys.empty()) continue;
      // Sample searches by time and needs this order. The sort is stable, so keys with equal times
      // stay in file order and a jump runs from the first listed to the last.
      std::stable_sort(track.keys.begin(), track.keys.end(),
                       [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
      lastKey = std::max(lastKey, track.keys.back().time);
      clip->tracks.push_back(std::move(track));
    }
  }
  clip->length = lastKey;
  // An authored length wins even when it is shorter than the last key; a negative one becomes 0.
  if (auto it = data.find("length"); it != data.end() && it->is_number()) clip->length = std::max(0.0f, it->get<float>());
  return clip;
}

}  // namespace updraft
