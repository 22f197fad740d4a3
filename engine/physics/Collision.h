#pragma once
// What the physics world hands to collision calls and queries.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace updraft {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// Every layer, and every layer but "Ignore Raycast" (layer 2), the default
// of ray casts.
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr LayerMask kDefaultRaycastLayers = ~(1u << 2);
inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

// Whether a query sees trigger colliders.
enum class QueryTriggerInteraction : int32_t { Ignore = 1, Collide = 2 };

// One point of a contact, in world space.
struct ContactPoint {
  Vec3 point{0.0f};
  // Points from the other collider towards this one: the way this collider
  // is pushed out.
  Vec3 normal{0.0f};
};

// Handed to OnCollisionEnter. Always describes the *other* side of the
// contact as seen by the receiver.
struct Collision {
  Collider* collider = nullptr;        // the collider that was hit
  Rigidbody* rigidbody = nullptr;      // its body, null for a static collider
  GameObject* gameObject = nullptr;    // the hit collider's object
  Transform* transform = nullptr;      // the hit collider's transform
  Collider* thisCollider = nullptr;    // the receiver's own collider in the contact
  // Velocity of the other side relative to the receiver's side, m/s.
  Vec3 relativeVelocity{0.0f};
  std::vector<ContactPoint> contacts;

  int contactCount() const { return static_cast<int>(contacts.size()); }
};

// What the rays of one box could meet (PhysicsWorld::RaysIn): the broadphase
// boxes, as the ray queries test them, of every collider and body of a mask
// that reaches into the box. A caller casting many rays in one place asks
// MayHit first and casts only the rays that could find something. It holds
// while nothing in the world moves, joins or leaves: ask again after any
// change.
class RayRegion {
 public:
  // False only when a ray from `from` to `to`, with the region's mask and
  // trigger rule, is sure to find nothing: both ends lie inside the region's
  // box and the segment crosses none of its candidates.
  bool MayHit(Vec3 from, Vec3 to) const;
  // Candidate boxes in the region (widened a little).
  size_t candidates() const { return boxes_.size(); }

 private:
  friend class PhysicsWorld;
  struct Box {
    Vec3 min, max;
  };
  bool known_ = false;  // false: nothing was screened, every ray may hit
  Vec3 min_{0.0f}, max_{0.0f};
  std::vector<Box> boxes_;
};

// The result of a ray cast.
struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;

  Rigidbody* rigidbody() const;  // the hit collider's body, if any
  Transform* transform() const;  // the hit collider's transform
};

}  // namespace updraft
