// The millisecond clock and the pacing sleep. Headless, both follow the
// scripted clock instead of the real one.
#include <time.h>

#include <cerrno>

#include "kit/kit_core.h"

int GetTickMs() {
  if (KitHeadlessChosen()) {
    return KitScriptedTick();
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<int>(ms & 0x7FFFFFFFu);
}

// An absolute deadline, so that a signal cannot stretch the wait.
void SleepMs(int ms) {
  KitLog("SleepMs", {ms});
  if (ms <= 0) {
    return;
  }
  if (KitHeadlessChosen()) {
    KitAdvanceScriptedClock(ms);
    return;
  }
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
