// The kit's sound: decoded sounds, their playback voices and the audio
// device whose callback mixes them. Every change to a voice happens under the
// voices' own lock, which the callback takes too, so it never sees one
// half-made. Finding a device can take a tenth of a second (the sound servers
// that answer no), so it opens on a thread of its own while the game loads:
// sounds played meanwhile sit in their voices and start with the device.
// Headless there is no device: with a WAV asked for, the same mixer runs as
// the scripted clock advances, and the mix goes to the file.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_core.h"
#include "kit/kit_loading.h"
#include "kit/kit_sound_internal.h"

namespace {

constexpr int kRate = 44100;
constexpr int kMaxBuffers = 16;  // voices per sound; the game asks for 3

struct Sound {
  std::vector<int16_t> pcm;  // interleaved stereo at kRate
  int firstVoice = 0;        // its voices in the shared pool
  int voiceCount = 0;
  int volume = 255;
  double step = 1.0;
  // Made the first time the sound is asked to play faster than its rate.
  std::shared_ptr<const MixOctaves> octaves;
};

// How SDL's audio was started, so that it is stopped the same way.
enum class AudioInit { None, Subsystem, DummyDriver };

// The headless mix: frames mixed so far against the clock's advance since
// start-up, so that 16 ms passes never drift from the clock.
struct HeadlessMix {
  bool on = false;
  uint64_t elapsedMs = 0;
  uint64_t framesMixed = 0;
  std::vector<int16_t> buffer;
  KitWavWriter wav;
};

struct SoundState {
  std::vector<std::unique_ptr<Sound>> sounds;
  std::vector<MixVoice> voices;      // every sound's voices, mixed in one pass
  std::vector<uint64_t> voiceStart;  // start serial of each voice, for reuse
  uint64_t serial = 0;
  std::mutex voicesLock;  // held by the callback while it mixes
  MixLimiter limiter;     // the mix's, under the voices' lock
  HeadlessMix headless;
  std::string wavError = "no run was mixed";
  // Written only by the opener thread while it runs, read after its join.
  std::thread opener;
  std::function<void()> openerGate;  // tests: runs first on the opener thread
  SDL_AudioDeviceID device = 0;
  AudioInit audioInit = AudioInit::None;

  SoundState() = default;
  SoundState(const SoundState&) = delete;
  SoundState& operator=(const SoundState&) = delete;
  // A program that ends without ShutdownKit still waits for the opener.
  ~SoundState() {
    if (opener.joinable()) opener.join();
  }
};

SoundState s;

using VoicesLock = std::lock_guard<std::mutex>;

void AudioCallback(void*, Uint8* stream, int len) {
  VoicesLock lock(s.voicesLock);
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / static_cast<int>(2 * sizeof(int16_t));
  MixVoices(s.voices.data(), static_cast<int>(s.voices.size()), out, frames, s.limiter);
}

Sound* Find(int sound) {
  if (sound < 0 || sound >= static_cast<int>(s.sounds.size())) return nullptr;
  return s.sounds[static_cast<std::size_t>(sound)].get();
}

void Record(const char* op, std::vector<int> ints, int result, const char* text = nullptr) {
  KitCall call;
  call.op = op;
  call.ints = std::move(ints);
  if (text != nullptr) call.text = text;
  call.result = result;
  KitRecord(call);
}

// --- the device --------------------------------------------------------------

bool OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = AudioCallback;
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (s.device == 0) return false;
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

bool InitAudioAndOpen() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  s.audioInit = AudioInit::Subsystem;
  if (OpenDevice()) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.audioInit = AudioInit::None;
  return false;
}

// No sound card: the dummy driver consumes the mix in silence, so the game
// runs, loads and fails just as it would with one. Named outright, so a
// broken SDL_AUDIODRIVER in the environment cannot win, and no hint changes
// under the main thread's feet.
bool OpenDummyDevice() {
  if (SDL_AudioInit("dummy") != 0) return false;
  s.audioInit = AudioInit::DummyDriver;
  if (OpenDevice()) return true;
  SDL_AudioQuit();
  s.audioInit = AudioInit::None;
  return false;
}

void OpenAnyDevice() {
  if (s.openerGate) s.openerGate();
  if (InitAudioAndOpen() || OpenDummyDevice()) return;
  SDL_Log("No audio device, not even the dummy one: %s", SDL_GetError());
}

// SDL keeps per-thread data (its error text) that only its own threads free.
void OpenAnyDeviceOnThread() {
  OpenAnyDevice();
  SDL_TLSCleanup();
}

void StartOpener() {
  try {
    s.opener = std::thread(OpenAnyDeviceOnThread);
  } catch (const std::system_error&) {
    OpenAnyDevice();  // no thread to be had: open it here
  }
}

void CloseDevice() {
  if (s.opener.joinable()) s.opener.join();
  if (s.device != 0) SDL_CloseAudioDevice(s.device);
  s.device = 0;
  if (s.audioInit == AudioInit::Subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (s.audioInit == AudioInit::DummyDriver) SDL_AudioQuit();
  s.audioInit = AudioInit::None;
}

// --- the headless mix ----------------------------------------------------------

void StartHeadlessMix() {
  const std::string& file = KitOptions().wavFile;
  if (file.empty()) return;
  s.headless.elapsedMs = 0;
  s.headless.framesMixed = 0;
  s.headless.on = s.headless.wav.Open(file, s.wavError);
  if (s.headless.on) s.wavError = "the run never shut down";
}

// Mixes up to the frame the clock has reached: floor(ms x 44100 / 1000).
void MixHeadlessUpTo(uint64_t elapsedMs) {
  constexpr uint64_t kMaxPiece = 4096;
  HeadlessMix& h = s.headless;
  uint64_t target = elapsedMs * kRate / 1000;
  while (h.framesMixed < target) {
    auto n = static_cast<int>(std::min(target - h.framesMixed, kMaxPiece));
    h.buffer.resize(static_cast<std::size_t>(n) * 2);
    MixVoices(s.voices.data(), static_cast<int>(s.voices.size()), h.buffer.data(), n, s.limiter);
    h.wav.Append(h.buffer.data(), n);
    h.framesMixed += static_cast<uint64_t>(n);
  }
}

void FinishHeadlessMix() {
  if (!s.headless.on) return;
  s.headless.on = false;
  s.headless.wav.Finish(s.wavError);
  s.headless.buffer = {};
}

// --- voices ------------------------------------------------------------------

// A free voice of the sound, or else the one that started longest ago.
int PickVoice(const Sound& snd) {
  int best = snd.firstVoice;
  for (int i = snd.firstVoice; i < snd.firstVoice + snd.voiceCount; ++i) {
    if (!s.voices[static_cast<std::size_t>(i)].active) return i;
    if (s.voiceStart[static_cast<std::size_t>(i)] < s.voiceStart[static_cast<std::size_t>(best)]) {
      best = i;
    }
  }
  return best;
}

void StartVoice(Sound& snd, int index, bool loop, bool fromStart) {
  MixVoice& v = s.voices[static_cast<std::size_t>(index)];
  if (fromStart || v.pos >= v.frames) v.pos = 0.0;
  v.step = snd.step;
  v.volume = snd.volume;
  v.loop = loop;
  v.active = true;
  s.voiceStart[static_cast<std::size_t>(index)] = ++s.serial;
}

// Applies fn to every voice of the sound.
template <typename Fn>
void ForVoices(const Sound& snd, Fn fn) {
  for (int i = snd.firstVoice; i < snd.firstVoice + snd.voiceCount; ++i) {
    fn(s.voices[static_cast<std::size_t>(i)]);
  }
}

// Adds a decoded sound and its voices; the pool may move, so under the lock.
int AddSound(std::unique_ptr<Sound> snd, int buffers) {
  VoicesLock lock(s.voicesLock);
  snd->firstVoice = static_cast<int>(s.voices.size());
  snd->voiceCount = std::clamp(buffers, 1, kMaxBuffers);
  MixVoice idle;
  idle.pcm = snd->pcm.data();
  idle.frames = static_cast<int>(snd->pcm.size() / 2);
  s.voices.insert(s.voices.end(), static_cast<std::size_t>(snd->voiceCount), idle);
  s.voiceStart.insert(s.voiceStart.end(), static_cast<std::size_t>(snd->voiceCount), 0);
  s.sounds.push_back(std::move(snd));
  return static_cast<int>(s.sounds.size()) - 1;
}

// A sound the loading threads decoded, or else one decoded here; running
// out of memory is only a sound that cannot load.
int LoadSoundNow(const char* fileName, int buffers) {
  try {
    auto snd = std::make_unique<Sound>();
    int prefetched = KitTakePrefetchedSound(fileName, snd->pcm);
    if (prefetched < 0 || (prefetched == 0 && !DecodeMp3File(fileName, snd->pcm))) return -1;
    return AddSound(std::move(snd), buffers);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace

// --- life cycle --------------------------------------------------------------

bool KitSoundStartup(bool headless) {
  KitSoundShutdown();
  if (headless) {
    StartHeadlessMix();  // silent unless a WAV is asked for
    return true;
  }
  StartOpener();
  return true;  // with no device at all the game still runs, silently
}

void KitSoundShutdown() {
  CloseDevice();
  FinishHeadlessMix();
  VoicesLock lock(s.voicesLock);
  s.voices.clear();
  s.voiceStart.clear();
  s.sounds.clear();
  s.serial = 0;
  s.limiter = MixLimiter();
}

void KitSoundClockAdvanced(int ms) {
  if (!s.headless.on || ms <= 0) return;
  VoicesLock lock(s.voicesLock);
  s.headless.elapsedMs += static_cast<uint64_t>(ms);
  MixHeadlessUpTo(s.headless.elapsedMs);
}

std::string KitWavError() { return s.wavError; }

void KitSoundSetOpenerGate(std::function<void()> gate) { s.openerGate = std::move(gate); }

bool KitSoundAwaitDevice() {
  if (s.opener.joinable()) s.opener.join();
  return s.device != 0;
}

int KitSoundCount() { return static_cast<int>(s.sounds.size()); }

std::vector<MixVoice> KitSoundVoices(int sound) {
  const Sound* snd = Find(sound);
  if (snd == nullptr) return {};
  VoicesLock lock(s.voicesLock);
  auto first = s.voices.begin() + snd->firstVoice;
  return std::vector<MixVoice>(first, first + snd->voiceCount);
}

bool KitSoundPcm(int sound, std::vector<int16_t>& stereo) {
  const Sound* snd = Find(sound);
  if (snd == nullptr) return false;
  stereo = snd->pcm;
  return true;
}

// --- the game's sound calls ----------------------------------------------------

int LoadSound(const char* fileName, int buffers, int extra) {
  int handle = LoadSoundNow(fileName, buffers);
  Record("LoadSound", {buffers, extra}, handle, fileName);
  return handle;
}

int PlaySoundHandle(int sound, int playType, int fromStart) {
  Sound* snd = Find(sound);
  int result = -1;
  if (snd != nullptr && (playType == PlayOnce || playType == PlayLoop)) {
    VoicesLock lock(s.voicesLock);
    StartVoice(*snd, PickVoice(*snd), playType == PlayLoop, fromStart != 0);
    result = 0;
  }
  Record("PlaySoundHandle", {sound, playType, fromStart}, result);
  return result;
}

int StopSoundHandle(int sound, int flags) {
  Sound* snd = Find(sound);
  if (snd != nullptr) {
    VoicesLock lock(s.voicesLock);
    ForVoices(*snd, [](MixVoice& v) { v.active = false; });
  }
  Record("StopSoundHandle", {sound, flags}, snd != nullptr ? 0 : -1);
  return snd != nullptr ? 0 : -1;
}

int SetSoundVolume(int volume, int sound) {
  Sound* snd = Find(sound);
  if (snd != nullptr) {
    VoicesLock lock(s.voicesLock);
    snd->volume = std::clamp(volume, 0, 255);
    ForVoices(*snd, [snd](MixVoice& v) { v.volume = snd->volume; });
  }
  Record("SetSoundVolume", {volume, sound}, snd != nullptr ? 0 : -1);
  return snd != nullptr ? 0 : -1;
}

int SetSoundFrequency(int hz, int sound) {
  Sound* snd = Find(sound);
  bool ok = snd != nullptr && hz > 0;
  std::shared_ptr<const MixOctaves> octaves;
  if (ok && hz > kRate && snd->octaves == nullptr) {
    // A few milliseconds once per sound, made outside the lock so that the
    // device never waits for it. Short of memory, the sound plays on
    // without them, only less clean at high rates.
    try {
      octaves = MakeMixOctaves(snd->pcm.data(), static_cast<int>(snd->pcm.size() / 2));
    } catch (const std::bad_alloc&) {
      octaves = nullptr;
    }
  }
  if (ok) {
    VoicesLock lock(s.voicesLock);
    if (octaves != nullptr) snd->octaves = std::move(octaves);
    snd->step = static_cast<double>(hz) / kRate;
    ForVoices(*snd, [snd](MixVoice& v) {
      v.step = snd->step;
      v.octaves = snd->octaves.get();
    });
  }
  Record("SetSoundFrequency", {hz, sound}, ok ? 0 : -1);
  return ok ? 0 : -1;
}
