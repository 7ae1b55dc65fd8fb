// Tunnels: when the view goes dark, the order of the tunnel frame's calls,
// and the capture of the lit strip that the kit refuses off the screen.
#include "tests/hazards/hazard_fixture.h"

namespace {

class TunnelTest : public HazardFixture {
 protected:
  void StartRace() {
    game->m_gameState = 2;
    game->m_stateStartMs = kNow;
    Car(0).m_speed = 250.0;
    g_playerSpeed = 8.0;
  }
  // Index of the first call named op from `from` on, or -1.
  static int Find(const std::string& op, size_t from = 0) {
    const std::vector<KitCall>& log = KitCallLog();
    for (size_t i = from; i < log.size(); ++i) {
      if (log[i].op == op) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(TunnelTest, DarknessBeginsInTheFrameThatReachesTheTunnel) {
  StartRace();
  g_courseDistance = 14984.0;
  game->UpdateRace();  // grows to 14992: not yet
  EXPECT_EQ(Find("CaptureScreenRect"), -1);
  EXPECT_EQ(Find("ClearScreen"), -1);

  KitClearCallLog();
  game->UpdateRace();  // grows to exactly 15000
  ASSERT_DOUBLE_EQ(g_courseDistance, 15000.0);
  const std::vector<KitCall> frame = KitCallLog();
  int capture = Find("CaptureScreenRect");
  ASSERT_GE(capture, 0);
  ASSERT_GE(frame.size(), static_cast<size_t>(capture) + 4);
  EXPECT_EQ(frame[capture].ints, (std::vector<int>{168, 151, 424, 450, game->m_tunnelScreen}));
  EXPECT_EQ(frame[capture + 1].op, "ClearScreen");
  EXPECT_EQ(frame[capture + 2].op, "DrawImage");
  EXPECT_EQ(frame[capture + 2].ints, (std::vector<int>{168, 160, game->m_tunnelScreen, 1}));
  EXPECT_EQ(frame[capture + 3].op, "DrawImage");
  EXPECT_EQ(frame[capture + 3].ints, (std::vector<int>{168, 160, game->m_lightImage, 1}));

  // The rest of the frame is the side panel and the mini-map, nothing else.
  KitClearCallLog();
  game->DrawHud();
  game->DrawMiniMap();
  const std::vector<KitCall> panelAndMap = KitCallLog();
  ASSERT_EQ(frame.size() - (capture + 4), panelAndMap.size());
  for (size_t i = 0; i < panelAndMap.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frame[capture + 4 + i].op, panelAndMap[i].op);
    EXPECT_EQ(frame[capture + 4 + i].ints, panelAndMap[i].ints);
  }
}

struct WindowCase {
  double d;
  bool dark;
  bool tunnelKept;
};

TEST_F(TunnelTest, TunnelWindowIncludesBothEndsAndIsDeletedOncePassed) {
  const WindowCase cases[] = {
      {14999.5, false, true},  {15000.0, true, true},  {35000.0, true, true},
      {35000.5, false, false}, {90000.0, true, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.d);
    game->BuildHazards();
    g_courseDistance = c.d;
    KitClearCallLog();
    game->DrawTunnelView();
    EXPECT_EQ(Calls("ClearScreen").size(), c.dark ? 1u : 0u);
    EXPECT_EQ(game->m_hazards[5] != nullptr, c.tunnelKept);
    EXPECT_NE(game->m_hazards[26], nullptr);
  }
}

TEST_F(TunnelTest, EveryPassedTunnelGoesAndTheLastInSlotOrderDecides) {
  // The first tunnel behind, the second inside: dark.
  game->m_hazards[26]->m_distance = 30000;
  g_courseDistance = 36000.0;
  game->DrawTunnelView();
  EXPECT_EQ(game->m_hazards[5], nullptr);
  EXPECT_EQ(Calls("ClearScreen").size(), 1u);

  // The first inside, the second behind: it goes, and the view stays lit.
  game->BuildHazards();
  game->m_hazards[26]->m_distance = 0;
  g_courseDistance = 21000.0;
  KitClearCallLog();
  game->DrawTunnelView();
  EXPECT_NE(game->m_hazards[5], nullptr);
  EXPECT_EQ(game->m_hazards[26], nullptr);
  EXPECT_TRUE(Calls("ClearScreen").empty());
}

struct StripCase {
  int x;
  int y;
};

TEST_F(TunnelTest, StripIsCapturedAndDrawnAtTheCarsCentreWhereverItIs) {
  const StripCase cases[] = {{296, 450}, {296, 298}, {296, 299}, {126, 450},
                             {128, 450}, {792, 450}, {794, 450}, {296, 640}};
  g_courseDistance = 20000.0;
  for (const StripCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    PlaceCar(0, c.x, c.y, kCarCrashed);  // whatever its state
    KitClearCallLog();
    game->DrawTunnelView();
    std::vector<KitCall> captures = Calls("CaptureScreenRect");
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].ints,
              (std::vector<int>{c.x - 128, c.y - 299, c.x + 128, c.y, game->m_tunnelScreen}));
    std::vector<KitCall> strip = DrawsOf(game->m_tunnelScreen);
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(strip[0].ints, (std::vector<int>{c.x - 128, c.y - 290, game->m_tunnelScreen, 1}));
  }
}

}  // namespace
