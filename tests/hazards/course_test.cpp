// The course schedule, the alarm before ice and tunnels, and hazards coming
// onto the road and scrolling with it.
#include "tests/hazards/hazard_fixture.h"

namespace {

// One expected slot: the hazard kind, its lane's x, the course distance after which it comes on,
// and for a stretch, its length.
struct Scheduled {
  int kind;
  int laneX;
  int distance;
  int length;
};

// The course as the player meets it, slot by slot.
const Scheduled kExpectedCourse[kHazardSlots] = {
    {10, 264, 5000, 0},     {10, 328, 5000, 0},     {11, 296, 10000, 0},
    {11, 264, 10000, 0},    {11, 328, 10000, 0},    {13, 296, 15000, 20000},
    {10, 264, 20000, 0},    {10, 232, 20000, 0},    {10, 328, 20500, 0},
    {10, 360, 20500, 0},    {11, 296, 30000, 0},    {11, 264, 30000, 0},
    {11, 328, 30000, 0},    {12, 296, 45000, 10000}, {10, 296, 45000, 0},
    {11, 296, 50000, 0},    {10, 264, 50000, 0},    {10, 328, 50000, 0},
    {11, 232, 60000, 0},    {11, 360, 60000, 0},    {12, 296, 70000, 10000},
    {11, 296, 75000, 0},    {11, 232, 75000, 0},    {11, 360, 75000, 0},
    {10, 264, 80000, 0},    {10, 328, 80000, 0},    {13, 296, 90000, 20000},
    {12, 296, 950000, 10000}, {11, 296, 100000, 0}, {11, 264, 100000, 0},
    {11, 328, 100000, 0},   {11, 232, 100000, 0},   {11, 360, 100000, 0},
    {10, 264, 110000, 0},   {10, 328, 110000, 0},   {11, 296, 120000, 0},
    {10, 264, 120000, 0},   {10, 328, 120000, 0},   {11, 232, 120000, 0},
    {11, 360, 120000, 0},
};

using CourseTest = HazardFixture;

TEST_F(CourseTest, RebuildLeavesEverySlotPendingOnTheScheduleWhateverItHeld) {
  // A race's leftovers: flying, gone and scrolled hazards, an emptied slot.
  PutOnRoad(0, 300, 700);
  Slot(0).m_hazardState = kHazardFlying;
  Slot(0).m_hitMs = 12345;
  Slot(1).m_hazardState = kHazardGone;
  PutOnRoad(2, 296, 2000);
  // Slot 5 is deleted and nulled to show that rebuilding makes a new hazard for an empty slot
  // rather than skipping it.
  delete game->m_hazards[5];
  game->m_hazards[5] = nullptr;

  game->BuildHazards();

  for (int i = 0; i < kHazardSlots; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    ASSERT_NE(game->m_hazards[i], nullptr);
    const CHazard& h = Slot(i);
    // Whatever a slot held, it returns to pending at 0,0 with no hit time, and takes its kind,
    // lane, distance and length from the schedule.
    EXPECT_EQ(h.m_hazardState, kHazardPending);
    EXPECT_EQ(h.m_x, 0);
    EXPECT_EQ(h.m_y, 0);
    EXPECT_EQ(h.m_hitMs, 0);
    EXPECT_EQ(h.m_kind, kExpectedCourse[i].kind);
    EXPECT_EQ(h.m_laneX, kExpectedCourse[i].laneX);
    EXPECT_EQ(h.m_distance, kExpectedCourse[i].distance);
    EXPECT_EQ(h.m_length, kExpectedCourse[i].length);
  }
}

TEST_F(CourseTest, HazardComesOnAfterItsDistanceAndIsDrawnFromTheNextFrame) {
  g_courseDistance = 5000.0;  // exactly at the two cones: still pending
  game->AdvanceHazards();
  EXPECT_EQ(Slot(0).m_hazardState, kHazardPending);
  EXPECT_EQ(Slot(1).m_hazardState, kHazardPending);

  // A hazard comes on only strictly after its distance. At 5000.5, slots 0 and 1 come on in lanes
  // 264 and 328 with y 0.
  g_courseDistance = 5000.5;
  game->AdvanceHazards();
  // Both cones of the same distance come in the same frame, in their lanes,
  // and neither is drawn yet.
  EXPECT_EQ(Slot(0).m_hazardState, kHazardOnRoad);
  EXPECT_EQ(Slot(1).m_hazardState, kHazardOnRoad);
  EXPECT_EQ(Slot(0).m_x, 264);
  EXPECT_EQ(Slot(1).m_x, 328);
  EXPECT_EQ(Slot(0).m_y, 0);
  EXPECT_TRUE(DrawsOf(g_partsImage[kKindCone]).empty());

  g_playerSpeed = 7.9;
  game->AdvanceHazards();
  std::vector<KitCall> draws = DrawsOf(g_partsImage[kKindCone]);
  ASSERT_EQ(draws.size(), 2u);
  // Cones are drawn at the position held before they move: x 264 - 16 = 248 and y 0 - 16 = -16.
  // Then y gains floor(7.9) = 7.
  EXPECT_EQ(draws[0].ints, (std::vector<int>{248, -16, g_partsImage[kKindCone], 1}));
  EXPECT_EQ(draws[1].ints, (std::vector<int>{312, -16, g_partsImage[kKindCone], 1}));
  EXPECT_EQ(Slot(0).m_y, 7);  // drawn where it stood, then moved by whole pixels
}

struct SpeedCase {
  double speed;
  int step;
};

TEST_F(CourseTest, HazardsOnTheRoadMoveByTheWholePixelsOfTheSpeed) {
  // The step is the whole-pixel part of the speed: 0.99 gives 0, 3.2 gives 3, and 31.984 gives 31.
  // Three frames move the cone 3 * step, while the course grows by the full fractional speed.
  const SpeedCase cases[] = {{0.0, 0}, {0.99, 0}, {1.0, 1}, {3.2, 3}, {31.984, 31}};
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.speed);
    game->BuildHazards();
    g_courseDistance = 5000.5;
    game->AdvanceHazards();
    g_playerSpeed = c.speed;
    // HazardFrame adds the speed to the course before advancing. Slots 0 and 1 are already on the
    // road from the 5000.5 frame, so every one of these frames moves them.
    for (int frame = 0; frame < 3; ++frame) HazardFrame();
    EXPECT_EQ(Slot(0).m_y, 3 * c.step);
    EXPECT_DOUBLE_EQ(g_courseDistance, 5000.5 + 3 * c.speed);
  }
}

TEST_F(CourseTest, SlowSpeedStillBringsPendingHazardsOn) {
  // 4999.5 + 0.9 = 5000.4 passes 5000 in the first frame; from then on, floor(0.9) = 0 keeps the
  // cone at y 0.
  g_courseDistance = 4999.5;
  g_playerSpeed = 0.9;
  HazardFrame();
  EXPECT_EQ(Slot(0).m_hazardState, kHazardOnRoad);
  HazardFrame();
  EXPECT_EQ(Slot(0).m_y, 0);  // on the road, yet standing still
}

struct AlarmCase {
  const char* what;
  double before;  // the course distance of a quiet frame first
  double at;
  // The number of alarm sounds the second frame must start.
  int alarms;
};

TEST_F(CourseTest, AlarmSoundsStrictlyAfterAThousandBeforeAStretch) {
  // The warning starts only strictly past distance - 1000: for the tunnel at 15000, 14000 stays
  // silent and 14000.5 sounds.
  const AlarmCase cases[] = {
      {"tunnel at 15000, exactly 1000 before", 13000.0, 14000.0, 0},
      {"tunnel at 15000, just past the warning point", 13000.0, 14000.5, 1},
      {"ice at 45000, exactly 1000 before", 43000.0, 44000.0, 0},
      {"ice at 45000, just past the warning point", 43000.0, 44000.5, 1},
      {"ice beyond the goal stays silent", 125000.0, 125000.0, 0},
  };
  for (const AlarmCase& c : cases) {
    SCOPED_TRACE(c.what);
    game->BuildHazards();
    // The flag is cleared by hand on each pass, so one case's alarm cannot silence the next.
    g_alarmPlayed = false;
    g_courseDistance = c.before;
    game->AdvanceHazards();
    // The log is cleared after the quiet frame, so only the measured frame's alarm is counted.
    KitClearCallLog();
    g_courseDistance = c.at;
    game->AdvanceHazards();
    EXPECT_EQ(Played(kSeAlarm), c.alarms);
    EXPECT_EQ(g_alarmPlayed, c.alarms == 1);
  }
}

TEST_F(CourseTest, AlarmSoundsOnceAndTheStretchComingOnClearsIt) {
  // Frames at 14000.5, 14250.5, 14500.5 and 14750.5 all fall in the warning window; the flag stays
  // set and holds the sound to one.
  for (double d = 14000.5; d <= 15000.0; d += 250.0) {
    g_courseDistance = d;
    game->AdvanceHazards();
    EXPECT_TRUE(g_alarmPlayed);
  }
  EXPECT_EQ(Played(kSeAlarm), 1);
  // At 15000.5 slot 5 comes on and clears the flag without another sound.
  g_courseDistance = 15000.5;
  game->AdvanceHazards();
  EXPECT_EQ(Slot(5).m_hazardState, kHazardOnRoad);
  EXPECT_FALSE(g_alarmPlayed);
  EXPECT_EQ(Played(kSeAlarm), 1);
}

TEST_F(CourseTest, AlarmFlagOutlivesARaceResetUntilTheFirstConesComeOn) {
  g_courseDistance = 14500.0;  // the race ends between alarm and tunnel
  game->AdvanceHazards();
  ASSERT_TRUE(g_alarmPlayed);

  game->ResetRace();
  // ResetRace keeps the flag; it is the cones at 5000 coming on that clear it.
  EXPECT_TRUE(g_alarmPlayed);
  g_courseDistance = 5000.5;
  game->AdvanceHazards();
  EXPECT_FALSE(g_alarmPlayed);
}

}  // namespace
