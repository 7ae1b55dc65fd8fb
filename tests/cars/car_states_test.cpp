// What a crashed, slipping or finishing car does frame by frame, timed by
// the scripted clock.
#include <cmath>

#include "tests/cars/car_fixture.h"

namespace {

class CarStatesTest : public CarFixture {
 protected:
  void SetUp() override {
    CarFixture::SetUp();
    ParkRivalsExcept(-1);
    Player().m_x = -5000;
  }
  // The car in that state since `since`, standing at (300, 300).
  static CCar& Start(int id, int state, int since) {
    CCar& car = Car(id);
    car.m_carState = state;
    car.m_eventMs = since;
    car.m_x = 300;
    car.m_y = 300;
    return car;
  }
  // The one car's frame at `now`, with a fresh call log.
  static void CarFrameAt(CCar& car, int now) {
    KitClearCallLog();
    KitSetTickMs(now);
    car.Update();
  }
};

// A player's crash and a rival's crash, run through the phase edges.
TEST_F(CarStatesTest, CrashSpinsDriftsThenRecoversBesideTheStart) {
  const struct {
    int id;
    int driftDir;
    int driftDx;
    int recoverX;
  } cars[] = {{0, 1, -1, 232}, {5, 3, +1, 360}};
  for (const auto& c : cars) {
    SCOPED_TRACE(c.id);
    CCar& car = Start(c.id, kCarCrashed, kNow);
    car.m_speed = 0.0;
    g_playerSpeed = 0.0;
    g_spinAngle = 40;

    CarFrameAt(car, kNow + 1999);  // spinning on the spot
    ASSERT_EQ(DrawsOf(c.id).size(), 1u);
    EXPECT_EQ(DrawsOf(c.id)[0].op, "DrawImageRotated");
    EXPECT_EQ(DrawsOf(c.id)[0].ints, (std::vector<int>{300, 300, Sprite(c.id), 1, 0, 0}));
    EXPECT_EQ(DrawsOf(c.id)[0].reals, (std::vector<double>{1.0, 40 * kDegToRad}));
    EXPECT_EQ(g_spinAngle, 45);
    EXPECT_EQ(car.m_dir, 4);

    CarFrameAt(car, kNow + 2000);  // drifting, drawn where it drifted to
    EXPECT_EQ(car.m_dir, c.driftDir);
    EXPECT_EQ(car.m_x, 300 + c.driftDx);
    EXPECT_EQ(car.m_y, 301);
    ASSERT_EQ(DrawsOf(c.id).size(), 1u);
    EXPECT_EQ(DrawsOf(c.id)[0].ints, (std::vector<int>{300 + c.driftDx, 301, Sprite(c.id), 1, 0, 0}));
    EXPECT_EQ(DrawsOf(c.id)[0].reals, (std::vector<double>{1.0, 45 * kDegToRad}));
    EXPECT_EQ(g_spinAngle, 48);

    CarFrameAt(car, kNow + 3999);
    EXPECT_EQ(car.m_x, 300 + 2 * c.driftDx);
    EXPECT_EQ(car.m_y, 302);
    EXPECT_EQ(g_spinAngle, 51);

    CarFrameAt(car, kNow + 4000);  // back on the road, not drawn this frame
    EXPECT_TRUE(KitCallLog().empty());
    EXPECT_EQ(car.m_carState, kCarDriving);
    EXPECT_EQ(car.m_x, c.recoverX);
    EXPECT_EQ(car.m_y, 450);
    EXPECT_EQ(car.m_dir, 4);
    EXPECT_EQ(car.m_speed, 1.0);
    EXPECT_EQ(g_spinAngle, 0);
    EXPECT_EQ(g_playerSpeed, 0.0);
    EXPECT_EQ(car.m_mileage, 0.0);
  }
}

// With no drift frame, the lane it held before the crash picks the side.
TEST_F(CarStatesTest, CrashWithoutDriftRecoversByTheDirectionHeld) {
  const struct {
    int id;
    int dir;
    int x;
  } cases[] = {{0, 4, 296}, {2, 1, 232}, {2, 3, 360}, {2, 4, 296}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " dir " << c.dir);
    CCar& car = Start(c.id, kCarCrashed, kNow);
    car.m_dir = c.dir;
    CarFrameAt(car, kNow + 6000);
    EXPECT_EQ(car.m_x, c.x);
    EXPECT_EQ(car.m_y, 450);
    EXPECT_EQ(car.m_carState, kCarDriving);
  }
}

// A crash begun just before the 31-bit clock wraps runs its full course.
TEST_F(CarStatesTest, CrashTimerRunsOnAcrossTheClockWrap) {
  const int since = 0x7FFFFFFF - 999;  // 1000 ms before the wrap
  CCar& car = Start(3, kCarCrashed, since);
  const struct {
    int now;
    int x;  // spin keeps 300, drift steps right, recovery puts it at 360
    int state;
  } frames[] = {{0x7FFFFFFF - 500, 300, kCarCrashed},
                {999, 300, kCarCrashed},
                {1000, 301, kCarCrashed},
                {2999, 302, kCarCrashed},
                {3000, 360, kCarDriving}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.now);
    CarFrameAt(car, f.now);
    EXPECT_EQ(car.m_x, f.x);
    EXPECT_EQ(car.m_carState, f.state);
  }
}

// One shared angle: each spinning car draws it and then turns it further.
TEST_F(CarStatesTest, TwoCarsCrashedTogetherShareTheSpinAngle) {
  Start(0, kCarCrashed, kNow);
  Start(4, kCarCrashed, kNow);
  const struct {
    int elapsed;
    int playerAngle;
    int rivalAngle;
    int after;
  } frames[] = {{100, 0, 5, 10}, {116, 10, 15, 20}, {2000, 20, 23, 26}, {2016, 26, 29, 32}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.elapsed);
    KitClearCallLog();
    FrameAt(kNow + f.elapsed);
    ASSERT_EQ(DrawsOf(0).size(), 1u);
    ASSERT_EQ(DrawsOf(4).size(), 1u);
    EXPECT_DOUBLE_EQ(DrawsOf(0)[0].reals.at(1), f.playerAngle * kDegToRad);
    EXPECT_DOUBLE_EQ(DrawsOf(4)[0].reals.at(1), f.rivalAngle * kDegToRad);
    EXPECT_EQ(g_spinAngle, f.after);
  }
}

// Each frame's one draw throws the car 4 px to its side, tilted that way.
TEST_F(CarStatesTest, SlipDrawsOnceThenJittersTheCarByTheDraw) {
  CCar& car = Start(6, kCarSlipping, kNow);
  int odd = 0;
  int even = 0;
  for (int frame = 1; frame <= 24; ++frame) {
    SCOPED_TRACE(frame);
    const int x = car.m_x;
    CarFrameAt(car, kNow + 16 * frame);
    ASSERT_EQ(KitCallLog().size(), 2u);
    const KitCall& draw = KitCallLog()[0];
    EXPECT_EQ(draw.op, "GetRandom");
    EXPECT_EQ(draw.ints, std::vector<int>{9});
    const bool right = draw.result % 2 == 1;
    (right ? odd : even)++;
    EXPECT_EQ(car.m_x, x + (right ? 4 : -4));
    EXPECT_EQ(car.m_y, 300 - frame);
    const KitCall& sprite = KitCallLog()[1];
    EXPECT_EQ(sprite.op, "DrawImageRotated");
    EXPECT_EQ(sprite.ints, (std::vector<int>{car.m_x, car.m_y, Sprite(6), 1, 0, 0}));
    EXPECT_EQ(sprite.reals, (std::vector<double>{1.0, right ? kSlipTilt : -kSlipTilt}));
    EXPECT_EQ(car.m_mileage, 0.0);
  }
  EXPECT_GT(odd, 0);
  EXPECT_GT(even, 0);
}

TEST_F(CarStatesTest, SlipEndsOnlyAfterMoreThanTwoSeconds) {
  const struct {
    int elapsed;
    int stateAfter;
  } cases[] = {{1999, kCarSlipping}, {2000, kCarSlipping}, {2001, kCarDriving}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    CCar& car = Start(1, kCarSlipping, kNow);
    CarFrameAt(car, kNow + c.elapsed);
    EXPECT_EQ(car.m_carState, c.stateAfter);
    EXPECT_EQ(car.m_y, 299);  // the last frame still moves it
    EXPECT_EQ(DrawsOf(1).size(), 1u);
  }
}

TEST_F(CarStatesTest, GoalDriveRisesUntilEightSeconds) {
  CCar& car = Start(2, kCarGoalDrive, kNow);
  g_goalDriveOffset = -5;
  CarFrameAt(car, kNow + 7999);
  EXPECT_EQ(DrawsOf(2).size(), 1u);
  EXPECT_EQ(KitCallLog().at(0).op, "DrawImage");
  EXPECT_EQ(KitCallLog().at(0).ints, (std::vector<int>{284, 279, Sprite(2), 1}));
  EXPECT_EQ(g_goalDriveOffset, -6);
  EXPECT_EQ(car.m_carState, kCarGoalDrive);

  CarFrameAt(car, kNow + 8000);
  EXPECT_TRUE(KitCallLog().empty());
  EXPECT_EQ(car.m_carState, kCarStopped);
  EXPECT_EQ(g_goalDriveOffset, 0);
  EXPECT_EQ(car.m_x, 300);
  EXPECT_EQ(car.m_y, 300);
}

}  // namespace
