// The millisecond clock runs in 31 bits and wraps to 0 after about 24.8 days.
// A race whose countdown, race or goal drive spans the wrap must run pass
// for pass as the same race away from it: same screens at the same passes,
// same cars, same race time, and back to the title.
#include <gtest/gtest.h>

#include "tests/support/replay_run.h"
#include "tests/support/temp_dir.h"

namespace {

// S on pass 2, Z held throughout: the race reaches the goal (a rival wins)
// and the title is back within 7000 passes.
const char* const kKeys = "2 2 S\n1 7000 Z\n";
constexpr int kFrames = 7000;
constexpr long long kWrap = 1LL << 31;

// A trace line without its last field, the clock reading it carries.
std::string WithoutTime(const std::string& line) { return line.substr(0, line.rfind(' ')); }

int FirstPassAfter(const ReplayResult& run, int after, int state) {
  for (const TracePass& p : run.passes) {
    if (p.pass > after && p.state == state) return p.pass;
  }
  return 0;
}

bool ClockWrapped(const ReplayResult& run) {
  for (std::size_t i = 1; i < run.passes.size(); ++i) {
    if (run.passes[i].tick < run.passes[i - 1].tick) return true;
  }
  return false;
}

void ExpectSamePasses(const ReplayResult& run, const ReplayResult& reference) {
  ASSERT_EQ(run.passes.size(), reference.passes.size());
  for (std::size_t i = 0; i < run.passes.size(); ++i) {
    const TracePass& a = run.passes[i];
    const TracePass& b = reference.passes[i];
    SCOPED_TRACE("pass " + std::to_string(a.pass));
    ASSERT_EQ(a.state, b.state);
    ASSERT_EQ(a.lapSec, b.lapSec);
    ASSERT_EQ(a.course, b.course);
    ASSERT_EQ(a.speed, b.speed);
    ASSERT_EQ(a.scroll, b.scroll);
    ASSERT_EQ(a.cars.size(), b.cars.size());
    for (std::size_t k = 0; k < a.cars.size(); ++k) ASSERT_EQ(WithoutTime(a.cars[k]), WithoutTime(b.cars[k]));
    ASSERT_EQ(a.hazards.size(), b.hazards.size());
    for (std::size_t k = 0; k < a.hazards.size(); ++k) {
      ASSERT_EQ(WithoutTime(a.hazards[k]), WithoutTime(b.hazards[k]));
    }
  }
}

struct WrapCase {
  const char* name;
  long long startMs;
};

TEST(ClockWrap, ARaceAcrossTheWrapRunsAsTheSameRaceAwayFromIt) {
  TempWorkDir dir(true);
  TempWorkDir::WriteBytes("score.dat", {0x2C, 0x01, 0x00, 0x00});
  ReplayResult reference = RunReplay(dir.path(), kKeys, kFrames);
  ASSERT_EQ(reference.exitCode, 0);
  int race = reference.FirstPassIn(2);
  int result = reference.FirstPassIn(3);
  ASSERT_EQ(race, 2 + 6016 / 16);
  ASSERT_GT(result, race) << "the reference race never reached the goal";
  // The race time in whole seconds, by the pass count: 16 ms a pass.
  int lapSec = reference.passes[result - 1].lapSec;
  EXPECT_NEAR(lapSec, (result - race) * 16 / 1000, 1);
  ASSERT_EQ(FirstPassAfter(reference, result, 0), result + 8000 / 16);

  // Passes 2 (S), 378 (race), ~6375 (goal) and ~6875 (title) fall at start +
  // 16 x pass; each case puts the wrap in a different stretch.
  const WrapCase cases[] = {
      {"wrap in the countdown, before the signal", kWrap - 1 - 3000},
      {"wrap after the signal", kWrap - 1 - 5000},
      {"the race starts at 0", kWrap - 378 * 16},
      {"wrap in the race", kWrap - 50000},
      {"wrap in the goal drive", kWrap - 105000},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReplayResult run = RunReplay(dir.path(), kKeys, kFrames, "--start-ms " + std::to_string(c.startMs));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(ClockWrapped(run));
    EXPECT_EQ(run.FirstPassIn(2), race);
    EXPECT_EQ(run.FirstPassIn(3), result);
    EXPECT_EQ(run.passes[result - 1].lapSec, lapSec);
    EXPECT_EQ(FirstPassAfter(run, result, 0), result + 8000 / 16);
    ExpectSamePasses(run, reference);
  }
}

}  // namespace
