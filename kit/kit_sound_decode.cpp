// MP3 decoding for LoadSound: the whole file at once into 16-bit stereo
// PCM at the mixer's 44100 Hz, so that playback never touches the decoder.
#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <mutex>
#include <new>
#include <utility>

#include "kit/kit_loading.h"
#include "kit/kit_sound_internal.h"

namespace {

constexpr long kOutRate = 44100;
// Fewer decoded samples than one MPEG frame means no real sound was found.
constexpr std::size_t kMinStereoFrames = 576;

void InitDecoderOnce() {
  // A no-op since mpg123 1.27, but older libraries need it exactly once.
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

// Accepts every MPEG rate as 16-bit stereo (mono is doubled by mpg123);
// rates other than 44100 are resampled here rather than by the decoder.
bool ConfigureHandle(mpg123_handle* mh) {
  long flags = MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_QUIET;
  if (mpg123_param(mh, MPG123_ADD_FLAGS, flags, 0.0) != MPG123_OK) return false;
  if (mpg123_format_none(mh) != MPG123_OK) return false;
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i) {
    mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  return mpg123_format(mh, kOutRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK;
}

// True when the stream's output format is what ConfigureHandle asked for.
bool ReadFormat(mpg123_handle* mh, long& rate) {
  int channels = 0;
  int encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) return false;
  return channels == 2 && encoding == MPG123_ENC_SIGNED_16 && rate > 0;
}

// The most stereo frames at the stream's own rate that stay within the
// limit once resampled to 44100 Hz.
std::size_t MaxFramesAt(long rate, std::size_t maxFrames) {
  return static_cast<std::size_t>(static_cast<long long>(maxFrames) * rate / kOutRate);
}

// Room for the whole sound up front, from the length the stream declares:
// growing the buffer step by step would touch several times its size. A
// declared length over the limit refuses the sound before anything is decoded.
bool ReserveForLength(mpg123_handle* mh, long rate, std::size_t maxFrames, std::vector<int16_t>& pcm) {
  off_t frames = mpg123_length(mh);
  if (frames > 0 && static_cast<std::size_t>(frames) > MaxFramesAt(rate, maxFrames)) return false;
  if (frames > 0) pcm.reserve(static_cast<std::size_t>(frames) * 2);
  return true;
}

// Reads until the end or the first error; a stream cut short keeps what
// decoded before the cut. Undecodable when no format was ever established
// (or it changed); too long when the sound runs over the limit.
Mp3Decode ReadAll(mpg123_handle* mh, std::size_t maxFrames, std::vector<int16_t>& pcm, long& rate) {
  bool formatKnown = false;
  unsigned char buf[16384];
  for (;;) {
    std::size_t done = 0;
    int err = mpg123_read(mh, buf, sizeof buf, &done);
    if (err == MPG123_NEW_FORMAT) {
      if (formatKnown || !ReadFormat(mh, rate)) return Mp3Decode::kUndecodable;
      if (!ReserveForLength(mh, rate, maxFrames, pcm)) return Mp3Decode::kTooLong;
      formatKnown = true;
    }
    const auto* samples = reinterpret_cast<const int16_t*>(buf);
    if (formatKnown) pcm.insert(pcm.end(), samples, samples + done / sizeof(int16_t));
    if (formatKnown && pcm.size() / 2 > MaxFramesAt(rate, maxFrames)) return Mp3Decode::kTooLong;
    if (err != MPG123_OK && err != MPG123_NEW_FORMAT) break;
  }
  return formatKnown ? Mp3Decode::kDecoded : Mp3Decode::kUndecodable;
}

// Decodes from an open file; running out of memory is only a sound that
// cannot be loaded.
Mp3Decode DecodeOpened(mpg123_handle* mh, int fd, std::size_t maxFrames, std::vector<int16_t>& stereo44k) {
  try {
    std::vector<int16_t> pcm;
    long rate = 0;
    Mp3Decode result = Mp3Decode::kUndecodable;
    if (ConfigureHandle(mh) && mpg123_open_fd(mh, fd) == MPG123_OK) result = ReadAll(mh, maxFrames, pcm, rate);
    mpg123_close(mh);
    if (result != Mp3Decode::kDecoded) return result;
    if (pcm.size() / 2 < kMinStereoFrames) return Mp3Decode::kUndecodable;
    stereo44k = rate == kOutRate ? std::move(pcm) : ResampleStereo(pcm, rate, kOutRate);
    return Mp3Decode::kDecoded;
  } catch (const std::bad_alloc&) {
    mpg123_close(mh);
    return Mp3Decode::kUndecodable;
  }
}

}  // namespace

std::vector<int16_t> ResampleStereo(const std::vector<int16_t>& in, long fromRate, long toRate) {
  std::size_t inFrames = in.size() / 2;
  if (fromRate == toRate || inFrames == 0) return in;
  auto outFrames = static_cast<std::size_t>(
      static_cast<double>(inFrames) * static_cast<double>(toRate) / static_cast<double>(fromRate));
  std::vector<int16_t> out(outFrames * 2);
  double step = static_cast<double>(fromRate) / static_cast<double>(toRate);
  for (std::size_t i = 0; i < outFrames; ++i) {
    double pos = static_cast<double>(i) * step;
    auto a = static_cast<std::size_t>(pos);
    std::size_t b = a + 1 < inFrames ? a + 1 : a;
    double t = pos - static_cast<double>(a);
    for (std::size_t c = 0; c < 2; ++c) {
      double v = in[a * 2 + c] + (in[b * 2 + c] - in[a * 2 + c]) * t;
      out[i * 2 + c] = static_cast<int16_t>(std::lround(v));
    }
  }
  return out;
}

Mp3Decode DecodeMp3Fd(int fd, std::size_t maxFrames, std::vector<int16_t>& stereo44k) {
  InitDecoderOnce();
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (mh == nullptr) return Mp3Decode::kUndecodable;
  Mp3Decode result = DecodeOpened(mh, fd, maxFrames, stereo44k);
  mpg123_delete(mh);
  return result;
}

bool DecodeMp3File(const char* fileName, std::vector<int16_t>& stereo44k) {
  FileStamp stamp;
  int fd = OpenPlainFile(fileName, kMaxSoundFileBytes, stamp);
  if (fd < 0) return false;
  bool ok = DecodeMp3Fd(fd, kMaxSoundFrames, stereo44k) == Mp3Decode::kDecoded;
  close(fd);
  return ok;
}
