// The mixer on plain PCM: overlapping plays under the limiter, loops, stops,
// volume, the engine's rate changes and its loop's join, without any audio
// device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_headless.h"

namespace {

constexpr double kHeadroom = 0.7;  // a sound alone comes out at 0.7 of its file

// Stereo PCM whose left and right channels both hold `values`.
std::vector<int16_t> Stereo(const std::vector<int>& values) {
  std::vector<int16_t> pcm;
  for (int v : values) {
    pcm.push_back(static_cast<int16_t>(v));
    pcm.push_back(static_cast<int16_t>(v));
  }
  return pcm;
}

std::vector<int16_t> Constant(int value, int frames) {
  return Stereo(std::vector<int>(static_cast<std::size_t>(frames), value));
}

// Sines of `cycles` whole periods each over `frames` frames, so that they loop
// without a seam.
std::vector<int16_t> Sines(const std::vector<int>& cycles, int frames, double amplitude) {
  std::vector<int> v;
  for (int i = 0; i < frames; ++i) {
    double sum = 0.0;
    for (int c : cycles) sum += std::sin(2 * std::numbers::pi * c * i / frames);
    v.push_back(static_cast<int>(std::lround(amplitude * sum / double(cycles.size()))));
  }
  return Stereo(v);
}

MixVoice Voice(const std::vector<int16_t>& pcm, bool loop = false) {
  MixVoice v;
  v.pcm = pcm.data();
  v.frames = static_cast<int>(pcm.size() / 2);
  v.loop = loop;
  v.active = true;
  return v;
}

std::vector<int16_t> Mix(std::vector<MixVoice>& voices, int frames, MixLimiter& limiter) {
  std::vector<int16_t> out(static_cast<std::size_t>(frames) * 2, 12345);
  MixVoices(voices.data(), static_cast<int>(voices.size()), out.data(), frames, limiter);
  return out;
}

std::vector<int16_t> Mix(std::vector<MixVoice>& voices, int frames) {
  MixLimiter limiter;
  return Mix(voices, frames, limiter);
}

std::vector<int> Left(const std::vector<int16_t>& out) {
  std::vector<int> left;
  for (std::size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
  return left;
}

// Sign changes from negative to non-negative on the left channel.
int RisingCrossings(const std::vector<int16_t>& out) {
  int n = 0;
  for (std::size_t i = 2; i < out.size(); i += 2) {
    if (out[i - 2] < 0 && out[i] >= 0) ++n;
  }
  return n;
}

double LeftRms(const std::vector<int16_t>& out) {
  double acc = 0.0;
  for (std::size_t i = 0; i < out.size(); i += 2) acc += double(out[i]) * out[i];
  return std::sqrt(acc / double(out.size() / 2));
}

// Below the limiter's knee plays add up at the headroom's level; above it
// they bend towards the ceiling and never reach full scale, however many.
TEST(SoundMixer, OverlappingPlaysAddUpAndStayUnderFullScale) {
  struct Case {
    int sample;
    int voices;
    int least;  // the output, or the range it must lie in
    int most;
  };
  const Case cases[] = {
      {1000, 1, 700, 700},         {1000, 3, 2100, 2100},       {-1000, 3, -2100, -2100},
      {10000, 2, 14000, 14000},    {20000, 3, 30000, 32000},    {-20000, 3, -32000, -30000},
      {32767, 2, 30500, 32000},    {32767, 16, 31000, 32000},   {-32768, 16, -32000, -31000},
  };
  int previous = 0;
  for (const Case& c : cases) {
    std::vector<int16_t> pcm = Constant(c.sample, 600);
    std::vector<MixVoice> voices(static_cast<std::size_t>(c.voices), Voice(pcm));
    std::vector<int16_t> out = Mix(voices, 500);  // spans more than one mixing chunk
    for (int16_t s : out) {
      ASSERT_GE(s, c.least) << c.sample << " x " << c.voices;
      ASSERT_LE(s, c.most) << c.sample << " x " << c.voices;
      ASSERT_EQ(s, out[0]) << "a steady sum comes out steady";
    }
    // A louder sum never comes out softer.
    if (c.sample > 0) {
      EXPECT_GE(out[0], previous) << c.sample << " x " << c.voices;
      previous = out[0];
    }
  }
}

// After a loud moment the limiter lets go: a quiet sound that goes on is
// back at its own level within half a second.
TEST(SoundMixer, LimiterLetsGoAfterALoudMoment) {
  std::vector<int16_t> loud = Constant(30000, 4410);
  std::vector<int16_t> quiet = Constant(10000, 44100);
  std::vector<MixVoice> voices = {Voice(loud), Voice(loud), Voice(quiet)};
  MixLimiter limiter;
  std::vector<int16_t> during = Mix(voices, 4410, limiter);
  EXPECT_LT(*std::max_element(during.begin(), during.end()), 32000);
  std::vector<int16_t> after = Mix(voices, 22050, limiter);
  EXPECT_LT(after[0], 7000) << "held down just after";
  EXPECT_EQ(after[after.size() - 2], 7000) << "released";
}

TEST(SoundMixer, ChannelsStayApart) {
  std::vector<int16_t> pcm = {100, -200, 300, -400};
  std::vector<MixVoice> voices = {Voice(pcm)};
  std::vector<int16_t> out = Mix(voices, 2);
  EXPECT_EQ(out, (std::vector<int16_t>{70, -140, 210, -280}));
}

TEST(SoundMixer, LoopWrapsAroundAndKeepsPlaying) {
  std::vector<int16_t> pcm = Stereo({0, 100, 200, 300});
  std::vector<MixVoice> voices = {Voice(pcm, true)};
  std::vector<int16_t> out = Mix(voices, 10);
  EXPECT_EQ(Left(out), (std::vector<int>{0, 70, 140, 210, 0, 70, 140, 210, 0, 70}));
  EXPECT_TRUE(voices[0].active);
  EXPECT_DOUBLE_EQ(voices[0].pos, 2.0);
}

TEST(SoundMixer, OnceEndsInSilenceAndGoesInactive) {
  std::vector<int16_t> pcm = Stereo({0, 100, 200, 300});
  std::vector<MixVoice> voices = {Voice(pcm)};
  std::vector<int16_t> out = Mix(voices, 8);
  EXPECT_EQ(Left(out), (std::vector<int>{0, 70, 140, 210, 0, 0, 0, 0}));
  EXPECT_FALSE(voices[0].active);
  // An inactive voice stays silent in the next mix, and so does a voice
  // whose position already lies past its end.
  MixVoice stale = Voice(pcm);
  stale.pos = 4.0;
  voices.push_back(stale);
  EXPECT_EQ(Left(Mix(voices, 3)), (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(voices[1].active);
}

TEST(SoundMixer, StoppedVoiceIsSilentWhileOthersPlay) {
  std::vector<int16_t> pcm = Constant(1000, 100);
  std::vector<MixVoice> voices = {Voice(pcm, true), Voice(pcm, true)};
  voices[1].active = false;
  for (int16_t s : Mix(voices, 50)) ASSERT_EQ(s, 700);
}

TEST(SoundMixer, VolumeScalesLinearly) {
  struct Case {
    int volume;
    int expected;
  };
  const Case cases[] = {{255, 7000}, {128, 3514}, {1, 27}, {0, 0}, {300, 7000}, {-5, 0}};
  std::vector<int16_t> pcm = Constant(10000, 10);
  for (const Case& c : cases) {
    std::vector<MixVoice> voices = {Voice(pcm)};
    voices[0].volume = c.volume;
    for (int16_t s : Mix(voices, 5)) ASSERT_EQ(s, c.expected) << "volume " << c.volume;
  }
}

// At half speed the frames come out in turn with the points between them on
// the line they make; past the end a one-shot falls silent.
TEST(SoundMixer, HalfStepInterpolatesBetweenFrames) {
  std::vector<int16_t> pcm = Stereo({0, 100, 200, 300, 400});
  std::vector<MixVoice> voices = {Voice(pcm)};
  voices[0].step = 0.5;
  std::vector<int> left = Left(Mix(voices, 12));
  EXPECT_EQ(std::vector<int>(left.begin() + 2, left.begin() + 7), (std::vector<int>{70, 105, 140, 175, 210}));
  EXPECT_EQ(left[8], 280);
  EXPECT_EQ(std::vector<int>(left.begin() + 10, left.end()), (std::vector<int>{0, 0}));
  EXPECT_FALSE(voices[0].active);
}

// The engine sound is one looping voice whose rate follows the revs while it
// plays: the pitch rises with the rate all the way to the top, at one level,
// and since the rate is set every frame, every change is heard without a
// step in the wave, through every octave the mixer reads from.
TEST(SoundMixer, RateChangeWhilePlayingRaisesThePitchSmoothly) {
  constexpr double kAmplitude = 10000.0;
  std::vector<int16_t> pcm = Sines({44}, 4400, kAmplitude);  // 441 Hz at 44100
  auto octaves = MakeMixOctaves(pcm.data(), 4400);
  std::vector<MixVoice> voices = {Voice(pcm, true)};
  voices[0].octaves = octaves.get();
  MixLimiter limiter;
  const std::vector<int16_t> normal = Mix(voices, 4410, limiter);
  EXPECT_NEAR(RisingCrossings(normal), 44, 1);
  const double normalRms = LeftRms(normal);
  double previousRate = 1.0;
  int16_t last = normal[normal.size() - 2];
  for (int hz : {44100, 46000, 88200, 94100, 180000, 294100, 544100, 94100, 44100}) {
    SCOPED_TRACE(std::to_string(hz) + " Hz");
    const double rate = hz / 44100.0;
    voices[0].step = rate;
    std::vector<int16_t> out = Mix(voices, 4410, limiter);
    EXPECT_NEAR(RisingCrossings(out), 44.1 * rate, 2);
    EXPECT_NEAR(LeftRms(out), normalRms, normalRms * 0.06);
    // The wave moves no faster than a sine of this pitch (or the last) can,
    // from the last frame at the old rate on.
    const double fastest = std::max(rate, previousRate);
    previousRate = rate;
    const double most = 2 * std::numbers::pi * 441 * fastest / 44100 * kAmplitude * kHeadroom * 1.05 + 2;
    int16_t before = last;
    for (std::size_t i = 0; i < out.size(); i += 2) {
      ASSERT_LE(std::abs(out[i] - before), most) << "frame " << i / 2;
      before = out[i];
    }
    last = before;
    EXPECT_TRUE(voices[0].active);
  }
}

// Going up an octave the mixer reads a copy with half the band: a high tone
// that the new copy lacks fades out over a tenth of a rise in rate, never
// all at once between two frames' rates.
TEST(SoundMixer, AHighToneFadesOutGraduallyAsTheRateRises) {
  std::vector<int16_t> pcm = Sines({750}, 4410, 10000.0);  // 7.5 kHz at 44100
  auto octaves = MakeMixOctaves(pcm.data(), 4410);
  std::vector<MixVoice> voices = {Voice(pcm, true)};
  voices[0].octaves = octaves.get();
  voices[0].step = 2.0;  // 15 kHz, still read from a copy that holds it
  const double full = LeftRms(Mix(voices, 2000));
  EXPECT_GT(full, 0.6 * 7000 / std::sqrt(2.0));
  double previous = full;
  for (double rate = 2.0; rate < 2.3; rate += 0.02) {
    voices[0].step = rate;
    double level = LeftRms(Mix(voices, 2000));
    EXPECT_GT(level, previous - 0.3 * full) << rate;
    previous = level;
  }
  EXPECT_LT(previous, 0.01 * full) << "gone once the copy without it is read alone";
}

// The engine's loop, and an odd-length loop whose octaves do not divide it,
// read round and round: across the join they come out as the same sound
// written out twice does, at every rate, and the engine keeps its level.
TEST(SoundMixer, LoopsJoinWithoutASeamAtEveryRate) {
  KitUseHeadless(HeadlessOptions{});
  ASSERT_EQ(StartupKit(), 0);
  int engine = LoadSound((std::string(ZORVA_RUN_DIR) + "/se02engine.mp3").c_str(), 3, -1);
  std::vector<int16_t> enginePcm;
  ASSERT_TRUE(KitSoundPcm(engine, enginePcm));
  ShutdownKit();
  struct Loop {
    const char* name;
    std::vector<int16_t> pcm;
    int tolerance;  // the odd loop's join shifts its octaves' grid: cubic reads differ a little
  };
  const Loop loops[] = {
      {"engine", enginePcm, 1},
      {"odd", Sines({4, 9, 11}, 4411, 12000.0), 16},
  };
  for (const Loop& loop : loops) {
    const int frames = static_cast<int>(loop.pcm.size() / 2);
    std::vector<int16_t> twice = loop.pcm;
    twice.insert(twice.end(), loop.pcm.begin(), loop.pcm.end());
    auto loopOctaves = MakeMixOctaves(loop.pcm.data(), frames);
    auto twiceOctaves = MakeMixOctaves(twice.data(), 2 * frames);
    for (double rate : {1.0, 1.06, 2.134, 3.3, 7.0, 12.34, 30.0}) {
      SCOPED_TRACE(std::string(loop.name) + " at " + std::to_string(rate));
      std::vector<MixVoice> looped = {Voice(loop.pcm, true)};
      std::vector<MixVoice> written = {Voice(twice)};
      looped[0].octaves = loopOctaves.get();
      written[0].octaves = twiceOctaves.get();
      looped[0].step = written[0].step = rate;
      const int out = static_cast<int>(1.5 * frames / rate);
      std::vector<int16_t> a = Mix(looped, out);
      std::vector<int16_t> b = Mix(written, out);
      int worst = 0;
      for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
      EXPECT_LE(worst, loop.tolerance);
      if (std::string(loop.name) == "engine") {
        // The engine alone keeps its level within 6 dB of its file's.
        std::vector<int16_t> file(loop.pcm.begin(), loop.pcm.end());
        EXPECT_GT(LeftRms(a), 0.5 * LeftRms(file));
      }
    }
  }
}

}  // namespace
