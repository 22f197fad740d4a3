#pragma once
// Base of everything a Ref<T> can point at (game objects and components).
//
// Destruction rule: Destroy() only marks an object (and, for a game object,
// its whole subtree). A marked object answers IsDestroyed() == true at once
// and gets no further frame, physics or routine calls, but it still exists
// until the end of the frame: Refs to it read non-empty and its fields can be
// read. At the end of the frame the engine calls OnDisable and OnDestroy,
// removes it, and from then on every Ref to it reads empty. Destroying a marked
// object again does nothing.
#include <memory>

namespace updraft {

class Object;

// Shared by every Ref to one object; cleared when the object is removed.
struct ObjectHandle {
  Object* target;
};

class Object {
 public:
  Object() : handle_(std::make_shared<ObjectHandle>(ObjectHandle{this})) {}
  virtual ~Object() { handle_->target = nullptr; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }
  // True from the moment Destroy was asked for.
  bool IsDestroyed() const { return destroyed_; }

 protected:
  friend class Scene;
  bool destroyed_ = false;

 private:
  std::shared_ptr<ObjectHandle> handle_;
};

}  // namespace updraft
