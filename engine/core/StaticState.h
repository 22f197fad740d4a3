#pragma once
// Game-wide static state (managers, static events) registers a reset here, so
// that one call returns the whole process to a fresh start between tests.
#include <functional>

namespace updraft {

class StaticState {
 public:
  // Runs every registered reset, in registration order.
  static void ResetAll();
  static void Register(std::function<void()> reset);
};

// Registers a reset at static-initialisation time:
//   static StaticReset reset_([] { instance = {}; });
struct StaticReset {
  explicit StaticReset(std::function<void()> reset) { StaticState::Register(std::move(reset)); }
};

}  // namespace updraft
