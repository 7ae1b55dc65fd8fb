// Runs the replay harness on a key script and reads its trace back.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TracePass {
  int pass = 0, tick = 0, state = 0;
  double course = 0, speed = 0;
  int onIce = 0, lapSec = 0, bestSec = 0, scroll = 0, mapHazards = 0;
  std::vector<std::string> cars;     // the C lines
  std::vector<std::string> hazards;  // the H lines
};

// What a finished command cost, with everything it started and waited for.
struct RunCost {
  double cpuSeconds = 0;  // user and system time
  long peakKb = 0;        // the largest resident set among them
};

// std::system's status for `sh -c command`, run by the small run_measured
// program so that the peak is the command's own, and what the run cost.
inline int RunShell(const std::string& command, const std::string& costFile, RunCost& cost) {
  pid_t pid = fork();
  if (pid == 0) {
    execl(ZORVA_RUN_MEASURED, "run_measured", costFile.c_str(), "/bin/sh", "-c", command.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  std::ifstream(costFile) >> cost.cpuSeconds >> cost.peakKb;
  return status;
}

struct ReplayResult {
  int exitCode = -1;
  RunCost cost;
  std::vector<std::string> lines;   // the whole trace
  std::vector<std::string> events;  // the E lines, without "E "
  std::vector<TracePass> passes;
  // The first pass whose state is `state`, or 0.
  int FirstPassIn(int state) const {
    for (const TracePass& p : passes) {
      if (p.state == state) return p.pass;
    }
    return 0;
  }
};

// keys: the key script's text; extra: further command-line options;
// harness: the command that starts the harness (another copy of it, or one
// behind a prefix such as setpriv).
inline ReplayResult RunReplay(const std::string& dir, const std::string& keys, int frames,
                              const std::string& extra = "", const std::string& harness = ZORVA_REPLAY) {
  std::string script = dir + "/keys.txt";
  std::ofstream(script) << keys;
  std::string trace = dir + "/trace.txt";
  std::string command = harness + " --keys " + script + " --frames " +
                        std::to_string(frames) + " --dir " + dir + " --trace " + trace + " " + extra +
                        " 2>" + dir + "/stderr.txt";
  ReplayResult result;
  int status = RunShell(command, dir + "/cost.txt", result.cost);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    result.lines.push_back(line);
    if (line.rfind("E ", 0) == 0) {
      result.events.push_back(line.substr(2));
    } else if (line.rfind("F ", 0) == 0) {
      TracePass p;
      std::sscanf(line.c_str(), "F %d %d %d %lf %lf %d %d %d %d %d", &p.pass, &p.tick, &p.state, &p.course,
                  &p.speed, &p.onIce, &p.lapSec, &p.bestSec, &p.scroll, &p.mapHazards);
      result.passes.push_back(p);
    } else if (line.rfind("C ", 0) == 0 && !result.passes.empty()) {
      result.passes.back().cars.push_back(line);
    } else if (line.rfind("H ", 0) == 0 && !result.passes.empty()) {
      result.passes.back().hazards.push_back(line);
    }
  }
  return result;
}
