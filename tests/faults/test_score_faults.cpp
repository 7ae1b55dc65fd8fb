// The best-time file as the player may leave it: missing, empty, short, long,
// a directory, read-only, write-only, a FIFO, a link to a file elsewhere,
// shared by a group, or in a working directory that cannot be written;
// beside it a temporary file
// left behind, a FIFO or a link in its place. Started and left at the title,
// or raced to a win by the player. The harness shows the boxes and the best
// time the game holds. Then a game folder shared by a group, as another
// player of that group may leave it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>
#include <iterator>
#include <optional>
#include <set>

#include "tests/faults/fault_support.h"
#include "tests/support/needs.h"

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
      faults::GiveLinkToRunner(score);  // the player's own link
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
      // No temporary file can be made beside it, so the file itself is
      // written, as it may be.
      {"read-only directory, writable file, a win", Setup::kReadOnlyDir, k200, true, kNoBox, 200, kWinSec,
       kWin},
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

// A game folder shared by the group 'users': the player (the harness's user)
// and another player of that group, who leaves links and files in it. What
// stands at score.dat, what the other left at its temporary name, and the
// folder's mode decide what a win may store; nothing outside the folder is
// ever read into the best time or written.
constexpr uid_t kOtherPlayer = 65533;
constexpr gid_t kUsers = 100;

enum class Entry { kPlayersFile, kOthersFile, kOthersLinkOut, kHardLinkOut };
enum class Leftover { kNone, kFile, kFifo, kDeadLink };

struct SharedCase {
  const char* name;
  mode_t folder;  // 02770, sticky 03770, or 0555: the player cannot write it
  Entry score;
  Leftover temp;
  bool root;  // the player is root
  std::vector<std::string> boxes;
  std::optional<int> best;  // on the first pass; none: no pass
  bool stored;              // score.dat holds the win afterwards, as it did (owner, mode, group)
};

const Bytes kMine = {'m', 'i', 'n', 'e'};  // best time 1701734765, should it ever be read
const Bytes kKeep = {'k', 'e', 'e', 'p'};

struct SharedFolder {
  fs::path outer, game, score, temp, mine, mineTemp;
  uid_t player;
};

void Own(const fs::path& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  if (!fs::is_symlink(fs::symlink_status(path))) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
}

// The player's own files outside the game folder: what another player's
// link or hard link points at, and a file beside it at the temporary name.
void PlayersFilesOutside(const SharedFolder& f) {
  TempWorkDir::WriteBytes(f.mine.string(), kMine);
  TempWorkDir::WriteBytes(f.mineTemp.string(), kKeep);
  Own(f.mine, f.player, f.player == 0 ? 0 : kUsers, f.player == 0 ? 0600 : 0664);
  Own(f.mineTemp, f.player, f.player == 0 ? 0 : kUsers, 0644);
}

void PrepareShared(const SharedCase& c, const SharedFolder& f) {
  fs::create_directory(f.game);
  faults::CopyAssets(f.game);
  PlayersFilesOutside(f);
  const Bytes k200 = {0xC8, 0x00, 0x00, 0x00};
  switch (c.score) {
    case Entry::kPlayersFile:
      TempWorkDir::WriteBytes(f.score.string(), k200);
      Own(f.score, f.player, kUsers, 0644);
      break;
    case Entry::kOthersFile:
      TempWorkDir::WriteBytes(f.score.string(), k200);
      Own(f.score, kOtherPlayer, kUsers, c.folder == 0555 ? 0666 : 0664);
      break;
    case Entry::kOthersLinkOut:
      fs::create_symlink(f.mine, f.score);
      Own(f.score, kOtherPlayer, kUsers, 0);
      break;
    case Entry::kHardLinkOut: fs::create_hard_link(f.mine, f.score); break;
  }
  if (c.temp == Leftover::kFile) TempWorkDir::WriteBytes(f.temp.string(), kKeep);
  if (c.temp == Leftover::kFifo) {
    ASSERT_EQ(mkfifo(f.temp.c_str(), 0600), 0);
  }
  if (c.temp == Leftover::kDeadLink) fs::create_symlink("nowhere", f.temp);
  if (c.temp != Leftover::kNone) Own(f.temp, kOtherPlayer, kUsers, 0600);
  Own(f.game, 0, kUsers, c.folder);
}

// The folder holds the game's files, score.dat, the other's leftover and
// the lock: no temporary file of the player's is left behind.
void CheckNamesLeft(const SharedCase& c, const SharedFolder& f) {
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(f.game)) left.insert(entry.path().filename().string());
  for (const std::string& asset : faults::AssetNames()) left.erase(asset);
  std::set<std::string> expected = {"score.dat"};
  if (c.temp != Leftover::kNone) expected.insert("score.dat.tmp");
  if (c.folder != 0555) expected.insert("zorva-racing.lock");
  EXPECT_EQ(left, expected);
}

void CheckShared(const SharedCase& c, const SharedFolder& f) {
  EXPECT_EQ(TempWorkDir::ReadBytes(f.mine.string()), kMine) << "a file of the player's outside was written";
  EXPECT_EQ(TempWorkDir::ReadBytes(f.mineTemp.string()), kKeep);
  struct stat mine {};
  ASSERT_EQ(stat(f.mine.c_str(), &mine), 0);
  EXPECT_EQ(mine.st_mode & 07777, f.player == 0 ? 0600u : 0664u);
  struct stat score {};
  ASSERT_EQ(lstat(f.score.c_str(), &score), 0);
  if (c.stored) {
    ASSERT_TRUE(S_ISREG(score.st_mode));
    EXPECT_EQ(TempWorkDir::ReadBytes(f.score.string()), (Bytes{kWinSec, 0, 0, 0}));
  }
  if (c.score == Entry::kOthersFile) {
    EXPECT_EQ(score.st_uid, kOtherPlayer);
    EXPECT_EQ(score.st_gid, kUsers);
    EXPECT_EQ(score.st_mode & 07777, c.folder == 0555 ? 0666u : 0664u);
  }
  if (!c.stored && c.score == Entry::kOthersLinkOut) {
    EXPECT_TRUE(S_ISLNK(score.st_mode));
  }
  // The other's leftover is as they left it.
  struct stat temp {};
  bool tempThere = lstat(f.temp.c_str(), &temp) == 0;
  EXPECT_EQ(tempThere, c.temp != Leftover::kNone);
  Leftover left = !tempThere                 ? Leftover::kNone
                  : S_ISFIFO(temp.st_mode)   ? Leftover::kFifo
                  : S_ISLNK(temp.st_mode)    ? Leftover::kDeadLink
                                             : Leftover::kFile;
  EXPECT_EQ(left, c.temp);
  if (c.temp == Leftover::kFile) {
    EXPECT_EQ(TempWorkDir::ReadBytes(f.temp.string()), kKeep);
  }
  CheckNamesLeft(c, f);
}

TEST(ScoreFaults, AnotherPlayerOfASharedFolderNeverTurnsASaveOutOfItNorLosesAWin) {
  if (!faults::RunningAsRoot()) {
    if (RunningUnderCi()) FAIL() << "two players of one group need the tests to run as root";
    GTEST_SKIP() << "two players of one group need the tests to run as root";
  }
  ZORVA_NEEDS(faults::SetprivAvailable(), "util-linux");
  const std::string winningKeys = WinningKeys();
  const std::vector<std::string> kNoBox;
  const std::vector<std::string> kCannotStart = {kLoadBox, kSaveBox, kLoadFailed};
  const std::vector<std::string> kSaveEveryResultFrame(kResultFrames, kSaveBox);
  const int kMineSec = 1701734765;
  const SharedCase cases[] = {
      // A link of anyone else's is never followed: not read, and replaced by
      // the file where the folder lets the player replace it.
      {"another's link to a file of the player's", 02770, Entry::kOthersLinkOut, Leftover::kNone, false, {kLoadBox},
       300, true},
      {"another's link to a file of the player's, a sticky folder", 03770, Entry::kOthersLinkOut, Leftover::kNone,
       false, kCannotStart, std::nullopt, false},
      {"another's link to a file of root's, root playing", 02770, Entry::kOthersLinkOut, Leftover::kNone, true,
       {kLoadBox}, 300, true},
      // Another's leftover at the temporary name, which a sticky folder keeps
      // the player from removing: the win goes through a name of its own.
      {"another's leftover temporary file, a sticky folder", 03770, Entry::kPlayersFile, Leftover::kFile, false,
       kNoBox, 200, true},
      {"another's FIFO at the temporary name, a sticky folder", 03770, Entry::kPlayersFile, Leftover::kFifo, false,
       kNoBox, 200, true},
      {"another's dead link at the temporary name, a sticky folder", 03770, Entry::kPlayersFile,
       Leftover::kDeadLink, false, kNoBox, 200, true},
      // Where no file can be put in its place, the file itself is written:
      // the group's 0664 file in a sticky folder, a 0666 file in a folder
      // the player cannot write; never one with another name outside.
      {"the group's file of another's, a sticky folder", 03770, Entry::kOthersFile, Leftover::kNone, false, kNoBox,
       200, true},
      {"another's 0666 file, a folder the player cannot write", 0555, Entry::kOthersFile, Leftover::kNone, false,
       kNoBox, 200, true},
      {"a hard link to a file of the player's, a folder the player cannot write", 0555, Entry::kHardLinkOut,
       Leftover::kNone, false, kSaveEveryResultFrame, kMineSec, false},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDir outer(false);
    SharedFolder f{outer.path(), outer.path() / "game", {}, {}, outer.path() / "mine.txt", {}, {}};
    f.score = f.game / "score.dat";
    f.temp = f.game / "score.dat.tmp";
    f.mineTemp = outer.path() / "mine.txt.tmp";
    f.player = c.root ? 0 : static_cast<uid_t>(faults::kNobody);
    PrepareShared(c, f);
    faults::UnprivilegedHarness harness(outer.path(), kUsers, c.root);

    ReplayResult run = harness.Run(f.game, winningKeys, kWinFrames);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Boxes(run) == c.boxes) << Boxes(run).size() << " boxes, the first "
                                       << (Boxes(run).empty() ? "none" : Boxes(run)[0]);
    if (c.best) {
      ASSERT_FALSE(run.passes.empty());
      EXPECT_EQ(run.passes.front().bestSec, *c.best);
      EXPECT_EQ(run.passes.back().bestSec, kWinSec);
    } else {
      EXPECT_TRUE(run.passes.empty());
    }
    CheckShared(c, f);
    chmod(f.game.c_str(), 0700);  // so that the folder can go
  }
}

}  // namespace
