// Damaged assets: each of the fifteen files missing, empty, cut to its first
// half or replaced by random bytes; and hostile ones: a FIFO in its place, a
// picture over the size the game accepts, a tiny file declaring a gigantic
// picture or chunk, image data inflating on after the last row, one chunk
// repeated for megabytes, an SVG renamed, a sound far too long. The load
// stops with that file's code and the harness shows the load box and no
// frame, or the file still loads and the game runs; never a crash, a hang,
// seconds or gigabytes, and nothing is left held after shut-down. Files
// beside the game that it never asks for cost its start next to nothing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "common/globals.h"
#include "game/game_main.h"
#include "kit/kit.h"
#include "kit/kit_headless.h"
#include "tests/faults/fault_support.h"
#include "tests/faults/hostile_files.h"
#include "tests/support/needs.h"

namespace {

using faults::Bytes;

enum class Damage {
  kMissing, kEmpty, kFirstHalf, kRandomBytes, kFifo,
  // pictures only, from kOverSize on
  kOverSize, kGiantHeader, kSvg, kLyingText, kLyingZtxt, kLyingItxt, kLyingSplt,
  kRunOnTiny, kRunOnPicture, kRunOnFile, kRepeated, kRepeatedLeftOut,
  kTooLong,  // sounds only
};

struct AssetFile {
  const char* name;
  int code;      // thrown when the file cannot be loaded
  int soundId;   // -1 for a picture
};

const AssetFile kAssets[] = {
    {"ptn_parts.png", -1, -1},      {"ptn_parts_mini.png", -1, -1}, {"ptn_font.png", -1, -1},
    {"ptn_road.png", -4, -1},       {"ptn_road_ice.png", -5, -1},   {"ptn_road_mini.png", -6, -1},
    {"ptn_light.png", -7, -1},      {"se00ignition.mp3", -11, 0},   {"se01signal.mp3", -12, 1},
    {"se02engine.mp3", -13, 2},     {"se03slip.mp3", -14, 3},       {"se04crash.mp3", -15, 4},
    {"se05goal.mp3", -16, 5},       {"se06alarm.mp3", -17, 6},      {"se07contact.mp3", -18, 7},
};

// Each row's harness run stays within its CPU time and peak memory over
// those of a run on the undamaged files (the bounds leave the sanitizers
// room, and CPU time is not moved by a busy machine as the clock would be).
struct DamageKind {
  const char* name;
  Damage damage;
  double cpuSeconds;
  int extraMb;
  const char* chunk = nullptr;  // the chunk kRepeated and kRepeatedLeftOut repeat
};

const DamageKind kDamages[] = {
    {"missing", Damage::kMissing, 1, 16},
    {"empty", Damage::kEmpty, 1, 16},
    {"first half", Damage::kFirstHalf, 1, 16},
    {"random bytes", Damage::kRandomBytes, 1, 16},
    {"a FIFO", Damage::kFifo, 1, 16},
    // A whole, valid picture one pixel wider than any the game accepts.
    {"4097 x 1 pixels", Damage::kOverSize, 1, 16},
    // 545 bytes that once made the game reserve and clear 14 GB.
    {"a 60000 x 60000 header", Damage::kGiantHeader, 1, 16},
    {"an SVG of 20000 x 20000", Damage::kSvg, 1, 16},
    // 45 bytes, a chunk after the header claiming more than the file holds,
    // that once made the game reserve and clear 2 GB (1 GB), for 3 to 8 s.
    {"a tEXt chunk claiming 2 GB", Damage::kLyingText, 1, 16},
    {"a zTXt chunk claiming 1 GB", Damage::kLyingZtxt, 1, 16},
    {"an iTXt chunk claiming 2 GB", Damage::kLyingItxt, 1, 16},
    {"an sPLT chunk claiming 2 GB", Damage::kLyingSplt, 1, 16},
    // Image data going on after the last row, once all inflated: 6 s, 23 s,
    // and nearly 3 minutes for a file just under the 64 MB cap.
    {"1 x 1, then 2 MB of compressed zeros", Damage::kRunOnTiny, 1, 16},
    {"920 x 640, then 8 MB of compressed zeros", Damage::kRunOnPicture, 1, 16},
    {"920 x 640, then 66 MB in all", Damage::kRunOnFile, 1, 16},
    // 1 x 1 pictures repeating one chunk to 8 MB, in a picture's place and
    // beside the game. libpng inflated every colour profile it was handed,
    // up to 8 MB each: the 1,066 here took 23 s. A picture holds one chunk of
    // each kind handed on, so a second is refused; a kind left out costs
    // only its headers, and the picture loads.
    {"8 MB of colour profiles", Damage::kRepeated, 0.5, 16, "iCCP"},
    {"8 MB of transparency", Damage::kRepeated, 0.5, 16, "tRNS"},
    {"8 MB of gamma", Damage::kRepeated, 0.5, 16, "gAMA"},
    {"8 MB of chromaticities", Damage::kRepeated, 0.5, 16, "cHRM"},
    {"8 MB of sRGB", Damage::kRepeated, 0.5, 16, "sRGB"},
    {"8 MB of significant bits", Damage::kRepeated, 0.5, 16, "sBIT"},
    {"8 MB of background", Damage::kRepeated, 0.5, 16, "bKGD"},
    {"8 MB of headers", Damage::kRepeated, 0.5, 16, "IHDR"},
    {"8 MB of palettes", Damage::kRepeated, 0.5, 16, "PLTE"},
    {"8 MB of an unknown critical chunk", Damage::kRepeated, 0.5, 16, "ZoRv"},
    {"8 MB of a name that is no name", Damage::kRepeated, 0.5, 16, "zoR!"},
    {"8 MB of compressed text", Damage::kRepeatedLeftOut, 0.5, 16, "zTXt"},
    {"8 MB of an unknown private chunk", Damage::kRepeatedLeftOut, 0.5, 16, "zoRv"},
    {"61 seconds long", Damage::kTooLong, 1, 16},
};

bool Applies(const AssetFile& file, Damage damage) {
  if (damage == Damage::kTooLong) return file.soundId >= 0;
  // 66 MB for each picture would only repeat the 8 MB rows at a second's
  // writing each: it stands in for the road, where it was found.
  if (damage == Damage::kRunOnFile) return std::string(file.name) == "ptn_road.png";
  if (damage == Damage::kRepeated || damage == Damage::kRepeatedLeftOut) {
    return std::string(file.name) == "ptn_font.png";
  }
  bool pictureOnly = damage >= Damage::kOverSize;
  return !pictureOnly || file.soundId < 0;
}

// Made once: lame takes a moment for a minute of sound.
const Bytes& TooLongMp3() {
  static const Bytes mp3 = hostile::LongMp3(std::filesystem::temp_directory_path(), 61);
  return mp3;
}

// The dearest chunk of each kind to meet again and again: the colour profile
// that inflates furthest, and of every other kind the smallest, as libpng's
// work is per chunk; with a 1 x 1 picture of a colour type it suits.
Bytes RepeatedPicture(const std::string& chunk) {
  const std::map<std::string, std::pair<unsigned char, Bytes>> kSmallest = {
      {"tRNS", {0, {0, 0}}},  // a gray key
      {"gAMA", {2, {0, 0, 0xB1, 0x8F}}},
      {"cHRM", {2, {0, 0, 0x7A, 0x26, 0, 0, 0x80, 0x84, 0, 0, 0xFA, 0, 0, 0, 0x80, 0xE8,
                    0, 0, 0x75, 0x30, 0, 0, 0xEA, 0x60, 0, 0, 0x3A, 0x98, 0, 0, 0x17, 0x70}}},
      {"sRGB", {2, {0}}},
      {"sBIT", {0, {8}}},
      {"bKGD", {0, {0, 0}}},
      {"IHDR", {2, {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}}},
      {"PLTE", {3, {0, 0, 0}}},
      {"ZoRv", {2, {}}},
      {"zoR!", {2, {}}},
      {"zTXt", {2, {'a', 0, 0, 0x78, 0x9C, 0x03, 0, 0, 0, 0, 0x01}}},  // "a", and no text
      {"zoRv", {2, {}}},
  };
  if (chunk == "iCCP") return hostile::RepeatedChunk(2, "iCCP", hostile::ColourProfile(false, 8'000'000), 8 << 20);
  const auto& [colourType, data] = kSmallest.at(chunk);
  return hostile::RepeatedChunk(colourType, chunk.c_str(), data, 8 << 20);
}

Bytes MakePicture(const DamageKind& kind) {
  switch (kind.damage) {
    case Damage::kOverSize: return hostile::Png(4097, 1, 1, 0, true);
    case Damage::kGiantHeader: return hostile::Png(60000, 60000, 8, 6, false);
    case Damage::kSvg: return hostile::Svg(20000);
    case Damage::kLyingText: return hostile::LyingChunk("tEXt", 0x7FFFFFFF);
    case Damage::kLyingZtxt: return hostile::LyingChunk("zTXt", 1u << 30);
    case Damage::kLyingItxt: return hostile::LyingChunk("iTXt", 0x7FFFFFFF);
    case Damage::kLyingSplt: return hostile::LyingChunk("sPLT", 0x7FFFFFFF);
    case Damage::kRunOnTiny: return hostile::RunOnPng(1, 1, 2 << 20);
    case Damage::kRunOnPicture: return hostile::RunOnPng(920, 640, 8 << 20);
    case Damage::kRunOnFile: return hostile::RunOnPng(920, 640, 65'900'000);
    default: return RepeatedPicture(kind.chunk);
  }
}

// Made once for all the pictures it stands in for.
const Bytes& HostilePicture(const DamageKind& kind) {
  static std::map<std::string, Bytes> made;
  auto [at, fresh] = made.try_emplace(kind.name);
  if (fresh) at->second = MakePicture(kind);
  return at->second;
}

const DamageKind& KindOf(Damage damage) {
  return *std::find_if(std::begin(kDamages), std::end(kDamages),
                       [damage](const DamageKind& kind) { return kind.damage == damage; });
}

void DamageFile(const std::string& name, const DamageKind& kind) {
  Damage damage = kind.damage;
  Bytes whole = TempWorkDir::ReadBytes(name);
  switch (damage) {
    case Damage::kMissing: std::filesystem::remove(name); break;
    case Damage::kEmpty: TempWorkDir::WriteBytes(name, {}); break;
    case Damage::kFirstHalf:
      TempWorkDir::WriteBytes(name, Bytes(whole.begin(), whole.begin() + whole.size() / 2));
      break;
    case Damage::kRandomBytes: TempWorkDir::WriteBytes(name, faults::RandomBytes(whole.size(), 8)); break;
    case Damage::kFifo:
      std::filesystem::remove(name);
      ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
      break;
    case Damage::kTooLong: TempWorkDir::WriteBytes(name, TooLongMp3()); break;
    default: TempWorkDir::WriteBytes(name, HostilePicture(kind)); break;
  }
}

// A PNG cut short fails inside the decoder, so the picture is refused. An
// MP3 cut short decodes up to the cut, and the kit keeps those frames as a
// whole, valid (shorter) sound: the load goes on and the game runs.
int ExpectedCode(const AssetFile& file, Damage damage) {
  if (damage == Damage::kFirstHalf && file.soundId >= 0) return 0;
  if (damage == Damage::kRepeatedLeftOut) return 0;
  return file.code;
}

// Stereo frames of a sound file as the kit decodes it, in a kit of its own.
std::size_t DecodedFrames(const std::string& path) {
  int sound = LoadSound(path.c_str(), 3, -1);
  std::vector<int16_t> pcm;
  return KitSoundPcm(sound, pcm) ? pcm.size() / 2 : 0;
}

// Loads everything in the working directory on a headless kit, the way Run
// does, and shuts the kit down again. Returns the code thrown, 0 for none.
// For a sound that loaded, `frames` takes its decoded length.
int LoadInProcess(const AssetFile& file, std::size_t& frames, std::size_t& wholeFrames) {
  HeadlessOptions options;
  options.render = false;
  KitUseHeadless(options);
  EXPECT_EQ(StartupKit(), 0);
  g_sounds.clear();
  auto* game = new CGameMain();
  int code = 0;
  try {
    game->LoadResources();
  } catch (int thrown) {
    code = thrown;
  }
  if (code == 0 && file.soundId >= 0) {
    std::vector<int16_t> pcm;
    EXPECT_TRUE(KitSoundPcm(g_sounds[file.soundId], pcm));
    frames = pcm.size() / 2;
    wholeFrames = DecodedFrames(std::string(ZORVA_RUN_DIR) + "/" + file.name);
  }
  delete game;
  ShutdownKit();
  g_sounds.clear();
  return code;
}

// A working folder with the game's files and a best time of 300.
struct GameDir : TempWorkDir {
  GameDir() : TempWorkDir(true) { WriteBytes("score.dat", {0x2C, 0x01, 0x00, 0x00}); }
};

// The harness on the undamaged files: its trace and what it costs.
ReplayResult WholeStart(int passes) {
  GameDir dir;
  return RunReplay(dir.path(), "", passes, "", ZORVA_REPLAY);
}

void ExpectRow(const AssetFile& file, const DamageKind& kind, const RunCost& whole) {
  GameDir dir;
  DamageFile(file.name, kind);
  int expected = ExpectedCode(file, kind.damage);

  // The harness first, under a time limit: a load held by a FIFO ends
  // the row with status 124 instead of holding the whole test.
  ReplayResult run = RunReplay(dir.path(), "", 5, "", "timeout 20 " ZORVA_REPLAY);
  ASSERT_EQ(run.exitCode, 0);
  if (expected == 0) {
    EXPECT_TRUE(run.events.empty());
    EXPECT_EQ(run.passes.size(), 5u);
  } else {
    EXPECT_EQ(run.events, std::vector<std::string>{"box LOAD FILE ERROR"});
    EXPECT_TRUE(run.passes.empty());
  }
  EXPECT_LT(run.cost.cpuSeconds, whole.cpuSeconds + kind.cpuSeconds) << "s of CPU";
  EXPECT_LT(run.cost.peakKb, whole.peakKb + kind.extraMb * 1024L) << "kB at the harness's peak";

  std::size_t frames = 0, wholeFrames = 0;
  EXPECT_EQ(LoadInProcess(file, frames, wholeFrames), expected);
  EXPECT_EQ(KitImageCount(), 0) << "pictures still held after shut-down";
  EXPECT_EQ(KitSoundCount(), 0) << "sounds still held after shut-down";
  if (expected == 0 && file.soundId >= 0) {
    // The sound is what came before the cut: at least one MPEG frame, and shorter.
    EXPECT_GE(frames, 576u);
    EXPECT_LT(frames, wholeFrames);
  }
}

// A row's picture beside the game, never asked for, within the row's bounds
// too; the trace is the undamaged run's to the byte.
void ExpectStray(const DamageKind& kind, const ReplayResult& whole) {
  GameDir dir;
  TempWorkDir::WriteBytes("extra.png", HostilePicture(kind));
  ReplayResult run = RunReplay(dir.path(), "", 5, "", "timeout 20 " ZORVA_REPLAY);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines, whole.lines);
  EXPECT_LT(run.cost.cpuSeconds, whole.cost.cpuSeconds + kind.cpuSeconds) << "s of CPU";
  EXPECT_LT(run.cost.peakKb, whole.cost.peakKb + kind.extraMb * 1024L) << "kB at the harness's peak";
}

TEST(AssetFaults, EachDamagedAssetStopsTheLoadWithItsCodeOrLoadsWhatDecoded) {
  ZORVA_NEEDS(!TooLongMp3().empty(), "lame");
  ReplayResult whole = WholeStart(5);
  for (const AssetFile& file : kAssets) {
    for (const DamageKind& kind : kDamages) {
      if (!Applies(file, kind.damage)) continue;
      SCOPED_TRACE(std::string(file.name) + ", " + kind.name);
      ExpectRow(file, kind, whole.cost);
    }
  }
  for (const DamageKind& kind : kDamages) {
    if (kind.chunk == nullptr) continue;
    SCOPED_TRACE(std::string("beside the game, ") + kind.name);
    ExpectStray(kind, whole);
  }
}

// Files beside the game that it never asks for are decoded ahead only
// within a budget, and refused as cheaply as in its place: six of the
// pictures above once made the start take 47 s and 2 GB, and twelve 10 KB
// minute-long sounds 44 MB more. The trace is the same to the byte.
TEST(AssetFaults, FilesTheGameNeverAsksForCostItsStartNextToNothing) {
  std::vector<std::pair<std::string, Bytes>> pictures, sounds;
  for (Damage damage : {Damage::kLyingText, Damage::kLyingZtxt, Damage::kLyingItxt, Damage::kLyingSplt,
                        Damage::kRunOnTiny, Damage::kRunOnPicture}) {
    pictures.emplace_back("extra" + std::to_string(pictures.size()) + ".png", HostilePicture(KindOf(damage)));
  }
  for (int i = 0; i < 12; ++i) sounds.emplace_back("extra" + std::to_string(i) + ".mp3", hostile::TightMp3(59));
  for (const auto* extras : {&pictures, &sounds}) {
    SCOPED_TRACE(extras == &pictures ? "six hostile pictures" : "twelve tight sounds");
    GameDir dir;
    ReplayResult alone = RunReplay(dir.path(), "", 3, "", ZORVA_REPLAY);
    for (const auto& [name, bytes] : *extras) TempWorkDir::WriteBytes(name, bytes);
    ReplayResult beside = RunReplay(dir.path(), "", 3, "", "timeout 120 " ZORVA_REPLAY);
    ASSERT_EQ(beside.exitCode, 0);
    EXPECT_EQ(beside.lines, alone.lines);
    EXPECT_LT(beside.cost.cpuSeconds, alone.cost.cpuSeconds + 1) << "s of CPU";
    EXPECT_LT(beside.cost.peakKb, alone.cost.peakKb + 20 * 1024) << "kB at the harness's peak";
  }
}

// Memory that runs out while loading is a file that could not be loaded: the
// load box and a clean end, never an abort. A sound just under a minute is
// the biggest thing the game will decode; under each address-space limit in
// turn the harness either cannot even start, shows the box, or runs.
TEST(AssetFaults, MemoryRunningOutWhileLoadingShowsTheLoadBoxNeverAnAbort) {
  GameDir dir;
  Bytes nearlyAMinute = hostile::LongMp3(dir.path(), 59);
  ZORVA_NEEDS(!nearlyAMinute.empty(), "lame");
  TempWorkDir::WriteBytes("se01signal.mp3", nearlyAMinute);
  int refused = 0, boxed = 0, ran = 0;
  for (int mb = 30; mb <= 150; mb += 4) {
    SCOPED_TRACE(std::to_string(mb) + " MB of address space");
    std::string limited = "ulimit -v " + std::to_string(mb * 1024) + "; exec " ZORVA_REPLAY;
    ReplayResult run = RunReplay(dir.path(), "", 3, "", limited);
    if (run.passes.empty() && run.events.empty()) {
      EXPECT_EQ(run.exitCode, 1);
      ++refused;  // too little even to open the window: the kit refuses to start
      continue;
    }
    ASSERT_EQ(run.exitCode, 0);
    if (run.passes.empty()) {
      EXPECT_EQ(run.events, std::vector<std::string>{"box LOAD FILE ERROR"});
      ++boxed;
    } else {
      EXPECT_EQ(run.passes.size(), 3u);
      ++ran;
    }
  }
  EXPECT_GT(boxed, 0) << "no limit stopped the load itself; " << refused << " refused to start";
  EXPECT_GT(ran, 0) << "no limit let the game run";
}

}  // namespace
