// The real clock and sleep that pace the game's passes (no kit start-up
// needed): a sleep lasts about what was asked, and the tick follows it.
#include <algorithm>
#include <chrono>

#include "tests/kit/kit_test_support.h"

namespace {

TEST(KitClock, RealSleepLastsAboutAsAskedAndTheTickFollows) {
  KitUseWindow();
  using Clock = std::chrono::steady_clock;
  for (int ms : {1, 3, 7}) {
    // Every sleep lasts at least as asked; a busy machine wakes any one of
    // them late, so only the best of a few tries must be near it.
    double leastSlept = 1e9;
    int leastTicked = 1 << 30;
    for (int attempt = 0; attempt < 5; ++attempt) {
      int tickBefore = GetTickMs();
      Clock::time_point before = Clock::now();
      SleepMs(ms);
      double slept = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
      int ticked = (GetTickMs() - tickBefore) & 0x7FFFFFFF;
      EXPECT_GE(slept, ms) << ms;
      EXPECT_GE(ticked, ms - 1) << ms;
      leastSlept = std::min(leastSlept, slept);
      leastTicked = std::min(leastTicked, ticked);
    }
    EXPECT_LT(leastSlept, ms + 30.0) << ms;
    EXPECT_LE(leastTicked, ms + 31) << ms;
  }
  int tick = GetTickMs();
  EXPECT_GE(tick, 0);
}

}  // namespace
