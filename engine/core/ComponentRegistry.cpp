#include "engine/core/ComponentRegistry.h"

#include <unordered_map>

namespace updraft {
namespace {
std::unordered_map<std::string, ComponentRegistry::Factory>& Table() {
  static std::unordered_map<std::string, ComponentRegistry::Factory> table;
  return table;
}
}  // namespace

void ComponentRegistry::Add(const char* name, Factory f) { Table()[name] = f; }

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
