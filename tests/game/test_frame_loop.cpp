// The frame loop on the headless kit, driven by a stand-in game whose
// handlers only note when they run: the ends of the loop, the dispatch and
// the pacing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/globals.h"
#include "game/game_frame.h"
#include "kit/kit.h"
#include "kit/kit_headless.h"

namespace {

class ScriptedGame : public CGameFrame {
 public:
  void LoadResources() override { if (loadCode != 0) throw loadCode; }
  void Finalize() override { seen.push_back("finalize"); }
  void CreateTunnelScreen() override { seen.push_back("tunnel"); }
  void ResetRace() override {}
  void UpdateTitle() override { Handle("title"); }
  void UpdateCountdown() override { Handle("countdown"); }
  void UpdateRace() override { Handle("race"); }
  void UpdateResult() override { Handle("result"); }

  void Handle(const std::string& name) {
    seen.push_back(name);
    if (nextState >= 0) m_gameState = nextState;
    if (passMs != 0) KitSetTickMs(GetTickMs() + passMs);
  }

  int loadCode = 0;
  int nextState = -1;  // state a handler switches to
  int passMs = 0;      // extra clock time a handler takes
  std::vector<std::string> seen;
};

std::vector<KitCall> Sleeps() {
  std::vector<KitCall> out;
  for (const KitCall& c : KitCallLog()) {
    if (c.op == "SleepMs") out.push_back(c);
  }
  return out;
}

void RunHeadless(ScriptedGame& game, int frames, bool escapeOnFirstPass = false) {
  HeadlessOptions options;
  options.render = false;
  options.frames = frames;
  options.startMs = 1000;
  options.keyHeld = [escapeOnFirstPass](int pass, int code) {
    return escapeOnFirstPass && pass == 1 && code == kKeyEscape;
  };
  KitUseHeadless(options);
  g_lastFrameMs = 0;
  game.Run();
}

TEST(FrameLoop, EscapeOnTheFirstPassDrawsNothingButStillFinalizes) {
  ScriptedGame game;
  RunHeadless(game, 10, true);
  EXPECT_EQ(game.seen, (std::vector<std::string>{"tunnel", "finalize"}));
}

TEST(FrameLoop, AWindowClosedBeforeTheFirstPassStillFinalizes) {
  ScriptedGame game;
  RunHeadless(game, 0);
  EXPECT_EQ(game.seen, (std::vector<std::string>{"tunnel", "finalize"}));
}

TEST(FrameLoop, ALoadFailureShowsOneBoxAndRunsNothingElse) {
  ScriptedGame game;
  game.loadCode = -7;
  RunHeadless(game, 10);
  EXPECT_TRUE(game.seen.empty());
  int boxes = 0;
  for (const KitCall& c : KitCallLog()) {
    if (c.op == "ShowMessageBox") {
      ++boxes;
      EXPECT_EQ(c.text, "LOAD FILE ERROR");
      EXPECT_EQ(c.caption, "MESSAGE");
    }
  }
  EXPECT_EQ(boxes, 1);
}

TEST(FrameLoop, AHandlerChangingStateHandsOverFromTheNextPass) {
  ScriptedGame game;
  game.nextState = kStateRace;
  RunHeadless(game, 3);
  EXPECT_EQ(game.seen, (std::vector<std::string>{"tunnel", "title", "race", "race", "finalize"}));
}

TEST(FrameLoop, PacingSleepsOnlyForWhatRemainsOf16Ms) {
  // PresentFrame takes 16 ms of the scripted clock; a handler that winds the
  // clock back by 10 ms makes a pass that needs a 10 ms sleep.
  struct Case {
    int passMs;
    std::vector<int> sleeps;
  };
  const Case cases[] = {
      {0, {}},              // exactly 16 ms: no sleep
      {20, {}},             // long passes: no sleep, and no catching up after
      {-10, {10, 10, 10}},  // 6 ms passes sleep the other 10 (the first pass finds 0 long past)
  };
  for (const Case& c : cases) {
    ScriptedGame game;
    game.passMs = c.passMs;
    RunHeadless(game, 4);
    std::vector<int> slept;
    for (const KitCall& s : Sleeps()) slept.push_back(s.ints[0]);
    EXPECT_EQ(slept, c.sleeps) << c.passMs;
  }
}

TEST(FrameLoop, ThePacingClockGoesOnAcrossThe31BitWrap) {
  ScriptedGame game;
  HeadlessOptions options;
  options.render = false;
  options.frames = 6;
  options.startMs = 0x7FFFFFFF - 40;
  std::vector<int> ticks;
  options.onPump = [&ticks](int done) { if (done > 0) ticks.push_back(GetTickMs()); };
  KitUseHeadless(options);
  g_lastFrameMs = 0;
  game.Run();
  ASSERT_EQ(ticks.size(), 6u);
  EXPECT_EQ(ticks[0], 0x7FFFFFFF - 24);
  EXPECT_EQ(ticks[2], 7);   // wrapped: 2^31 - 41 + 48 - 2^31
  EXPECT_EQ(ticks[5], 55);
  for (const KitCall& s : Sleeps()) EXPECT_LE(s.ints[0], 16);
}

}  // namespace
