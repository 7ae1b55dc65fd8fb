// The best-time file as the player may leave it: missing, empty, short, long,
// a directory, read-only, write-only, a FIFO, a link to a file elsewhere,
// shared by a group, or in a working directory that cannot be written;
// beside it a temporary file
// left behind, a FIFO or a link in its place. Started and left at the title,
// or raced to a win by the player. The harness shows the boxes and the best
// time the game holds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>
#include <iterator>
#include <optional>

#include "tests/faults/fault_support.h"

namespace {

namespace fs = std::filesystem;
using faults::Bytes;

enum class Setup {
  kMissing, kBytes, kDirectory, kReadOnlyFile, kReadOnlyDir, kWriteOnlyFile, kPrivateFile, kFifo,
  kStaleTemp, kFifoTemp, kLinkedTemp, kLinkedFile, kGroupFile
};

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

// A file of the player's, as the harness's user sees it.
void PlayersFile(const fs::path& path, const Bytes& bytes) {
  TempWorkDir::WriteBytes(path.string(), bytes);
  faults::GiveToRunner(path);
}

void PlayersFifo(const fs::path& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  faults::GiveToRunner(path);
}

const fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
const fs::perms kGroupShared = kPrivate | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read;

// Another player's best time, shared with the harness's user by a group, in
// a folder that group may write; as root the other player is uid 65533.
void GroupsFile(const fs::path& folder, const fs::path& score, const Bytes& bytes) {
  gid_t group = faults::SharedGroup();
  uid_t owner = faults::RunningAsRoot() ? 65533 : geteuid();
  TempWorkDir::WriteBytes(score.string(), bytes);
  ASSERT_EQ(chown(score.c_str(), owner, group), 0);
  faults::SetMode(score, kGroupShared);
  ASSERT_EQ(chown(folder.c_str(), static_cast<uid_t>(-1), group), 0);
  faults::SetMode(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                              fs::perms::others_exec);
}

// Another file of the player's outside the game's folder, and the folder
// that holds the real best time when score.dat links to it.
const Bytes kElsewhere = {'m', 'i', 'n', 'e'};
fs::path Elsewhere(const fs::path& outer) { return outer / "elsewhere.txt"; }
fs::path KeptBest(const fs::path& outer) { return outer / "keep" / "best.dat"; }

// score.dat and what lies beside it, as the case has them.
void PrepareScore(const ScoreCase& c, const fs::path& outer, const fs::path& game) {
  fs::path score = game / "score.dat";
  fs::path temp = game / "score.dat.tmp";
  switch (c.setup) {
    case Setup::kMissing: break;
    case Setup::kDirectory: fs::create_directory(score); break;
    case Setup::kFifo: PlayersFifo(score); break;
    case Setup::kReadOnlyDir:
      if (!c.content.empty()) PlayersFile(score, c.content);
      break;
    case Setup::kGroupFile: GroupsFile(game, score, c.content); break;
    case Setup::kLinkedFile:
      fs::create_directory(KeptBest(outer).parent_path());
      faults::GiveToRunner(KeptBest(outer).parent_path());
      PlayersFile(KeptBest(outer), c.content);
      faults::SetMode(KeptBest(outer), kPrivate);
      fs::create_symlink("../keep/best.dat", score);
      break;
    default: PlayersFile(score, c.content); break;
  }
  if (c.setup == Setup::kStaleTemp) PlayersFile(temp, {9, 9});
  if (c.setup == Setup::kFifoTemp) PlayersFifo(temp);
  if (c.setup == Setup::kLinkedTemp) {
    PlayersFile(Elsewhere(outer), kElsewhere);
    fs::create_symlink(Elsewhere(outer), temp);
  }
  if (c.setup == Setup::kWriteOnlyFile) faults::SetMode(score, fs::perms::owner_write);
  if (c.setup == Setup::kPrivateFile) faults::SetMode(score, kPrivate);
}

// The game's own files in `game`, with score.dat as the case has it.
void Prepare(const ScoreCase& c, const fs::path& outer, const fs::path& game) {
  fs::create_directory(game);
  faults::CopyAssets(game);
  PrepareScore(c, outer, game);
  fs::path score = game / "score.dat";
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const fs::perms readExec = readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if (c.setup == Setup::kReadOnlyFile) faults::SetMode(score, readOnly);
  if (c.setup == Setup::kReadOnlyDir) {
    faults::SetMode(game, readExec);
  } else if (c.setup != Setup::kGroupFile) {
    faults::GiveToRunner(game);  // the player may write in the directory
  }
}

fs::perms ModeOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

// What the case leaves around score.dat's bytes: its link and its mode kept,
// and nothing written where the temporary file's name pointed.
void CheckAroundScore(const ScoreCase& c, const fs::path& outer, const fs::path& game) {
  fs::path score = game / "score.dat";
  if (c.setup == Setup::kWriteOnlyFile) {
    EXPECT_EQ(ModeOf(score), fs::perms::owner_write);
    faults::SetMode(score, kPrivate);  // so that it can be read
  }
  if (c.setup == Setup::kPrivateFile) {
    EXPECT_EQ(ModeOf(score), kPrivate);
  }
  if (c.setup == Setup::kGroupFile) {
    struct stat info {};
    ASSERT_EQ(stat(score.c_str(), &info), 0);
    EXPECT_EQ(info.st_gid, faults::SharedGroup()) << "the group's best time left the group";
    EXPECT_EQ(ModeOf(score), kGroupShared);
  }
  if (c.setup == Setup::kLinkedFile) {
    EXPECT_TRUE(fs::is_symlink(score));
    EXPECT_EQ(ModeOf(KeptBest(outer)), kPrivate);
  }
  if (c.setup == Setup::kLinkedTemp) {
    EXPECT_EQ(TempWorkDir::ReadBytes(Elsewhere(outer).string()), kElsewhere);  // untouched
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(game / "score.dat.tmp")));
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
      // Unreadable, so the game starts as at the very first time.
      {"write-only file", Setup::kWriteOnlyFile, k200, false, {kLoadBox}, 300, {}, k300},
      {"a 0600 file, a win", Setup::kPrivateFile, k200, true, kNoBox, 200, kWinSec, kWin},
      {"a FIFO", Setup::kFifo, {}, false, {kLoadBox}, 300, {}, k300},
      {"a win after a run that died leaving its temporary file", Setup::kStaleTemp, k200, true, kNoBox, 200,
       kWinSec, kWin},
      {"a FIFO as the temporary file, a win", Setup::kFifoTemp, k200, true, kNoBox, 200, kWinSec, kWin},
      {"the temporary file a link out of the folder, a win", Setup::kLinkedTemp, k200, true, kNoBox, 200,
       kWinSec, kWin},
      {"a link to a 0600 file in another folder, a win", Setup::kLinkedFile, k200, true, kNoBox, 200, kWinSec,
       kWin},
      {"another player's 0664 file of a group both are in, a win", Setup::kGroupFile, k200, true, kNoBox, 200,
       kWinSec, kWin},
  };
  const gid_t group = faults::SharedGroup();
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setup == Setup::kGroupFile && group == static_cast<gid_t>(-1)) {
      std::cout << "skipped '" << c.name << "': the user running the tests is in no further group\n";
      continue;
    }
    TempWorkDir outer(false);
    fs::path game = outer.path() / "game";
    Prepare(c, outer.path(), game);
    faults::UnprivilegedHarness harness(outer.path(), c.setup == Setup::kGroupFile ? group : static_cast<gid_t>(-1));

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
    CheckAroundScore(c, outer.path(), game);
    fs::path score = game / "score.dat";
    if (c.after) {
      EXPECT_EQ(TempWorkDir::ReadBytes(score.string()), *c.after);
    } else if (c.setup != Setup::kDirectory) {
      EXPECT_FALSE(fs::exists(score));
    }
    fs::permissions(game, fs::perms::owner_all);  // so that the directory can go
  }
}

}  // namespace
