#pragma once
// The game's clock in a benchmark: a fixed date that moves with game time, so
// the same race is flown (the same scenery and rivals dealt) whenever the
// benchmark runs.
#include <cstdint>

#include "engine/core/Time.h"
#include "engine/io/Clock.h"

namespace updraft::bench {

class FixedRaceClock : public ClockSource {
 public:
  int64_t NowTicks() override {
    return Clock::ToTicks(DateTime{2026, 1, 1, 12, 0, 0, 0}) +
           static_cast<int64_t>(static_cast<double>(Time::time()) * Clock::kTicksPerSecond);
  }
};

}  // namespace updraft::bench
