// A game object on the headless kit with recording only (nothing rasterised),
// a scripted clock and scripted keys. Sprites and sounds are stand-in handles
// so that the call log shows which one was drawn or played.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cars/car.h"
#include "common/globals.h"
#include "game/game_main.h"
#include "hazards/hazard.h"
#include "kit/kit.h"
#include "kit/kit_headless.h"

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessOptions options;
    options.render = false;
    KitUseHeadless(options);
    ASSERT_EQ(StartupKit(), 0);
    KitSetTickMs(1000000);
    for (int i = 0; i < 19; ++i) g_partsImage[i] = 1000 + i;
    for (int i = 0; i < 8; ++i) g_miniCarImage[i] = 2000 + i;
    for (int i = 0; i < 200; ++i) g_glyph[i] = 3000 + i;
    g_sounds.clear();
    for (int i = 0; i < 8; ++i) g_sounds.push_back(4000 + i);
    ResetProcessWide();
    game = new CGameMain();
    game->m_roadImage = 5001;
    game->m_iceRoadImage = 5002;
    game->m_roadMiniImage = 5003;
    game->m_lightImage = 5004;
    game->m_tunnelScreen = 5005;
    KitClearCallLog();
  }
  void TearDown() override {
    delete game;
    ShutdownKit();
  }
  static void ResetProcessWide() {
    g_playerSpeed = 0.0;
    g_courseDistance = 0.0;
    g_onIce = false;
    g_spinAngle = 0;
    g_goalDriveOffset = 0;
    g_alarmPlayed = false;
    g_coneAngle = 0;
    g_signalPlayed = false;
    g_goalLineY = 0;
    g_engineSound = -1;
  }
  // The recorded calls named op, in order.
  static std::vector<KitCall> Calls(const std::string& op) {
    std::vector<KitCall> out;
    for (const KitCall& c : KitCallLog()) {
      if (c.op == op) out.push_back(c);
    }
    return out;
  }
  CGameMain* game = nullptr;
};
