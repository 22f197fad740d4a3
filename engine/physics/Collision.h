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
