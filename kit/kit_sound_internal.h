// Shared between the kit's sound files and the sound tests only.
#pragma once
#include <cstdint>
#include <functional>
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
