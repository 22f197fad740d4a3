#pragma once
// A behaviour or piece of data attached to a game object.
//
// Lifecycle (the engine calls what a component overrides):
//   Awake      once, when its object is first active in the hierarchy
//   OnEnable   each time it becomes enabled on an active object (after Awake)
//   Start      once, before its first Update, at the start of the next frame
//   Update / LateUpdate   every frame while enabled and active
//   OnDisable  each time it stops being enabled and active (also before OnDestroy)
//   OnDestroy  once, when it is removed at the end of the frame (only if it woke)
//   OnCollisionEnter / OnTriggerEnter   physics contacts (see engine/physics)
//   OnApplicationPause / OnApplicationQuit   platform events
// A disabled component, or one on an inactive object, gets no frame calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace updraft {

class GameObject;
class Transform;
class FieldVisitor;
class Collider;
struct Collision;

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  // Off, the frame passes this component by without calling its Update,
  // which can then stay idle for free; nothing else changes (LateUpdate and
  // every other call still come). Checked as the pass reaches it: turned on
  // by a component updated earlier in the same pass, it is updated in that
  // pass. On by default.
  void SetUpdates(bool on) { updatesOff_ = !on; }
  bool updates() const { return !updatesOff_; }

  // The type name used in scene files ("Rigidbody"); set by UPDRAFT_COMPONENT.
  virtual const char* TypeName() const = 0;
  // Declares the authored fields (see engine/io/Fields.h).
  virtual void Visit(FieldVisitor&) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent() const;

  // Runs the routine now up to its first wait; it then resumes where the
  // frame order says. Stops when this component's object is removed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

 private:
  friend class GameObject;
  friend class Scene;
  friend class ComponentRegistry;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awake_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable delivered and OnDisable not yet
  bool wantsUpdate_ = false;
  bool wantsLateUpdate_ = false;
  bool updatesOff_ = false;
  uint64_t order_ = 0;  // creation order across the scene
};

// dynamic_cast<T*> of a component, answered from a small table per T kept by
// the component's own type: for one type the answer never changes (no T, or
// a T at the same distance from the component), so only the first component
// of each type walks the type tree. Same answers as dynamic_cast, also for
// classes that are not components themselves.
namespace component_cast_detail {
struct Slot {
  const std::type_info* type = nullptr;
  std::ptrdiff_t offset = 0;
  bool found = false;
};
}  // namespace component_cast_detail

template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_base_of_v<T, Component>) {
    return c;
  } else {
    if (!c) return nullptr;
    constexpr size_t kSlots = 16;
    thread_local component_cast_detail::Slot slots[kSlots];
    const std::type_info* type = &typeid(*c);
    const auto key = reinterpret_cast<std::uintptr_t>(type);
    component_cast_detail::Slot& slot = slots[((key >> 4) ^ (key >> 9)) & (kSlots - 1)];
    if (slot.type != type) {
      T* t = dynamic_cast<T*>(c);
      slot.type = type;
      slot.found = t != nullptr;
      slot.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : 0;
      return t;
    }
    return slot.found ? reinterpret_cast<T*>(reinterpret_cast<char*>(c) + slot.offset) : nullptr;
  }
}

}  // namespace updraft

// Declares a component's scene-file type name.
#define UPDRAFT_COMPONENT(Type)                         \
 public:                                                \
  static constexpr const char* kTypeName = #Type;       \
  const char* TypeName() const override { return kTypeName; }
