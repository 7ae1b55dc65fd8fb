// The committed pictures and sounds as the game's own kit loads them from the
// run folder: every file loads, the road pictures stay clear of the side
// panel, and every sound decodes to its length at a matched loudness without
// clicks, the engine looping without a seam at a low base note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_headless.h"

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kCleared = 0xFF000000u;

std::string RunFile(const char* name) { return std::string(ZORVA_RUN_DIR) + "/" + name; }

struct ExpectedSound {
  const char* file;
  double minSeconds;
  double maxSeconds;
};

// In load order; the lengths are what each cue has room for in the game.
const ExpectedSound kSounds[] = {
    {"se00ignition.mp3", 1.5, 2.5},   // starter and the engine catching
    {"se01signal.mp3", 3.0, 4.5},     // beeps over the 3 s before the start
    {"se02engine.mp3", 0.5, 1.0},     // the loop
    {"se03slip.mp3", 0.3, 0.8},       // squeal
    {"se04crash.mp3", 0.7, 1.5},      // crash
    {"se05goal.mp3", 1.5, 2.6},       // fanfare
    {"se06alarm.mp3", 0.7, 1.3},      // warning
    {"se07contact.mp3", 0.1, 0.35},   // knock
};

class GameAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    KitUseHeadless(HeadlessOptions{});
    ASSERT_EQ(StartupKit(), 0);
    SetDrawTarget(BackBuffer);
  }
  void TearDown() override { ShutdownKit(); }

  // The left channel of a sound as LoadSound decoded it (both channels
  // carry the same mono sound).
  static std::vector<int> Decoded(const char* file) {
    int handle = LoadSound(RunFile(file).c_str(), 3, -1);
    EXPECT_NE(handle, -1) << file;
    std::vector<int16_t> stereo;
    EXPECT_TRUE(KitSoundPcm(handle, stereo)) << file;
    std::vector<int> left;
    for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
    return left;
  }
};

// RMS of the loudest 100 ms: how hard a cue strikes the ear.
double LoudestWindowRms(const std::vector<int>& s) {
  const std::size_t n = std::min<std::size_t>(kRate / 10, s.size());
  double acc = 0.0;
  for (std::size_t i = 0; i < n; ++i) acc += double(s[i]) * s[i];
  double best = acc;
  for (std::size_t i = n; i < s.size(); ++i) {
    acc += double(s[i]) * s[i] - double(s[i - n]) * s[i - n];
    best = std::max(best, acc);
  }
  return std::sqrt(best / double(n));
}

// The step between neighbouring samples that only one in a hundred exceeds.
int OrdinaryStep(const std::vector<int>& s) {
  std::vector<int> steps;
  for (std::size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
  std::sort(steps.begin(), steps.end());
  return steps[steps.size() * 99 / 100];
}

TEST_F(GameAssets, EveryPictureLoadsThroughTheKit) {
  for (const char* name : {"ptn_parts.png", "ptn_parts_mini.png", "ptn_font.png", "ptn_road.png",
                           "ptn_road_ice.png", "ptn_road_mini.png", "ptn_light.png"}) {
    EXPECT_NE(LoadImageFile(RunFile(name).c_str(), 0), -1) << name;
  }
}

TEST_F(GameAssets, RoadAndMiniMapLeaveThePanelUncovered) {
  // Drawn opaque as the screens draw them: the road from x 0 down the whole
  // height, the mini road at x 600; the panel's text begins at x 672.
  int road = LoadImageFile(RunFile("ptn_road.png").c_str(), 0);
  int ice = LoadImageFile(RunFile("ptn_road_ice.png").c_str(), 0);
  int mini = LoadImageFile(RunFile("ptn_road_mini.png").c_str(), 0);
  for (int image : {road, ice}) {
    ClearScreen();
    DrawImage(0, 0, image, 0);
    for (int y : {0, 320, 639}) {
      EXPECT_NE(KitReadPixel(300, y), kCleared) << y;
      EXPECT_EQ(KitReadPixel(600, y), kCleared) << y;
    }
  }
  ClearScreen();
  DrawImage(600, 0, mini, 0);
  for (int y : {0, 7, 320, 632, 639}) {
    EXPECT_NE(KitReadPixel(632, y), kCleared) << y;
    EXPECT_EQ(KitReadPixel(672, y), kCleared) << y;
  }
}

TEST_F(GameAssets, SoundsDecodeToTheirLengthsAtMatchedLoudness) {
  std::vector<double> loudness;
  for (const ExpectedSound& expected : kSounds) {
    SCOPED_TRACE(expected.file);
    std::vector<int> s = Decoded(expected.file);
    ASSERT_FALSE(s.empty());
    double seconds = double(s.size()) / kRate;
    EXPECT_GE(seconds, expected.minSeconds);
    EXPECT_LE(seconds, expected.maxSeconds);
    int peak = 0;
    for (int v : s) peak = std::max(peak, std::abs(v));
    EXPECT_LT(peak, 32000) << "clipped";
    loudness.push_back(LoudestWindowRms(s));
  }
  std::vector<double> sorted = loudness;
  std::sort(sorted.begin(), sorted.end());
  double median = sorted[sorted.size() / 2];
  for (std::size_t i = 0; i < loudness.size(); ++i) {
    // Within about 4 dB of the others: no cue drowns the rest.
    EXPECT_LT(loudness[i], median * 1.6) << kSounds[i].file;
    EXPECT_GT(loudness[i], median / 1.6) << kSounds[i].file;
  }
}

TEST_F(GameAssets, OneShotSoundsStartAndEndInSilence) {
  // A cue that begins or ends away from zero clicks when it starts or stops.
  for (const ExpectedSound& expected : kSounds) {
    if (std::string(expected.file) == "se02engine.mp3") continue;
    SCOPED_TRACE(expected.file);
    std::vector<int> s = Decoded(expected.file);
    ASSERT_GT(s.size(), 100u);
    EXPECT_LT(std::abs(s.front()), 100);
    EXPECT_LT(std::abs(s.back()), 100);
  }
}

TEST_F(GameAssets, EngineLoopsWithoutASeamOnALowNote) {
  std::vector<int> s = Decoded("se02engine.mp3");
  ASSERT_GT(s.size(), std::size_t(kRate / 2));
  // Looping jumps from the last sample to the first: no bigger a step than
  // the waveform takes anywhere else.
  EXPECT_LE(std::abs(s.front() - s.back()), OrdinaryStep(s));
  // The base note, found by autocorrelation between 25 and 110 Hz, lies at
  // 30 to 50 Hz: the revs raise it up to twelve times.
  std::size_t bestLag = 0;
  double best = -1e300;
  for (std::size_t lag = kRate / 110; lag <= kRate / 25; ++lag) {
    double acc = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) acc += double(s[i]) * s[(i + lag) % s.size()];
    if (acc > best) {
      best = acc;
      bestLag = lag;
    }
  }
  double hz = double(kRate) / double(bestLag);
  EXPECT_GE(hz, 30.0);
  EXPECT_LE(hz, 50.0);
}

}  // namespace
