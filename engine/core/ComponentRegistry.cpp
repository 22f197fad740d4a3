#include "engine/core/ComponentRegistry.h"

#include <unordered_map>

namespace updraft {
namespace {
std::unordered_map<std::string, ComponentRegistry::Factory>& Table() {
  static std::unordered_map<std::string, ComponentRegistry::Factory> table;
  return table;
}

// Factories by the address of a type's own name (its kTypeName): copying a
// template asks for each of its components' types by that name, thousands of
// times in a level's build, and the address finds it without making and
// hashing a string each time.
std::unordered_map<const char*, ComponentRegistry::Factory>& ByAddress() {
  static std::unordered_map<const char*, ComponentRegistry::Factory> table;
  return table;
}
}  // namespace

void ComponentRegistry::Add(const char* name, Factory f) {
  Table()[name] = f;
  ByAddress().clear();  // a type registered again may bring another factory
}

std::unique_ptr<Component> ComponentRegistry::CreateSameType(const Component& original) {
  const char* name = original.TypeName();
  auto& cache = ByAddress();
  if (auto it = cache.find(name); it != cache.end()) return it->second();
  auto it = Table().find(name);
  if (it == Table().end()) return nullptr;
  cache.emplace(name, it->second);
  return it->second();
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
  auto it = Table().find(typeName);
  return it == Table().end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(const std::string& typeName) { return Table().count(typeName) > 0; }

void ComponentRegistry::SetFrameCalls(Component& c, bool update, bool lateUpdate) {
  c.wantsUpdate_ = update;
  c.wantsLateUpdate_ = lateUpdate;
}

}  // namespace updraft
