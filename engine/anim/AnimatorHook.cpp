/*
 * Maps hook type names to the factories that make them; a type must be added before Create can
 * build it.
 */
#include "engine/anim/AnimatorHook.h"

#include <unordered_map>

namespace updraft {
namespace {
// Built on first use, so registration works even during static initialisation.
std::unordered_map<std::string, AnimatorHooks::Factory>& Factories() {
  static std::unordered_map<std::string, AnimatorHooks::Factory> f;
  return f;
}
}  // namespace

// Adding a name again replaces its factory.
void AnimatorHooks::Add(const char* name, Factory f) { Factories()[name] = f; }

std::unique_ptr<AnimatorStateHook> AnimatorHooks::Create(const std::string& typeName) {
  auto it = Factories().find(typeName);
  return it == Factories().end() ? nullptr : it->second();
}

bool AnimatorHooks::Has(const std::string& typeName) { return Factories().count(typeName) > 0; }

}  // namespace updraft
