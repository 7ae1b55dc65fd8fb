// The mixer: sums every active voice into 16-bit stereo, each read at its own
// rate with linear interpolation, so the engine's pitch can follow the revs.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/kit_headless.h"

namespace {

constexpr int kChunk = 256;  // output frames summed per pass

// One stereo sample of the voice at its (fractional) position.
void ReadFrame(const MixVoice& v, double& left, double& right) {
  auto a = static_cast<int>(v.pos);
  int b = a + 1;
  if (b >= v.frames) b = v.loop ? 0 : a;  // a looped sound joins its start
  double t = v.pos - a;
  const int16_t* pa = v.pcm + 2 * a;
  const int16_t* pb = v.pcm + 2 * b;
  left = pa[0] + (pb[0] - pa[0]) * t;
  right = pa[1] + (pb[1] - pa[1]) * t;
}

// Moves the voice on by one output frame; past its end it wraps or stops.
void Advance(MixVoice& v) {
  v.pos += v.step;
  if (v.pos < v.frames) return;
  if (v.loop) {
    v.pos = std::fmod(v.pos, static_cast<double>(v.frames));
  } else {
    v.active = false;
  }
}

bool Playable(const MixVoice& v) {
  return v.active && v.pcm != nullptr && v.frames > 0 && v.pos >= 0.0 && v.step > 0.0 &&
         v.pos < v.frames;
}

// Adds up to `frames` frames of one voice into the accumulator.
void AddVoice(MixVoice& v, int32_t* acc, int frames) {
  double gain = std::clamp(v.volume, 0, 255) / 255.0;
  for (int i = 0; i < frames && v.active; ++i) {
    double left = 0.0;
    double right = 0.0;
    ReadFrame(v, left, right);
    acc[2 * i] += static_cast<int32_t>(left * gain);
    acc[2 * i + 1] += static_cast<int32_t>(right * gain);
    Advance(v);
  }
}

void MixChunk(MixVoice* voices, int count, int16_t* out, int frames) {
  int32_t acc[2 * kChunk] = {};
  for (int k = 0; k < count; ++k) {
    MixVoice& v = voices[k];
    if (!Playable(v)) {
      v.active = false;
      continue;
    }
    AddVoice(v, acc, frames);
  }
  for (int i = 0; i < 2 * frames; ++i) {
    out[i] = static_cast<int16_t>(std::clamp<int32_t>(acc[i], INT16_MIN, INT16_MAX));
  }
}

}  // namespace

void MixVoices(MixVoice* voices, int count, int16_t* out, int frames) {
  for (int done = 0; done < frames; done += kChunk) {
    int n = std::min(kChunk, frames - done);
    MixChunk(voices, count, out + 2 * done, n);
  }
}
