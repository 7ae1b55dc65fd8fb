// The eight cars on the recording kit, with no game around them: a scripted
// clock and keys, and stand-in sprite and sound handles so that the call log
// shows which car was drawn and which sound was touched.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cars/car.h"
#include "common/globals.h"
#include "kit/kit.h"
#include "kit/kit_headless.h"

class CarFixture : public ::testing::Test {
 protected:
  static constexpr int kNow = 5000000;
  // 3.14 / 180 and the slip's 2-degree tilt, as the cars turn them.
  static constexpr double kDegToRad = 0.017444444444444446;
  static constexpr double kSlipTilt = 0.03488888888888889;

  void SetUp() override {
    HeadlessOptions options;
    options.render = false;
    KitUseHeadless(options);
    ASSERT_EQ(StartupKit(), 0);
    KitSetTickMs(kNow);
    SeedRandom(10);
    for (int i = 0; i < 19; ++i) g_partsImage[i] = Sprite(i);
    g_sounds.clear();
    for (int i = 0; i < 8; ++i) g_sounds.push_back(Sound(i));
    g_playerSpeed = 0.0;
    g_courseDistance = 0.0;
    g_onIce = false;
    g_spinAngle = 0;
    g_goalDriveOffset = 0;
    CreateCars();
    KitClearCallLog();
  }
  void TearDown() override {
    while (!g_cars.empty()) delete g_cars.back();
    ShutdownKit();
  }

  static int Sprite(int i) { return 1000 + i; }
  static int Sound(int id) { return 4000 + id; }
  static CCar& Car(int id) { return *g_cars[id]; }
  static CCar& Player() { return *g_cars[0]; }

  // Every rival but `keep` far off the road, where it stands in nobody's way.
  static void ParkRivalsExcept(int keep) {
    for (CCar* car : g_cars) {
      if (car->m_id == 0 || car->m_id == keep) continue;
      car->m_x = -10000;
      car->m_y = -10000 - 100 * car->m_id;
    }
  }
  static void Hold(const std::vector<int>& keys) {
    for (int key : keys) KitSetKey(key, true);
  }
  static void Release(const std::vector<int>& keys) {
    for (int key : keys) KitSetKey(key, false);
  }
  // One frame's share of every car, in list order, at clock reading `now`.
  static void FrameAt(int now) {
    KitSetTickMs(now);
    for (CCar* car : g_cars) car->Update();
  }

  // The recorded calls named op, in order.
  static std::vector<KitCall> Calls(const std::string& op) {
    std::vector<KitCall> out;
    for (const KitCall& c : KitCallLog()) {
      if (c.op == op) out.push_back(c);
    }
    return out;
  }
  // How often the sound of that id was started.
  static int Played(int soundId) {
    int n = 0;
    for (const KitCall& c : Calls("PlaySoundHandle")) {
      if (c.ints.at(0) == Sound(soundId)) ++n;
    }
    return n;
  }
  // The draws of one car's sprite (plain and rotated), in order.
  static std::vector<KitCall> DrawsOf(int id) {
    std::vector<KitCall> out;
    for (const KitCall& c : KitCallLog()) {
      if ((c.op == "DrawImage" || c.op == "DrawImageRotated") && c.ints.at(2) == Sprite(id)) out.push_back(c);
    }
    return out;
  }
};
