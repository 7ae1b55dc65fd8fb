// The game's random numbers: MT19937 with the 1998 reference seeding, and
// GetRandom's scaling of one 32-bit output into 0..n.
#include <climits>
#include <cstdint>
#include <vector>

#include "tests/kit/kit_test_support.h"

namespace {

// The reference generator's first outputs for its default seed 4357.
constexpr uint32_t kSeed4357[] = {0xd13c8af5u, 0xffc27482u, 0x82a6958bu, 0x21ac240au};

using KitRandom = KitTest;

TEST_F(KitRandom, FollowsTheReferenceSequence) {
  Start();
  // n = INT_MAX scales by 2^31: the output without its lowest bit.
  SeedRandom(4357);
  for (uint32_t expected : kSeed4357) {
    EXPECT_EQ(static_cast<uint32_t>(GetRandom(INT_MAX)), expected >> 1);
  }
}

TEST_F(KitRandom, GetRandomScalesOneOutputIntoZeroToN) {
  Start();
  struct Case {
    int n;
    std::vector<int> expected;  // (output * (n + 1)) >> 32 for the four outputs
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 1, 1, 0}},
      {9, {8, 9, 5, 1}},
      {99, {81, 99, 51, 13}},
  };
  for (const Case& c : cases) {
    SeedRandom(4357);
    std::vector<int> got;
    for (int i = 0; i < 4; ++i) got.push_back(GetRandom(c.n));
    EXPECT_EQ(got, c.expected) << "n = " << c.n;
  }
}

TEST_F(KitRandom, ReseedingRepeatsAndIsRecorded) {
  Start();
  SeedRandom(10);
  std::vector<int> first;
  for (int i = 0; i < 1500; ++i) first.push_back(GetRandom(9));  // past two refills
  SeedRandom(10);
  KitClearCallLog();
  for (int i = 0; i < 1500; ++i) {
    ASSERT_EQ(GetRandom(9), first[i]);
    ASSERT_GE(first[i], 0);
    ASSERT_LE(first[i], 9);
  }
  ASSERT_EQ(KitCallLog().size(), 1500u);
  EXPECT_EQ(KitCallLog()[7].op, "GetRandom");
  EXPECT_EQ(KitCallLog()[7].ints, std::vector<int>{9});
  EXPECT_EQ(KitCallLog()[7].result, first[7]);
}

}  // namespace
