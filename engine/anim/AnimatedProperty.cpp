/*
 * Finds the float behind an animated property name. The target's live components are asked first,
 * and the resolver functions, kept in one process-wide list, get their turn if none of them
 * answers.
 */
#include "engine/anim/AnimatedProperty.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"

namespace updraft {
namespace {
// A function-local static is built on first use, so a resolver may be registered during another
// file's static initialisation.
std::vector<AnimatedProperties::Resolver>& Resolvers() {
  static std::vector<AnimatedProperties::Resolver> r;
  return r;
}
}  // namespace

void AnimatedProperties::RegisterResolver(Resolver resolver) {
  auto& r = Resolvers();
  if (std::find(r.begin(), r.end(), resolver) == r.end()) r.push_back(resolver);
}

FloatBinding AnimatedProperties::Resolve(GameObject& target, std::string_view name) {
  for (auto& c : target.components()) {
    if (c->IsDestroyed()) continue;
    if (auto* a = dynamic_cast<AnimatedFloats*>(c.get()))
      if (float* v = a->AnimatedFloat(name)) return FloatBinding{c.get(), v};
  }
  for (auto r : Resolvers())
    if (FloatBinding b = r(target, name); b.value) return b;
  return {};
}

}  // namespace updraft
