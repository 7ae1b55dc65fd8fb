// The kit's sound calls on the headless kit: loading real and broken MP3s,
// the voices behind a handle, the call record, and a clean restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_headless.h"
#include "kit/kit_internal.h"
#include "kit/kit_sound_internal.h"
#include "tests/support/needs.h"
#include "tests/support/wav_file.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<char> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void Put(std::vector<char>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-bit PCM WAV of a sine (440 Hz unless said), `seconds` long.
std::vector<char> SineWav(int rate, int channels, double seconds, double hz = 440) {
  auto frames = static_cast<uint32_t>(rate * seconds);
  uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
  std::vector<char> b = {'R', 'I', 'F', 'F'};
  Put(b, 36 + dataBytes, 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(c);
  Put(b, 16, 4);
  Put(b, 1, 2);
  Put(b, static_cast<uint32_t>(channels), 2);
  Put(b, static_cast<uint32_t>(rate), 4);
  Put(b, static_cast<uint32_t>(rate * channels * 2), 4);
  Put(b, static_cast<uint32_t>(channels * 2), 2);
  Put(b, 16, 2);
  for (char c : std::string("data")) b.push_back(c);
  Put(b, dataBytes, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    double v = 12000 * std::sin(2 * std::numbers::pi * hz * i / rate);
    for (int c = 0; c < channels; ++c) Put(b, static_cast<uint32_t>(static_cast<int16_t>(v)), 2);
  }
  return b;
}

bool HaveLame() { return std::system("command -v lame >/dev/null 2>&1") == 0; }

// Encodes a sine WAV to MP3 with lame (64 kbit/s, valid for every MPEG rate).
bool MakeMp3(const fs::path& mp3, int rate, int channels, double seconds, double hz = 440) {
  fs::path wav = mp3;
  wav.replace_extension(".wav");
  WriteFile(wav, SineWav(rate, channels, seconds, hz));
  std::string cmd = "lame --quiet -b 64 '" + wav.string() + "' '" + mp3.string() + "'";
  return std::system(cmd.c_str()) == 0 && fs::exists(mp3);
}

// Rising zero crossings of the left channel.
int RisingCrossings(const std::vector<int16_t>& stereo) {
  int n = 0;
  for (std::size_t i = 2; i < stereo.size(); i += 2) {
    if (stereo[i - 2] < 0 && stereo[i] >= 0) ++n;
  }
  return n;
}

class SoundKit : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorva-sound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    StartHeadless();
  }
  void TearDown() override {
    ShutdownKit();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void StartHeadless() {
    HeadlessOptions options;
    options.render = false;
    KitUseHeadless(options);
    ASSERT_EQ(StartupKit(), 0);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A loaded sound for the voice tests: a short MP3 made with lame.
  int LoadAnySound() {
    std::string file = Path("tone.mp3");
    return MakeMp3(file, 44100, 2, 0.2) ? LoadSound(file.c_str(), 3, -1) : -1;
  }

  static std::vector<KitCall> Calls(const std::string& op) {
    std::vector<KitCall> out;
    for (const KitCall& c : KitCallLog()) {
      if (c.op == op) out.push_back(c);
    }
    return out;
  }

  fs::path dir_;
};

#define LOAD_ANY_SOUND_OR_SKIP(h) \
  ZORVA_NEEDS(HaveLame(), "lame");  \
  int h = LoadAnySound();           \
  ASSERT_GE(h, 0)

TEST_F(SoundKit, MissingEmptyAndRandomFilesGiveMinusOne) {
  WriteFile(Path("empty.mp3"), {});
  std::mt19937 rng(1234);
  std::vector<char> noise(8192);
  for (char& c : noise) c = static_cast<char>(rng());
  WriteFile(Path("noise.mp3"), noise);
  WriteFile(Path("text.mp3"), {'I', 'D', '3', 'n', 'o', 't', ' ', 'a', 'n', ' ', 'M', 'P', '3'});
  const char* names[] = {"missing.mp3", "empty.mp3", "noise.mp3", "text.mp3"};
  for (const char* name : names) {
    KitClearCallLog();
    std::string file = Path(name);
    EXPECT_EQ(LoadSound(file.c_str(), 3, -1), -1) << name;
    ASSERT_EQ(Calls("LoadSound").size(), 1u) << name;
    const KitCall call = Calls("LoadSound")[0];
    EXPECT_EQ(call.text, file);
    EXPECT_EQ(call.ints, (std::vector<int>{3, -1}));
    EXPECT_EQ(call.result, -1);
  }
  EXPECT_EQ(LoadSound(nullptr, 3, -1), -1);
  EXPECT_EQ(KitSoundCount(), 0);
}

// Whatever the file's rate and channels, the sound comes out as 44100 Hz
// stereo of the same length and pitch (gapless: no encoder padding).
TEST_F(SoundKit, Mp3DecodesToStereoAt44100) {
  ZORVA_NEEDS(HaveLame(), "lame");
  struct Case {
    int rate;
    int channels;
  };
  const Case cases[] = {{44100, 2}, {44100, 1}, {48000, 2}, {22050, 1}, {32000, 2}};
  for (const Case& c : cases) {
    std::string file = Path("sine" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".mp3");
    ASSERT_TRUE(MakeMp3(file, c.rate, c.channels, 0.5));
    int h = LoadSound(file.c_str(), 3, -1);
    ASSERT_GE(h, 0) << file;
    std::vector<int16_t> pcm;
    ASSERT_TRUE(KitSoundPcm(h, pcm));
    EXPECT_NEAR(static_cast<double>(pcm.size() / 2), 22050, 60) << file;
    EXPECT_NEAR(RisingCrossings(pcm), 220, 3) << file;
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
      ASSERT_NEAR(pcm[i], pcm[i + 1], 600) << file << " frame " << i / 2;
    }
  }
  EXPECT_EQ(KitSoundCount(), 5);
  std::vector<int16_t> none;
  EXPECT_FALSE(KitSoundPcm(5, none));
  EXPECT_FALSE(KitSoundPcm(-1, none));
}

// A file cut short keeps the frames before the cut; cut before its first
// frame it is no sound at all.
TEST_F(SoundKit, TruncatedMp3KeepsWhatDecodes) {
  ZORVA_NEEDS(HaveLame(), "lame");
  std::string full = Path("full.mp3");
  ASSERT_TRUE(MakeMp3(full, 44100, 2, 1.0));
  std::vector<char> bytes = ReadFile(full);
  WriteFile(Path("half.mp3"), std::vector<char>(bytes.begin(), bytes.begin() + bytes.size() / 2));
  WriteFile(Path("head.mp3"), std::vector<char>(bytes.begin(), bytes.begin() + 100));
  EXPECT_EQ(LoadSound(Path("head.mp3").c_str(), 3, -1), -1);
  int h = LoadSound(Path("half.mp3").c_str(), 3, -1);
  ASSERT_GE(h, 0);
  std::vector<int16_t> pcm;
  ASSERT_TRUE(KitSoundPcm(h, pcm));
  EXPECT_GT(pcm.size() / 2, 10000u);
  EXPECT_LT(pcm.size() / 2, 40000u);
}

// Three plays of one sound overlap; a fourth restarts the oldest voice.
TEST_F(SoundKit, FourthPlayRestartsTheOldestVoice) {
  LOAD_ANY_SOUND_OR_SKIP(h);
  ASSERT_EQ(KitSoundVoices(h).size(), 3u);
  EXPECT_EQ(PlaySoundHandle(h, PlayLoop, 1), 0);  // voice 0
  EXPECT_EQ(PlaySoundHandle(h, PlayOnce, 1), 0);  // voice 1
  EXPECT_EQ(PlaySoundHandle(h, PlayOnce, 1), 0);  // voice 2
  std::vector<MixVoice> v = KitSoundVoices(h);
  EXPECT_TRUE(v[0].active && v[1].active && v[2].active);
  EXPECT_TRUE(v[0].loop);
  EXPECT_EQ(PlaySoundHandle(h, PlayOnce, 1), 0);  // oldest: voice 0
  EXPECT_EQ(PlaySoundHandle(h, PlayLoop, 1), 0);  // oldest now: voice 1
  v = KitSoundVoices(h);
  EXPECT_FALSE(v[0].loop);
  EXPECT_TRUE(v[1].loop);
  EXPECT_FALSE(v[2].loop);
  EXPECT_TRUE(v[0].active && v[1].active && v[2].active);
}

TEST_F(SoundKit, VolumeAndRateReachPlayingAndLaterVoices) {
  LOAD_ANY_SOUND_OR_SKIP(h);
  ASSERT_EQ(PlaySoundHandle(h, PlayLoop, 1), 0);
  EXPECT_EQ(SetSoundVolume(100, h), 0);
  EXPECT_EQ(SetSoundFrequency(544100, h), 0);
  EXPECT_EQ(KitSoundVoices(h)[0].volume, 100);
  EXPECT_DOUBLE_EQ(KitSoundVoices(h)[0].step, 544100 / 44100.0);
  ASSERT_EQ(PlaySoundHandle(h, PlayOnce, 1), 0);
  EXPECT_EQ(KitSoundVoices(h)[1].volume, 100);
  EXPECT_DOUBLE_EQ(KitSoundVoices(h)[1].step, 544100 / 44100.0);
  EXPECT_EQ(SetSoundVolume(999, h), 0);
  EXPECT_EQ(KitSoundVoices(h)[0].volume, 255);
  EXPECT_EQ(SetSoundFrequency(0, h), -1);
  EXPECT_DOUBLE_EQ(KitSoundVoices(h)[0].step, 544100 / 44100.0);
  EXPECT_EQ(StopSoundHandle(h, 0), 0);
  for (const MixVoice& v : KitSoundVoices(h)) EXPECT_FALSE(v.active);
}

// What the headless kit mixes into its WAV when a looped sound starts 100 ms
// into the run at `hz` and plays for 500 ms: the WAV must hold exactly 600 ms,
// silent until the play. Gives the level after it settles, and its pitch.
struct Heard {
  double rms = 0.0;
  double hz = 0.0;
};

Heard HearLooped(const std::string& mp3, const std::string& wavFile, int hz) {
  ShutdownKit();
  HeadlessOptions options;
  options.render = false;
  options.wavFile = wavFile;
  KitUseHeadless(options);
  EXPECT_EQ(StartupKit(), 0);
  int h = LoadSound(mp3.c_str(), 3, -1);
  EXPECT_GE(h, 0);
  SleepMs(100);
  SetSoundFrequency(hz, h);
  PlaySoundHandle(h, PlayLoop, 1);
  SleepMs(500);
  ShutdownKit();
  EXPECT_EQ(KitWavError(), "");
  WavRead wav = ReadWav(wavFile);
  EXPECT_EQ(wav.error, "");
  EXPECT_EQ(wav.Frames(), 26460u);
  if (wav.Frames() != 26460u) return {};
  for (std::size_t i = 0; i < 2 * 4410; ++i) EXPECT_EQ(wav.stereo[i], 0) << "before the play, frame " << i / 2;
  std::vector<int16_t> settled(wav.stereo.begin() + 2 * 6615, wav.stereo.end());
  double acc = 0.0;
  for (std::size_t i = 0; i < settled.size(); i += 2) acc += double(settled[i]) * settled[i];
  return {std::sqrt(acc / double(settled.size() / 2)), RisingCrossings(settled) / 0.45};
}

// The engine's path through the kit: a loop whose rate is raised by
// SetSoundFrequency, mixed headless as the clock advances. Pitched to
// 12.34 times, a 3 kHz tone lies far above the band and must come out at
// least 40 dB down; a 150 Hz tone keeps its level and goes up to 1851 Hz.
TEST_F(SoundKit, PitchedUpTonesKeepTheBandAndLoseWhatLiesAbove) {
  ZORVA_NEEDS(HaveLame(), "lame");
  struct Case {
    int toneHz;
    double leastDb;
    double mostDb;
  };
  const Case cases[] = {{3000, -200.0, -40.0}, {150, -1.0, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.toneHz) + " Hz");
    std::string mp3 = Path("tone" + std::to_string(c.toneHz) + ".mp3");
    ASSERT_TRUE(MakeMp3(mp3, 44100, 2, 0.5, c.toneHz));
    Heard normal = HearLooped(mp3, Path("normal.wav"), 44100);
    Heard pitched = HearLooped(mp3, Path("pitched.wav"), 544100);
    EXPECT_NEAR(normal.hz, c.toneHz, c.toneHz * 0.02);
    double db = 20 * std::log10((pitched.rms + 1e-9) / normal.rms);
    EXPECT_GE(db, c.leastDb);
    EXPECT_LE(db, c.mostDb);
    if (c.toneHz == 150) {
      EXPECT_NEAR(pitched.hz, 150 * 544100 / 44100.0, 20);
    }
  }
}

// Every sound call is in the record with its arguments, bad handles too.
TEST_F(SoundKit, EverySoundCallIsRecorded) {
  LOAD_ANY_SOUND_OR_SKIP(h);
  KitClearCallLog();
  struct Case {
    std::string op;
    std::vector<int> ints;
    int result;
  };
  const std::vector<Case> cases = {
      {"SetSoundVolume", {255, h}, 0},        {"PlaySoundHandle", {h, PlayLoop, 1}, 0},
      {"SetSoundFrequency", {94100, h}, 0},   {"StopSoundHandle", {h, 0}, 0},
      {"PlaySoundHandle", {h + 1, 1, 1}, -1}, {"PlaySoundHandle", {h, 2, 1}, -1},
      {"StopSoundHandle", {-1, 0}, -1},       {"SetSoundVolume", {255, 4000}, -1},
      {"SetSoundFrequency", {44100, -1}, -1},
  };
  for (const Case& c : cases) {
    int r = 0;
    if (c.op == "SetSoundVolume") r = SetSoundVolume(c.ints[0], c.ints[1]);
    if (c.op == "PlaySoundHandle") r = PlaySoundHandle(c.ints[0], c.ints[1], c.ints[2]);
    if (c.op == "SetSoundFrequency") r = SetSoundFrequency(c.ints[0], c.ints[1]);
    if (c.op == "StopSoundHandle") r = StopSoundHandle(c.ints[0], c.ints[1]);
    EXPECT_EQ(r, c.result) << c.op;
  }
  const std::vector<KitCall>& log = KitCallLog();
  ASSERT_EQ(log.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(log[i].op, cases[i].op) << i;
    EXPECT_EQ(log[i].ints, cases[i].ints) << i;
    EXPECT_EQ(log[i].result, cases[i].result) << i;
  }
}

// Tests start and stop the kit many times: each start begins with no sounds.
TEST_F(SoundKit, ShutdownFreesEverySound) {
  LOAD_ANY_SOUND_OR_SKIP(h);
  ASSERT_EQ(PlaySoundHandle(h, PlayLoop, 1), 0);
  EXPECT_EQ(KitSoundCount(), 1);
  ShutdownKit();
  EXPECT_EQ(KitSoundCount(), 0);
  StartHeadless();
  EXPECT_EQ(KitSoundCount(), 0);
  EXPECT_EQ(PlaySoundHandle(h, PlayOnce, 1), -1);
  EXPECT_TRUE(KitSoundVoices(h).empty());
}

// Runs the sound side on a real device with SDL_AUDIODRIVER naming no
// driver, and puts the environment back afterwards.
class BrokenAudioDriver {
 public:
  BrokenAudioDriver() {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  }
  ~BrokenAudioDriver() {
    KitSoundShutdown();
    if (had_) {
      setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
  }
  BrokenAudioDriver(const BrokenAudioDriver&) = delete;
  BrokenAudioDriver& operator=(const BrokenAudioDriver&) = delete;

 private:
  bool had_ = false;
  std::string saved_;
};

// With no usable audio driver the sound falls back to SDL's dummy one, whose
// mixing thread still runs the voices: a fast one-shot plays to its end.
TEST_F(SoundKit, WithoutAudioDeviceTheDummyDriverStillPlays) {
  ShutdownKit();
  BrokenAudioDriver broken;
  ASSERT_TRUE(KitSoundStartup(false));
  LOAD_ANY_SOUND_OR_SKIP(h);
  ASSERT_EQ(SetSoundFrequency(44100 * 8, h), 0);
  ASSERT_EQ(PlaySoundHandle(h, PlayOnce, 1), 0);
  ASSERT_EQ(PlaySoundHandle(h, PlayLoop, 1), 0);
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = !KitSoundVoices(h)[0].active;
  }
  EXPECT_TRUE(ended);
  EXPECT_TRUE(KitSoundVoices(h)[1].active);
}

// The device opens on a thread of its own while the game loads: sounds
// played and changed before it is open wait in their voices and then play.
TEST_F(SoundKit, SoundsPlayedBeforeTheDeviceOpensStillPlay) {
  ShutdownKit();
  BrokenAudioDriver broken;
  std::promise<void> open;
  std::shared_future<void> opening = open.get_future().share();
  KitSoundSetOpenerGate([opening] { opening.wait(); });
  struct Release {  // never leaves the opener waiting, whatever fails
    std::promise<void>& p;
    bool done = false;
    void Now() {
      if (!done) p.set_value();
      done = true;
    }
    ~Release() {
      Now();
      KitSoundSetOpenerGate(nullptr);
    }
  } release{open};
  ASSERT_TRUE(KitSoundStartup(false));
  LOAD_ANY_SOUND_OR_SKIP(h);
  ASSERT_EQ(SetSoundFrequency(44100 * 8, h), 0);
  ASSERT_EQ(PlaySoundHandle(h, PlayOnce, 1), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<MixVoice> waiting = KitSoundVoices(h);
  EXPECT_TRUE(waiting[0].active);
  EXPECT_EQ(waiting[0].pos, 0.0);  // nothing mixes it yet
  release.Now();
  ASSERT_TRUE(KitSoundAwaitDevice());
  bool ended = false;
  for (int i = 0; i < 300 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = !KitSoundVoices(h)[0].active;
  }
  EXPECT_TRUE(ended);
}

// Shutting down while the device is still being opened waits for it and
// leaves nothing open: the next start finds the device again.
TEST_F(SoundKit, ShutdownDuringTheOpeningWaitsForIt) {
  ShutdownKit();
  BrokenAudioDriver broken;
  KitSoundSetOpenerGate([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
  ASSERT_TRUE(KitSoundStartup(false));
  KitSoundShutdown();
  KitSoundSetOpenerGate(nullptr);
  ASSERT_TRUE(KitSoundStartup(false));
  EXPECT_TRUE(KitSoundAwaitDevice());
}

}  // namespace
