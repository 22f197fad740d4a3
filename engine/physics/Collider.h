#pragma once
// Colliders: the shapes the physics world knows an object by.
//
// A collider moves with the nearest enabled Rigidbody on its own object or
// above it in the hierarchy (several colliders under one body make one
// compound body). A collider with no body above it is static: it is placed
// from its transform, and moved again only when that transform's version()
// changes. A trigger reports OnTriggerEnter instead of pushing things.
//
// Colliders join the world of their scene when they are enabled on an active
// object and leave it when disabled, deactivated or destroyed.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;

namespace updraft {

class PhysicsWorld;
class Rigidbody;

enum class ColliderShape : int32_t { Box = 0, Sphere = 1, Capsule = 2, Mesh = 3 };

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  virtual ColliderShape shape() const = 0;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  // Offset of the shape from the object's origin, in the object's local space.
  Vec3 center() const { return center_; }
  void SetCenter(Vec3 center);

  // The body this collider moves with, or null while it is static (or not in
  // a world).
  Rigidbody* attachedRigidbody() const;
  // Serial given at construction; contact calls and query results are
  // ordered by it (so: creation order of the colliders).
  uint64_t creationIndex() const { return serial_; }
  // True while the collider is part of a physics world.
  bool inWorld() const { return world_ != nullptr; }

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // Subclasses call this when a size changes at run time.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  bool isTrigger_ = false;
  Vec3 center_{0.0f};
  uint64_t serial_ = 0;

  // Bookkeeping owned by the physics world.
  PhysicsWorld* world_ = nullptr;
  Rigidbody* body_ = nullptr;            // the body it joined, null when static
  btCollisionShape* btShape_ = nullptr;  // owned by the world
  btCollisionObject* btObject_ = nullptr;  // own object: statics and triggers
  int worldIndex_ = -1;                  // slot in the world's static table, or a state
  Vec3 localPosition_{0.0f};             // pose relative to body_ (body-attached triggers)
  Quat localRotation_{1, 0, 0, 0};
  Vec3 shapeScale_{1.0f};                // scale the shape was built for
};

class BoxCollider : public Collider {
  UPDRAFT_COMPONENT(BoxCollider)
 public:
  ColliderShape shape() const override { return ColliderShape::Box; }
  // Full edge lengths in the object's local space.
  Vec3 size() const { return size_; }
  void SetSize(Vec3 size);
  void Visit(FieldVisitor& v) override;

 private:
  Vec3 size_{1.0f};
};

class SphereCollider : public Collider {
  UPDRAFT_COMPONENT(SphereCollider)
 public:
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  float radius() const { return radius_; }
  void SetRadius(float radius);
  void Visit(FieldVisitor& v) override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  UPDRAFT_COMPONENT(CapsuleCollider)
 public:
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  float radius() const { return radius_; }
  void SetRadius(float radius);
  // Total height including both caps; never less than twice the radius.
  float height() const { return height_; }
  void SetHeight(float height);
  // Long axis in local space: 0 = x, 1 = y, 2 = z.
  int direction() const { return direction_; }
  void SetDirection(int axis);
  void Visit(FieldVisitor& v) override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int32_t direction_ = 1;
};

// A static triangle mesh, from a plain vertex and index list (three indices
// a triangle) in the object's local space. Always static, even under a body.
class MeshCollider : public Collider {
  UPDRAFT_COMPONENT(MeshCollider)
 public:
  MeshCollider();
  ~MeshCollider() override;
  ColliderShape shape() const override { return ColliderShape::Mesh; }
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<int32_t>& indices() const { return indices_; }
  // Replaces the triangles; indices out of range drop their triangle.
  void SetMesh(std::vector<Vec3> vertices, std::vector<int32_t> indices);
  int triangleCount() const { return static_cast<int>(indices_.size() / 3); }
  void Visit(FieldVisitor& v) override;

 private:
  friend class PhysicsWorld;
  std::vector<Vec3> vertices_;
  std::vector<int32_t> indices_;
  // The triangles as the world's shape reads them (checked copy).
  std::vector<float> meshVertices_;
  std::vector<int32_t> meshIndices_;
  std::unique_ptr<btTriangleIndexVertexArray> meshData_;
};

}  // namespace updraft
