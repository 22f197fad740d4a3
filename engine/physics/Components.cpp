// The physics components: their authored fields and run-time switches. The
// world (PhysicsWorld.cpp) owns everything Bullet; a component only tells its
// world what changed.
#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/io/Fields.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace updraft {

namespace {
// Creation serial of colliders; only their relative order is ever used.
uint64_t g_nextColliderSerial = 1;
// Starts the numbering from 1 again on a static reset, so colliders made after it are numbered as
// in a fresh run.
StaticReset reset_([] { g_nextColliderSerial = 1; });

// The world is made on first request, so the first collider, body or joint enabled in a scene
// brings its world into being.
PhysicsWorld& WorldOf(const Component& c) { return c.gameObject().scene().GetOrAddSystem<PhysicsWorld>(); }

// Negative values, NaN and both infinities all become 0, while 0.5 passes unchanged. The finite
// test is needed because an infinity would otherwise pass the comparison.
float NonNegative(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }
}  // namespace

// Null both when the hit has no collider and when its collider belongs to no body.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// ---------------------------------------------------------------------------
// Collider
// ---------------------------------------------------------------------------
Collider::Collider() : serial_(g_nextColliderSerial++) {}

// Leaving the world happened in OnDisable; a destructor touches nothing else.
Collider::~Collider() = default;

void Collider::SetTrigger(bool trigger) {
  // An unchanged flag returns early, so setting the same value each frame costs the world no shape
  // update.
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(Vec3 center) {
  center_ = center;
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const { return body_; }

// Outside a world this does nothing and the new value just stays in its field. The setters
// therefore store first and call this last: the world must see the new value when it is told.
void Collider::ShapeChanged() {
  if (world_) world_->ColliderChanged(this);
}

void Collider::Visit(FieldVisitor& v) {
  Field(v, "isTrigger", isTrigger_);
  Field(v, "center", center_);
}

void Collider::OnEnable() {
  // Objects in the template store stay out of physics. Returning before WorldOf also avoids making
  // a world for that scene.
  if (gameObject().scene().isTemplateStore) return;
  WorldOf(*this).AddCollider(this);
}

void Collider::OnDisable() {
  if (world_) world_->RemoveCollider(this);
}

// Repeats the removal in OnDisable for a collider that still has a world; with world_ null there
// is nothing to leave.
void Collider::OnDestroy() {
  if (world_) world_->RemoveCollider(this);
}

void BoxCollider::SetSize(Vec3 size) {
  // The limit works on each component alone: (-1, 2, 3) is stored as (0, 2, 3).
  size_ = glm::max(size, Vec3(0.0f));
  ShapeChanged();
}

void BoxCollider::Visit(FieldVisitor& v) {
  Collider::Visit(v);
  Field(v, "size", size_);
}

void SphereCollider::SetRadius(float radius) {
  radius_ = NonNegative(radius);
  ShapeChanged();
}

void SphereCollider::Visit(FieldVisitor& v) {
  Collider::Visit(v);
  Field(v, "radius", radius_);
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = NonNegative(radius);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = NonNegative(height);
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  // An axis outside the range goes to the nearest end, 5 to 2 and -1 to 0, which keeps the rule
  // that Visit enforces for stored values.
  direction_ = std::clamp(axis, 0, 2);
  ShapeChanged();
}

void CapsuleCollider::Visit(FieldVisitor& v) {
  Collider::Visit(v);
  Field(v, "radius", radius_);
  Field(v, "height", height_);
  Field(v, "direction", direction_);
  // The axis indexes the scale's three components: a stored value outside
  // 0..2 would read past them.
  if (direction_ < 0 || direction_ > 2) {
    // Logged before the field is corrected, so the message shows both values: a stored 7 is
    // reported as 7, using 2.
    Log::Error("CapsuleCollider: \"direction\" {} is not an axis (0, 1 or 2); using {}", direction_,
               std::clamp(direction_, 0, 2));
    direction_ = std::clamp(direction_, 0, 2);
  }
}

// Both arrays are taken by value and moved in, so a caller that hands over temporaries pays for no
// copy. The world is told once, after both are in place, and so never sees new vertices with old
// indices.
void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int32_t> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ShapeChanged();
}

void MeshCollider::Visit(FieldVisitor& v) {
  Collider::Visit(v);
  Field(v, "vertices", vertices_);
  Field(v, "indices", indices_);
}

// ---------------------------------------------------------------------------
// Rigidbody
// ---------------------------------------------------------------------------
Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::SetMass(float mass) {
  // Zero, negative, NaN and infinite masses all become the floor of 1e-7. A mass of exactly 0
  // would mean a static body to Bullet.
  mass_ = std::isfinite(mass) && mass > 1e-7f ? mass : 1e-7f;
  ApplySettings();
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  // This goes straight to the world, unlike the other setters here, which pass through
  // ApplySettings.
  if (world_) world_->BodySettingsChanged(this);
}

void Rigidbody::SetUseGravity(bool gravity) {
  if (useGravity_ == gravity) return;
  useGravity_ = gravity;
  ApplySettings();
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  // Bits outside FreezeAll are dropped, so the stored value holds known constraints only.
  constraints_ = static_cast<RigidbodyConstraints>(static_cast<int32_t>(c) &
                                                   static_cast<int32_t>(RigidbodyConstraints::FreezeAll));
  ApplySettings();
}

// Sets or clears the rotation bits together and keeps the others, so a frozen position stays
// frozen. SetConstraints then stores and applies the result.
void Rigidbody::SetFreezeRotation(bool freeze) {
  int32_t c = static_cast<int32_t>(constraints_);
  int32_t r = static_cast<int32_t>(RigidbodyConstraints::FreezeRotation);
  SetConstraints(static_cast<RigidbodyConstraints>(freeze ? (c | r) : (c & ~r)));
}

void Rigidbody::SetDrag(float drag) {
  drag_ = NonNegative(drag);
  ApplySettings();
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = NonNegative(drag);
  ApplySettings();
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  collisionDetection_ = mode;
  ApplySettings();
}

void Rigidbody::Visit(FieldVisitor& v) {
  Field(v, "mass", mass_);
  Field(v, "drag", drag_);
  Field(v, "angularDrag", angularDrag_);
  Field(v, "useGravity", useGravity_);
  Field(v, "isKinematic", isKinematic_);
  Field(v, "constraints", constraints_);
  Field(v, "collisionDetectionMode", collisionDetection_);
}

void Rigidbody::OnEnable() {
  // As for colliders, a body in the template store joins no world, and none is made for it.
  if (gameObject().scene().isTemplateStore) return;
  WorldOf(*this).AddBody(this);
}

void Rigidbody::OnDisable() {
  if (world_) world_->RemoveBody(this);
}

void Rigidbody::OnDestroy() {
  if (world_) world_->RemoveBody(this);
}

Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }

// Writes the object's transform at once. Since position() reads the same transform, it returns the
// new value straight after this call.
void Rigidbody::MovePosition(Vec3 position) { transform().SetPosition(position); }
void Rigidbody::MoveRotation(const Quat& rotation) { transform().SetRotation(rotation); }

// ---------------------------------------------------------------------------
// Joints
// ---------------------------------------------------------------------------
Joint::~Joint() = default;

// Looked up on each call and null when the object has no Rigidbody; the joint then stays unbuilt.
Rigidbody* Joint::body() const { return GetComponent<Rigidbody>(); }

// Null is allowed and ties the joint to a fixed point in the world. The rebuild is needed because
// an existing constraint keeps the bodies it was made with.
void Joint::SetConnectedBody(Rigidbody* other) {
  connectedBody = other;
  Rebuild();
}

void Joint::Rebuild() {
  if (!world_) return;
  // RemoveJoint sets world_ to null, so the pointer is copied first for the call to AddJoint.
  PhysicsWorld* w = world_;
  w->RemoveJoint(this);
  // This only queues the joint: built() stays false until the world next builds its pending
  // joints, which reads the fields afresh.
  w->AddJoint(this);
}

void Joint::Visit(FieldVisitor& v) {
  Field(v, "connectedBody", connectedBody);
  Field(v, "anchor", anchor);
  Field(v, "axis", axis);
  Field(v, "enableCollision", enableCollision);
}

void Joint::OnEnable() {
  if (gameObject().scene().isTemplateStore) return;
  // The bodies need not be enabled yet, since adding the joint does not build its constraint.
  WorldOf(*this).AddJoint(this);
}

void Joint::OnDisable() {
  if (world_) world_->RemoveJoint(this);
}

void Joint::OnDestroy() {
  if (world_) world_->RemoveJoint(this);
}

void HingeJoint::Visit(FieldVisitor& v) {
  Joint::Visit(v);
  Field(v, "useLimits", useLimits);
  Field(v, "minAngle", minAngle);
  Field(v, "maxAngle", maxAngle);
}

void ConeTwistJoint::Visit(FieldVisitor& v) {
  Joint::Visit(v);
  Field(v, "swingAxis", swingAxis);
  Field(v, "swingLimit1", swingLimit1);
  Field(v, "swingLimit2", swingLimit2);
  Field(v, "twistLimit", twistLimit);
}

}  // namespace updraft
