#pragma once
// The one global, seedable generator every draw in the game goes through
// (xorshift128). The order of draws is part of the game's behaviour: the level
// layout is a pure function of its seed.
#include <cstdint>

namespace updraft {

class Random {
 public:
  struct State {
    uint32_t s0, s1, s2, s3;
    bool operator==(const State&) const = default;
  };

  static void InitState(int32_t seed);
  static State GetState();
  static void SetState(const State& state);

  // Uniform in [a, b]: both ends can be drawn. Order of a and b does not matter.
  static float Range(float a, float b);
  // Uniform in [a, b) for a < b; the second bound is never drawn, so
  // reversed bounds draw from (b, a]; returns a when b == a.
  static int32_t Range(int32_t a, int32_t b);
  // Uniform in [0, 1], both ends included.
  static float Value();
  static uint32_t NextUInt();

 private:
  static State state_;
};

// 2D gradient noise with values about 0..1 (0.5 at integer lattice points).
float PerlinNoise(float x, float y);

}  // namespace updraft
