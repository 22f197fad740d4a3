#pragma once
// Hooks attached to animator states: small C++ classes, registered by name,
// that the animator runs whenever their state is entered (and, if they want,
// every frame in it and when it is left). Each animator makes its own
// instances, filled from the fields authored in the controller asset:
//   "hooks": [{"type": "AnimatorDraftInt", "maxCount": 3, "animationKey": "Variant"}]
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/Fields.h"

namespace updraft {

class Animator;

struct AnimatorStateInfo {
  std::string name;
  int stateIndex = -1;
  float normalizedTime = 0.0f;  // state time / clip length; counts on past 1 for loops
  float length = 0.0f;          // seconds
  float speed = 1.0f;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

class AnimatorStateHook {
 public:
  virtual ~AnimatorStateHook() = default;
  virtual const char* TypeName() const = 0;
  virtual void Visit(FieldVisitor&) {}
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
  virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layerIndex) {}
};

class AnimatorHooks {
 public:
  using Factory = std::unique_ptr<AnimatorStateHook> (*)();
  template <class T>
  static void Register() {
    Add(T::kTypeName, [] { return std::unique_ptr<AnimatorStateHook>(std::make_unique<T>()); });
  }
  // A new hook of the named type, or null when no such type is registered.
  static std::unique_ptr<AnimatorStateHook> Create(const std::string& typeName);
  static bool Has(const std::string& typeName);

 private:
  static void Add(const char* name, Factory f);
};

}  // namespace updraft

// Declares a hook's type name, as the controller asset spells it.
#define UPDRAFT_STATE_HOOK(Type)                    \
 public:                                            \
  static constexpr const char* kTypeName = #Type;   \
  const char* TypeName() const override { return kTypeName; }
