// The tunnel as the player sees it: the real game drawn headless with the
// real assets, read back pixel by pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "cars/car.h"
#include "common/globals.h"
#include "game/game_main.h"
#include "hazards/hazard.h"
#include "kit/kit.h"
#include "kit/kit_headless.h"

namespace {

constexpr int kNow = 1000000;

class TunnelPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    oldDir = here;
    ASSERT_EQ(chdir(ZORVA_RUN_DIR), 0);
    HeadlessOptions options;
    options.render = true;
    KitUseHeadless(options);
    ASSERT_EQ(StartupKit(), 0);
    SetDrawTarget(BackBuffer);
    KitSetTickMs(kNow);
    g_sounds.clear();
    g_playerSpeed = 0.0;
    g_courseDistance = 0.0;
    g_onIce = false;
    g_alarmPlayed = false;
    g_coneAngle = 0;
    game = new CGameMain();
    try {
      game->LoadResources();
    } catch (int code) {
      FAIL() << "the assets in " << ZORVA_RUN_DIR << " did not load: " << code;
    }
    game->CreateTunnelScreen();
    game->m_gameState = 2;
    game->m_stateStartMs = kNow;
  }
  void TearDown() override {
    delete game;
    ShutdownKit();
    ASSERT_EQ(chdir(oldDir.c_str()), 0);
  }
  static bool Black(int x, int y) { return (KitReadPixel(x, y) & 0x00FFFFFF) == 0; }
  // How many pixels of the rectangle [x1,x2) x [y1,y2) are not black.
  static int Lit(int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) n += Black(x, y) ? 0 : 1;
    }
    return n;
  }
  static void PlacePlayer(int x, int y) {
    g_cars[0]->m_x = x;
    g_cars[0]->m_y = y;
  }
  // A frame whose live scene is the road, captured at the player's home place.
  void CaptureTheRoad() {
    ClearScreen();
    DrawImage(0, 0, game->m_roadImage, 0);
    PlacePlayer(296, 450);
    game->DrawTunnelView();
  }

  std::string oldDir;
  CGameMain* game = nullptr;
};

TEST_F(TunnelPixelsTest, InsideATunnelOnlyTheStripThePanelAndTheMapShow) {
  g_courseDistance = 12000.0;  // before the tunnel: the whole road shows
  game->UpdateRace();
  ASSERT_FALSE(Black(50, 100));
  ASSERT_FALSE(Black(500, 600));

  ClearScreen();
  g_courseDistance = 20000.0;
  game->UpdateRace();
  // The strip, rows y - 290 to y + 8 around the player at (296, 450).
  EXPECT_GT(Lit(168, 160, 424, 459), 256 * 299 / 8);
  EXPECT_GT(Lit(280, 300, 312, 340), 0);  // the road just ahead of the car
  EXPECT_TRUE(Black(50, 100));
  EXPECT_TRUE(Black(500, 600));
  EXPECT_TRUE(Black(450, 300));
  EXPECT_TRUE(Black(100, 620));
  EXPECT_EQ(Lit(0, 470, 168, 640), 0);  // below and beside the strip
  EXPECT_GT(Lit(688, 50, 880, 82), 0);  // "ZORVA RACING"
  EXPECT_GT(Lit(672, 150, 896, 182), 0);  // "SPEED" and its value
  EXPECT_GT(Lit(600, 0, 640, 640), 0);  // the mini-map
}

struct RefusedCase {
  int x;
  int y;
  bool refused;
};

TEST_F(TunnelPixelsTest, StripOffTheScreenShowsTheLastPictureCaptured) {
  const RefusedCase cases[] = {
      {296, 298, true}, {296, 299, false}, {126, 450, true},
      {128, 450, false}, {794, 450, true}, {792, 450, false},
  };
  game->m_lightImage = -1;  // the strip as captured, without its light
  g_courseDistance = 20000.0;
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    CaptureTheRoad();
    ClearScreen();  // the live scene is black
    PlacePlayer(c.x, c.y);
    KitClearCallLog();
    game->DrawTunnelView();

    ASSERT_FALSE(KitCallLog().empty());
    EXPECT_EQ(KitCallLog()[0].op, "CaptureScreenRect");
    EXPECT_EQ(KitCallLog()[0].result, c.refused ? -1 : 0);
    // A spot of the strip away from the panel's text: the road of the last
    // capture when refused, the black live scene otherwise.
    int px = c.x - 128 + 100;
    int py = c.y - 290 + 150;
    EXPECT_EQ(Black(px, py), !c.refused);
  }
}

}  // namespace
