// The game's random numbers: MT19937 with its 1998 reference seeding (each
// state word 69069 times the one before), so seed 10 always plays the same.
#include "kit/kit_core.h"

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7fffffffu;

struct Twister {
  uint32_t mt[kN];
  int index = kN;
  void Seed(uint32_t seed) {
    mt[0] = seed;
    for (int i = 1; i < kN; ++i) {
      mt[i] = 69069u * mt[i - 1];
    }
    index = kN;
  }
  Twister() { Seed(4357u); }  // the reference default, for a draw before any seeding
};

Twister& Generator() {
  static Twister twister;
  return twister;
}

uint32_t Mix(uint32_t upper, uint32_t lower, uint32_t far) {
  uint32_t y = (upper & kUpper) | (lower & kLower);
  return far ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrixA : 0u);
}

void Refill(Twister& g) {
  for (int k = 0; k < kN; ++k) {
    g.mt[k] = Mix(g.mt[k], g.mt[(k + 1) % kN], g.mt[(k + kM) % kN]);
  }
  g.index = 0;
}

uint32_t Next() {
  Twister& g = Generator();
  if (g.index >= kN) {
    Refill(g);
  }
  uint32_t y = g.mt[g.index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

}  // namespace

void KitSeedQuietly(uint32_t seed) { Generator().Seed(seed); }

void SeedRandom(uint32_t seed) {
  KitLog("SeedRandom", {static_cast<int>(seed)});
  Generator().Seed(seed);
}

// (next * (n + 1)) >> 32: 0 to n inclusive.
int GetRandom(int n) {
  uint64_t range = static_cast<uint32_t>(static_cast<int64_t>(n) + 1);
  int result = static_cast<int>((static_cast<uint64_t>(Next()) * range) >> 32);
  KitLog("GetRandom", {n}, result);
  return result;
}
