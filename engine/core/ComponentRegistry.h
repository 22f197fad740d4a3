#pragma once
// Component types by scene-file name, so scene files and template copies can
// make components they only know by name. Every module lists its components
// in one registration function (see e.g. RegisterCoreComponents); a test
// loads every authored scene and template, so a missing entry shows at once.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Component.h"

namespace updraft {

class ComponentRegistry {
 public:
  using Factory = std::unique_ptr<Component> (*)();

  template <class T>
  static void Register() {
    Add(T::kTypeName, &Make<T>);
  }
  // A new, unattached component of the named type, or null if unknown.
  static std::unique_ptr<Component> Create(const std::string& typeName);
  // A new component of the same registered type as `original` (null if its
  // type is not registered): what copying a template does for each component.
  static std::unique_ptr<Component> CreateSameType(const Component& original);
  static bool Has(const std::string& typeName);

  template <class T>
  static std::unique_ptr<Component> Make() {
    auto c = std::make_unique<T>();
    SetFrameCalls(*c, !std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>,
                  !std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>);
    return c;
  }

 private:
  static void Add(const char* name, Factory f);
  static void SetFrameCalls(Component& c, bool update, bool lateUpdate);
};

}  // namespace updraft
