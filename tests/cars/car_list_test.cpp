// The car list and start grid, the rivals' way test and the knock of a cone.
#include <typeinfo>

#include "tests/cars/car_fixture.h"

namespace {

struct GridPlace {
  const std::type_info& type;
  int x;
  int y;
};

// Race order is car number order: player in front, then three and four.
const GridPlace kGrid[] = {
    {typeid(CMyCar), 296, 450},     {typeid(CBlueCar), 232, 514},  {typeid(CYellowCar), 296, 514},
    {typeid(CPinkCar), 360, 514},   {typeid(CGreenCar), 200, 570}, {typeid(COrangeCar), 264, 570},
    {typeid(CBrownCar), 328, 570},  {typeid(CBlackCar), 392, 570},
};

void ExpectStartGrid() {
  ASSERT_EQ(g_cars.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const CCar& car = *g_cars[i];
    EXPECT_TRUE(typeid(car) == kGrid[i].type);
    EXPECT_EQ(car.m_carState, kCarDriving);
    EXPECT_EQ(car.m_id, i);
    EXPECT_EQ(car.m_x, kGrid[i].x);
    EXPECT_EQ(car.m_y, kGrid[i].y);
    EXPECT_EQ(car.m_dir, 4);
    EXPECT_EQ(car.m_speed, 0.0);
    EXPECT_EQ(car.m_mileage, 0.0);
    EXPECT_EQ(car.m_eventMs, 0);
  }
}

// Mid-race disorder on every field, as a race reset or the title finds it.
void ScrambleCars() {
  for (CCar* car : g_cars) {
    car->m_carState = kCarCrashed;
    car->m_x = 17;
    car->m_y = -40;
    car->m_dir = 1;
    car->m_speed = 12.5;
    car->m_mileage = 99999.0;
    car->m_eventMs = 1234;
  }
}

}  // namespace

using CarListTest = CarFixture;

TEST_F(CarListTest, CreateCarsFromEmptyAndFullListLaysOutTheGrid) {
  ExpectStartGrid();  // the fixture built it from an empty list
  ScrambleCars();
  g_spinAngle = 33;
  g_goalDriveOffset = -12;
  CreateCars();
  ExpectStartGrid();
  EXPECT_EQ(g_spinAngle, 33);
  EXPECT_EQ(g_goalDriveOffset, -12);
}

TEST_F(CarListTest, InitPutsEveryCarBackOnItsStartPlace) {
  ScrambleCars();
  for (CCar* car : g_cars) car->Init();
  ExpectStartGrid();
}

TEST_F(CarListTest, DestroyingACarLeavesTheOthersInOrder) {
  delete g_cars[3];
  ASSERT_EQ(g_cars.size(), 7u);
  const int ids[] = {0, 1, 2, 4, 5, 6, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(g_cars[i]->m_id, ids[i]);
  new CPinkCar();
  EXPECT_EQ(g_cars.back()->m_id, 3);
  CreateCars();
  ExpectStartGrid();
}

TEST_F(CarListTest, CanMoveToBlocksOnlyOnOtherRivalsCloserThan32) {
  struct Case {
    const char* what;
    int blockerId;  // the car standing near the point
    int dx, dy;     // its offset from the point
    int state;
    bool clear;
  };
  const Case cases[] = {
      {"rival 31 px off on both axes", 3, 31, 31, kCarDriving, false},
      {"rival 31 px off the other way", 3, -31, -31, kCarDriving, false},
      {"rival 32 px off in x", 3, 32, 0, kCarDriving, true},
      {"rival 32 px off in y", 3, 0, -32, kCarDriving, true},
      {"crashed rival on the point", 3, 0, 0, kCarCrashed, false},
      {"slipping rival on the point", 3, 5, 5, kCarSlipping, false},
      {"stopped rival on the point", 3, 0, 0, kCarStopped, false},
      {"player exactly on the point", 0, 0, 0, kCarDriving, true},
      {"the asking car itself", 1, 0, 0, kCarDriving, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParkRivalsExcept(1);
    Player().m_x = -5000;
    Car(1).m_x = 700;  // the asker, out of the way unless it is the blocker
    Car(1).m_y = 700;
    CCar& blocker = Car(c.blockerId);
    blocker.m_x = 300 + c.dx;
    blocker.m_y = 300 + c.dy;
    blocker.m_carState = c.state;
    EXPECT_EQ(Car(1).CanMoveTo(300, 300), c.clear);
    blocker.m_carState = kCarDriving;
  }
}

TEST_F(CarListTest, RivalSpeedDownNeverGoesBelowZero) {
  const struct {
    double speed;
    double after;
  } cases[] = {{12.5, 2.5}, {4.0, 0.0}, {10.0, 0.0}, {-3.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    Car(5).m_speed = c.speed;
    Car(5).SpeedDown(10.0);
    EXPECT_DOUBLE_EQ(Car(5).m_speed, c.after);
  }
  EXPECT_TRUE(KitCallLog().empty());
}

TEST_F(CarListTest, DrivingCarMovesThenIsDrawnCentredOnItsNewPlace) {
  ParkRivalsExcept(1);
  Car(1).m_x = 300;
  Car(1).m_y = 300;
  Car(1).Update();
  ASSERT_EQ(DrawsOf(1).size(), 1u);
  const KitCall draw = DrawsOf(1)[0];
  EXPECT_EQ(draw.op, "DrawImage");
  EXPECT_EQ(draw.ints, (std::vector<int>{Car(1).m_x - 16, Car(1).m_y - 16, Sprite(1), 1}));
  EXPECT_EQ(Car(1).m_y, 292);  // it took speed 8 and drove up past a standing player
}

TEST_F(CarListTest, StoppedOrUnknownStateNeitherMovesNorDraws) {
  for (int state : {0, 5, -1}) {
    SCOPED_TRACE(state);
    for (CCar* car : g_cars) car->m_carState = state;
    Hold({kKeyLeft, kKeyZ});
    FrameAt(kNow + 5000);
    EXPECT_TRUE(KitCallLog().empty());
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(g_cars[i]->m_x, kGrid[i].x);
    EXPECT_EQ(g_cars[i]->m_y, kGrid[i].y);
    EXPECT_EQ(g_cars[i]->m_mileage, 0.0);
  }
}
