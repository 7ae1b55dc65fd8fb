// The kit's sound: decoded sounds, their playback voices and the audio
// device whose callback mixes them. Every change to a voice happens with the
// device locked, so the callback never sees one half-made.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"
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
};

struct SoundState {
  std::vector<std::unique_ptr<Sound>> sounds;
  std::vector<MixVoice> voices;      // every sound's voices, mixed in one pass
  std::vector<uint64_t> voiceStart;  // start serial of each voice, for reuse
  uint64_t serial = 0;
  SDL_AudioDeviceID device = 0;
  bool audioInit = false;  // this side holds a reference on SDL's audio
};

SoundState s;

void AudioCallback(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / static_cast<int>(2 * sizeof(int16_t));
  MixVoices(s.voices.data(), static_cast<int>(s.voices.size()), out, frames);
}

// Locks the device, if any, for the scope's life.
class DeviceLock {
 public:
  DeviceLock() {
    if (s.device != 0) SDL_LockAudioDevice(s.device);
  }
  ~DeviceLock() {
    if (s.device != 0) SDL_UnlockAudioDevice(s.device);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
};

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
  s.audioInit = true;
  if (OpenDevice()) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.audioInit = false;
  return false;
}

// No sound card: the dummy driver consumes the mix in silence, so the game
// runs, loads and fails just as it would with one. Override, or a broken
// SDL_AUDIODRIVER in the environment would win; the reset puts that back.
bool OpenDummyDevice() {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  bool ok = InitAudioAndOpen();
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return ok;
}

void CloseDevice() {
  if (s.device != 0) SDL_CloseAudioDevice(s.device);
  s.device = 0;
  if (s.audioInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.audioInit = false;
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
  DeviceLock lock;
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

int LoadSoundNow(const char* fileName, int buffers) {
  auto snd = std::make_unique<Sound>();
  if (!DecodeMp3File(fileName, snd->pcm)) return -1;
  return AddSound(std::move(snd), buffers);
}

}  // namespace

// --- life cycle --------------------------------------------------------------

bool KitSoundStartup(bool headless) {
  KitSoundShutdown();
  if (headless) return true;  // silent: sounds decode, nothing is mixed
  if (InitAudioAndOpen() || OpenDummyDevice()) return true;
  SDL_Log("No audio device, not even the dummy one: %s", SDL_GetError());
  return true;  // the game still runs, silently
}

void KitSoundShutdown() {
  CloseDevice();
  s.voices.clear();
  s.voiceStart.clear();
  s.sounds.clear();
  s.serial = 0;
}

int KitSoundCount() { return static_cast<int>(s.sounds.size()); }

std::vector<MixVoice> KitSoundVoices(int sound) {
  const Sound* snd = Find(sound);
  if (snd == nullptr) return {};
  DeviceLock lock;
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
    DeviceLock lock;
    StartVoice(*snd, PickVoice(*snd), playType == PlayLoop, fromStart != 0);
    result = 0;
  }
  Record("PlaySoundHandle", {sound, playType, fromStart}, result);
  return result;
}

int StopSoundHandle(int sound, int flags) {
  Sound* snd = Find(sound);
  if (snd != nullptr) {
    DeviceLock lock;
    ForVoices(*snd, [](MixVoice& v) { v.active = false; });
  }
  Record("StopSoundHandle", {sound, flags}, snd != nullptr ? 0 : -1);
  return snd != nullptr ? 0 : -1;
}

int SetSoundVolume(int volume, int sound) {
  Sound* snd = Find(sound);
  if (snd != nullptr) {
    DeviceLock lock;
    snd->volume = std::clamp(volume, 0, 255);
    ForVoices(*snd, [snd](MixVoice& v) { v.volume = snd->volume; });
  }
  Record("SetSoundVolume", {volume, sound}, snd != nullptr ? 0 : -1);
  return snd != nullptr ? 0 : -1;
}

int SetSoundFrequency(int hz, int sound) {
  Sound* snd = Find(sound);
  bool ok = snd != nullptr && hz > 0;
  if (ok) {
    DeviceLock lock;
    snd->step = static_cast<double>(hz) / kRate;
    ForVoices(*snd, [snd](MixVoice& v) { v.step = snd->step; });
  }
  Record("SetSoundFrequency", {hz, sound}, ok ? 0 : -1);
  return ok ? 0 : -1;
}
