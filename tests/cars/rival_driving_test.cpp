// The rivals' four driving habits, one frame at a time, with every other
// rival parked off the road unless a case puts one in the way.
#include <cmath>
#include <cstdlib>

#include "tests/cars/car_fixture.h"

namespace {

constexpr int kBlue = 1;
constexpr int kYellow = 2;
constexpr int kPink = 3;
constexpr int kGreen = 4;
constexpr int kOrange = 5;
constexpr int kBlack = 7;

class RivalDrivingTest : public CarFixture {
 protected:
  void SetUp() override {
    CarFixture::SetUp();
    ParkRivalsExcept(-1);
    Player().m_x = 300;
  }
  // The car at (x, 300) with that direction, speed and distance driven,
  // trailing the course distance by `lag`.
  static CCar& Place(int id, int x, int dir, double speed, double mileage, double lag = 0.0) {
    CCar& car = Car(id);
    car.m_x = x;
    car.m_y = 300;
    car.m_dir = dir;
    car.m_speed = speed;
    car.m_mileage = mileage;
    g_courseDistance = mileage + lag;
    return car;
  }
  // Another rival standing at (x, y); it blocks like any driving one.
  static void PutBlocker(int x, int y) {
    Car(kBlack).m_x = x;
    Car(kBlack).m_y = y;
  }
  // In a process of its own: one frame of each zigzag car, `first` first;
  // 0 when both moved by dx. Cleans up, as the process ends right after.
  static int ZigzagPairExitCode(int first, int second, int dx) {
    CCar& a = Place(first, 300, 4, 0.0, 0);
    CCar& b = Place(second, 250, 4, 0.0, 0);
    b.m_y = 500;
    a.Update();
    b.Update();
    const bool moved = a.m_x == 300 + dx && b.m_x == 250 + dx;
    while (!g_cars.empty()) delete g_cars.back();
    ShutdownKit();
    return moved ? 0 : 1;
  }
  // One frame of the car with a fresh call log; its routine runs in Update.
  static void Drive(CCar& car) {
    KitClearCallLog();
    car.Update();
  }
};

struct SpeedCase {
  double mileage;
  double lag;
  double speed;
  double after;
};

// Runs one frame per case from x 300, y 300 with the player at a standstill
// and checks the speed and the common end: mileage and screen row.
void ExpectSpeeds(int id, const std::vector<SpeedCase>& cases) {
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mileage " << c.mileage << " lag " << c.lag << " speed " << c.speed);
    CCar& car = *g_cars[id];
    car.m_x = 300;
    car.m_y = 300;
    car.m_dir = 4;
    car.m_speed = c.speed;
    car.m_mileage = c.mileage;
    g_courseDistance = c.mileage + c.lag;
    g_playerSpeed = 0.0;
    car.Update();
    EXPECT_NEAR(car.m_speed, c.after, 1e-9);
    EXPECT_NEAR(car.m_mileage, c.mileage + car.m_speed, 1e-9);
    EXPECT_EQ(car.m_y, 300 - static_cast<int>(car.m_speed));
  }
}

TEST_F(RivalDrivingTest, RandomLaneSpeedLadderPassesEachMarkStrictly) {
  ExpectSpeeds(kBlue, {
                          {12499, 0, 5, 8},
                          {12500, 0, 5, 5},
                          {12500.9, 0, 5, 5},
                          {12501, 0, 5, 10},
                          {25000, 0, 5, 10},
                          {25001, 0, 5, 12},
                          {37501, 0, 5, 14},
                          {50001, 0, 5, 16},
                          {90001, 0, 5, 16},
                          {300, 2000, 20, 20.01},
                          {12500, 2000, 5, 5.01},
                          {300, 1999.9, 20, 8},
                      });
}

TEST_F(RivalDrivingTest, ZigzagSpeedsUpToTenThenStepsOnEachMark) {
  ExpectSpeeds(kPink, {
                          {500, 0, 5, 5.05},
                          {999, 0, 9.98, 10},
                          {500, 0, 12, 10},
                          {1000, 0, 5, 5},
                          {12499, 0, 5, 5},
                          {12500, 0, 5, 10},
                          {24999, 0, 5, 10},
                          {25000, 0, 5, 12},
                          {37500, 0, 5, 14},
                          {50000, 0, 5, 16},
                          {62500, 0, 5, 18},
                          {75000, 0, 5, 20},
                          {87500, 0, 5, 22},
                          {100000, 0, 30, 24},
                      });
}

TEST_F(RivalDrivingTest, WanderGainsWithoutBoundUntilTheLateMarks) {
  ExpectSpeeds(kGreen, {
                           {550, 0, 5, 5.02},
                           {550, 600, 5, 5.06},
                           {1050, 0, 5, 5.01},
                           {1050, 499, 5, 5.01},
                           {1050, 500, 5, 5.05},
                           {1050, 0, 40, 40.01},
                           {62499, 0, 5, 5.01},
                           {62500, 0, 5, 20},
                           {87499, 0, 5, 20},
                           {87500, 600, 40, 25},
                       });
}

TEST_F(RivalDrivingTest, FollowerCreepsThenKeepsLevelThenRunsAtSetPaces) {
  ExpectSpeeds(kYellow, {
                            {0, 0, 5, 5.01},
                            {12499, 0, 5, 5.01},
                            {12500, 1, 5, 5.05},
                            {12500, 0, 5, 4.95},
                            {12500, -100, 0, -0.05},
                            {25000, 1, 5, 10},
                            {25000, -5, 30, 10},
                            {37500, 1, 5, 15},
                        });
}

// Each speed is tested where that speed would put the car, after its
// sideways step; a refused speed leaves the one it had, and it drives on.
TEST_F(RivalDrivingTest, SpeedTestsLookWhereTheCarWouldEndTheFrame) {
  const struct {
    const char* what;
    int id;
    int dir;
    double mileage;
    double lag;
    int blockerX, blockerY;
    int xAfter;
    double after;
  } cases[] = {
      // Tested at 8 from x 302: the blocker is 31 px off that point.
      {"random lane refused 8 after stepping right", kBlue, 3, 350, 0, 333, 261, 302, 5},
      {"random lane takes 8 clear of its new x", kBlue, 3, 350, 0, 269, 261, 302, 8},
      // Tested 0.01 below: 4.99 ends on row 296, 5.01 would end on 295.
      {"follower tests 0.01 below its speed", kYellow, 4, 0, 0, 300, 327, 300, 5},
      {"follower tested at 15, set to 10", kYellow, 4, 25000, 1, 300, 254, 300, 5.05},
      {"follower tested at 20, set to 15", kYellow, 4, 37500, 1, 300, 249, 300, 10},
      {"wanderer far behind tests 15", kGreen, 4, 1050, 500, 300, 254, 300, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParkRivalsExcept(c.id);
    CCar& car = Place(c.id, 300, c.dir, 5.0, c.mileage, c.lag);
    g_playerSpeed = 0.0;
    PutBlocker(c.blockerX, c.blockerY);
    Drive(car);
    EXPECT_EQ(car.m_x, c.xAfter);
    EXPECT_NEAR(car.m_speed, c.after, 1e-9);
    EXPECT_EQ(car.m_y, 300 - static_cast<int>(car.m_speed));
  }
}

// The row moves by the whole part of the speed relative to the player's.
TEST_F(RivalDrivingTest, ScreenRowFollowsTheTruncatedRelativeSpeed) {
  const struct {
    double speed;
    double playerSpeed;
    int y;
  } cases[] = {{8.5, 8.0, 300}, {7.0, 8.9, 301}, {8.0, 8.99, 300}, {9.99, 9.0, 300},
               {10.0, 8.0, 298}, {8.0, 10.0, 302}, {0.0, 32.0, 332}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " vs " << c.playerSpeed);
    CCar& car = Place(kBlue, 300, 4, c.speed, 12500);  // no rule at 12500
    g_playerSpeed = c.playerSpeed;
    Drive(car);
    EXPECT_EQ(car.m_speed, c.speed);
    EXPECT_EQ(car.m_y, c.y);
    EXPECT_DOUBLE_EQ(car.m_mileage, 12500 + c.speed);
  }
}

TEST_F(RivalDrivingTest, RandomLaneTurnsAtItsMileageMarks) {
  const struct {
    double mileage;
    bool draws;
    int dirIfNoDraw;
  } cases[] = {{1200, false, 4}, {1200.7, false, 4}, {1280, true, 0}, {1290, true, 0},
               {1285, false, 3}, {1210, false, 3}};
  int lefts = 0;
  int rights = 0;
  for (int round = 0; round < 8; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mileage);
      CCar& car = Place(kBlue, 300, 3, 0.0, c.mileage);
      Drive(car);
      const std::vector<KitCall> draws = Calls("GetRandom");
      ASSERT_EQ(draws.size(), c.draws ? 1u : 0u);
      int dir = c.dirIfNoDraw;
      if (c.draws) {
        EXPECT_EQ(draws[0].ints, std::vector<int>{1});
        dir = draws[0].result == 0 ? 1 : 3;
        (dir == 1 ? lefts : rights)++;
      }
      EXPECT_EQ(car.m_dir, dir);
      EXPECT_EQ(car.m_x, 300 + 2 * kDirDx[dir]);
    }
  }
  EXPECT_GT(lefts, 0);
  EXPECT_GT(rights, 0);
}

// Random-lane and wandering cars share the 2 px step and the 184..408 band;
// the follower steps 1 px inside 216..376.
TEST_F(RivalDrivingTest, SidewaysStepIsClampedToTheCarsBand) {
  const struct {
    const char* what;
    int id;
    int x;
    int dir;
    bool blocked;
    int xAfter;
    int dirAfter;
  } cases[] = {
      {"lane car over the left edge", kBlue, 185, 1, false, 184, 4},
      {"lane car onto the left edge", kBlue, 186, 1, false, 184, 1},
      {"lane car over the right edge", kBlue, 407, 3, false, 408, 4},
      {"lane car blocked", kBlue, 300, 3, true, 300, 4},
      {"wanderer over the right edge", kGreen, 407, 3, false, 408, 4},
      {"wanderer blocked", kGreen, 300, 3, true, 300, 4},
      {"follower over its left edge", kYellow, 216, 1, false, 216, 4},
      {"follower over its right edge", kYellow, 376, 3, false, 376, 4},
      {"follower blocked", kYellow, 300, 3, true, 300, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ParkRivalsExcept(c.id);
    CCar& car = Place(c.id, c.x, c.dir, 0.0, 1250, 2500);  // no mark, no steering
    if (c.blocked) PutBlocker(c.x + 32, 300);  // within 31 px of a step right
    Drive(car);
    EXPECT_EQ(car.m_x, c.xAfter);
    EXPECT_EQ(car.m_dir, c.dirAfter);
  }
}

TEST_F(RivalDrivingTest, FollowerSteersTowardThePlayerUnlessFarBehind) {
  const struct {
    int playerX;
    double lag;
    int dir;
    int xAfter;
    int dirAfter;
  } cases[] = {{350, 0, 4, 301, 3},    {250, 0, 4, 299, 1},    {300, 0, 3, 300, 4},
               {350, 2000, 1, 301, 3}, {350, 2001, 1, 299, 1}, {350, 5000, 4, 300, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playerX << " lag " << c.lag);
    CCar& car = Place(kYellow, 300, c.dir, 0.0, 0, c.lag);
    Player().m_x = c.playerX;
    Drive(car);
    EXPECT_EQ(car.m_x, c.xAfter);
    EXPECT_EQ(car.m_dir, c.dirAfter);
  }
}

// At every hundred one draw, and a second only when the first is not 0.
TEST_F(RivalDrivingTest, WanderDrawsOnceForLeftAndTwiceOtherwise) {
  int onceDraws = 0;
  int twiceDraws = 0;
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    CCar& car = Place(kGreen, 300, 4, 0.0, 1200);
    Drive(car);
    const std::vector<KitCall> draws = Calls("GetRandom");
    ASSERT_GE(draws.size(), 1u);
    for (const KitCall& d : draws) EXPECT_EQ(d.ints, std::vector<int>{3});
    if (draws[0].result == 0) {
      ++onceDraws;
      EXPECT_EQ(draws.size(), 1u);
      EXPECT_EQ(car.m_dir, 1);
    } else {
      ++twiceDraws;
      ASSERT_EQ(draws.size(), 2u);
      EXPECT_EQ(car.m_dir, draws[1].result == 1 ? 3 : 4);
    }
    EXPECT_EQ(car.m_x, 300 + 2 * kDirDx[car.m_dir]);
  }
  EXPECT_GT(onceDraws, 0);
  EXPECT_GT(twiceDraws, 0);
  Drive(Place(kGreen, 300, 4, 0.0, 1250));
  EXPECT_TRUE(Calls("GetRandom").empty());
}

// In its opening the wanderer still draws but holds its own lane, pushing
// against the edge of the road once it gets there.
TEST_F(RivalDrivingTest, WanderOpeningHoldsItsDirectionAgainstTheEdge) {
  const struct {
    int id;
    int x;
    int edge;
  } cases[] = {{kGreen, 190, 184}, {kBlack, 402, 408}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CCar& car = Place(c.id, c.x, 4, 0.0, 0);
    int draws = 0;
    for (int frame = 0; frame < 6; ++frame) {
      car.m_mileage = 0.0;  // the opening lasts below 1000
      Drive(car);
      draws += static_cast<int>(Calls("GetRandom").size());
    }
    EXPECT_EQ(car.m_x, c.edge);
    EXPECT_GE(draws, 6);
  }
}

// One direction for both zigzag cars, turned by either one's bounce.
TEST_F(RivalDrivingTest, ZigzagBouncesOneOutsideTheEdgeAndBack) {
  const struct {
    int setX;  // -1: where the last frame left it
    int xAfter;
  } frames[] = {{409, 407}, {185, 184}, {-1, 183}, {-1, 185}, {407, 408}, {-1, 409}, {-1, 407}};
  CCar& pink = Place(kPink, 300, 4, 0.0, 0);
  for (const auto& f : frames) {
    SCOPED_TRACE(testing::Message() << f.setX << " -> " << f.xAfter);
    if (f.setX >= 0) pink.m_x = f.setX;
    Drive(pink);
    EXPECT_EQ(pink.m_x, f.xAfter);
  }
}

TEST_F(RivalDrivingTest, ZigzagPairSharesOneDirection) {
  CCar& pink = Place(kPink, 300, 4, 0.0, 0);
  CCar& orange = Place(kOrange, 300, 4, 0.0, 0);
  orange.m_y = 500;
  const struct {
    const char* what;
    int id;
    int setX;
    bool blocked;
    int xAfter;
  } frames[] = {
      {"pink bounces right", kPink, 183, false, 185},
      {"orange follows right despite its own 1", kOrange, 300, false, 301},
      {"orange bounces left", kOrange, 409, false, 407},
      {"pink follows left despite its own 3", kPink, 300, false, 299},
      {"pink's step is refused", kPink, 300, true, 300},
      {"orange goes straight", kOrange, 250, false, 250},
      {"pink stays straight", kPink, 300, false, 300},
      {"only an edge turns them again", kPink, 183, false, 185},
      {"orange goes right again", kOrange, 250, false, 251},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.what);
    CCar& car = Car(f.id);
    car.m_x = f.setX;
    PutBlocker(f.blocked ? f.setX - 32 : -10000, car.m_y);
    Drive(car);
    EXPECT_EQ(car.m_x, f.xAfter);
    EXPECT_EQ(pink.m_dir, 4);  // the pair's direction is not the car's own
  }
}

// Whichever zigzag car drives first in the run sets the pair's direction
// for good; each case runs in a fresh process to be that first call.
TEST_F(RivalDrivingTest, FirstZigzagCallOfTheRunPicksTheDirection) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    int first;
    int second;
    int dx;
  } cases[] = {{kPink, kOrange, +1}, {kOrange, kPink, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EXIT(std::exit(ZigzagPairExitCode(c.first, c.second, c.dx)), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
