// Contacts: the player's car against the rivals, every car against cones
// and water, with the order and repeats of one frame.
#include "tests/hazards/hazard_fixture.h"

namespace {

class ContactsTest : public HazardFixture {
 protected:
  void SetUp() override {
    HazardFixture::SetUp();
    // Every test here starts with all cars parked off the road, and each test re-places only the
    // cars it uses.
    ParkCars();
  }
  // Counts the SetSoundFrequency calls that set the engine sound back to 44100.
  static int EngineResets() {
    int n = 0;
    for (const KitCall& c : Calls("SetSoundFrequency")) {
      if (c.ints == std::vector<int>{44100, g_sounds[kSeEngine]}) ++n;
    }
    return n;
  }
};

struct Gap {
  int dx;
  int dy;
  bool touch;
};

// Centres 31 px apart touch, 32 px do not, on either axis and either side.
const Gap kGaps[] = {
    {0, 0, true},    {31, 31, true},   {-31, -31, true}, {31, -31, true},
    {32, 0, false},  {-32, 0, false},  {0, 32, false},   {0, -32, false},
    {32, 31, false}, {31, 32, false},
};

TEST_F(ContactsTest, PlayerCrashesIntoARivalWithinThirtyOnePixels) {
  for (const Gap& g : kGaps) {
    SCOPED_TRACE(testing::Message() << g.dx << "," << g.dy);
    // Each gap starts again from parked cars and a cleared log, so the counts belong to this gap
    // alone.
    ParkCars();
    PlaceCar(0, 296, 450, kCarDriving);
    PlaceCar(3, 296 + g.dx, 450 + g.dy, kCarDriving);
    // Both speeds start non-zero, so a crash shows as both dropping to 0 while a miss leaves 500
    // and 16.
    Car(0).m_speed = 500.0;
    g_playerSpeed = 16.0;
    KitClearCallLog();
    game->CheckCarHits();

    int crashed = g.touch ? kCarCrashed : kCarDriving;
    EXPECT_EQ(Car(0).m_carState, crashed);
    EXPECT_EQ(Car(3).m_carState, crashed);
    EXPECT_EQ(Played(kSeCrash), g.touch ? 1 : 0);
    EXPECT_EQ(g_playerSpeed, g.touch ? 0.0 : 16.0);
    EXPECT_EQ(Car(0).m_speed, g.touch ? 0.0 : 500.0);
  }
}

TEST_F(ContactsTest, ConeIsKnockedWithinThirtyOnePixels) {
  for (const Gap& g : kGaps) {
    SCOPED_TRACE(testing::Message() << g.dx << "," << g.dy);
    // Rebuilding returns slot 14 to pending, so a cone knocked in one pass is not still flying in
    // the next.
    game->BuildHazards();
    ParkCars();
    PlaceCar(2, 296, 300, kCarDriving);
    Car(2).m_speed = 12.5;
    PutOnRoad(14, 296 + g.dx, 300 + g.dy);
    KitClearCallLog();
    game->CheckHazardHits();

    EXPECT_EQ(Slot(14).m_hazardState, g.touch ? kHazardFlying : kHazardOnRoad);
    // A knock takes 10 off the car's speed, so 12.5 becomes 2.5.
    EXPECT_EQ(Car(2).m_speed, g.touch ? 2.5 : 12.5);
    EXPECT_EQ(Played(kSeContact), g.touch ? 1 : 0);
  }
}

TEST_F(ContactsTest, PlayerTouchingTwoRivalsCrashesBothWithTwoSounds) {
  PlaceCar(0, 296, 450, kCarDriving);
  PlaceCar(2, 296, 470, kCarDriving);
  PlaceCar(5, 280, 430, kCarDriving);
  PlaceCar(6, 310, 480, kCarCrashed);  // already crashed: passed through
  Car(6).m_eventMs = 777;
  KitSetTickMs(kNow + 40);
  // Car 2 is 20 px below the player, and car 5 is 16 px left of it and 20 px above, so both touch.
  // Car 6 is 14 px right and 30 px below, also in reach, but it is already crashed. Newly crashed
  // cars get the tick kNow + 40 as their event time.
  game->CheckCarHits();

  // Crash sounds count contacts, not cars: two rivals are touched, so there are two sounds.
  EXPECT_EQ(Played(kSeCrash), 2);
  EXPECT_EQ(EngineResets(), 4);  // once per car crashed
  EXPECT_EQ(Car(0).m_carState, kCarCrashed);
  EXPECT_EQ(Car(2).m_carState, kCarCrashed);
  EXPECT_EQ(Car(5).m_carState, kCarCrashed);
  EXPECT_EQ(Car(0).m_eventMs, kNow + 40);
  EXPECT_EQ(Car(5).m_eventMs, kNow + 40);
  EXPECT_EQ(Car(6).m_eventMs, 777);
}

struct PairCase {
  const char* what;
  int playerState;
  int rivalState;
  bool crash;
};

TEST_F(ContactsTest, WhoCrashesWhenThePlayerMeetsARival) {
  const PairCase cases[] = {
      {"both driving", kCarDriving, kCarDriving, true},
      {"slipping player", kCarSlipping, kCarDriving, true},
      {"slipping rival", kCarDriving, kCarSlipping, true},
      {"crashed player passes through", kCarCrashed, kCarDriving, false},
      {"crashed rival is passed through", kCarDriving, kCarCrashed, false},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceCar(0, 296, 450, c.playerState);
    // Car 1 is 4 px right of the player and 10 px below, well inside 31 px, so only the two states
    // decide the outcome.
    PlaceCar(1, 300, 460, c.rivalState);
    KitClearCallLog();
    game->CheckCarHits();
    EXPECT_EQ(Played(kSeCrash), c.crash ? 1 : 0);
    // Without a crash the rival keeps whatever state it came in with, including crashed.
    EXPECT_EQ(Car(1).m_carState, c.crash ? kCarCrashed : c.rivalState);
  }
}

TEST_F(ContactsTest, RivalsOverlappingEachOtherAreLeftAlone) {
  PlaceCar(0, 296, 100, kCarDriving);
  PlaceCar(1, 232, 514, kCarDriving);
  PlaceCar(2, 240, 520, kCarDriving);
  // Cars 1 and 2 overlap at 8 and 6 px apart, but the player is far up at y 100. Only contacts
  // with the player car crash anything, so both rivals drive on.
  game->CheckCarHits();
  EXPECT_EQ(Car(1).m_carState, kCarDriving);
  EXPECT_EQ(Car(2).m_carState, kCarDriving);
  EXPECT_EQ(Played(kSeCrash), 0);
}

TEST_F(ContactsTest, ConeTouchedByTwoCarsSlowsBothAndFliesOnce) {
  PlaceCar(0, 296, 300, kCarDriving);
  PlaceCar(4, 300, 320, kCarSlipping);
  Car(0).m_speed = 500.0;
  Car(4).m_speed = 4.0;
  // The cone is 10 px from car 0 and 4,10 px from car 4, so both cars touch it in the same pass.
  PutOnRoad(14, 296, 310);
  KitSetTickMs(kNow + 99);
  game->CheckHazardHits();

  EXPECT_EQ(Played(kSeContact), 2);
  // Car 0 is the player's car: 500 drops by 10 to 490, and g_playerSpeed is then set to 490 *
  // 0.032 = 15.68.
  EXPECT_EQ(Car(0).m_speed, 490.0);
  EXPECT_DOUBLE_EQ(g_playerSpeed, 490.0 * 0.032);
  EXPECT_EQ(Car(4).m_speed, 0.0);  // slowing stops at 0
  EXPECT_EQ(Car(4).m_carState, kCarSlipping);
  // The cone flies only once, stamped with the tick of the knock (kNow + 99), which starts its
  // three-second flight.
  EXPECT_EQ(Slot(14).m_hazardState, kHazardFlying);
  EXPECT_EQ(Slot(14).m_hitMs, kNow + 99);
}

struct HazardCase {
  const char* what;
  int slot;  // a cone (14) or water (15)
  int hazardState;
  int carState;
  int contactSounds;
  int slipSounds;
  int carStateAfter;
};

TEST_F(ContactsTest, WhatACarMeetsOnTheRoad) {
  const HazardCase cases[] = {
      {"water slips a driving car", 15, kHazardOnRoad, kCarDriving, 0, 1, kCarSlipping},
      {"water leaves a slipping car's slip alone", 15, kHazardOnRoad, kCarSlipping, 0, 0,
       kCarSlipping},
      {"crashed car passes through water", 15, kHazardOnRoad, kCarCrashed, 0, 0, kCarCrashed},
      {"crashed car passes through a cone", 14, kHazardOnRoad, kCarCrashed, 0, 0, kCarCrashed},
      {"flying cone touches nothing", 14, kHazardFlying, kCarDriving, 0, 0, kCarDriving},
      {"gone cone touches nothing", 14, kHazardGone, kCarDriving, 0, 0, kCarDriving},
      {"pending water touches nothing", 15, kHazardPending, kCarDriving, 0, 0, kCarDriving},
  };
  for (const HazardCase& c : cases) {
    SCOPED_TRACE(c.what);
    game->BuildHazards();
    // Car 3 at 296,300 and the hazard at 300,290 are 4 and 10 px apart, so only the states decide
    // each case.
    PlaceCar(3, 296, 300, c.carState);
    // Event time 555 and speed 8 act as markers. A slip restamps the time with the current tick
    // kNow, and the speed must stay 8 in every case, so water never slows a car.
    Car(3).m_eventMs = 555;
    Car(3).m_speed = 8.0;
    PutOnRoad(c.slot, 300, 290);
    Slot(c.slot).m_hazardState = c.hazardState;
    KitClearCallLog();
    game->CheckHazardHits();

    EXPECT_EQ(Played(kSeContact), c.contactSounds);
    EXPECT_EQ(Played(kSeSlip), c.slipSounds);
    EXPECT_EQ(Car(3).m_carState, c.carStateAfter);
    EXPECT_EQ(Car(3).m_eventMs, c.slipSounds == 1 ? kNow : 555);
    EXPECT_EQ(Car(3).m_speed, 8.0);
    // No hazard changes state in these cases: water stays on the road after a slip.
    EXPECT_EQ(Slot(c.slot).m_hazardState, c.hazardState);
  }
}

TEST_F(ContactsTest, WaterStaysAndSlipsEveryDrivingCarThatLaterMeetsIt) {
  PutOnRoad(15, 296, 300);
  PlaceCar(1, 296, 300, kCarDriving);
  // The first pass slips car 1. The second pass slips both re-placed cars from the same water, for
  // three slip sounds in all.
  game->CheckHazardHits();
  PlaceCar(1, 296, 300, kCarDriving);  // its slip is over
  PlaceCar(2, 300, 310, kCarDriving);
  game->CheckHazardHits();
  EXPECT_EQ(Played(kSeSlip), 3);
  EXPECT_EQ(Car(1).m_carState, kCarSlipping);
  EXPECT_EQ(Car(2).m_carState, kCarSlipping);
  EXPECT_EQ(Slot(15).m_hazardState, kHazardOnRoad);
}

TEST_F(ContactsTest, CarJustSlippedOnWaterStillKnocksAConeInALaterSlot) {
  PutOnRoad(15, 296, 300);  // water
  PutOnRoad(16, 296, 300);  // a cone in a later slot, same place
  PlaceCar(1, 296, 300, kCarDriving);
  Car(1).m_speed = 15.0;
  // Slots are visited in order: water in slot 15 slips the car first, and the cone in slot 16
  // still knocks it, taking its speed from 15 to 5.
  game->CheckHazardHits();
  EXPECT_EQ(Car(1).m_carState, kCarSlipping);
  EXPECT_EQ(Car(1).m_speed, 5.0);
  EXPECT_EQ(Slot(16).m_hazardState, kHazardFlying);
}

TEST_F(ContactsTest, IceAndTunnelMarkersTouchNoCar) {
  // Slots 5 and 13 hold the tunnel and ice stretches. Contacts pass them over, so the car loses no
  // speed and no sound of any kind starts.
  PutOnRoad(5, 296, 300);   // tunnel
  PutOnRoad(13, 296, 300);  // ice
  PlaceCar(0, 296, 300, kCarDriving);
  Car(0).m_speed = 300.0;
  game->CheckHazardHits();
  EXPECT_EQ(Car(0).m_carState, kCarDriving);
  EXPECT_EQ(Car(0).m_speed, 300.0);
  EXPECT_TRUE(Calls("PlaySoundHandle").empty());
}

TEST_F(ContactsTest, CarsMeetHazardsBelowTheVisibleScreen) {
  // y 2400 lies far below any drawn row, yet the cone is still knocked, because contacts go by
  // position alone.
  PutOnRoad(14, 264, 2400);
  PlaceCar(7, 270, 2410, kCarDriving);
  game->CheckHazardHits();
  EXPECT_EQ(Slot(14).m_hazardState, kHazardFlying);
}

}  // namespace
