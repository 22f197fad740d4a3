#pragma once
// What the physics world hands to collision calls and queries.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace updraft {

class Collider;
class Rigidbody;
class GameObject;
class Transform;
class PhysicsWorld;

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

  struct Hit {
    float distance = 0.0f;
    Vec3 point{0.0f};
  };
  // The distance and point of the nearest hit PhysicsWorld::Raycast with the
  // region's mask and trigger rule reports for this ray, to the bit (which
  // of two colliders met at the very same distance is not told). A ray with
  // both ends in the region's box is tested against the region's candidates
  // alone, with the same shape tests; any other goes to the world's
  // Raycast. With `anyHit` the first hit found ends the search: only
  // whether there is one is sure then, not that it is the nearest.
  std::optional<Hit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, bool anyHit = false) const;

 private:
  friend class PhysicsWorld;
  struct Box {
    Vec3 min, max;
  };
  // What the ray test looks at: an object and the exact box of its leaf in
  // the broadphase tree.
  struct Candidate {
    const void* object;  // the Bullet collision object
    Vec3 min, max;
  };
  bool Inside(Vec3 p) const;
  bool known_ = false;    // false: nothing was screened, every ray may hit
  bool ownRays_ = false;  // its rays are tested on the candidates alone
  Vec3 min_{0.0f}, max_{0.0f};
  std::vector<Box> boxes_;
  std::vector<Candidate> candidates_;
  PhysicsWorld* world_ = nullptr;
  LayerMask mask_ = kAllLayers;
  QueryTriggerInteraction triggers_ = QueryTriggerInteraction::Collide;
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
