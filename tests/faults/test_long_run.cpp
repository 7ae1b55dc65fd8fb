// Fifty races in a row in one run of the game: each reaches the goal and
// returns to the title, and the memory the game holds stays flat from the
// end of the first race on. In the sanitizer build, ten races, and a leak
// shows as LeakSanitizer failing the harness at exit.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer finds a leak of one race as surely as of fifty, and each race
// costs several times as long there.
constexpr int kRaces = 10;
#else
constexpr int kRaces = 50;
#endif
// Races with Z held last 6300 to 9200 passes, title to title; this many a
// race on average leaves room for every one.
constexpr int kPassesPerRace = 7500;

// The resident memory of a process in KiB, or -1 once it is gone.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct LongRun {
  int exitCode = -1;
  int passes = 0;
  int races = 0;                // goals reached
  int titles = 0;               // returns to the title after a goal
  std::vector<long> residentKb; // sampled at every return to the title
};

// Runs the harness with its trace piped back here, following the screens
// pass by pass and sampling the harness's memory as it goes.
LongRun RunRaces(const std::string& dir, int frames) {
  std::ofstream(dir + "/keys.txt") << "1 " << frames << " S Z\n";
  std::string framesText = std::to_string(frames);
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(ZORVA_REPLAY, ZORVA_REPLAY, "--keys", (dir + "/keys.txt").c_str(), "--frames", framesText.c_str(),
          "--dir", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  LongRun run;
  std::FILE* trace = fdopen(pipeFds[0], "r");
  char line[512];
  int state = 0;
  while (std::fgets(line, sizeof line, trace) != nullptr) {
    int pass = 0, tick = 0, now = 0;
    if (line[0] != 'F' || std::sscanf(line, "F %d %d %d", &pass, &tick, &now) != 3) continue;
    run.passes = pass;
    if (now == 3 && state != 3) ++run.races;
    if (now == 0 && state == 3) {
      ++run.titles;
      long kb = ResidentKb(child);
      if (kb > 0) run.residentKb.push_back(kb);
    }
    state = now;
  }
  std::fclose(trace);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(LongRun, FiftyRacesInOneRunKeepMemoryFlat) {
  TempWorkDir dir(true);
  TempWorkDir::WriteBytes("score.dat", {0x2C, 0x01, 0x00, 0x00});
  LongRun run = RunRaces(dir.path(), kRaces * kPassesPerRace);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.passes, kRaces * kPassesPerRace);
  ASSERT_GE(run.races, kRaces);
  ASSERT_GE(run.titles, kRaces);
  ASSERT_GE(run.residentKb.size(), static_cast<std::size_t>(kRaces - 1));
  // AddressSanitizer holds freed memory in quarantine, so resident memory
  // grows there regardless; in that build LeakSanitizer's verdict at the
  // harness's exit, its exit status, is the leak test.
#if !defined(__SANITIZE_ADDRESS__)
  long first = run.residentKb.front();
  for (std::size_t i = 1; i < run.residentKb.size(); ++i) {
    SCOPED_TRACE("after race " + std::to_string(i + 1));
    EXPECT_LT(run.residentKb[i] - first, 1024) << "KiB grown since the first race";
  }
#endif
}

}  // namespace
