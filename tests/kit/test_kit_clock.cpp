// The real clock and sleep that pace the game's passes (no kit start-up
// needed): a sleep lasts about what was asked, and the tick follows it.
#include <chrono>

#include "tests/kit/kit_test_support.h"

namespace {

TEST(KitClock, RealSleepLastsAboutAsAskedAndTheTickFollows) {
  KitUseWindow();
  using Clock = std::chrono::steady_clock;
  for (int ms : {1, 3, 7}) {
    int tickBefore = GetTickMs();
    Clock::time_point before = Clock::now();
    SleepMs(ms);
    double slept = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    int ticked = (GetTickMs() - tickBefore) & 0x7FFFFFFF;
    EXPECT_GE(slept, ms) << ms;
    EXPECT_LT(slept, ms + 30.0) << ms;  // loose: a busy machine may be late
    EXPECT_GE(ticked, ms - 1) << ms;
    EXPECT_LE(ticked, ms + 31) << ms;
  }
  int tick = GetTickMs();
  EXPECT_GE(tick, 0);
}

}  // namespace
