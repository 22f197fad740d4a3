#pragma once
#include <cstdint>

namespace updraft::game {

// How hard the phone buzzes.
enum class HapticStrength : int32_t {
  Soft = 0,
  Medium = 1,
  Hard = 2,
};

}  // namespace updraft::game
