// The mixer on plain PCM: overlapping plays, loops, stops, volume and the
// engine's rate changes, without any audio device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "kit/kit_headless.h"

namespace {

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

// A sine of `periodFrames` frames per cycle, `frames` long.
std::vector<int16_t> Sine(int periodFrames, int frames) {
  std::vector<int> v;
  for (int i = 0; i < frames; ++i) {
    v.push_back(static_cast<int>(10000 * std::sin(2 * std::numbers::pi * i / periodFrames)));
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

std::vector<int16_t> Mix(std::vector<MixVoice>& voices, int frames) {
  std::vector<int16_t> out(static_cast<std::size_t>(frames) * 2, 12345);
  MixVoices(voices.data(), static_cast<int>(voices.size()), out.data(), frames);
  return out;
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

TEST(SoundMixer, OverlappingPlaysAddUpAndSaturate) {
  struct Case {
    int sample;
    int voices;
    int expected;
  };
  const Case cases[] = {
      {1000, 1, 1000},    {1000, 3, 3000},     {-1000, 3, -3000},
      {20000, 3, 32767},  {-20000, 3, -32768}, {32767, 2, 32767},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> pcm = Constant(c.sample, 600);
    std::vector<MixVoice> voices(static_cast<std::size_t>(c.voices), Voice(pcm));
    std::vector<int16_t> out = Mix(voices, 500);  // spans more than one mixing chunk
    for (int16_t s : out) ASSERT_EQ(s, c.expected) << c.sample << " x " << c.voices;
  }
}

TEST(SoundMixer, ChannelsStayApart) {
  std::vector<int16_t> pcm = {100, -200, 300, -400};
  std::vector<MixVoice> voices = {Voice(pcm)};
  std::vector<int16_t> out = Mix(voices, 2);
  EXPECT_EQ(out, (std::vector<int16_t>{100, -200, 300, -400}));
}

TEST(SoundMixer, LoopWrapsAroundAndKeepsPlaying) {
  std::vector<int16_t> pcm = Stereo({0, 100, 200, 300});
  std::vector<MixVoice> voices = {Voice(pcm, true)};
  std::vector<int16_t> out = Mix(voices, 10);
  EXPECT_EQ(Left(out), (std::vector<int>{0, 100, 200, 300, 0, 100, 200, 300, 0, 100}));
  EXPECT_TRUE(voices[0].active);
  EXPECT_DOUBLE_EQ(voices[0].pos, 2.0);
}

TEST(SoundMixer, OnceEndsInSilenceAndGoesInactive) {
  std::vector<int16_t> pcm = Stereo({0, 100, 200, 300});
  std::vector<MixVoice> voices = {Voice(pcm)};
  std::vector<int16_t> out = Mix(voices, 8);
  EXPECT_EQ(Left(out), (std::vector<int>{0, 100, 200, 300, 0, 0, 0, 0}));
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
  for (int16_t s : Mix(voices, 50)) ASSERT_EQ(s, 1000);
}

TEST(SoundMixer, VolumeScalesLinearly) {
  struct Case {
    int volume;
    int expected;
  };
  const Case cases[] = {{255, 10000}, {128, 5019}, {1, 39}, {0, 0}, {300, 10000}, {-5, 0}};
  std::vector<int16_t> pcm = Constant(10000, 10);
  for (const Case& c : cases) {
    std::vector<MixVoice> voices = {Voice(pcm)};
    voices[0].volume = c.volume;
    for (int16_t s : Mix(voices, 5)) ASSERT_EQ(s, c.expected) << "volume " << c.volume;
  }
}

TEST(SoundMixer, HalfStepInterpolatesBetweenFrames) {
  std::vector<int16_t> pcm = Stereo({0, 100, 200});
  std::vector<MixVoice> voices = {Voice(pcm)};
  voices[0].step = 0.5;
  EXPECT_EQ(Left(Mix(voices, 7)), (std::vector<int>{0, 50, 100, 150, 200, 200, 0}));
}

// The engine sound is one looping voice whose rate follows the revs while
// it plays: the pitch must rise with the rate all the way to the top.
TEST(SoundMixer, RateChangeWhilePlayingRaisesThePitch) {
  std::vector<int16_t> pcm = Sine(100, 4410);  // 441 Hz at 44100
  std::vector<MixVoice> voices = {Voice(pcm, true)};
  const int normal = RisingCrossings(Mix(voices, 4410));
  EXPECT_NEAR(normal, 44, 1);
  int previous = normal;
  for (int hz : {88200, 94100, 294100, 544100}) {
    voices[0].step = hz / 44100.0;
    int crossings = RisingCrossings(Mix(voices, 4410));
    EXPECT_GT(crossings, previous) << hz << " Hz";
    EXPECT_NEAR(crossings, 44.1 * hz / 44100.0, 2) << hz << " Hz";
    previous = crossings;
    EXPECT_TRUE(voices[0].active);
  }
}

}  // namespace
