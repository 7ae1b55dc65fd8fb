// The player's car driven by held keys: steering, the road edge, revs,
// engine pitch and mileage.
#include <cstdlib>
#include <vector>

#include "tests/cars/car_fixture.h"

namespace {

// Each helper here reads the fixture's call log, so a case that inspects frequencies or plays
// clears the log first; otherwise calls from earlier cases pile up.
class MyCarTest : public CarFixture {
 protected:
  // Frames of the player's car alone, each with these keys held.
  static void Drive(const std::vector<int>& keys, int frames = 1) {
    // Keys stay held across every frame of one Drive call and are released only after the last, so
    // a later Drive starts with none held.
    Hold(keys);
    for (int i = 0; i < frames; ++i) Player().Update();
    Release(keys);
  }
  // The engine frequencies set, in order.
  static std::vector<int> EngineHz() {
    std::vector<int> hz;
    for (const KitCall& c : Calls("SetSoundFrequency")) {
      // The frequency call records the frequency first and the sound handle second; only the
      // engine's handle is expected here.
      EXPECT_EQ(c.ints.at(1), Sound(kSeEngine));
      hz.push_back(c.ints.at(0));
    }
    return hz;
  }
};

// The road edge is x 184 on the left and x 408 on the right. A steer that ends beyond either edge,
// or starts on one, drops the revs to 100. Player speed becomes 100 × 0.032 = 3.2, and the pitch
// becomes 44100 + 100 × 500 = 94100.
TEST_F(MyCarTest, SteeringPastTheRoadEdgeDropsTheRevsToAHundred) {
  const struct {
    const char* what;
    int x;
    std::vector<int> keys;
    int xAfter;
    bool penalty;
  } cases[] = {
      {"left onto the edge", 186, {kKeyLeft}, 184, false},
      {"left past the edge", 184, {kKeyLeft}, 182, true},
      {"left further out", 182, {kKeyLeft}, 180, true},
      {"left and right at the edge", 184, {kKeyLeft, kKeyRight}, 184, true},
      {"left and right mid-road", 296, {kKeyLeft, kKeyRight}, 296, false},
      {"right onto the edge", 406, {kKeyRight}, 408, false},
      {"right past the edge", 408, {kKeyRight}, 410, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KitClearCallLog();
    Player().m_x = c.x;
    Player().m_speed = 500.0;
    // Set to 500 × 0.032 so that the untouched cases keep the same speed.
    g_playerSpeed = 16.0;
    Drive(c.keys);
    EXPECT_EQ(Player().m_x, c.xAfter);
    EXPECT_EQ(Player().m_speed, c.penalty ? 100.0 : 500.0);
    EXPECT_EQ(g_playerSpeed, c.penalty ? 3.2 : 16.0);
    EXPECT_EQ(EngineHz(), c.penalty ? std::vector<int>{94100} : std::vector<int>{});
    // Mileage is added after the penalty, so one frame adds the reduced 3.2, not 16. It
    // accumulates, which is why it is zeroed for the next case.
    EXPECT_EQ(Player().m_mileage, g_playerSpeed);  // already at the crawl
    Player().m_mileage = 0.0;
  }
}

// A dry step is 2 px. Moving up stops at row 56 and moving down stops at row 584. The car is
// clamped only in the direction it moves, so from row 40 Up lands on 56, while from row 600 Up
// just steps to 598.
TEST_F(MyCarTest, UpAndDownStopAtTheirLimits) {
  const struct {
    int y;
    int key;
    int yAfter;
  } cases[] = {{57, kKeyUp, 56}, {58, kKeyUp, 56}, {100, kKeyUp, 98}, {40, kKeyUp, 56},
               {40, kKeyDown, 42}, {583, kKeyDown, 584}, {584, kKeyDown, 584}, {600, kKeyUp, 598}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << " key " << c.key);
    Player().m_y = c.y;
    Drive({c.key});
    EXPECT_EQ(Player().m_y, c.yAfter);
  }
}

TEST_F(MyCarTest, IceLengthensEverySteerAndSquealsForEachKey) {
  g_onIce = true;
  Player().m_x = 296;
  Player().m_y = 300;
  Drive({kKeyLeft, kKeyUp});
  // On ice a sideways step grows to 16 px and a vertical one to 8 px.
  EXPECT_EQ(Player().m_x, 280);
  EXPECT_EQ(Player().m_y, 292);
  EXPECT_EQ(Played(kSeSlip), 2);
  Drive({kKeyRight, kKeyDown});
  EXPECT_EQ(Player().m_x, 296);
  EXPECT_EQ(Player().m_y, 300);
  EXPECT_EQ(Played(kSeSlip), 4);
  // Every volume call sets the slip sound to 255.
  for (const KitCall& c : Calls("SetSoundVolume")) EXPECT_EQ(c.ints, (std::vector<int>{255, Sound(kSeSlip)}));
}

// Frames of keys from a starting rev count; speed, pitch and mileage follow.
TEST_F(MyCarTest, RevsFollowZAndXAndSetSpeedPitchAndMileage) {
  const std::vector<int> z{kKeyZ}, x{kKeyX}, zx{kKeyZ, kKeyX};
  const struct {
    const char* what;
    bool ice;
    int carX;
    double revs;
    std::vector<std::vector<int>> frames;
    double revsAfter;
    // Frequencies follow 44100 + 500 × revs, truncated. For example, 0.5 revs gives 44350. On ice,
    // 1.5 − 0.1 − 0.1 comes out just under 1.3 in doubles, so the frequency is 44749, not 44750.
    int lastHz;  // 0: no frequency set at all
    int slips;
  } cases[] = {
      {"one Z from a standstill", false, 296, 0.0, {z}, 0.5, 44350, 0},
      {"three Z then two X on ice", true, 296, 0.0, {z, z, z, x, x}, 1.5 - 0.1 - 0.1, 44749, 2},
      {"Z with X, dry", false, 296, 10.0, {zx}, 9.5, 48850, 0},
      {"Z with X, ice", true, 296, 10.0, {zx}, 10.5 - 0.1, 49300, 1},
      {"Z tops out at 1000", false, 296, 999.9, {z}, 1000.0, 544100, 0},
      {"X dry at 0.5 stops at 0", false, 296, 0.5, {x}, 0.0, 44100, 0},
      {"X at 0 on ice still squeals", true, 296, 0.0, {x}, 0.0, 44100, 1},
      {"Z just inside the left edge", false, 186, 0.0, {z}, 0.5, 44350, 0},
      {"Z just inside the right edge", false, 406, 0.0, {z}, 0.5, 44350, 0},
      {"Z on the left edge does nothing", false, 184, 20.0, {z}, 20.0, 0, 0},
      {"Z on the right edge does nothing", false, 408, 20.0, {z}, 20.0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KitClearCallLog();
    g_onIce = c.ice;
    Player().m_x = c.carX;
    Player().m_speed = c.revs;
    Player().m_mileage = 0.0;
    // Keeps the player speed matched to the starting revs, so the first frame's mileage is
    // consistent.
    g_playerSpeed = c.revs * 0.032;
    double mileage = 0.0;
    for (const std::vector<int>& keys : c.frames) {
      Drive(keys);
      // Mirrors the car: each frame adds that frame's player speed, taken after the keys have
      // changed it.
      mileage += g_playerSpeed;
    }
    EXPECT_DOUBLE_EQ(Player().m_speed, c.revsAfter);
    EXPECT_DOUBLE_EQ(g_playerSpeed, c.revsAfter * 0.032);
    EXPECT_DOUBLE_EQ(Player().m_mileage, mileage);
    const std::vector<int> hz = EngineHz();
    EXPECT_EQ(hz.empty() ? 0 : hz.back(), c.lastHz);
    EXPECT_EQ(Played(kSeSlip), c.slips);
  }
}

TEST_F(MyCarTest, OneZFrameFromRestDrivesSixteenThousandths) {
  Drive({kKeyZ});
  EXPECT_EQ(Player().m_speed, 0.5);
  EXPECT_DOUBLE_EQ(g_playerSpeed, 0.016);
  EXPECT_DOUBLE_EQ(Player().m_mileage, 0.016);
}

// Mileage follows the global player speed, not the car's revs. With revs at 1.0 but player speed
// at 0, three frames add nothing. At 2.5, two frames add 5.0.
TEST_F(MyCarTest, WithNoKeyTheCarKeepsItsSpeedAndItsMileageGrows) {
  Player().m_speed = 1.0;  // as a crash recovery leaves it
  g_playerSpeed = 0.0;
  Drive({}, 3);
  EXPECT_EQ(Player().m_mileage, 0.0);
  g_playerSpeed = 2.5;
  Drive({}, 2);
  EXPECT_EQ(Player().m_mileage, 5.0);
  EXPECT_EQ(Player().m_speed, 1.0);
  EXPECT_TRUE(Calls("SetSoundFrequency").empty());
}

// The player's SpeedDown clamps at 0 and sets both the speed and the pitch. For example, 12.5 − 10
// = 2.5 gives 2.5 × 0.032 for speed and 44100 + 1250 = 45350 for pitch.
TEST_F(MyCarTest, PlayerSpeedDownSetsSpeedAndPitchFromTheRevs) {
  const struct {
    double revs;
    double after;
    int hz;
  } cases[] = {{4.0, 0.0, 44100}, {12.5, 2.5, 45350}, {500.0, 490.0, 289100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.revs);
    KitClearCallLog();
    Player().m_speed = c.revs;
    Player().SpeedDown(10.0);
    EXPECT_DOUBLE_EQ(Player().m_speed, c.after);
    EXPECT_DOUBLE_EQ(g_playerSpeed, c.after * 0.032);
    EXPECT_EQ(EngineHz(), std::vector<int>{c.hz});
  }
}

TEST_F(MyCarTest, KeysDoNothingWhileTheCarIsNotDriving) {
  Player().m_carState = kCarSlipping;
  Player().m_eventMs = kNow;
  g_playerSpeed = 4.0;
  const int x = Player().m_x;
  Drive({kKeyZ, kKeyUp});
  EXPECT_EQ(Player().m_speed, 0.0);
  EXPECT_EQ(Player().m_mileage, 0.0);
  // The slide runs in place of the keys: it creeps the car up one row from 450 and throws it 4 px
  // to one side.
  EXPECT_EQ(Player().m_y, 449);  // the slide's own creep only
  EXPECT_EQ(std::abs(Player().m_x - x), 4);
}

}  // namespace
