// The best-time file as the player may leave it: missing, empty, short, long,
// a directory, read-only, or in a working directory that cannot be written;
// started and left at the title, or raced to a win by the player. The
// harness shows the boxes and the best time the game holds.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::Bytes;

enum class Setup { kMissing, kBytes, kDirectory, kReadOnlyFile, kReadOnlyDir };

struct ScoreCase {
  const char* name;
  Setup setup;
  Bytes content;                   // the file's bytes, where there is one
  bool playerWins;                 // raced to a win, else left at the title
  std::vector<std::string> boxes;  // every box, in order
  std::optional<int> best;         // the best time on the first and the last frame; none: no frame
  std::optional<int> bestAfterWin;
  std::optional<Bytes> after;      // the file afterwards; none: no file
};

const char* const kLoadBox = "box Load File Error : score.dat";
const char* const kSaveBox = "box Save File Error : score.dat";
const char* const kLoadFailed = "box LOAD FILE ERROR";

// The player's winning race (see the key file): a race time of 82 s, and
// 500 result frames of 16 ms for the 8-second goal drive.
constexpr int kWinSec = 82;
constexpr int kWinFrames = 6040;
constexpr int kResultFrames = 8000 / 16;

std::string WinningKeys() {
  std::ifstream in(std::string(ZORVA_SOURCE_DIR) + "/tests/faults/player_wins.keys");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Boxes(const ReplayResult& run) {
  std::vector<std::string> boxes;
  for (const std::string& e : run.events) {
    if (e.rfind("box ", 0) == 0) boxes.push_back(e);
  }
  return boxes;
}

// The game's own files in `game`, with score.dat as the case has it.
void Prepare(const ScoreCase& c, const fs::path& game) {
  fs::create_directory(game);
  faults::CopyAssets(game);
  fs::path score = game / "score.dat";
  if (c.setup == Setup::kDirectory) {
    fs::create_directory(score);
  } else if (c.setup != Setup::kMissing && (c.setup != Setup::kReadOnlyDir || !c.content.empty())) {
    TempWorkDir::WriteBytes(score.string(), c.content);
    faults::GiveToRunner(score);  // the player's own file
  }
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms readExec = readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if (c.setup == Setup::kReadOnlyFile) faults::SetMode(score, readOnly);
  if (c.setup == Setup::kReadOnlyDir) {
    faults::SetMode(game, readExec);
  } else {
    faults::GiveToRunner(game);  // the player may write in the directory
  }
}

TEST(ScoreFaults, EachBrokenBestTimeFileGivesItsBoxesAndBestTime) {
  ASSERT_TRUE(!faults::RunningAsRoot() || faults::SetprivAvailable())
      << "setpriv (util-linux) is needed to run the read-only cases as an unprivileged user";
  const std::string winningKeys = WinningKeys();
  ASSERT_FALSE(winningKeys.empty());
  const Bytes k300 = {0x2C, 0x01, 0x00, 0x00};
  const Bytes kLong = {0xFA, 0x00, 0x00, 0x00, 0x09, 0x09, 0x09};
  const Bytes k200 = {0xC8, 0x00, 0x00, 0x00};
  const Bytes kWin = {kWinSec, 0x00, 0x00, 0x00};
  const std::vector<std::string> kNoBox;
  const std::vector<std::string> kCannotStart = {kLoadBox, kSaveBox, kLoadFailed};
  const std::vector<std::string> kSaveEveryResultFrame(kResultFrames, kSaveBox);
  const ScoreCase cases[] = {
      {"missing: created holding 300", Setup::kMissing, {}, false, {kLoadBox}, 300, {}, k300},
      {"empty", Setup::kBytes, {}, false, kNoBox, 0, {}, Bytes{}},
      {"empty, a win cannot beat 0", Setup::kBytes, {}, true, kNoBox, 0, 0, Bytes{0, 0, 0, 0}},
      {"two bytes 2C 01", Setup::kBytes, {0x2C, 0x01}, false, kNoBox, 300, {}, Bytes{0x2C, 0x01}},
      {"seven bytes", Setup::kBytes, kLong, false, kNoBox, 250, {}, kLong},
      {"seven bytes, a win leaves four", Setup::kBytes, kLong, true, kNoBox, 250, kWinSec, kWin},
      {"a directory", Setup::kDirectory, {}, false, kCannotStart, std::nullopt, {}, std::nullopt},
      {"read-only file", Setup::kReadOnlyFile, k200, false, kNoBox, 200, {}, k200},
      {"read-only file, a win", Setup::kReadOnlyFile, k200, true, kSaveEveryResultFrame, 200, kWinSec, k200},
      {"read-only directory, no file", Setup::kReadOnlyDir, {}, false, kCannotStart, std::nullopt, {},
       std::nullopt},
      // The new time goes to a temporary file first, which a read-only
      // directory refuses, though the file itself could be written.
      {"read-only directory, writable file, a win", Setup::kReadOnlyDir, k200, true, kSaveEveryResultFrame,
       200, kWinSec, k200},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir outer(false);
    fs::path game = outer.path() / "game";
    Prepare(c, game);
    faults::UnprivilegedHarness harness(outer.path());

    ReplayResult run = c.playerWins ? harness.Run(game, winningKeys, kWinFrames) : harness.Run(game, "", 3);

    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> boxes = Boxes(run);
    EXPECT_EQ(boxes.size(), c.boxes.size());
    EXPECT_TRUE(boxes == c.boxes) << (boxes.empty() ? "no box" : boxes[0]);
    if (c.best) {
      ASSERT_FALSE(run.passes.empty());
      EXPECT_EQ(run.passes.front().bestSec, *c.best);
      EXPECT_EQ(run.passes.back().bestSec, c.bestAfterWin.value_or(*c.best));
    } else {
      EXPECT_TRUE(run.passes.empty());
    }
    if (c.playerWins) {
      // The race was the player's: a goal, and the title after the drive.
      int result = run.FirstPassIn(3);
      ASSERT_GT(result, 0);
      EXPECT_EQ(run.passes[result - 1].lapSec, kWinSec);
      EXPECT_EQ(run.passes.back().state, 0);
    }
    fs::path score = game / "score.dat";
    if (c.after) {
      EXPECT_EQ(TempWorkDir::ReadBytes(score.string()), *c.after);
    } else if (c.setup != Setup::kDirectory) {
      EXPECT_FALSE(fs::exists(score));
    }
    EXPECT_FALSE(fs::exists(game / "score.dat.tmp"));
    fs::permissions(game, fs::perms::owner_all);  // so that the directory can go
  }
}

}  // namespace
