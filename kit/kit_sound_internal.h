// Shared between the kit's sound files and the sound tests only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit_headless.h"

// Decodes a whole MP3 file into interleaved 16-bit stereo at 44100 Hz.
// False for a missing, empty or undecodable file, or one with no frames.
bool DecodeMp3File(const char* fileName, std::vector<int16_t>& stereo44k);

// Linear-interpolation rate change of interleaved stereo PCM.
std::vector<int16_t> ResampleStereo(const std::vector<int16_t>& in, long fromRate, long toRate);

// Tests: a copy of the playback voices of a loaded sound (empty for a bad
// handle), taken with the audio device locked.
std::vector<MixVoice> KitSoundVoices(int sound);

// Tests: `gate` runs first on the thread that opens the audio device, at every
// window start-up until it is set empty; it can hold the opening back.
void KitSoundSetOpenerGate(std::function<void()> gate);
// Tests: waits until the device opening is over; true when a device is open.
bool KitSoundAwaitDevice();

// The headless mix's WAV file, 16-bit stereo at 44100 Hz: opened at a
// headless start-up, fed as the scripted clock advances, finished at shut-down.
class KitWavWriter {
 public:
  KitWavWriter() = default;
  KitWavWriter(const KitWavWriter&) = delete;
  KitWavWriter& operator=(const KitWavWriter&) = delete;
  ~KitWavWriter();
  // Starts the file (as a temporary beside path); false, and why, if it cannot.
  bool Open(const std::string& path, std::string& why);
  // Appends frames; a failed write is kept for Finish to report.
  void Append(const int16_t* stereo, int frames);
  // Writes the header and puts the file in place; false, and why, on any failure.
  bool Finish(std::string& why);

 private:
  void Abandon();  // closes and removes an unfinished temporary

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string temp_;
  uint64_t bytes_ = 0;
  std::string error_;
};
