// Headless mode of the kit, for tests and the replay harness only: the same
// drawing code into an off-screen surface, a scripted clock and keys, silent
// sound that still decodes, message boxes recorded and dismissed, and a
// record of every kit call. The game itself never chooses it.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One recorded kit call: op is the function's name ("DrawImage"), ints its
// integer arguments in call order, reals its double arguments in call order,
// text its first string argument (file name, title, message) and caption the
// message box's caption; result what it returned (GetRandom: the number).
struct KitCall {
  std::string op;
  std::vector<int> ints;
  std::vector<double> reals;
  std::string text;
  std::string caption;
  int result = 0;
};

struct HeadlessOptions {
  int startMs = 1000000;  // first GetTickMs value
  int frames = -1;        // PumpMessages returns 0 this many times, then 1; -1 never ends
  bool render = true;     // false: record draws without rasterising them
  // Held keys by pass (pass 1 follows the first successful PumpMessages).
  std::function<bool(int pass, int scanCode)> keyHeld;
  // Called inside every PumpMessages before it answers, with the number of
  // passes completed so far: the end of pass N after its pacing.
  std::function<void(int passesDone)> onPump;
  // Called for every recorded call at the moment it happens.
  std::function<void(const KitCall&)> onCall;
  // PresentFrame of pass K writes the back buffer to this PNG.
  std::map<int, std::string> shots;
  // Not empty: the voices are mixed as the scripted clock advances, from the
  // start-up's clock value on, and ShutdownKit writes the mix here as a
  // 16-bit stereo 44100 Hz WAV. Empty: nothing is mixed.
  std::string wavFile;
  // Harness: the game folder's one-copy lock, taken as the game takes it.
  // Tests in one process leave it off: they start side by side in one folder.
  bool oneCopy = false;
};

// Tests and harness, before StartupKit: the next start-up is headless.
void KitUseHeadless(const HeadlessOptions& options);
// Tests, before StartupKit: the next start-up opens a real window again.
void KitUseWindow();
// Tests: sets the scripted clock (headless). It otherwise moves only by
// PresentFrame (+16) and SleepMs (+ms), wrapping in 31 bits.
void KitSetTickMs(int ms);
// Tests: holds or releases a key in headless mode, on top of keyHeld.
void KitSetKey(int scanCode, bool held);
// Tests: every call recorded since KitUseHeadless or the last clear. GetTickMs and
// IsKeyDown are not recorded.
const std::vector<KitCall>& KitCallLog();
void KitClearCallLog();
// Harness, for each draw it traces: the image by what made it ("ptn_road.png",
// "ptn_parts.png@64,0,32,32", "target@256,299", "backbuffer"), else "#N".
std::string KitImageName(int handle);
// Tests: passes begun so far (PumpMessages calls answered 0).
int KitPassNumber();
// Tests: 0xAARRGGBB of one pixel of the back buffer (headless, rendered).
uint32_t KitReadPixel(int x, int y);
// Tests and harness: the back buffer as a 920 x 640 RGBA PNG.
bool KitSaveScreenPng(const char* path);
// Tests: waits until every file store handed over has reached the disk.
void KitAwaitFileStores();
// Tests: hears each step of a file store once done ("create", "write",
// "sync file", "rename", "sync folder"), on the thread that did it.
void KitListenFileSteps(std::function<void(const char* step)> listener);
// Tests: the number of image and sound handles alive (leak checks).
int KitImageCount();
int KitSoundCount();
// Harness, after the run: empty once ShutdownKit wrote the wavFile whole,
// else why it did not (also when no start-up mixed anything).
std::string KitWavError();

// The mixer, plain functions of its voices, exposed for tests on PCM.

// A sound's band-limited copies at 1/2, 1/4 ... 1/32 of its rate, so that it
// can be read up to 35 times faster than its own rate without folding its
// highs back into the audible band. They treat the sound as a loop (a
// one-shot sound starts and ends in silence, so that changes nothing).
struct MixOctaves;
// SetSoundFrequency, the first time it raises a sound's rate (and tests):
// a few milliseconds for a second of sound. Null for no sound.
std::shared_ptr<const MixOctaves> MakeMixOctaves(const int16_t* pcm, int frames);

struct MixVoice {
  const int16_t* pcm = nullptr;  // interleaved stereo at the source rate
  int frames = 0;                // stereo frames in pcm
  // The sound's octaves, or null: read only at pcm's own rate (aliasing
  // above it).
  const MixOctaves* octaves = nullptr;
  double pos = 0.0;              // read position in source frames
  double step = 1.0;             // source frames per output frame (rate / 44100)
  int volume = 255;              // 0..255
  bool loop = false;
  bool active = false;
};

// The limiter's memory between mixes (one per output): how loud the mix has
// lately been.
struct MixLimiter {
  float envelope = 0.0f;
};

// The audio callback, the headless mix (and tests): mixes `frames` stereo
// output frames of every active voice into out (which it overwrites),
// advancing positions; a voice that runs off its end without looping becomes
// inactive. Each voice is read with cubic interpolation from the octave that
// holds no frequency its rate would fold, at volume / 255 of a fixed
// headroom; the sum passes a soft-knee limiter that never reaches full scale.
void MixVoices(MixVoice* voices, int count, int16_t* out, int frames, MixLimiter& limiter);

// Tests: the decoded PCM of a loaded sound, interleaved stereo at 44100 Hz.
// False for a bad handle.
bool KitSoundPcm(int sound, std::vector<int16_t>& stereo);
