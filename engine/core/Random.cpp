/*
 * Produces the game's random numbers from one shared four-word state, and separately a repeatable
 * 2D noise. Value and both Range overloads draw through NextUInt, which moves the state on by one
 * step, so an added or dropped call shifts all later draws until the state is set again.
 * PerlinNoise depends only on its arguments and leaves that state alone.
 */
#include "engine/core/Random.h"

#include <cmath>

#include "engine/core/StaticState.h"

namespace updraft {

Random::State Random::state_{};

namespace {
// Seeds are spread over the four state words by a multiplier chain, so that
// nearby seeds give unrelated sequences; the state is never all zero.
constexpr uint32_t kMul = 1812433253u;
StaticReset reset_([] { Random::InitState(0); });
}  // namespace

// The products wrap modulo 2^32. Seed 0 gives the words 0, 1, 1812433254 and so on: a zero first
// word always makes the second 1.
void Random::InitState(int32_t seed) {
  uint32_t s = static_cast<uint32_t>(seed);
  state_.s0 = s;
  state_.s1 = state_.s0 * kMul + 1;
  state_.s2 = state_.s1 * kMul + 1;
  state_.s3 = state_.s2 * kMul + 1;
}

Random::State Random::GetState() { return state_; }
// Taken as it is: from four zero words NextUInt would return 0 forever.
void Random::SetState(const State& state) { state_ = state; }

uint32_t Random::NextUInt() {
  // Must read s0 before the words move down one place below.
  uint32_t t = state_.s0 ^ (state_.s0 << 11);
  state_.s0 = state_.s1;
  state_.s1 = state_.s2;
  state_.s2 = state_.s3;
  state_.s3 = state_.s3 ^ (state_.s3 >> 19) ^ t ^ (t >> 8);
  return state_.s3;
}

float Random::Value() {
  // 23 random bits over 2^23 - 1 steps: 0 and 1 are both reachable.
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

// Takes one draw even when a equals b, unlike the integer overload. Swapping the bounds mirrors
// the result: with t = 0.25, Range(2, 4) is 2.5 and Range(4, 2) is 3.5.
float Random::Range(float a, float b) {
  float t = Value();
  return b * t + a * (1.0f - t);
}

int32_t Random::Range(int32_t a, int32_t b) {
  // Returns without a draw, so the sequence does not move on; this also keeps the span below from
  // being zero.
  if (a == b) return a;
  int64_t lo = a < b ? a : b;
  // The span can reach 4294967295, too large for int32_t. For Range(3, 7) it is 4, and a draw of
  // 10 leaves r = 2, giving 5.
  int64_t span = static_cast<int64_t>(a < b ? b : a) - lo;
  int64_t r = static_cast<int64_t>(NextUInt() % static_cast<uint64_t>(span));
  // Reversed bounds draw from (b, a]: the upper end (a) is still excluded
  // in terms of the first argument's direction.
  return a < b ? static_cast<int32_t>(lo + r) : static_cast<int32_t>(a - r);
}

namespace {
// Ken Perlin's reference permutation, repeated.
const int kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
// The mask also wraps negative indices (-1 becomes 255), so the noise repeats every 256 units
// along each axis.
int P(int i) { return kPerm[i & 255]; }
// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so neighbouring cells join
// without a visible crease.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low three bits of the hash pick one of eight directions; the result is its dot product with
// the offset (x, y) from a cell corner.
float Grad(int hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}
}  // namespace

float PerlinNoise(float x, float y) {
  // Floor, not a plain cast, keeps the offset inside the cell for negative input: x = -0.25 lies
  // in cell -1 at offset 0.75.
  float fx = std::floor(x), fy = std::floor(y);
  int xi = static_cast<int>(fx), yi = static_cast<int>(fy);
  float xf = x - fx, yf = y - fy;
  float u = Fade(xf), v = Fade(yf);
  int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1);
  int ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
  // Blend along x on the cell's lower edge, then on its upper edge, then between the two along y.
  float x1 = Grad(aa, xf, yf) + (Grad(ba, xf - 1, yf) - Grad(aa, xf, yf)) * u;
  float x2 = Grad(ab, xf, yf - 1) + (Grad(bb, xf - 1, yf - 1) - Grad(ab, xf, yf - 1)) * u;
  float n = x1 + (x2 - x1) * v;  // about -1..1
  float r = (n + 1.0f) * 0.5f;
  return r < 0 ? 0 : (r > 1 ? 1 : r);
}

}  // namespace updraft
