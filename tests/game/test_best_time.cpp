// The best-time file: what start-up reads or creates, what a win writes, and
// that a killed writer never leaves the file broken.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::vector<std::string> BoxTexts() {
  std::vector<std::string> texts;
  for (const KitCall& c : KitCallLog()) {
    if (c.op == "ShowMessageBox") {
      EXPECT_EQ(c.caption, "MESSAGE");
      texts.push_back(c.text);
    }
  }
  return texts;
}

class BestTimeTest : public GameFixture {
 protected:
  TempWorkDir dir{false};
};

struct LoadCase {
  const char* name;
  bool exists;
  Bytes content;
  int best;
  bool box;
  Bytes after;
};

TEST_F(BestTimeTest, StartUpReadsTheFirstFourBytesOrCreatesTheFileHolding300) {
  const LoadCase cases[] = {
      {"missing", false, {}, 300, true, {0x2C, 0x01, 0x00, 0x00}},
      {"300", true, {0x2C, 0x01, 0x00, 0x00}, 300, false, {0x2C, 0x01, 0x00, 0x00}},
      {"empty", true, {}, 0, false, {}},
      {"two bytes fill the low bytes", true, {0x2C, 0x01}, 300, false, {0x2C, 0x01}},
      {"seven bytes", true, {0xFA, 0, 0, 0, 9, 9, 9}, 250, false, {0xFA, 0, 0, 0, 9, 9, 9}},
      {"negative", true, {0xFB, 0xFF, 0xFF, 0xFF}, -5, false, {0xFB, 0xFF, 0xFF, 0xFF}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("score.dat");
    if (c.exists) TempWorkDir::WriteBytes("score.dat", c.content);
    KitClearCallLog();
    game->m_bestLapSec = 0;
    game->LoadBestTime();
    KitAwaitFileStores();
    EXPECT_EQ(game->m_bestLapSec, c.best);
    EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{"Load File Error : score.dat"}
                                : std::vector<std::string>{});
    EXPECT_EQ(TempWorkDir::ReadBytes("score.dat"), c.after);
  }
}

TEST_F(BestTimeTest, AFileThatCanBeNeitherReadNorCreatedStopsTheLoadWithMinus20) {
  std::filesystem::create_directory("score.dat");
  int code = 0;
  try {
    game->LoadBestTime();
  } catch (int thrown) {
    code = thrown;
  }
  EXPECT_EQ(code, -20);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Load File Error : score.dat", "Save File Error : score.dat"}));
}

struct SaveCase {
  int best;
  int lap;
  int bestAfter;
  Bytes file;
};

TEST_F(BestTimeTest, AWinKeepsTheLowerTimeAndRewritesFourBytes) {
  const SaveCase cases[] = {
      {300, 250, 250, {0xFA, 0x00, 0x00, 0x00}},
      {300, 300, 300, {0x2C, 0x01, 0x00, 0x00}},
      {250, 301, 250, {0xFA, 0x00, 0x00, 0x00}},
      {0, 12, 0, {0x00, 0x00, 0x00, 0x00}},
      {-5, 0, -5, {0xFB, 0xFF, 0xFF, 0xFF}},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.lap);
    TempWorkDir::WriteBytes("score.dat", {1, 2, 3, 4, 5, 6, 7});
    game->m_bestLapSec = c.best;
    game->m_lapSec = c.lap;
    game->SaveBestTime();
    KitAwaitFileStores();
    EXPECT_EQ(game->m_bestLapSec, c.bestAfter);
    EXPECT_EQ(TempWorkDir::ReadBytes("score.dat"), c.file);
    EXPECT_FALSE(std::filesystem::exists("score.dat.tmp"));
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(BestTimeTest, AnUnwritableFileOnAResultFrameShowsTheBoxAndKeepsTheNewTime) {
  std::filesystem::create_directory("score.dat");
  game->m_bestLapSec = 300;
  game->m_lapSec = 200;
  game->SaveBestTime();
  EXPECT_EQ(game->m_bestLapSec, 200);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Save File Error : score.dat"});
}

TEST_F(BestTimeTest, AReadOnlyFileIsReadAtStartUpButNotRewritten) {
  TempWorkDir::WriteBytes("score.dat", {0x2C, 0x01, 0x00, 0x00});
  std::filesystem::permissions("score.dat", std::filesystem::perms::owner_read);
  if (std::FILE* probe = std::fopen("score.dat", "r+b")) {
    std::fclose(probe);
    // Not a missing package: root may write any file, so no machine can show
    // this case to root in-process. ScoreFaults runs it as another user.
    GTEST_SKIP() << "running as root, who may write a read-only file; "
                    "ScoreFaults covers this case through the harness as an unprivileged user";
  }
  game->LoadBestTime();
  EXPECT_TRUE(BoxTexts().empty());
  game->m_lapSec = 100;
  game->SaveBestTime();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Save File Error : score.dat"});
  EXPECT_EQ(TempWorkDir::ReadBytes("score.dat"), (Bytes{0x2C, 0x01, 0x00, 0x00}));
}

// One store as the disk sees it: each step once done, and whether the
// caller's frame did it or the kit's thread did.
struct StoreStep {
  std::string step;
  bool inFrame;
  bool operator==(const StoreStep&) const = default;
};

TEST_F(BestTimeTest, AWinsResultFramesSyncOnceInOrderOffTheFrameAndANewTimeStoresAgain) {
  std::vector<StoreStep> steps;
  const std::thread::id frame = std::this_thread::get_id();
  KitListenFileSteps([&steps, frame](const char* step) {
    steps.push_back({step, std::this_thread::get_id() == frame});
  });
  const std::vector<StoreStep> oneStore = {
      {"create", true}, {"write", true}, {"sync file", false}, {"rename", false}, {"sync folder", false}};
  TempWorkDir::WriteBytes("score.dat", {0x2C, 0x01, 0x00, 0x00});
  game->m_bestLapSec = 300;
  game->m_lapSec = 250;
  for (int resultFrame = 0; resultFrame < 480; ++resultFrame) game->SaveBestTime();
  KitAwaitFileStores();
  EXPECT_EQ(steps, oneStore);
  EXPECT_EQ(TempWorkDir::ReadBytes("score.dat"), (Bytes{0xFA, 0x00, 0x00, 0x00}));

  steps.clear();
  game->m_lapSec = 200;  // the next race is faster
  for (int resultFrame = 0; resultFrame < 480; ++resultFrame) game->SaveBestTime();
  KitAwaitFileStores();
  KitListenFileSteps(nullptr);
  EXPECT_EQ(steps, oneStore);
  EXPECT_EQ(TempWorkDir::ReadBytes("score.dat"), (Bytes{0xC8, 0x00, 0x00, 0x00}));
  EXPECT_FALSE(std::filesystem::exists("score.dat.tmp"));
  EXPECT_TRUE(BoxTexts().empty());
}

// A store that fails is not remembered: every result frame tries and shows
// its box. A folder at the temporary name does not stop it: the win goes
// through a name of its own, and the folder stays.
TEST_F(BestTimeTest, AStoreThatFailsShowsTheBoxOnEveryResultFrame) {
  struct Blocker {
    const char* name;
    std::vector<std::string> boxes;
    Bytes after;
  };
  const Blocker blockers[] = {
      {"score.dat", std::vector<std::string>(480, "Save File Error : score.dat"), {}},
      {"score.dat.tmp", {}, {0xFA, 0x00, 0x00, 0x00}},
  };
  for (const Blocker& b : blockers) {
    SCOPED_TRACE(b.name);
    std::filesystem::create_directory(b.name);
    KitClearCallLog();
    game->m_bestLapSec = 300;
    game->m_lapSec = 250;
    for (int resultFrame = 0; resultFrame < 480; ++resultFrame) game->SaveBestTime();
    KitAwaitFileStores();
    EXPECT_EQ(BoxTexts(), b.boxes);
    EXPECT_TRUE(std::filesystem::is_directory(b.name));
    if (!b.after.empty()) {
      EXPECT_EQ(TempWorkDir::ReadBytes("score.dat"), b.after);
    }
    std::filesystem::remove_all(b.name);
    std::filesystem::remove("score.dat");
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "a temporary file was left behind";
  }
}

// Two copies sharing one score.dat (two game folders linking it) each read
// it only at start: a lower time the other stored meanwhile is kept, though
// this copy's panel goes on showing its own.
TEST_F(BestTimeTest, ALowerTimeAnotherCopyStoredSinceStartUpStays) {
  struct Case {
    Bytes storedMeanwhile;
    int lap;
    Bytes after;
  };
  const Case cases[] = {
      {{0x52, 0x00, 0x00, 0x00}, 89, {0x52, 0x00, 0x00, 0x00}},  // 82 stays against 89
      {{0x59, 0x00, 0x00, 0x00}, 82, {0x52, 0x00, 0x00, 0x00}},  // 82 beats 89
      {{0x2C, 0x01}, 89, {0x59, 0x00, 0x00, 0x00}},              // no whole time there: 89
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lap);
    TempWorkDir::WriteBytes("score.dat", {0x2C, 0x01, 0x00, 0x00});
    game->LoadBestTime();
    TempWorkDir::WriteBytes("score.dat", c.storedMeanwhile);
    game->m_lapSec = c.lap;
    for (int resultFrame = 0; resultFrame < 3; ++resultFrame) game->SaveBestTime();
    KitAwaitFileStores();
    EXPECT_EQ(game->m_bestLapSec, c.lap);
    EXPECT_EQ(TempWorkDir::ReadBytes("score.dat"), c.after);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// The rename happens after the frame; when it fails, the next result frame
// shows the box and stores again, so a lost time never passes for saved.
TEST_F(BestTimeTest, ARenameThatFailsAfterTheFrameShowsTheBoxNextFrameAndIsRetried) {
  namespace fs = std::filesystem;
  TempWorkDir::WriteBytes("score.dat", {0x2C, 0x01, 0x00, 0x00});
  bool blocked = false;
  KitListenFileSteps([&blocked](const char* step) {
    if (blocked || std::string(step) != "sync file") return;
    blocked = true;  // a folder, not empty, takes score.dat's place before the rename
    fs::remove("score.dat");
    fs::create_directory("score.dat");
    TempWorkDir::WriteBytes("score.dat/other", {1});
  });
  game->m_bestLapSec = 300;
  game->m_lapSec = 250;
  game->SaveBestTime();
  KitAwaitFileStores();
  EXPECT_TRUE(blocked);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_FALSE(fs::exists("score.dat.tmp"));

  fs::remove_all("score.dat");
  game->SaveBestTime();
  KitAwaitFileStores();
  game->SaveBestTime();
  KitAwaitFileStores();
  KitListenFileSteps(nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Save File Error : score.dat"});
  EXPECT_EQ(TempWorkDir::ReadBytes("score.dat"), (Bytes{0xFA, 0x00, 0x00, 0x00}));
}

// A writer killed at any moment leaves either the old or the new four bytes.
TEST(BestTimeKill, AWriterKilledAtRandomMomentsAlwaysLeavesFourValidBytes) {
  TempWorkDir dir(false);
  TempWorkDir::WriteBytes("score.dat", {0x2C, 0x01, 0x00, 0x00});
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execl(ZORVA_SCORE_WRITER, ZORVA_SCORE_WRITER, static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(1000 + random() % 20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    Bytes bytes = TempWorkDir::ReadBytes("score.dat");
    ASSERT_EQ(bytes.size(), 4u) << "round " << round;
    int value = bytes[0] | (bytes[1] << 8);
    ASSERT_TRUE(value == 300 || value == 250) << "round " << round << " read " << value;
    ASSERT_EQ(bytes[2] | bytes[3], 0);
  }
}

}  // namespace
