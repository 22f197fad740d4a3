#pragma once
// Float properties that clips can animate by name ("alpha" of a UI group).
// A component offers them by also deriving from AnimatedFloats; modules can
// register a resolver that supplies one where none is authored (the UI adds
// a group for "alpha").
#include <string_view>

namespace updraft {

class GameObject;
class Object;

class AnimatedFloats {
 public:
  virtual ~AnimatedFloats() = default;
  // The property's storage, or null when this component has no such property.
  virtual float* AnimatedFloat(std::string_view name) = 0;
};

struct FloatBinding {
  Object* owner = nullptr;  // the component that holds `value`
  float* value = nullptr;
};

class AnimatedProperties {
 public:
  using Resolver = FloatBinding (*)(GameObject& target, std::string_view name);
  static void RegisterResolver(Resolver resolver);
  // The first component of `target` offering `name`, else the first
  // resolver's answer; empty when nothing offers it.
  static FloatBinding Resolve(GameObject& target, std::string_view name);
};

}  // namespace updraft
