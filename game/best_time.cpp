// The best winning time, kept between runs in "score.dat": four bytes, a
// little-endian signed 32-bit number of whole seconds.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "game/game_main.h"
#include "kit/kit.h"

namespace {

const char* const kScoreFile = "score.dat";
const char* const kScoreTempFile = "score.dat.tmp";
constexpr int kDefaultBestSec = 300;

void ShowBox(const char* text) { ShowMessageBox(text, "MESSAGE"); }

// Reads the first four bytes; a shorter file fills only the low bytes, as it
// always has. A directory of that name cannot be read as the file.
bool ReadScore(int& value) {
  if (std::filesystem::is_directory(kScoreFile)) {
    return false;
  }
  std::FILE* file = std::fopen(kScoreFile, "rb");
  if (file == nullptr) {
    return false;
  }
  unsigned char bytes[4] = {0, 0, 0, 0};
  std::size_t got = std::fread(bytes, 1, 4, file);
  std::fclose(file);
  uint32_t raw = 0;
  for (std::size_t i = 0; i < got; ++i) {
    raw |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  }
  value = static_cast<int32_t>(raw);
  return true;
}

// A score file that exists but may not be written is a save failure, even
// though the rename below could replace it.
bool ScoreFileWritable() {
  std::FILE* probe = std::fopen(kScoreFile, "r+b");
  if (probe == nullptr) {
    return errno == ENOENT;
  }
  std::fclose(probe);
  return true;
}

// The best time is written to a temporary file and renamed over the old one,
// so that a run killed mid-write never leaves "score.dat" empty or short.
bool WriteScore(int value) {
  if (!ScoreFileWritable()) {
    return false;
  }
  std::FILE* file = std::fopen(kScoreTempFile, "wb");
  if (file == nullptr) {
    return false;
  }
  uint32_t raw = static_cast<uint32_t>(value);
  unsigned char bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<unsigned char>(raw >> (8 * i));
  }
  bool written = std::fwrite(bytes, 1, 4, file) == 4;
  written = (std::fclose(file) == 0) && written;
  if (!written || std::rename(kScoreTempFile, kScoreFile) != 0) {
    std::remove(kScoreTempFile);
    return false;
  }
  return true;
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
