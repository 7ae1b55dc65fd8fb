// A knocked cone's flight: up and to the right, spinning with the angle all
// flying cones share, gone after three seconds on the wrapping clock.
#include "tests/hazards/hazard_fixture.h"

namespace {

// The expectations compare rotations with EXPECT_EQ, so each expected angle is built as degrees
// times this same constant (3.14 / 180); any other value for pi gives a different double and the
// equality fails.
constexpr double kRad = 0.017444444444444446;  // per degree, pi as 3.14

class ConeFlightTest : public HazardFixture {
 protected:
  // Puts the cone in the slot on the road, then marks it flying and hit at hitMs; the three-second
  // flight is measured from hitMs against the kit's tick.
  void Knock(int slot, int x, int y, int hitMs) {
    PutOnRoad(slot, x, y);
    Slot(slot).m_hazardState = kHazardFlying;
    Slot(slot).m_hitMs = hitMs;
  }
  // Flying cones show up as rotated draws. Plain DrawImage calls of the cone image are checked
  // separately, to show that a flying cone is not also drawn upright.
  static std::vector<KitCall> Spins() { return Calls("DrawImageRotated"); }
};

TEST_F(ConeFlightTest, FlyingConeMovesUpRightAndSpinsWithTheSharedAngle) {
  Knock(0, 264, 400, kNow);
  g_coneAngle = 35;
  g_playerSpeed = 20.0;  // a flying cone no longer rides the road
  game->AdvanceHazards();

  // Each frame moves a flying cone one pixel right and one pixel up, so 264,400 becomes 265,399
  // even at speed 20; the draw uses that new position.
  EXPECT_EQ(Slot(0).m_x, 265);
  EXPECT_EQ(Slot(0).m_y, 399);
  std::vector<KitCall> spins = Spins();
  ASSERT_EQ(spins.size(), 1u);
  EXPECT_EQ(spins[0].ints, (std::vector<int>{265, 399, g_partsImage[kKindCone], 1, 0, 0}));
  ASSERT_EQ(spins[0].reals.size(), 2u);
  EXPECT_EQ(spins[0].reals[0], 1.0);
  EXPECT_EQ(spins[0].reals[1], 35 * kRad);
  // The cone is drawn with the shared angle as it stood (35) and then lowers it by 5, leaving 30.
  EXPECT_EQ(g_coneAngle, 30);
  EXPECT_TRUE(DrawsOf(g_partsImage[kKindCone]).empty());
}

TEST_F(ConeFlightTest, TwoFlyingConesShareOneAngle) {
  Knock(0, 264, 400, kNow);
  Knock(1, 328, 400, kNow);
  g_coneAngle = -20;
  game->AdvanceHazards();

  // Slot 0 draws at -20 and leaves -25, then slot 1 draws at -25 and leaves -30.
  std::vector<KitCall> spins = Spins();
  ASSERT_EQ(spins.size(), 2u);
  EXPECT_EQ(spins[0].reals.at(1), -20 * kRad);  // the lower slot first
  EXPECT_EQ(spins[1].reals.at(1), -25 * kRad);
  EXPECT_EQ(g_coneAngle, -30);
}

TEST_F(ConeFlightTest, EitherFlightEndingPutsTheAngleBackForTheOther) {
  Knock(0, 264, 400, kNow - 3000);  // its three seconds are over
  Knock(1, 328, 400, kNow - 1000);
  g_coneAngle = -100;
  // Slot 0 was hit exactly 3000 ms ago, so it goes gone without a draw and the angle is reset to
  // 0; slot 1 then draws at 0 and leaves -5.
  game->AdvanceHazards();

  EXPECT_EQ(Slot(0).m_hazardState, kHazardGone);
  std::vector<KitCall> spins = Spins();
  ASSERT_EQ(spins.size(), 1u);
  EXPECT_EQ(spins[0].ints.at(0), 329);
  EXPECT_EQ(spins[0].reals.at(1), 0.0);
  EXPECT_EQ(g_coneAngle, -5);
}

struct FlightCase {
  const char* what;
  int hitMs;
  int nowMs;
  bool flying;
};

TEST_F(ConeFlightTest, FlightEndsAtThreeSecondsAlsoAcrossTheClockWrap) {
  // Across the wrap, a hit at top - 999 and a tick of 1999 give 999 + 1 + 1999 = 2999 ms elapsed,
  // one short of the end; a tick of 2000 gives exactly 3000.
  const int top = 0x7FFFFFFF;  // the clock's last value before 0
  const FlightCase cases[] = {
      {"2999 ms", kNow, kNow + 2999, true},
      {"3000 ms", kNow, kNow + 3000, false},
      {"long after", kNow, kNow + 500000, false},
      {"2999 ms over the wrap", top - 999, 1999, true},
      {"3000 ms over the wrap", top - 999, 2000, false},
  };
  for (const FlightCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pass returns slot 0 to pending and clears the log, so no state from the previous case
    // carries over.
    game->BuildHazards();
    KitClearCallLog();
    Knock(0, 264, 400, c.hitMs);
    g_coneAngle = -50;
    KitSetTickMs(c.nowMs);
    game->AdvanceHazards();

    EXPECT_EQ(Slot(0).m_hazardState, c.flying ? kHazardFlying : kHazardGone);
    EXPECT_EQ(Spins().size(), c.flying ? 1u : 0u);
    // A flight that ends resets the shared angle to 0 and leaves x at 264, so the cone is neither
    // moved nor drawn in the frame it goes.
    EXPECT_EQ(g_coneAngle, c.flying ? -55 : 0);
    EXPECT_EQ(Slot(0).m_x, c.flying ? 265 : 264);
  }
}

TEST_F(ConeFlightTest, GoneConeIsNeitherDrawnNorMoved) {
  PutOnRoad(0, 264, 400);
  Slot(0).m_hazardState = kHazardGone;
  g_playerSpeed = 10.0;
  game->AdvanceHazards();
  // Speed 10 would move a cone that is on the road; a gone cone keeps y 400.
  EXPECT_EQ(Slot(0).m_y, 400);
  EXPECT_TRUE(Spins().empty());
  EXPECT_TRUE(DrawsOf(g_partsImage[kKindCone]).empty());
}

}  // namespace
