// The headless replay harness: runs the real game on the headless kit with a
// scripted clock and keys, and writes a trace of every pass for tests.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cars/car.h"
#include "common/globals.h"
#include "game/game_main.h"
#include "hazards/hazard.h"
#include "kit/kit.h"
#include "kit/kit_headless.h"
#include "replay/replay_script.h"

namespace {

std::FILE* g_trace = stdout;  // where the trace goes
CGameMain* g_game = nullptr;  // the game being replayed

// Sounds are named in the trace by their sound id, not by kit handle.
int SoundId(int handle) {
  for (std::size_t i = 0; i < g_sounds.size(); ++i) {
    if (g_sounds[i] == handle) return static_cast<int>(i);
  }
  return -1;
}

void TraceEvent(const KitCall& call) {
  if (call.op == "PlaySoundHandle") {
    std::fprintf(g_trace, "E play %d %s\n", SoundId(call.ints[0]), call.ints[1] == 3 ? "loop" : "once");
  } else if (call.op == "StopSoundHandle") {
    std::fprintf(g_trace, "E stop %d\n", SoundId(call.ints[0]));
  } else if (call.op == "SetSoundFrequency") {
    std::fprintf(g_trace, "E freq %d %d\n", SoundId(call.ints[1]), call.ints[0]);
  } else if (call.op == "SetSoundVolume") {
    std::fprintf(g_trace, "E vol %d %d\n", SoundId(call.ints[1]), call.ints[0]);
  } else if (call.op == "ShowMessageBox") {
    std::fprintf(g_trace, "E box %s\n", call.text.c_str());
  }
}

void TracePass(int pass) {
  const CGameMain& game = *g_game;
  std::fprintf(g_trace, "F %d %d %d %.6f %.6f %d %d %d %d %d\n", pass, GetTickMs(), game.m_gameState,
               g_courseDistance, g_playerSpeed, g_onIce ? 1 : 0, game.m_lapSec, game.m_bestLapSec,
               game.m_roadScroll, game.m_showMapHazards ? 1 : 0);
  for (const CCar* car : g_cars) {
    std::fprintf(g_trace, "C %d %d %d %d %d %.6f %.6f %d\n", car->m_id, car->m_carState, car->m_x, car->m_y,
                 car->m_dir, car->m_speed, car->m_mileage, car->m_eventMs);
  }
  for (int slot = 0; slot < kHazardSlots; ++slot) {
    const CHazard* h = game.m_hazards[slot];
    if (h != nullptr && (h->m_hazardState == kHazardOnRoad || h->m_hazardState == kHazardFlying)) {
      std::fprintf(g_trace, "H %d %d %d %d %d %d\n", slot, h->m_hazardState, h->m_kind, h->m_x, h->m_y,
                   h->m_hitMs);
    }
  }
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zorva-replay: %s\n", message.c_str());
  std::fprintf(stderr,
               "usage: zorva-replay --keys FILE --frames N [--start-ms T] [--dir DIR] [--trace OUT] "
               "[--shot K:FILE.png]... [--wav FILE.wav]\n");
  return 2;
}

// A WAV asked for and not written is a failed run, though the trace stands.
bool WavWritten(const std::string& wavFile) {
  if (wavFile.empty()) return true;
  std::string why = KitWavError();
  if (why.empty()) return true;
  std::fprintf(stderr, "zorva-replay: --wav %s: %s\n", wavFile.c_str(), why.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  ReplayArgs args;
  std::vector<KeySpan> keys;
  std::string error;
  if (!ParseReplayArgs(argc, argv, args, error) || !ParseKeyScript(args.keysFile, keys, error)) {
    return Fail(error);
  }
  // Paths given on the command line are taken from where the harness started.
  if (!args.traceFile.empty()) g_trace = std::fopen(args.traceFile.c_str(), "w");
  if (g_trace == nullptr) return Fail("cannot write " + args.traceFile);
  for (auto& shot : args.shots) shot.second = std::filesystem::absolute(shot.second).string();
  if (!args.wavFile.empty()) args.wavFile = std::filesystem::absolute(args.wavFile).string();
  std::error_code ec;
  if (!args.dir.empty()) std::filesystem::current_path(args.dir, ec);
  if (ec) return Fail("cannot enter " + args.dir + ": " + ec.message());

  HeadlessOptions options;
  options.startMs = args.startMs;
  options.frames = args.frames;
  options.render = !args.shots.empty();
  options.shots = args.shots;
  options.wavFile = args.wavFile;
  options.keyHeld = [&keys](int pass, int code) { return ScriptHolds(keys, pass, code); };
  options.onCall = TraceEvent;
  // The trace is written as the calls happen, so the kit's own record of them
  // is dropped every pass; kept, it would grow by every call of a long run.
  options.onPump = [](int done) {
    if (done > 0) TracePass(done);
    KitClearCallLog();
  };
  KitUseHeadless(options);

  g_game = new CGameMain();
  g_game->Run();
  delete g_game;
  std::fclose(g_trace);
  return WavWritten(args.wavFile) ? 0 : 1;
}
