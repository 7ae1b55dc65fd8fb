// Whole runs of the real game through the headless harness: the frame loop's
// ends, its pacing, a full cycle from title to race to result and back, and
// the drawing calls of its passes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

TEST_F(ReplayTest, ATraceThatCannotBeWrittenWholeFailsTheRun) {
  ReplayResult run = RunReplay(dir.path(), "", 200, "--trace /dev/full");
  EXPECT_EQ(run.exitCode, 1);
  std::ifstream err(Path("stderr.txt"));
  std::string message((std::istreambuf_iterator<char>(err)), {});
  EXPECT_NE(message.find("cannot write the whole trace to /dev/full"), std::string::npos) << message;
}

// A run shares score.dat with whatever runs in its folder, so while another
// copy holds the folder's lock (here this test) it ends before it starts.
TEST_F(ReplayTest, ARunInTheFolderOfARunningCopyEndsBeforeItStarts) {
  int lock = open(Path("zorva-racing.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  ASSERT_EQ(fcntl(lock, F_SETLK, &whole), 0);
  ReplayResult held = RunReplay(dir.path(), "", 3);
  std::ifstream err(Path("stderr.txt"));
  std::string message((std::istreambuf_iterator<char>(err)), {});
  close(lock);
  ReplayResult after = RunReplay(dir.path(), "", 3);

  EXPECT_EQ(held.exitCode, 1);
  EXPECT_TRUE(held.lines.empty());
  EXPECT_EQ(message, "zorva-racing: another copy is already running\n");
  EXPECT_EQ(after.exitCode, 0);
  EXPECT_EQ(after.passes.size(), 3u);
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

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// S on pass 2, Z held throughout, two steers that keep clear of the rivals
// up to and through the first tunnel; the race starts on pass 378.
std::string RaceKeys() { return ReadText(std::string(ZORVA_SOURCE_DIR) + "/bench/keys/race.keys"); }

using Lines = std::vector<std::string>;

void Append(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

std::string Image(const std::string& name, int x, int y, int transparent) {
  return "D image " + name + " " + std::to_string(x) + " " + std::to_string(y) + " " +
         std::to_string(transparent);
}

// A cell of a sheet, by its rectangle on the sheet.
std::string Cell(const std::string& sheet, int x, int y, int w, int h) {
  return sheet + "@" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
         std::to_string(h);
}

// A text row as the game draws it: a 16 x 32 glyph a letter, cut from the
// font sheet's rows of sixteen from the space on, style 1 starting 224 px down.
Lines Text(int x, int y, const std::string& text, int style) {
  Lines lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int cell = text[i] - 32;
    std::string glyph = Cell("ptn_font.png", 16 * (cell % 16), 224 * style + 32 * (cell / 16), 16, 32);
    lines.push_back(Image(glyph, x + 16 * static_cast<int>(i), y, 1));
  }
  return lines;
}

std::string Padded(int value, int digits) {
  std::string text = std::to_string(value);
  return std::string(digits - text.size(), '0') + text;
}

// The side panel, every number field ending at x 896.
Lines Panel(const std::string& speed, const std::string& mileage, const std::string& lap) {
  Lines lines = Text(688, 50, "ZORVA RACING", 1);
  Append(lines, Text(672, 150, "SPEED", 0));
  Append(lines, Text(848, 150, speed, 0));
  Append(lines, Text(672, 200, "MILEAGE", 0));
  Append(lines, Text(800, 200, mileage, 0));
  Append(lines, Text(672, 250, "TOP LAP", 0));
  Append(lines, Text(832, 250, "0300", 0));
  Append(lines, Text(672, 300, "LAP", 0));
  Append(lines, Text(832, 300, lap, 0));
  return lines;
}

// The road picture twice, one screen apart, and the mini-map's course strip.
Lines RoadAndStrip(int scroll) {
  return {Image("ptn_road.png", 0, scroll - 640, 0), Image("ptn_road.png", 0, scroll, 0),
          Image("ptn_road_mini.png", 600, 0, 0)};
}

// The D lines written before pass N's F line and after pass N-1's.
Lines DrawsOfPass(const ReplayResult& run, int pass) {
  Lines draws;
  int passesSeen = 0;
  for (const std::string& line : run.lines) {
    if (line.rfind("F ", 0) == 0 && ++passesSeen == pass) return draws;
    if (passesSeen == pass - 1 && line.rfind("D ", 0) == 0) draws.push_back(line);
  }
  return {};
}

double MileageOfPlayer(const TracePass& pass) {
  int id = -1, state = 0, x = 0, y = 0, dir = 0;
  double speed = 0, mileage = -1;
  std::sscanf(pass.cars.at(0).c_str(), "C %d %d %d %d %d %lf %lf", &id, &state, &x, &y, &dir, &speed,
              &mileage);
  return id == 0 ? mileage : -1;
}

// The title screen's first pass, every call in order: the panel, the road,
// the mini-map with the eight markers on the grid, the start line, the cars
// parked on the grid, the prompt. The frame's set-up picks the back buffer.
TEST_F(ReplayTest, DrawsShowTheTitleAndARaceFrameCallByCall) {
  ReplayResult run = RunReplay(dir.path(), RaceKeys(), 500, "--draws");
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.passes.size(), 500u);
  Lines title = {"D target backbuffer", "D clear"};
  Append(title, Panel("000", "000000", "0000"));
  Append(title, RoadAndStrip(0));
  const int markerX[8] = {630, 622, 630, 638, 618, 626, 634, 642};
  for (int id = 0; id < 8; ++id) {
    title.push_back(Image(Cell("ptn_parts_mini.png", 4 * id, 0, 4, 6), markerX[id], 632, 1));
  }
  std::string startTile = Cell("ptn_parts.png", 0, 32, 32, 32);
  for (int k = 0; k < 8; ++k) title.push_back(Image(startTile, 168 + 32 * k, 402, 1));
  const int parked[8][2] = {{280, 434}, {216, 498}, {280, 498}, {344, 498},
                            {184, 554}, {248, 554}, {312, 554}, {376, 554}};
  for (int id = 0; id < 8; ++id) {
    title.push_back(Image(Cell("ptn_parts.png", 32 * id, 0, 32, 32), parked[id][0], parked[id][1], 1));
  }
  Append(title, Text(688, 550, "PUSH [S] KEY", 0));
  title.push_back("D present");
  EXPECT_EQ(DrawsOfPass(run, 1), title);

  // A race frame opens with the panel showing the last pass's speed and
  // mileage, then the road at this pass's scroll, then the mini-map's strip.
  const TracePass& before = run.passes[498];
  const TracePass& now = run.passes[499];
  ASSERT_EQ(now.state, 2);
  ASSERT_GT(before.speed, 1.0);
  ASSERT_EQ(now.onIce, 0);
  Lines race = {"D clear"};
  Append(race, Panel(Padded(static_cast<int>(before.speed * 10.0), 3),
                     Padded(static_cast<int>(MileageOfPlayer(before)), 6), Padded(now.lapSec, 4)));
  Append(race, RoadAndStrip(now.scroll));
  Lines draws = DrawsOfPass(run, 500);
  ASSERT_GT(draws.size(), race.size());
  EXPECT_EQ(Lines(draws.begin(), draws.begin() + static_cast<long>(race.size())), race);
  EXPECT_EQ(draws.back(), "D present");

  // Rasterising every pass changes nothing in the trace.
  TempWorkDir::WriteBytes(Path("score.dat"), {0x2C, 0x01, 0, 0});
  ReplayResult drawn = RunReplay(dir.path(), RaceKeys(), 500, "--draws --shot 500:" + Path("shot.png"));
  EXPECT_EQ(drawn.lines, run.lines);
}

// Through a whole race, its tunnel and its result words: --draws adds its D
// lines, each pass's ending in the present just before the pass's F line,
// and leaves every other line as it was.
TEST_F(ReplayTest, DrawsLeaveEveryOtherLineOfAWholeRaceAsItWas) {
  ReplayResult plain = RunReplay(dir.path(), RaceKeys(), 8700);
  ASSERT_EQ(plain.exitCode, 0);
  ASSERT_EQ(plain.passes.back().state, 3);
  TempWorkDir::WriteBytes(Path("score.dat"), {0x2C, 0x01, 0, 0});
  std::string command = std::string(ZORVA_REPLAY) + " --keys " + Path("keys.txt") +
                        " --frames 8700 --dir " + dir.path().string() + " --trace " + Path("draws.txt") +
                        " --draws";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream draws(Path("draws.txt"));
  std::size_t next = 0;
  std::string line, last;
  std::map<std::string, int> kinds;
  while (std::getline(draws, line)) {
    if (line.rfind("D ", 0) == 0) {
      ++kinds[line.substr(2, line.find(' ', 2) - 2)];
    } else {
      ASSERT_LT(next, plain.lines.size());
      ASSERT_EQ(line, plain.lines[next]) << "line " << next << " of the plain trace";
      if (line.rfind("F ", 0) == 0) {
        ASSERT_EQ(last, "D present") << line;
      }
      ++next;
    }
    last = line;
  }
  EXPECT_EQ(next, plain.lines.size());
  for (const char* kind : {"target", "clear", "image", "rotated", "stretched", "capture", "present"}) {
    EXPECT_GT(kinds[kind], 0) << kind;
  }
  EXPECT_EQ(kinds["present"], 8700);
}

}  // namespace
