// The scrolling road and the ice stretches that change its picture and the
// player's grip.
#include "tests/hazards/hazard_fixture.h"

namespace {

using RoadTest = HazardFixture;

// A scroll case: the player speed, the road offset before DrawRoad, and the offset expected after
// it.
struct ScrollCase {
  double speed;
  int from;
  int to;
};

TEST_F(RoadTest, RoadScrollsByTheWholePixelsOfTheSpeedAndWraps) {
  // The offset adds the whole pixels of the speed and wraps at 640: 630 + 31 = 661 becomes 21, 608
  // + 32 and 639 + 1 both give 0, and 0.99 adds nothing.
  const ScrollCase cases[] = {
      {31.984, 630, 21}, {3.2, 0, 3}, {0.99, 100, 100}, {0.0, 0, 0}, {32.0, 608, 0}, {1.0, 639, 0},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.speed);
    game->m_roadScroll = c.from;
    g_playerSpeed = c.speed;
    KitClearCallLog();
    game->DrawRoad();

    EXPECT_EQ(game->m_roadScroll, c.to);
    std::vector<KitCall> draws = Calls("DrawImage");
    ASSERT_EQ(draws.size(), 2u);
    // The road image is drawn twice at x 0, once at the offset and once 640 px above it.
    EXPECT_EQ(draws[0].ints, (std::vector<int>{0, c.to - 640, game->m_roadImage, 0}));
    EXPECT_EQ(draws[1].ints, (std::vector<int>{0, c.to, game->m_roadImage, 0}));
  }
}

struct IceCase {
  double d;
  bool onIceBefore;
  bool onIce;
  bool iceRoad;
  bool stretchKept;
};

TEST_F(RoadTest, IceStretchWindowIncludesBothEndsAndIsDeletedOncePassed) {
  // The stretch in slot 13 starts at 45000 and runs for 10000, so both 45000 and 55000 are on ice.
  // Past 55000, at 55000.5, the stretch is deleted and the grip flag cleared.
  const IceCase cases[] = {
      {44999.5, false, false, false, true},
      {45000.0, false, true, true, true},
      {50000.0, false, true, true, true},
      {55000.0, false, true, true, true},
      {55000.5, true, false, false, false},
      // Nothing clears the grip flag short of passing a stretch or a reset.
      {40000.0, true, true, false, true},
  };
  for (const IceCase& c : cases) {
    SCOPED_TRACE(c.d);
    game->BuildHazards();
    g_courseDistance = c.d;
    g_onIce = c.onIceBefore;
    KitClearCallLog();
    game->DrawRoad();

    EXPECT_EQ(g_onIce, c.onIce);
    EXPECT_EQ(game->m_hazards[13] != nullptr, c.stretchKept);
    int image = c.iceRoad ? game->m_iceRoadImage : game->m_roadImage;
    // There are exactly two draws in all, both of the expected picture. The ice picture appears
    // only inside the window, even when g_onIce was left set.
    EXPECT_EQ(DrawsOf(image).size(), 2u);
    EXPECT_EQ(Calls("DrawImage").size(), 2u);
  }
}

TEST_F(RoadTest, IceTestLooksAtStretchesInAnyStateAndSkipsEmptySlots) {
  // The ice test goes by course distance, whatever state the stretch's slot is in, and it passes
  // over the nulled slot 0.
  PutOnRoad(13, 296, 900);  // its marker long scrolled away
  delete game->m_hazards[0];
  game->m_hazards[0] = nullptr;
  g_courseDistance = 47000.0;
  game->DrawRoad();
  EXPECT_TRUE(g_onIce);
  EXPECT_EQ(DrawsOf(game->m_iceRoadImage).size(), 2u);
}

TEST_F(RoadTest, PassingTheSecondStretchDeletesOnlyItAndTheIceBeyondTheGoalStays) {
  g_courseDistance = 56000.0;
  game->DrawRoad();  // the first stretch goes
  // The second stretch (slot 20, 70000 for 10000) is passed by 125000 and deleted. Slot 27,
  // scheduled at 950000, is still ahead and stays.
  g_courseDistance = 125000.0;
  g_onIce = true;
  game->DrawRoad();
  EXPECT_EQ(game->m_hazards[13], nullptr);
  EXPECT_EQ(game->m_hazards[20], nullptr);
  ASSERT_NE(game->m_hazards[27], nullptr);
  EXPECT_FALSE(g_onIce);
  // Tunnels are the tunnel view's business, not the road's.
  EXPECT_NE(game->m_hazards[5], nullptr);
  EXPECT_NE(game->m_hazards[26], nullptr);
}

TEST_F(RoadTest, SlowSpeedLeavesRoadAndHazardsStillWhileTheCourseGrows) {
  g_courseDistance = 5000.5;
  game->AdvanceHazards();
  g_playerSpeed = 0.9;
  game->m_roadScroll = 17;
  // Ten frames at 0.9 grow the course from 5000.5 by 9 to 5009.5, yet floor(0.9) = 0 keeps the
  // offset at 17 and slot 0 at y 0.
  for (int frame = 0; frame < 10; ++frame) {
    game->DrawRoad();
    HazardFrame();
  }
  EXPECT_EQ(game->m_roadScroll, 17);
  EXPECT_EQ(Slot(0).m_y, 0);
  EXPECT_DOUBLE_EQ(g_courseDistance, 5009.5);
}

}  // namespace
