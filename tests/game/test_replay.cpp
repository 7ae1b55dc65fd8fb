// Whole runs of the real game through the headless harness: the frame loop's
// ends, its pacing, and a full cycle from title to race to result and back.
#include <gtest/gtest.h>

#include "tests/support/replay_run.h"
#include "tests/support/temp_dir.h"

namespace {

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override { TempWorkDir::WriteBytes(Path("score.dat"), {0x2C, 0x01, 0, 0}); }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
  TempWorkDir dir{true};
};

TEST_F(ReplayTest, EscapeOnTheFirstPassDrawsNothingAndEndsCleanly) {
  ReplayResult run = RunReplay(dir.path(), "1 1 Escape\n", 100);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.passes.empty());
}

TEST_F(ReplayTest, AWindowClosedBeforeTheFirstPassRunsNoPass) {
  ReplayResult run = RunReplay(dir.path(), "", 0);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.passes.empty());
}

TEST_F(ReplayTest, EveryPassLasts16MsOfTheScriptedClock) {
  ReplayResult run = RunReplay(dir.path(), "", 5, "--start-ms 5000");
  ASSERT_EQ(run.passes.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(run.passes[i].pass, i + 1);
    EXPECT_EQ(run.passes[i].tick, 5016 + 16 * i);
    EXPECT_EQ(run.passes[i].state, 0);
    EXPECT_EQ(run.passes[i].cars.size(), 8u);
  }
}

TEST_F(ReplayTest, AMalformedKeyScriptIsRefusedNamingTheLine) {
  for (const char* bad : {"1 x S\n", "5 2 S\n", "1 3 Jump\n", "1 3\n"}) {
    SCOPED_TRACE(bad);
    ReplayResult run = RunReplay(dir.path(), std::string("# fine\n\n") + bad, 10);
    EXPECT_EQ(run.exitCode, 2);
    std::ifstream err(Path("stderr.txt"));
    std::string message((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(message.find("keys.txt:3"), std::string::npos) << message;
  }
}

TEST_F(ReplayTest, AMissingAssetShowsTheLoadBoxAndRunsNoPass) {
  std::filesystem::remove(Path("ptn_road_mini.png"));
  ReplayResult run = RunReplay(dir.path(), "", 10);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.events, std::vector<std::string>{"box LOAD FILE ERROR"});
  EXPECT_TRUE(run.passes.empty());
}

// S on pass 2; the player holds Z from the start to the end and steers nowhere.
TEST_F(ReplayTest, AWholeCycleRunsTitleCountdownRaceResultAndBackToTitle) {
  ReplayResult run = RunReplay(dir.path(), "2 2 S\n2 20000 Z\n", 20000);
  ASSERT_EQ(run.exitCode, 0);
  int countdown = run.FirstPassIn(1), race = run.FirstPassIn(2), result = run.FirstPassIn(3);
  ASSERT_EQ(countdown, 2);
  // The race begins on the first pass more than 6000 ms after the S key.
  EXPECT_EQ(race, 2 + 6016 / 16);
  ASSERT_GT(result, race);
  int backToTitle = 0;
  for (const TracePass& p : run.passes) {
    if (p.pass > result && p.state == 0) {
      backToTitle = p.pass;
      break;
    }
  }
  ASSERT_GT(backToTitle, result);
  // The goal drive lasts 8000 ms: the title follows the first result frame at 8000 or later.
  EXPECT_EQ(backToTitle - result, 8000 / 16);
  const TracePass& raceEnd = run.passes[result - 2];
  EXPECT_EQ(raceEnd.state, 2);
  EXPECT_EQ(run.passes[result - 1].lapSec, raceEnd.lapSec);
  // Sound cues in order: ignition and engine at S, signal, then engine stop and goal.
  std::vector<std::string> cues;
  for (const std::string& e : run.events) {
    if (e.rfind("play", 0) == 0 || e.rfind("stop", 0) == 0) cues.push_back(e);
  }
  ASSERT_GE(cues.size(), 5u);
  EXPECT_EQ(cues[0], "play 0 once");
  EXPECT_EQ(cues[1], "play 2 loop");
  EXPECT_EQ(cues[2], "play 1 once");
  EXPECT_EQ(cues[cues.size() - 2], "stop 2");
  EXPECT_EQ(cues.back(), "play 5 once");
}

}  // namespace
