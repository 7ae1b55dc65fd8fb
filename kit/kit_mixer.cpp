// The mixer: sums every active voice into 16-bit stereo, each read at its own
// rate so the engine's pitch can follow the revs, and limits the sum softly.
// A voice read faster than its sound's rate is read from a copy already
// low-passed and halved (an octave): reading the sound itself would fold
// everything above the output's band back into it, which is what made the
// engine harsh at top revs. The octaves are made once per sound, so the cost
// per output frame stays that of one or two cubic reads at any rate.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "kit/kit_headless.h"

namespace {

constexpr int kChunk = 256;     // output frames summed per pass
constexpr int kTopOctave = 5;   // halved five times: up to 1/32 of the rate
constexpr int kHalfTaps = 31;   // the halving filter has 2 x 31 + 1 taps
constexpr int kMargin = 4;      // octave frames kept beyond each end for reads
// An octave is read at up to this many of its frames per output frame: it
// holds nothing above 0.9 of its band, so up to 1.1 nothing folds back. The
// reads fade from one octave to the next between 1.0 and this.
constexpr double kFadeTop = 1.1;

// Overlapping sounds sum louder than any one; the headroom keeps most sums
// clear of the limiter, and a sound alone (the engine's loop) is only 3 dB
// down on its file.
constexpr float kHeadroom = 0.7f;
// The limiter: untouched below the knee, bent softly above it towards the
// ceiling, which the mix never reaches: no sample at full scale.
constexpr float kKnee = 0.6f * 32768.0f;
constexpr float kCeiling = 0.97f * 32768.0f;
// How fast the limiter lets go after a loud moment: 80 ms to fall by 1/e.
const float kRelease = std::exp(-1.0f / (0.080f * 44100.0f));

}  // namespace

struct MixOctaves {
  struct Octave {
    std::vector<int16_t> pcm;  // stereo; frame zero + i lies at source frame i x 2^k
    int zero = 0;
  };
  int frames = 0;                             // the sound's own length
  std::array<Octave, kTopOctave + 1> octave;  // [0] unused: that is the sound itself
};

namespace {

// --- making the octaves --------------------------------------------------------

// The halving low-pass: a Kaiser-windowed sinc, flat up to 0.2 of its input
// rate, 39 dB down at 0.25 (its output's Nyquist) and 60 dB or more from
// 0.255 on.
const std::array<float, kHalfTaps + 1>& HalvingFilter() {
  static const std::array<float, kHalfTaps + 1> taps = [] {
    constexpr double kCutoff = 0.225;
    constexpr double kBeta = 5.65;
    std::array<double, kHalfTaps + 1> h{};
    double sum = 0.0;
    for (int j = 0; j <= kHalfTaps; ++j) {
      double x = std::numbers::pi * 2.0 * kCutoff * j;
      double sinc = j == 0 ? 1.0 : std::sin(x) / x;
      double r = static_cast<double>(j) / kHalfTaps;
      h[j] = sinc * std::cyl_bessel_i(0.0, kBeta * std::sqrt(1.0 - r * r));
      sum += j == 0 ? h[j] : 2.0 * h[j];
    }
    std::array<float, kHalfTaps + 1> out{};
    for (int j = 0; j <= kHalfTaps; ++j) out[j] = static_cast<float>(h[j] / sum);
    return out;
  }();
  return taps;
}

// Stereo frames `first` on of one octave, or of the sound itself (first 0).
struct View {
  const int16_t* pcm = nullptr;
  int first = 0;
  int size = 0;
};

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Which frames each octave must hold: its own reads, and whatever the next
// octave's filter reaches for. The sound itself is read round its loop.
std::array<View, kTopOctave + 1> PlanViews(int frames) {
  std::array<View, kTopOctave + 1> views;
  int first = -kMargin;
  int end = CeilDiv(frames, 1 << kTopOctave) + kMargin;
  for (int k = kTopOctave; k >= 1; --k) {
    first = std::min(first, -kMargin);
    end = std::max(end, CeilDiv(frames, 1 << k) + kMargin);
    views[static_cast<std::size_t>(k)].first = first;
    views[static_cast<std::size_t>(k)].size = end - first;
    first = 2 * first - kHalfTaps;
    end = 2 * (end - 1) + kHalfTaps + 1;
  }
  return views;
}

// The frames the filter reaches around frame `centre` of `from`, as a pointer
// to the centre. Only the sound itself is ever reached past its ends, and
// there it goes round its loop.
const int16_t* Reach(const View& from, int centre, int16_t* scratch) {
  int at = centre - from.first;
  if (at - kHalfTaps >= 0 && at + kHalfTaps < from.size) return from.pcm + 2 * at;
  for (int j = -kHalfTaps; j <= kHalfTaps; ++j) {
    int i = ((at + j) % from.size + from.size) % from.size;
    scratch[2 * (j + kHalfTaps)] = from.pcm[2 * i];
    scratch[2 * (j + kHalfTaps) + 1] = from.pcm[2 * i + 1];
  }
  return scratch + 2 * kHalfTaps;
}

int16_t Rounded(float v) { return static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f))); }

// Low-passes `from` and keeps every other frame into the octave `to`.
void Halve(const View& from, const View& to, MixOctaves::Octave& octave) {
  const std::array<float, kHalfTaps + 1>& h = HalvingFilter();
  int16_t scratch[2 * (2 * kHalfTaps + 1)];
  octave.zero = -to.first;
  octave.pcm.resize(static_cast<std::size_t>(to.size) * 2);
  for (int i = 0; i < to.size; ++i) {
    const int16_t* c = Reach(from, 2 * (to.first + i), scratch);
    float left = h[0] * c[0];
    float right = h[0] * c[1];
    for (int j = 1; j <= kHalfTaps; ++j) {
      left += h[j] * static_cast<float>(c[-2 * j] + c[2 * j]);
      right += h[j] * static_cast<float>(c[-2 * j + 1] + c[2 * j + 1]);
    }
    octave.pcm[2 * static_cast<std::size_t>(i)] = Rounded(left);
    octave.pcm[2 * static_cast<std::size_t>(i) + 1] = Rounded(right);
  }
}

// --- reading -----------------------------------------------------------------

float CatmullRom(float y0, float y1, float y2, float y3, float t) {
  float c1 = 0.5f * (y2 - y0);
  float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
  float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
  return ((c3 * t + c2) * t + c1) * t + y1;
}

// Four stereo frames from p[0] on, interpolated at t between p[1] and p[2].
void Cubic(const int16_t* p, float t, float& left, float& right) {
  left = CatmullRom(p[0], p[2], p[4], p[6], t);
  right = CatmullRom(p[1], p[3], p[5], p[7], t);
}

// A frame of the sound itself: a loop goes on round its join, a one-shot
// has silence on either side.
void SoundFrame(const MixVoice& v, int i, int16_t* into) {
  if (v.loop) i = (i % v.frames + v.frames) % v.frames;
  bool inside = i >= 0 && i < v.frames;
  into[0] = inside ? v.pcm[2 * i] : int16_t{0};
  into[1] = inside ? v.pcm[2 * i + 1] : int16_t{0};
}

void ReadSound(const MixVoice& v, float& left, float& right) {
  auto a = static_cast<int>(v.pos);
  auto t = static_cast<float>(v.pos - a);
  if (t == 0.0f) {  // on a frame, as every sound at its own rate is
    left = v.pcm[2 * a];
    right = v.pcm[2 * a + 1];
    return;
  }
  if (a >= 1 && a + 2 < v.frames) {
    Cubic(v.pcm + 2 * (a - 1), t, left, right);
    return;
  }
  int16_t near[8];
  for (int k = 0; k < 4; ++k) SoundFrame(v, a - 1 + k, near + 2 * k);
  Cubic(near, t, left, right);
}

// One stereo frame of octave k (0: the sound itself) at the voice's position.
void ReadOctave(const MixVoice& v, int k, float& left, float& right) {
  if (k == 0) {
    ReadSound(v, left, right);
    return;
  }
  const MixOctaves::Octave& o = v.octaves->octave[static_cast<std::size_t>(k)];
  double p = v.pos / static_cast<double>(1 << k) + o.zero;  // exact: a power of two
  auto a = static_cast<int>(p);
  Cubic(o.pcm.data() + 2 * (a - 1), static_cast<float>(p - a), left, right);
}

// The octaves a voice is read from at its step, and the upper one's share.
struct Reading {
  int lower = 0;
  int upper = 0;
  float upperShare = 0.0f;
};

Reading ChooseOctaves(const MixVoice& v) {
  if (v.octaves == nullptr || v.octaves->frames != v.frames) return {};
  double scaled = v.step;
  for (int k = 0; k < kTopOctave; ++k, scaled *= 0.5) {
    if (scaled <= 1.0) return {k, k, 0.0f};
    if (scaled <= kFadeTop) return {k, k + 1, static_cast<float>((scaled - 1.0) / (kFadeTop - 1.0))};
  }
  return {kTopOctave, kTopOctave, 0.0f};
}

// --- voices and the sum --------------------------------------------------------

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
void AddVoice(MixVoice& v, float* acc, int frames) {
  float gain = static_cast<float>(std::clamp(v.volume, 0, 255)) / 255.0f * kHeadroom;
  Reading r = ChooseOctaves(v);
  for (int i = 0; i < frames && v.active; ++i) {
    float left = 0.0f;
    float right = 0.0f;
    ReadOctave(v, r.lower, left, right);
    if (r.upper != r.lower) {
      float upLeft = 0.0f;
      float upRight = 0.0f;
      ReadOctave(v, r.upper, upLeft, upRight);
      left += (upLeft - left) * r.upperShare;
      right += (upRight - right) * r.upperShare;
    }
    acc[2 * i] += left * gain;
    acc[2 * i + 1] += right * gain;
    Advance(v);
  }
}

// Above the knee the level bends smoothly (no corner to hear) towards the
// ceiling.
float KneeCurve(float level) {
  constexpr float kSpan = kCeiling - kKnee;
  return kKnee + kSpan * std::tanh((level - kKnee) / kSpan);
}

// The limiter: its envelope jumps to every peak and falls back slowly; the
// gain brings the envelope onto the knee curve, so no sample under the
// envelope can pass the ceiling.
void Limit(const float* acc, int16_t* out, int frames, MixLimiter& limiter) {
  float envelope = limiter.envelope;
  for (int i = 0; i < frames; ++i) {
    float left = acc[2 * i];
    float right = acc[2 * i + 1];
    float peak = std::max(std::fabs(left), std::fabs(right));
    // Below the knee the envelope changes nothing, so it rests at zero there.
    envelope = std::max(peak, envelope > kKnee ? envelope * kRelease : 0.0f);
    float gain = envelope > kKnee ? KneeCurve(envelope) / envelope : 1.0f;
    out[2 * i] = static_cast<int16_t>(std::lrint(std::clamp(left * gain, -32767.0f, 32767.0f)));
    out[2 * i + 1] = static_cast<int16_t>(std::lrint(std::clamp(right * gain, -32767.0f, 32767.0f)));
  }
  limiter.envelope = envelope;
}

void MixChunk(MixVoice* voices, int count, int16_t* out, int frames, MixLimiter& limiter) {
  float acc[2 * kChunk] = {};
  for (int k = 0; k < count; ++k) {
    MixVoice& v = voices[k];
    if (!Playable(v)) {
      v.active = false;
      continue;
    }
    AddVoice(v, acc, frames);
  }
  Limit(acc, out, frames, limiter);
}

}  // namespace

std::shared_ptr<const MixOctaves> MakeMixOctaves(const int16_t* pcm, int frames) {
  if (pcm == nullptr || frames <= 0) return nullptr;
  std::array<View, kTopOctave + 1> views = PlanViews(frames);
  views[0] = View{pcm, 0, frames};
  auto octaves = std::make_shared<MixOctaves>();
  octaves->frames = frames;
  for (std::size_t k = 1; k <= kTopOctave; ++k) {
    Halve(views[k - 1], views[k], octaves->octave[k]);
    views[k].pcm = octaves->octave[k].pcm.data();
  }
  return octaves;
}

void MixVoices(MixVoice* voices, int count, int16_t* out, int frames, MixLimiter& limiter) {
  for (int done = 0; done < frames; done += kChunk) {
    int n = std::min(kChunk, frames - done);
    MixChunk(voices, count, out + 2 * done, n, limiter);
  }
}
