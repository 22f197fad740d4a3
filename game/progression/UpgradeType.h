#pragma once
#include <cstdint>

namespace updraft::game {

// The three things coins can buy.
enum class UpgradeType : int32_t {
  Speed = 0,
  Boost = 1,
  Offline_Earning = 2,
};

}  // namespace updraft::game
