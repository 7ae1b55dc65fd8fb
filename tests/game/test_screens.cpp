// The four screens on the headless kit: what each draws and in which order,
// the countdown's timing, the goal test and the way back to the title.
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/game_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kTickMask = 0x7FFFFFFF;
constexpr int kRoad = 5001;
constexpr int kMiniRoad = 5003;
constexpr int kGoalTile = 1009;
constexpr int kStartTile = 1008;

// Glyph handles run from 3000 at the space, plus 100 per style: 'Z' in style 1 is 3000 + 58 + 100
// = 3158.
int Glyph(char c, int style = 0) { return 3000 + (c - 32) + 100 * style; }

// A clock reading `ms` after `start`, wrapping in 31 bits as the kit's does.
int Tick(int start, int ms) { return static_cast<int>((static_cast<unsigned>(start) + ms) & kTickMask); }

// A call as one line, "DrawImage 168 402 1008 1", so lists compare at a glance.
std::string Line(const std::string& op, const std::vector<int>& ints) {
  std::ostringstream out;
  out << op;
  for (int v : ints) out << ' ' << v;
  return out.str();
}

std::string DrawLine(int x, int y, int image, int transparent = 1) {
  return Line("DrawImage", {x, y, image, transparent});
}

// One letter of a result word: a style 0 glyph stretched over an 80 x 80 square.
std::string WordLine(int x, int y, char c) {
  return Line("DrawImageStretched", {x, y, x + 80, y + 80, Glyph(c), 1});
}

// The image handle of a DrawImage line, or -1 for any other call.
int ImageOf(const std::string& line) {
  // Any op other than DrawImage yields -1, even when the line has a third number, so stretched
  // draws and sound lines never count as an image.
  std::istringstream in(line);
  std::string op;
  int x = 0, y = 0, image = -1;
  in >> op >> x >> y >> image;
  return op == "DrawImage" ? image : -1;
}

// The recorded calls whose op is one of ops, as lines, in call order.
std::vector<std::string> Lines(const std::set<std::string>& ops) {
  std::vector<std::string> out;
  for (const KitCall& c : KitCallLog()) {
    if (ops.count(c.op) != 0) out.push_back(Line(c.op, c.ints));
  }
  return out;
}

std::vector<std::string> Draws() { return Lines({"DrawImage", "DrawImageStretched", "DrawImageRotated"}); }
std::vector<std::string> Sounds() {
  return Lines({"PlaySoundHandle", "StopSoundHandle", "SetSoundVolume", "SetSoundFrequency"});
}

long Count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// Drops the mini-map's car markers (images 2000-2007), whose places the
// mini-map's own tests pin down, and says how many there were.
int DropMarkers(std::vector<std::string>& draws) {
  size_t before = draws.size();
  std::erase_if(draws, [](const std::string& line) {
    int image = ImageOf(line);
    return image >= 2000 && image < 2008;
  });
  return static_cast<int>(before - draws.size());
}

class ScreensTest : public GameFixture {
 protected:
  // One pass's dispatch, as the frame loop makes it.
  void Pass() {
    // Exactly one Update per call, picked by the state at the start of the pass, so a change of
    // state takes effect only on the next Pass.
    switch (game->m_gameState) {
      case kStateTitle: game->UpdateTitle(); break;
      case kStateCountdown: game->UpdateCountdown(); break;
      case kStateRace: game->UpdateRace(); break;
      case kStateResult: game->UpdateResult(); break;
      default: break;
    }
  }
  // A fresh field of cars whose car `id` has just crossed the line at `goalMs`.
  void FinishWith(int id, int goalMs) {
    // With no finish order and no winner, CheckGoal sees a race that nobody has finished.
    CreateCars();
    game->m_finishOrder.clear();
    game->m_winner = nullptr;
    game->m_gameState = kStateRace;
    // The tick set just below becomes the winner's m_eventMs.
    g_cars[id]->m_mileage = 125000.0;
    KitSetTickMs(goalMs);
    game->CheckGoal();
    // Removes the goal's own sounds and draws from what the test reads next.
    KitClearCallLog();
  }
  // The player's win saves the best time: keep score.dat out of the run dir.
  TempWorkDir dir{false};
};

// The 51 panel glyphs: "ZORVA RACING" 12; "SPEED" 5 plus 3 digits; "MILEAGE" 7 plus 6; "TOP LAP" 7
// plus 4; "LAP" 3 plus 4.
constexpr int kHudDraws = 12 + 5 + 3 + 7 + 6 + 7 + 4 + 3 + 4;

TEST_F(ScreensTest, TitleDrawsPanelRoadMapStartLineEveryCarThenThePrompt) {
  // Moving car 2 shows the title draws each car where it stands. The crashed and stopped cars show
  // that a car's state does not change its sprite.
  g_cars[2]->m_x = 250;
  g_cars[3]->m_carState = kCarCrashed;
  g_cars[5]->m_carState = kCarStopped;
  game->UpdateTitle();
  std::vector<std::string> draws = Draws();
  ASSERT_GT(draws.size(), static_cast<size_t>(kHudDraws));
  EXPECT_EQ(draws[0], DrawLine(688, 50, Glyph('Z', 1)));
  // After the panel is cut away and the 8 markers are dropped, what remains is the road twice, the
  // strip, the start line, the cars and the prompt.
  draws.erase(draws.begin(), draws.begin() + kHudDraws);
  EXPECT_EQ(DropMarkers(draws), 8);

  std::vector<std::string> expected = {DrawLine(0, -640, kRoad, 0), DrawLine(0, 0, kRoad, 0),
                                       DrawLine(600, 0, kMiniRoad, 0)};
  for (int k = 0; k < 8; ++k) expected.push_back(DrawLine(168 + 32 * k, 402, kStartTile));
  const int grid[8][2] = {{296, 450}, {232, 514}, {250, 514}, {360, 514},
                          {200, 570}, {264, 570}, {328, 570}, {392, 570}};
  // A sprite's top-left is its centre less 16: car 0 at (296, 450) is drawn at (280, 434).
  for (int id = 0; id < 8; ++id) expected.push_back(DrawLine(grid[id][0] - 16, grid[id][1] - 16, 1000 + id));
  const std::string prompt = "PUSH [S] KEY";
  for (size_t i = 0; i < prompt.size(); ++i) expected.push_back(DrawLine(688 + 16 * i, 550, Glyph(prompt[i])));
  EXPECT_EQ(draws, expected);
  EXPECT_EQ(game->m_gameState, kStateTitle);
  // With S not held, the title makes no sound.
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(ScreensTest, CountdownDrawsTheTitlePictureWithoutThePrompt) {
  game->UpdateTitle();
  std::vector<std::string> title = Draws();
  KitClearCallLog();
  game->m_gameState = kStateCountdown;
  game->m_stateStartMs = 1000000;
  game->UpdateCountdown();
  // The countdown frame equals the title frame without its last 12 draws, the letters of "PUSH [S]
  // KEY".
  title.resize(title.size() - 12);
  EXPECT_EQ(Draws(), title);
}

TEST_F(ScreensTest, SOnTheTitleResetsTheRaceAndStartsIgnitionAndEngine) {
  // Each value here is moved off its start, so the checks can tell what S resets from what it
  // leaves alone.
  game->m_lapSec = 77;
  game->m_bestLapSec = 250;
  game->m_roadScroll = 100;
  game->m_finishOrder = {3};
  game->m_winner = g_cars[3];
  game->m_showMapHazards = true;
  g_courseDistance = 5000.0;
  g_playerSpeed = 12.0;
  g_onIce = true;
  g_spinAngle = 30;
  g_alarmPlayed = true;
  g_cars[0]->m_speed = 500.0;
  g_cars[4]->m_mileage = 9000.0;
  g_cars[2]->m_carState = kCarCrashed;
  delete game->m_hazards[5];
  game->m_hazards[5] = nullptr;

  KitSetTickMs(1234567);
  KitSetKey(kKeyS, true);
  game->UpdateTitle();

  EXPECT_EQ(game->m_gameState, kStateCountdown);
  EXPECT_EQ(game->m_stateStartMs, 1234567);
  EXPECT_EQ(game->m_lapSec, 0);
  EXPECT_EQ(game->m_roadScroll, 0);
  EXPECT_TRUE(game->m_finishOrder.empty());
  EXPECT_EQ(game->m_winner, nullptr);
  EXPECT_FALSE(game->m_showMapHazards);
  EXPECT_EQ(g_courseDistance, 0.0);
  EXPECT_EQ(g_playerSpeed, 0.0);
  EXPECT_FALSE(g_onIce);
  ASSERT_EQ(g_cars.size(), 8u);
  for (int id = 0; id < 8; ++id) {
    EXPECT_EQ(g_cars[id]->m_id, id);
    EXPECT_EQ(g_cars[id]->m_carState, kCarDriving);
    EXPECT_EQ(g_cars[id]->m_speed, 0.0);
    EXPECT_EQ(g_cars[id]->m_mileage, 0.0);
  }
  EXPECT_NE(game->m_hazards[5], nullptr);
  // What a reset leaves alone.
  EXPECT_EQ(game->m_bestLapSec, 250);
  EXPECT_EQ(g_spinAngle, 30);
  EXPECT_TRUE(g_alarmPlayed);

  // The engine's frequency is set before anything plays. Each sound then gets volume 255 just
  // before its own play: ignition 4000 first, then engine 4002, which is kept in g_engineSound.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{
                          "SetSoundFrequency 44100 4002",
                          "SetSoundVolume 255 4000", "PlaySoundHandle 4000 1 1",
                          "SetSoundVolume 255 4002", "PlaySoundHandle 4002 3 1"}));
  EXPECT_EQ(g_engineSound, 4002);
}

// frames lists the ms after S, signals says how often the signal must sound, and state is where
// the run must end.
struct CountdownCase {
  const char* name;
  std::vector<int> frames;  // ms after the S key
  int signals;
  int state;
};

TEST_F(ScreensTest, CountdownSignalsAt3000AndStartsTheRaceOnlyAfter6000) {
  const CountdownCase cases[] = {
      {"2999: nothing yet", {0, 2999}, 0, kStateCountdown},
      {"3000 exactly: the signal", {2999, 3000}, 1, kStateCountdown},
      {"the signal sounds once", {3000, 3016, 5000}, 1, kStateCountdown},
      {"6000 exactly is not enough", {3000, 6000}, 1, kStateCountdown},
      {"6001 starts the race", {3000, 6000, 6001}, 1, kStateRace},
      {"a late frame: signal and start at once", {2999, 9000}, 1, kStateRace},
  };
  // The second start lies just before the clock wraps back to 0.
  for (int start : {1000000, 2147483000}) {
    // From 2147483000 the clock wraps to 0 after 648 ms, so the elapsed time must be taken across
    // the wrap. For example, 3000 ms in, the tick is 2352.
    for (const CountdownCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(start));
      game->m_gameState = kStateCountdown;
      game->m_stateStartMs = start;
      // Cleared so that one case's signal does not count as played in the next.
      g_signalPlayed = false;
      KitClearCallLog();
      int now = start;
      for (int t : c.frames) {
        // No case feeds a frame after the race has begun.
        ASSERT_EQ(game->m_gameState, kStateCountdown);
        now = Tick(start, t);
        KitSetTickMs(now);
        game->UpdateCountdown();
      }
      // The signal 4001 gets its volume and plays at most once, even over three frames past 3000.
      EXPECT_EQ(Count(Sounds(), "PlaySoundHandle 4001 1 1"), c.signals);
      EXPECT_EQ(Count(Sounds(), "SetSoundVolume 255 4001"), c.signals);
      EXPECT_EQ(game->m_gameState, c.state);
      // Starting the race restarts the state clock at that frame's tick and clears the signal
      // flag.
      if (c.state == kStateRace) {
        EXPECT_EQ(game->m_stateStartMs, now);
        EXPECT_FALSE(g_signalPlayed);
      } else {
        EXPECT_EQ(game->m_stateStartMs, start);
        EXPECT_EQ(g_signalPlayed, c.signals == 1);
      }
    }
  }
}

TEST_F(ScreensTest, RaceTimeIsWholeSecondsOnTheClockAndThePanelShowsItThatFrame) {
  const struct {
    int elapsed;
    int lap;
    const char* shown;
  } cases[] = {{0, 0, "0000"}, {999, 0, "0000"}, {1000, 1, "0001"}, {59999, 59, "0059"}, {60000, 60, "0060"}};
  // lap is the elapsed ms divided by 1000 and truncated, so 999 gives 0 and 59999 gives 59. Its
  // four digits at x 832 to 880 show that value in the same frame. From 2147480000 the clock wraps
  // 3648 ms in.
  for (int start : {1000000, 2147480000}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.elapsed) + " ms from " + std::to_string(start));
      CreateCars();
      game->m_gameState = kStateRace;
      game->m_stateStartMs = start;
      KitSetTickMs(Tick(start, c.elapsed));
      KitClearCallLog();
      game->UpdateRace();
      EXPECT_EQ(game->m_lapSec, c.lap);
      std::vector<std::string> draws = Draws();
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Count(draws, DrawLine(832 + 16 * i, 300, Glyph(c.shown[i]))), 1) << i;
      }
    }
  }
}

TEST_F(ScreensTest, RaceFrameDrawsPanelRoadMapThenEveryCarInListOrder) {
  game->m_gameState = kStateRace;
  game->m_stateStartMs = 1000000;
  game->UpdateRace();
  std::vector<std::string> draws = Draws();
  auto at = [&](const std::string& prefix) {
    auto it = std::find_if(draws.begin(), draws.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return it - draws.begin();
  };
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0], DrawLine(688, 50, Glyph('Z', 1)));
  // The road is matched by handle 5001 or 5002, drawn opaque.
  auto road = std::find_if(draws.begin(), draws.end(), [](const std::string& l) {
                return l.find(" 5001 0") != std::string::npos || l.find(" 5002 0") != std::string::npos;
              }) - draws.begin();
  auto map = at(DrawLine(600, 0, kMiniRoad, 0));
  // The road follows the 51 panel glyphs and comes before the strip.
  EXPECT_GE(road, kHudDraws);
  EXPECT_LT(road, map);
  auto previous = map;
  // Cars follow the strip in list order, each drawn at its centre less 16.
  for (int id = 0; id < 8; ++id) {
    const CCar* car = g_cars[id];
    auto sprite = at(DrawLine(car->m_x - 16, car->m_y - 16, 1000 + id));
    EXPECT_GT(sprite, previous) << "car " << id;
    previous = sprite;
  }
}

TEST_F(ScreensTest, CourseDistanceGrowsByThisFramesPlayerSpeedAfterTheCarsMove) {
  game->m_gameState = kStateRace;
  game->m_stateStartMs = 1000000;
  g_cars[0]->m_speed = 400.0;
  g_courseDistance = 1000.0;
  KitSetKey(kKeyZ, true);
  game->UpdateRace();
  ASSERT_GT(g_playerSpeed, 12.8);  // Z has just raised the revs past 400
  // The distance grows by the speed this same UpdateRace left, so the speed is worked out before
  // the distance advances.
  EXPECT_DOUBLE_EQ(g_courseDistance, 1000.0 + g_playerSpeed);
}

TEST_F(ScreensTest, MileageGainedInThisRaceFrameEndsTheRaceInTheSameFrame) {
  game->m_gameState = kStateRace;
  game->m_stateStartMs = 1000000;
  g_cars[0]->m_speed = 500.0;
  // 5 short of 125000: this frame's speed covers the gap, and the goal is checked in the same
  // UpdateRace, at tick 1050000.
  g_cars[0]->m_mileage = 124995.0;
  KitSetTickMs(1050000);
  KitSetKey(kKeyZ, true);
  game->UpdateRace();
  EXPECT_EQ(game->m_gameState, kStateResult);
  EXPECT_EQ(game->m_winner, g_cars[0]);
  EXPECT_EQ(g_cars[0]->m_eventMs, 1050000);
}

struct GoalCase {
  const char* name;
  std::vector<std::pair<int, double>> mileages;  // car id, mileage
  int crashed;                                   // car id in a crash, or -1
  int winner;                                    // -1: nobody yet
};

TEST_F(ScreensTest, GoalGoesToTheFirstCarInListOrderAt125000WhereverAndHoweverItIs) {
  // 124999.999 is still short, and exactly 125000 wins. A tie goes by list order, not by the
  // greatest mileage, so car 3 beats car 6 at 126000. A crash does not matter.
  const GoalCase cases[] = {
      {"just short", {{0, 124999.99}, {3, 124999.999}}, -1, -1},
      {"the player at exactly 125000", {{0, 125000.0}}, -1, 0},
      {"the player wins a tie against a rival further on", {{0, 125000.0}, {5, 130000.0}}, -1, 0},
      {"the rival earlier in the list wins a tie", {{6, 126000.0}, {3, 125000.0}, {5, 125001.0}}, -1, 3},
      {"a lone rival", {{7, 125000.0}}, -1, 7},
      {"a crashed car past the line still wins", {{2, 125000.5}}, 2, 2},
  };
  for (const GoalCase& c : cases) {
    SCOPED_TRACE(c.name);
    CreateCars();
    game->m_finishOrder.clear();
    game->m_winner = nullptr;
    game->m_gameState = kStateRace;
    for (auto [id, mileage] : c.mileages) {
      g_cars[id]->m_mileage = mileage;
      g_cars[id]->m_x = 500;  // off the road: the winner is moved anyway
      g_cars[id]->m_y = -300;
    }
    if (c.crashed >= 0) g_cars[c.crashed]->m_carState = kCarCrashed;
    KitSetTickMs(1777777);
    KitClearCallLog();
    game->CheckGoal();
    // Short of the goal, nothing changes and no sound plays.
    if (c.winner < 0) {
      EXPECT_EQ(game->m_gameState, kStateRace);
      EXPECT_TRUE(game->m_finishOrder.empty());
      EXPECT_EQ(game->m_winner, nullptr);
      EXPECT_TRUE(Sounds().empty());
      continue;
    }
    const CCar* winner = g_cars[c.winner];
    EXPECT_EQ(game->m_gameState, kStateResult);
    EXPECT_EQ(game->m_finishOrder, std::vector<int>{c.winner});
    EXPECT_EQ(game->m_winner, winner);
    // Only the winner goes into goal drive. It is put at the player's grid spot (296, 450)
    // wherever it was, with the goal tick as its m_eventMs.
    EXPECT_EQ(winner->m_carState, kCarGoalDrive);
    EXPECT_EQ(winner->m_x, 296);
    EXPECT_EQ(winner->m_y, 450);
    EXPECT_EQ(winner->m_eventMs, 1777777);
    EXPECT_EQ(std::count_if(g_cars.begin(), g_cars.end(),
                            [](const CCar* car) { return car->m_carState == kCarGoalDrive; }),
              1);
    // The engine 4002 stops before the goal sound 4005 gets its volume and plays.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"StopSoundHandle 4002 0", "SetSoundVolume 255 4005",
                                                  "PlaySoundHandle 4005 1 1"}));
  }
}

// Each letter is 80 px wide, so GOAL from 136 ends at 456 and WIN from 176 ends at 416; both are
// centred on 296.
struct ResultCase {
  int winner;
  const char* top;
  int topX;
  const char* bottom;
  int bottomX;
};

TEST_F(ScreensTest, ResultShowsTheWinnerUnderTheSlantedGoalLineAndTheWords) {
  const ResultCase cases[] = {{0, "GOAL", 136, "WIN", 176}, {5, "YOUR", 136, "LOSS", 136}};
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.top);
    // The player's win writes score.dat, so each case starts without the file.
    std::filesystem::remove("score.dat");
    // These carry over between result frames; zeroing them fixes where frame 0 draws.
    g_goalLineY = 0;
    g_goalDriveOffset = 0;
    FinishWith(c.winner, 2000000);
    for (int frame = 0; frame < 2; ++frame) {
      KitClearCallLog();
      KitSetTickMs(2000000 + 16 * frame);
      game->UpdateResult();
      std::vector<std::string> draws = Draws();
      // The winner rises 1 px a frame from (280, 434), the top-left of its grid spot.
      auto first = std::find(draws.begin(), draws.end(), DrawLine(280, 434 - frame, 1000 + c.winner));
      ASSERT_NE(first, draws.end());
      std::vector<std::string> tail(first, draws.end());
      std::vector<std::string> expected = {DrawLine(280, 434 - frame, 1000 + c.winner)};
      // The goal tiles slant 1 px per tile and drop 8 px per frame. They are drawn at the
      // g_goalLineY of before this frame's increase of 8.
      for (int k = 0; k < 8; ++k) expected.push_back(DrawLine(168 + 32 * k, 8 * frame + k, kGoalTile));
      for (int i = 0; c.top[i] != '\0'; ++i) expected.push_back(WordLine(c.topX + 80 * i, 192, c.top[i]));
      for (int i = 0; c.bottom[i] != '\0'; ++i) expected.push_back(WordLine(c.bottomX + 80 * i, 288, c.bottom[i]));
      EXPECT_EQ(tail, expected);
      // Among the car sprites 1000 to 1007, only the winner's is drawn.
      EXPECT_EQ(std::count_if(draws.begin(), draws.end(),
                              [](const std::string& l) { return ImageOf(l) >= 1000 && ImageOf(l) < 1008; }),
                1);  // the winner alone
      EXPECT_EQ(g_goalLineY, 8 * (frame + 1));
    }
    EXPECT_EQ(game->m_gameState, kStateResult);
  }
}

TEST_F(ScreensTest, OnlyThePlayersWinSavesTheBestTime) {
  for (int winner : {0, 4}) {
    SCOPED_TRACE(winner);
    std::filesystem::remove("score.dat");
    // A lap of 42 beats a best of 300, so only the winner decides whether anything is saved.
    game->m_bestLapSec = 300;
    FinishWith(winner, 2000000);
    game->m_lapSec = 42;
    KitSetTickMs(2000016);
    game->UpdateResult();
    // Waits for the kit's file stores before the file's presence is checked.
    KitAwaitFileStores();
    EXPECT_EQ(game->m_bestLapSec, winner == 0 ? 42 : 300);
    EXPECT_EQ(std::filesystem::exists("score.dat"), winner == 0);
  }
}

TEST_F(ScreensTest, ResultReturnsToTheTitleWhenTheGoalDriveEndsAt8000) {
  FinishWith(3, 2000000);
  std::vector<CCar*> cars = g_cars;
  // A state start 100 s earlier shows the 8000 ms counts from the winner's goal tick of 2000000:
  // 2007999 stays in the result and 2008000 leaves it.
  game->m_stateStartMs = 1900000;
  game->m_lapSec = 99;
  game->m_showMapHazards = true;
  g_playerSpeed = 7.5;
  g_courseDistance = 125010.0;
  KitSetTickMs(2007999);
  game->UpdateResult();
  EXPECT_EQ(game->m_gameState, kStateResult);

  KitClearCallLog();
  KitSetTickMs(2008000);
  game->UpdateResult();
  std::vector<std::string> draws = Draws();
  // On the returning pass, car 3's sprite (1003) is no longer drawn.
  EXPECT_TRUE(std::none_of(draws.begin(), draws.end(), [](const std::string& l) { return ImageOf(l) == 1003; }));
  EXPECT_EQ(game->m_gameState, kStateTitle);
  EXPECT_EQ(g_goalLineY, 0);
  EXPECT_EQ(game->m_roadScroll, 0);
  // The same car objects are reset in place. Car 2 stands at 296 here; the 250 in the title test
  // came from that test moving it.
  EXPECT_EQ(g_cars, cars);  // put back, not rebuilt
  const int grid[8][2] = {{296, 450}, {232, 514}, {296, 514}, {360, 514},
                          {200, 570}, {264, 570}, {328, 570}, {392, 570}};
  for (int id = 0; id < 8; ++id) {
    EXPECT_EQ(g_cars[id]->m_carState, kCarDriving);
    EXPECT_EQ(g_cars[id]->m_x, grid[id][0]);
    EXPECT_EQ(g_cars[id]->m_y, grid[id][1]);
    EXPECT_EQ(g_cars[id]->m_mileage, 0.0);
  }
  // What the title goes on showing until the next race start.
  EXPECT_EQ(game->m_stateStartMs, 1900000);
  EXPECT_EQ(game->m_lapSec, 99);
  EXPECT_TRUE(game->m_showMapHazards);
  EXPECT_EQ(g_playerSpeed, 7.5);
  EXPECT_EQ(g_courseDistance, 125010.0);
}

TEST_F(ScreensTest, SHeldThroughTheReturnToTheTitleStartsExactlyOneCountdown) {
  // The pass at 2008000 only returns to the title. The still-held S then starts the countdown on
  // the next pass, and the eight countdown passes after it, all before 3000 ms, replay neither
  // ignition nor engine.
  FinishWith(0, 2000000);
  KitSetKey(kKeyS, true);
  KitSetTickMs(2008000);
  Pass();
  ASSERT_EQ(game->m_gameState, kStateTitle);
  KitSetTickMs(2008016);
  Pass();
  EXPECT_EQ(game->m_gameState, kStateCountdown);
  EXPECT_EQ(game->m_stateStartMs, 2008016);
  for (int i = 2; i < 10; ++i) {
    KitSetTickMs(2008000 + 16 * i);
    Pass();
  }
  std::vector<std::string> sounds = Sounds();
  EXPECT_EQ(Count(sounds, "SetSoundFrequency 44100 4002"), 1);
  EXPECT_EQ(Count(sounds, "PlaySoundHandle 4000 1 1"), 1);
  EXPECT_EQ(Count(sounds, "PlaySoundHandle 4002 3 1"), 1);
  EXPECT_EQ(game->m_gameState, kStateCountdown);
}

}  // namespace
