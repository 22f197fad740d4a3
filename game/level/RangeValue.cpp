#include "game/level/RangeValue.h"

#include <cstdint>
#include <utility>

#include "engine/core/Random.h"

namespace updraft::game {

int32_t RangeValueInt::Random() {
  if (min == max) return min;
  PutInOrder();
  // Both bounds included; the top of the integer range cannot be exceeded.
  int32_t upper = max == INT32_MAX ? max : max + 1;
  return updraft::Random::Range(min, upper);
}

float RangeValueFloat::Random() {
  if (min == max) return min;
  PutInOrder();
  return updraft::Random::Range(min, max);
}

}  // namespace updraft::game
