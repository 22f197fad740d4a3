#pragma once
// Position, rotation and scale of a game object relative to its parent, and
// the ordered list of its children. World values are computed on demand and
// cached until this transform or one above it changes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace updraft {

class GameObject;

class Transform : public Object {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  ~Transform() override;

  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept, else the
  // local values are kept. A null parent makes this a root. Refuses (and
  // returns false) to parent under itself or its own descendants.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_[static_cast<size_t>(index)]; }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  // Direct child by name, or a "a/b/c" path of names.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* other) const;  // true for itself too
  Transform* root();

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(math::Euler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(Vec3 p, const Quat& q);

  Vec3 forward() const { return math::Forward(rotation()); }
  Vec3 up() const { return math::Up(rotation()); }
  Vec3 right() const { return math::Right(rotation()); }
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

  // Translation * rotation * scale: the matrix of a local pose, as a
  // transform builds its own (world = parent's world * this).
  static Mat4 LocalMatrix(Vec3 position, const Quat& rotation, Vec3 scale);

  const Mat4& localToWorldMatrix() const;
  // The inverse of localToWorldMatrix(), kept until the pose changes.
  const Mat4& worldToLocalMatrix() const;
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }

  // Changes whenever the world pose may have changed; lets physics and the
  // renderer skip transforms that did not move. A move stamps only the
  // transform moved (from one counter for all of them, so a later stamp is
  // always larger); the version is the latest stamp on the way up to the
  // root, so a move above reaches every transform below it without a walk.
  uint32_t version() const {
    uint64_t v = stamp_;
    for (const Transform* p = parent_; p; p = p->parent_) v = v < p->stamp_ ? p->stamp_ : v;
    return static_cast<uint32_t>(v);
  }
  // A watched transform (physics watches those of static colliders) counts
  // its changes, and its parents' that move it, in watchedChangeCount():
  // when that has not moved, no watched version() has either, so a scan for
  // moved statics can be skipped while the camera and bodies move.
  void Watch(bool on) const;
  static uint64_t watchedChangeCount();
  bool watched() const { return watchers_ > 0; }
  bool watchedAtOrBelow() const { return watchedBelow_ > 0; }
  // The transforms whose moves counted in watchedChangeCount() after it read
  // `since` (each once, latest move first; a move of a transform above
  // watched ones lists that transform, not those below it). False when the
  // record of moves does not reach back that far: only the last few hundred
  // transforms to move are remembered.
  static bool WatchedMovesSince(uint64_t since, std::vector<const Transform*>& out);

 private:
  friend class GameObject;
  friend class Scene;
  // This transform moved (or changed parent): stamps it and marks its world
  // values, and those of everything below, for recomputing.
  void MarkDirty();
  void MarkWorldDirty() const;
  void Detach();
  // Off its parent without a move, for an object being removed: only the
  // watch counts above it are kept right.
  void DropParent();
  void AddWatchedAbove(int delta) const;
  void RecordWatchedMove();
  void Refresh() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1.0f};
  mutable Mat4 world_{1.0f};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Mat4 inverse_{1.0f};
  mutable bool dirty_ = true;
  mutable bool inverseReady_ = false;  // inverse_ is world_'s
  mutable uint16_t watchers_ = 0;  // bookkeeping, not pose
  // Watchers on this transform and below it: a move here counts in
  // watchedChangeCount() when this is not zero.
  mutable uint32_t watchedBelow_ = 0;
  uint32_t moveEntry_ = UINT32_MAX;  // its place in the record of watched moves
  uint64_t stamp_ = 0;  // last, where physics prefetches it
};

}  // namespace updraft
