// The best winning time, kept between runs in "score.dat": four bytes, a
// little-endian signed 32-bit number of whole seconds.
#include <cstdint>

#include "game/game_main.h"
#include "kit/kit.h"

namespace {

const char* const kScoreFile = "score.dat";
constexpr int kDefaultBestSec = 300;

void ShowBox(const char* text) { ShowMessageBox(text, "MESSAGE"); }

int Decode(const unsigned char* bytes) {
  uint32_t raw = 0;
  for (int i = 0; i < 4; ++i) {
    raw |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  }
  return static_cast<int32_t>(raw);
}

// Reads the first four bytes; a shorter file fills only the low bytes, as it
// always has. Anything but a plain file of that name cannot be read.
bool ReadScore(int& value) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  if (ReadFileBytes(kScoreFile, bytes, 4) < 0) {
    return false;
  }
  value = Decode(bytes);
  return true;
}

// Two copies that share one score.dat (two game folders linking it) each
// read it only at start: a lower time the other stored since stays.
bool KeepsLowerTime(const unsigned char* old, const unsigned char* fresh, int count) {
  return count == 4 && Decode(old) < Decode(fresh);
}

// The kit replaces the file whole: a run killed mid-write, or a power cut,
// leaves the old time or the new one, never a short file.
bool WriteScore(int value) {
  uint32_t raw = static_cast<uint32_t>(value);
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<unsigned char>(raw >> (8 * i));
  }
  return StoreFileBytes(kScoreFile, bytes, 4, KeepsLowerTime) == 0;
}

}  // namespace

void CGameMain::LoadBestTime() {
  if (ReadScore(m_bestLapSec)) {
    return;
  }
  ShowBox("Load File Error : score.dat");
  m_bestLapSec = kDefaultBestSec;
  if (WriteScore(m_bestLapSec)) {
    return;
  }
  ShowBox("Save File Error : score.dat");
  throw -20;
}

void CGameMain::SaveBestTime() {
  if (m_lapSec < m_bestLapSec) {
    m_bestLapSec = m_lapSec;
  }
  if (!WriteScore(m_bestLapSec)) {
    ShowBox("Save File Error : score.dat");
  }
}
