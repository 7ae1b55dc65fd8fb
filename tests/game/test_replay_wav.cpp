// The harness's --wav: the kit's mix of a whole run, made as the scripted
// clock advances and written at the end, while the trace stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/replay_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"

namespace {

constexpr int kStartMs = 1000000;  // the harness's first clock value

class ReplayWav : public ::testing::Test {
 protected:
  void SetUp() override { FreshBestTime(); }
  // Every run starts from the same best time, so that runs compare.
  void FreshBestTime() { TempWorkDir::WriteBytes(Path("score.dat"), {0x2C, 0x01, 0, 0}); }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
  TempWorkDir dir{true};
};

// The player's winning race: crashes, slips and contacts over the engine at
// top revs, the goal fanfare, and back to the title.
std::string WinningKeys() {
  std::ifstream in(std::string(ZORVA_SOURCE_DIR) + "/tests/faults/player_wins.keys");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The clock value at which the first sound is played: events are written as
// they happen, after the line of the pass before theirs.
int FirstPlayTick(const ReplayResult& run) {
  int tick = kStartMs;
  for (const std::string& line : run.lines) {
    if (line.rfind("F ", 0) == 0) tick = std::stoi(line.substr(line.find(' ', 2) + 1));
    if (line.rfind("E play ", 0) == 0) return tick;
  }
  return -1;
}

TEST_F(ReplayWav, AWholeRaceIsMixedAsLongAsTheClockRanAndNeverAtFullScale) {
  const std::string keys = WinningKeys();
  ASSERT_FALSE(keys.empty());
  ReplayResult plain = RunReplay(dir.path(), keys, 6100);
  FreshBestTime();
  ReplayResult mixed = RunReplay(dir.path(), keys, 6100, "--wav race.wav");
  ASSERT_EQ(mixed.exitCode, 0);
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_EQ(mixed.passes.size(), 6100u);
  EXPECT_TRUE(mixed.lines == plain.lines) << "the trace changed with --wav";

  WavRead wav = ReadWav(Path("race.wav"));  // relative to where the harness started
  ASSERT_EQ(wav.error, "");
  const auto elapsedMs = static_cast<uint64_t>(mixed.passes.back().tick - kStartMs);
  EXPECT_EQ(wav.Frames(), elapsedMs * 44100 / 1000);
  auto fullScale = std::count_if(wav.stereo.begin(), wav.stereo.end(),
                                 [](int16_t s) { return s == 32767 || s == -32768; });
  EXPECT_EQ(fullScale, 0);

  // Silent until the first sound's clock value, heard from there on.
  int tick = FirstPlayTick(mixed);
  ASSERT_GT(tick, kStartMs);
  const auto from = static_cast<std::size_t>(tick - kStartMs) * 44100 / 1000;
  ASSERT_LT(from + 441, wav.Frames());
  auto begin = wav.stereo.begin();
  EXPECT_TRUE(std::all_of(begin, begin + long(2 * from), [](int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::any_of(begin + long(2 * from), begin + long(2 * (from + 441)),
                          [](int16_t s) { return s != 0; }));
}

// A WAV that cannot be written fails the run by name; the trace is whole, and
// nothing is left half-written where it was to go.
TEST_F(ReplayWav, AWavThatCannotBeWrittenFailsTheRunByName) {
  std::filesystem::create_directory(Path("taken.wav"));
  for (const std::string& target : {Path("no-such-dir/race.wav"), Path("taken.wav")}) {
    SCOPED_TRACE(target);
    ReplayResult run = RunReplay(dir.path(), "", 50, "--wav " + target);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.passes.size(), 50u);
    std::ifstream err(Path("stderr.txt"));
    std::string message((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(message.find(target), std::string::npos) << message;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("taken.wav")));
}

}  // namespace
