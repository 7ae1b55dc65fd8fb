// The headless kit's script: clock, passes, keys, shots, message boxes and
// the call record that the game's tests read.
#include <fcntl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/kit/kit_test_support.h"

namespace {

using KitHeadless = KitTest;

// Only PresentFrame (16 ms) and SleepMs (the amount asked) move the scripted clock, and
// non-positive sleeps are ignored. The tick is kept to 31 bits: 0x7FFFFFF8 + 16 = 0x80000008 wraps
// to 8.
TEST_F(KitHeadless, ClockMovesOnlyByPresentAndSleepAndWrapsIn31Bits) {
  HeadlessOptions options;
  options.startMs = 5000;
  Start(options);
  EXPECT_EQ(GetTickMs(), 5000);
  EXPECT_EQ(GetTickMs(), 5000);
  PresentFrame();
  EXPECT_EQ(GetTickMs(), 5016);
  SleepMs(7);
  EXPECT_EQ(GetTickMs(), 5023);
  SleepMs(0);
  SleepMs(-3);
  EXPECT_EQ(GetTickMs(), 5023);
  KitSetTickMs(0x7FFFFFF8);
  PresentFrame();
  EXPECT_EQ(GetTickMs(), 8);
  KitSetTickMs(0x7FFFFFFF);
  SleepMs(1);
  EXPECT_EQ(GetTickMs(), 0);
}

// onPump gets the number of passes done before that call. Once the three scripted frames are used
// up, the pass count stays at 3 and every further pump answers 1.
TEST_F(KitHeadless, PumpAnswersZeroForTheScriptedFramesThenOne) {
  std::vector<int> pumped;
  HeadlessOptions options;
  options.frames = 3;
  options.onPump = [&](int passesDone) { pumped.push_back(passesDone); };
  Start(options);
  EXPECT_EQ(KitPassNumber(), 0);
  std::vector<int> answers;
  for (int i = 0; i < 5; ++i) answers.push_back(PumpMessages());
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 1, 1}));
  EXPECT_EQ(pumped, (std::vector<int>{0, 1, 2, 3, 3}));
  EXPECT_EQ(KitPassNumber(), 3);
}

TEST_F(KitHeadless, PumpWithoutFrameLimitNeverEnds) {
  Start();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(PumpMessages(), 0);
  EXPECT_EQ(KitPassNumber(), 1000);
}

// keyHeld is asked with the current pass number, and pass 0 comes before the first pump. KitSetKey
// holds or releases a key outright, whatever the script says.
TEST_F(KitHeadless, KeysFollowTheScriptByPassAndKitSetKey) {
  HeadlessOptions options;
  options.keyHeld = [](int pass, int code) { return pass == 2 && code == kKeyZ; };
  Start(options);
  std::vector<int> z;
  for (int pass = 0; pass <= 3; ++pass) {
    if (pass > 0) PumpMessages();
    z.push_back(IsKeyDown(kKeyZ));
  }
  EXPECT_EQ(z, (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(IsKeyDown(kKeyX), 0);
  KitSetKey(kKeyX, true);
  EXPECT_EQ(IsKeyDown(kKeyX), 1);
  KitSetKey(kKeyX, false);
  EXPECT_EQ(IsKeyDown(kKeyX), 0);
}

// KitUseHeadless comes before SetWindowTitle and SetScreenMode so that these calls, made before
// start-up, are recorded too. GetTickMs and IsKeyDown leave no record.
TEST_F(KitHeadless, RecordsEveryCallButTheClockAndKeys) {
  std::vector<std::string> seen;
  HeadlessOptions options;
  options.onCall = [&](const KitCall& c) { seen.push_back(c.op); };
  KitUseHeadless(options);
  SetWindowTitle("ZORVA RACING");
  SetScreenMode(920, 640, 32, 60);
  ASSERT_EQ(StartupKit(), 0);
  SetMousePosition(0, 0);
  SeedRandom(10);
  GetTickMs();
  IsKeyDown(kKeyEscape);
  int image = LoadImageFile(SolidPng("r.png", 2, 2, kRed).c_str(), 0);
  DrawImageRotated(5, 6, 1.5, 0.25, image, 1, 0, 1);
  ShowMessageBox("LOAD FILE ERROR", "MESSAGE");
  const std::vector<KitCall>& log = KitCallLog();
  std::vector<std::string> ops;
  for (const KitCall& c : log) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"SetWindowTitle", "SetScreenMode", "StartupKit",
                                           "SetMousePosition", "SeedRandom", "LoadImageFile",
                                           "DrawImageRotated", "ShowMessageBox"}));
  EXPECT_EQ(seen, ops);
  EXPECT_EQ(log[0].text, "ZORVA RACING");
  EXPECT_EQ(log[1].ints, (std::vector<int>{920, 640, 32, 60}));
  EXPECT_EQ(log[4].ints, (std::vector<int>{10}));
  EXPECT_EQ(log[5].text, Path("r.png"));
  EXPECT_EQ(log[5].result, image);
  // For DrawImageRotated, ints holds x, y, handle, transparency and the two flips, while reals
  // holds scale and angle.
  EXPECT_EQ(log[6].ints, (std::vector<int>{5, 6, image, 1, 0, 1}));
  EXPECT_EQ(log[6].reals, (std::vector<double>{1.5, 0.25}));
  EXPECT_EQ(log[7].text, "LOAD FILE ERROR");
  EXPECT_EQ(log[7].caption, "MESSAGE");
  KitClearCallLog();
  EXPECT_TRUE(KitCallLog().empty());
  // The record is still kept after KitClearCallLog, so the shutdown itself is the only entry.
  ShutdownKit();
  ASSERT_EQ(KitCallLog().size(), 1u);
  EXPECT_EQ(KitCallLog()[0].op, "ShutdownKit");
  KitUseWindow();  // drops onCall, which refers to this test's locals
}

// With render off, draws accept any handle and return 0. Files are still really loaded, so a
// missing one fails, but nothing reaches the back buffer.
TEST_F(KitHeadless, RecordingOnlyAcceptsAnyHandleButStillLoadsFiles) {
  HeadlessOptions options;
  options.render = false;
  Start(options);
  EXPECT_EQ(DrawImage(1, 2, 5001, 0), 0);
  EXPECT_EQ(DrawImageStretched(600, 10, 624, 34, 1010, 1), 0);
  EXPECT_EQ(DrawImageRotated(3, 4, 1.0, 1.0, 1003, 1, 0, 0), 0);
  EXPECT_EQ(LoadImageFile(Path("missing.png").c_str(), 0), -1);
  int image = LoadImageFile(SolidPng("w.png", 920, 640, kWhite).c_str(), 0);
  EXPECT_GE(image, 0);
  EXPECT_EQ(DrawImage(0, 0, image, 0), 0);
  EXPECT_EQ(KitReadPixel(10, 10), kOpaqueBlack);  // nothing rasterised
  std::vector<std::vector<int>> stretched;
  for (const KitCall& c : KitCallLog()) {
    if (c.op == "DrawImageStretched") stretched.push_back(c.ints);
  }
  EXPECT_EQ(stretched, (std::vector<std::vector<int>>{{600, 10, 624, 34, 1010, 1}}));
}

// A shot is saved by the PresentFrame of the pass it is keyed to. Pass 2 is the one that drew
// green.
TEST_F(KitHeadless, ShotsAreWrittenWhenTheirPassPresents) {
  HeadlessOptions options;
  options.shots[2] = Path("pass2.png");
  Start(options);
  int green = LoadImageFile(SolidPng("g.png", 4, 4, kGreen).c_str(), 0);
  for (int pass = 1; pass <= 3; ++pass) {
    ASSERT_EQ(PumpMessages(), 0);
    ClearScreen();
    if (pass == 2) DrawImage(0, 0, green, 0);
    PresentFrame();
  }
  SDL_Surface* shot = IMG_Load(Path("pass2.png").c_str());
  ASSERT_NE(shot, nullptr);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_ARGB8888, 0);
  EXPECT_EQ(static_cast<const uint32_t*>(argb->pixels)[0], kGreen);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(shot);
}

// The headless kit needs no display server, and DISPLAY is restored afterwards if it was set.
TEST_F(KitHeadless, RunsWithoutADisplay) {
  const char* display = std::getenv("DISPLAY");
  std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  Start();
  Background(kRed);
  EXPECT_EQ(KitReadPixel(3, 3), kRed);
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
}

// A window start-up that cannot open its window undoes itself: a headless
// start-up after it works and the game folder's lock it took is free again.
TEST_F(KitHeadless, FailedWindowStartupUndoesItself) {
  const char* display = std::getenv("DISPLAY");
  std::string saved = display != nullptr ? display : "";
  std::filesystem::path before = std::filesystem::current_path();
  // Path("") is the test's own folder, so the lock file is made there and not in the real game
  // folder.
  std::filesystem::current_path(Path(""));
  // Forcing the X11 driver with no DISPLAY makes the window start-up fail for certain.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("DISPLAY");
  KitUseWindow();
  testing::internal::CaptureStderr();
  EXPECT_EQ(StartupKit(), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("zorva-racing: cannot open a window"), std::string::npos) << err;
  // An open-file lock conflicts even with this process's own record lock.
  int lock = open("zorva-racing.lock", O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  // Taking the lock succeeds only because the failed start-up released its own lock.
  EXPECT_EQ(fcntl(lock, F_OFD_SETLK, &whole), 0);
  close(lock);
  std::filesystem::current_path(before);
  unsetenv("SDL_VIDEODRIVER");
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
  Start();
  Background(kGreen);
  EXPECT_EQ(KitReadPixel(0, 0), kGreen);
}

}  // namespace
