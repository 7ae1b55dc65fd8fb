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
#include "replay/trace_line.h"

namespace {

std::FILE* g_trace = stdout;  // where the trace goes
TraceLine g_line{stdout};     // writes each line of it
CGameMain* g_game = nullptr;  // the game being replayed

// Sounds are named in the trace by their sound id, not by kit handle.
int SoundId(int handle) {
  for (std::size_t i = 0; i < g_sounds.size(); ++i) {
    if (g_sounds[i] == handle) return static_cast<int>(i);
  }
  return -1;
}

void TraceEvent(const KitCall& call) {
  const std::vector<int>& n = call.ints;
  if (call.op == "PlaySoundHandle") {
    g_line.Start("E play").Int(SoundId(n[0])).Word(n[1] == 3 ? "loop" : "once").End();
  } else if (call.op == "StopSoundHandle") {
    g_line.Start("E stop").Int(SoundId(n[0])).End();
  } else if (call.op == "SetSoundFrequency") {
    g_line.Start("E freq").Int(SoundId(n[1])).Int(n[0]).End();
  } else if (call.op == "SetSoundVolume") {
    g_line.Start("E vol").Int(SoundId(n[1])).Int(n[0]).End();
  } else if (call.op == "ShowMessageBox") {
    g_line.Start("E box").Word(call.text).End();
  }
}

// With --draws: each drawing call as a D line, its image named by what it
// is, so traces of different runs compare whatever the handle numbers.
bool TraceDraw(const KitCall& call) {
  const std::vector<int>& n = call.ints;
  if (call.op == "DrawImage") {
    g_line.Start("D image").Word(KitImageName(n[2])).Int(n[0]).Int(n[1]).Int(n[3]).End();
  } else if (call.op == "DrawImageRotated") {
    g_line.Start("D rotated").Word(KitImageName(n[2])).Int(n[0]).Int(n[1]);
    g_line.Real(call.reals[0]).Real(call.reals[1]).Int(n[3]).Int(n[4]).Int(n[5]).End();
  } else if (call.op == "DrawImageStretched") {
    g_line.Start("D stretched").Word(KitImageName(n[4])).Int(n[0]).Int(n[1]).Int(n[2]).Int(n[3]);
    g_line.Int(n[5]).End();
  } else if (call.op == "SetDrawTarget") {
    g_line.Start("D target").Word(KitImageName(n[0])).End();
  } else if (call.op == "ClearScreen") {
    g_line.Start("D clear").End();
  } else if (call.op == "CaptureScreenRect") {
    g_line.Start("D capture").Int(n[0]).Int(n[1]).Int(n[2]).Int(n[3]);
    g_line.Word(KitImageName(n[4])).Int(call.result).End();
  } else if (call.op == "PresentFrame") {
    g_line.Start("D present").End();
  } else {
    return false;
  }
  return true;
}

void TraceDrawOrEvent(const KitCall& call) {
  if (!TraceDraw(call)) TraceEvent(call);
}

void TracePass(int pass) {
  const CGameMain& game = *g_game;
  g_line.Start("F").Int(pass).Int(GetTickMs()).Int(game.m_gameState).Real(g_courseDistance).Real(g_playerSpeed);
  g_line.Int(g_onIce ? 1 : 0).Int(game.m_lapSec).Int(game.m_bestLapSec).Int(game.m_roadScroll);
  g_line.Int(game.m_showMapHazards ? 1 : 0).End();
  for (const CCar* car : g_cars) {
    g_line.Start("C").Int(car->m_id).Int(car->m_carState).Int(car->m_x).Int(car->m_y).Int(car->m_dir);
    g_line.Real(car->m_speed).Real(car->m_mileage).Int(car->m_eventMs).End();
  }
  for (int slot = 0; slot < kHazardSlots; ++slot) {
    const CHazard* h = game.m_hazards[slot];
    if (h != nullptr && (h->m_hazardState == kHazardOnRoad || h->m_hazardState == kHazardFlying)) {
      g_line.Start("H").Int(slot).Int(h->m_hazardState).Int(h->m_kind).Int(h->m_x).Int(h->m_y);
      g_line.Int(h->m_hitMs).End();
    }
  }
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zorva-replay: %s\n", message.c_str());
  std::fprintf(stderr,
               "usage: zorva-replay --keys FILE --frames N [--start-ms T] [--dir DIR] [--trace OUT] "
               "[--shot K:FILE.png]... [--draws] [--wav FILE.wav]\n");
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

// The headless kit as the command line asks: scripted clock and keys, the
// trace written as the calls happen.
HeadlessOptions OptionsFor(const ReplayArgs& args, const std::vector<KeySpan>& keys) {
  HeadlessOptions options;
  options.startMs = args.startMs;
  options.frames = args.frames;
  options.render = !args.shots.empty();
  options.shots = args.shots;
  options.wavFile = args.wavFile;
  options.oneCopy = true;  // a second run in one folder would share score.dat
  options.keyHeld = [&keys](int pass, int code) { return ScriptHolds(keys, pass, code); };
  options.onCall = args.draws ? TraceDrawOrEvent : TraceEvent;
  // The trace is written as the calls happen, so the kit's own record of them
  // is dropped every pass; kept, it would grow by every call of a long run.
  options.onPump = [](int done) {
    if (done > 0) TracePass(done);
    KitClearCallLog();
  };
  return options;
}

// A trace cut short (a full disk) must not pass for a whole run.
bool TraceClosedWhole(const ReplayArgs& args) {
  bool written = std::ferror(g_trace) == 0;
  if (std::fclose(g_trace) == 0 && written) return true;
  std::fprintf(stderr, "zorva-replay: cannot write the whole trace to %s\n",
               args.traceFile.empty() ? "standard output" : args.traceFile.c_str());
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
  g_line = TraceLine(g_trace);
  for (auto& shot : args.shots) shot.second = std::filesystem::absolute(shot.second).string();
  if (!args.wavFile.empty()) args.wavFile = std::filesystem::absolute(args.wavFile).string();
  std::error_code ec;
  if (!args.dir.empty()) std::filesystem::current_path(args.dir, ec);
  if (ec) return Fail("cannot enter " + args.dir + ": " + ec.message());

  KitUseHeadless(OptionsFor(args, keys));
  g_game = new CGameMain();
  bool started = g_game->Run() == 0;  // not when another run holds DIR
  delete g_game;
  if (!TraceClosedWhole(args) || !started) return 1;
  return WavWritten(args.wavFile) ? 0 : 1;
}
