/*
 * Keeps one process-wide list of reset callbacks and runs it on demand.
 */
#include "engine/core/StaticState.h"

#include <vector>

namespace updraft {
namespace {
std::vector<std::function<void()>>& Resets() {
  // Built on first use, so registrations during static initialisation find it ready.
  static std::vector<std::function<void()>> resets;
  return resets;
}
}  // namespace

void StaticState::ResetAll() {
  for (auto& reset : Resets()) reset();
}
void StaticState::Register(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

}  // namespace updraft
