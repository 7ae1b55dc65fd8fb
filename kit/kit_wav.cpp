// The headless mix's WAV file: 16-bit stereo at 44100 Hz, written as the
// run goes and given its header at the end, when the length is known.
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/kit_sound_internal.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrameBytes = 4;  // two 16-bit channels
constexpr uint32_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: about 6 h 45 min of sound at most.
constexpr uint64_t kMaxDataBytes = (0xFFFFFFFFull - (kHeaderBytes - 8)) / kFrameBytes * kFrameBytes;

void Put(std::vector<unsigned char>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

void PutText(std::vector<unsigned char>& b, const char* text) {
  b.insert(b.end(), text, text + std::strlen(text));
}

std::vector<unsigned char> Header(uint32_t dataBytes) {
  std::vector<unsigned char> b;
  PutText(b, "RIFF");
  Put(b, kHeaderBytes - 8 + dataBytes, 4);
  PutText(b, "WAVEfmt ");
  Put(b, 16, 4);  // the format chunk's size
  Put(b, 1, 2);   // plain PCM
  Put(b, 2, 2);   // channels
  Put(b, kRate, 4);
  Put(b, kRate * kFrameBytes, 4);
  Put(b, kFrameBytes, 2);
  Put(b, 16, 2);  // bits per sample
  PutText(b, "data");
  Put(b, dataBytes, 4);
  return b;
}

std::string Reason() { return std::strerror(errno); }

}  // namespace

KitWavWriter::~KitWavWriter() { Abandon(); }

// The samples go to a temporary file beside the name, which replaces the
// name only once its header is right: a run cut short never leaves a WAV
// whose header disagrees with its samples, nor spoils an earlier good one.
bool KitWavWriter::Open(const std::string& path, std::string& why) {
  Abandon();
  path_ = path;
  temp_ = path + ".tmp" + std::to_string(getpid());
  error_.clear();
  bytes_ = 0;
  file_ = std::fopen(temp_.c_str(), "wb");
  if (file_ == nullptr) {
    why = "cannot write " + temp_ + ": " + Reason();
    return false;
  }
  std::vector<unsigned char> placeholder = Header(0);
  if (std::fwrite(placeholder.data(), 1, placeholder.size(), file_) != placeholder.size()) {
    why = "cannot write " + temp_ + ": " + Reason();
    Abandon();
    return false;
  }
  return true;
}

void KitWavWriter::Append(const int16_t* stereo, int frames) {
  if (file_ == nullptr || !error_.empty() || frames <= 0) return;
  uint64_t bytes = static_cast<uint64_t>(frames) * kFrameBytes;
  if (bytes_ + bytes > kMaxDataBytes) {
    bytes = kMaxDataBytes - bytes_;
    error_ = "the run is longer than a WAV file holds; " + path_ + " has only its beginning";
  }
  std::size_t samples = static_cast<std::size_t>(bytes / 2);
  const int16_t* little = stereo;
  std::vector<int16_t> swapped;  // WAV samples are little-endian
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < samples; ++i) {
      auto u = static_cast<uint16_t>(stereo[i]);
      swapped.push_back(static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8))));
    }
    little = swapped.data();
  }
  if (std::fwrite(little, 2, samples, file_) != samples) {
    error_ = "cannot write " + temp_ + ": " + Reason();
    return;
  }
  bytes_ += bytes;
}

bool KitWavWriter::Finish(std::string& why) {
  if (file_ == nullptr) {
    why = "no WAV file was open";
    return false;
  }
  // A run too long for a WAV keeps its beginning in place, and says so.
  bool written = error_.empty() || bytes_ == kMaxDataBytes;
  std::vector<unsigned char> header = Header(static_cast<uint32_t>(bytes_));
  if (written && (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0 ||
                  std::fwrite(header.data(), 1, header.size(), file_) != header.size())) {
    error_ = "cannot write " + temp_ + ": " + Reason();
    written = false;
  }
  int closed = std::fclose(file_);
  file_ = nullptr;
  if (written && closed != 0) {
    error_ = "cannot write " + temp_ + ": " + Reason();
    written = false;
  }
  if (written && std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error_ = "cannot rename " + temp_ + " to " + path_ + ": " + Reason();
    written = false;
  }
  if (!written) std::remove(temp_.c_str());
  why = error_;
  return error_.empty();
}

void KitWavWriter::Abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temp_.c_str());
}
