// The replay harness's command line and its script of held keys.
#pragma once
#include <map>
#include <string>
#include <vector>

struct KeySpan {
  int from = 0;
  int to = 0;
  int scanCode = 0;
};

struct ReplayArgs {
  std::string keysFile;
  int frames = -1;
  int startMs = 1000000;
  std::string dir;
  std::string traceFile;
  std::map<int, std::string> shots;
  bool draws = false;    // --draws: every drawing call in the trace
  std::string wavFile;  // --wav: the run's mix, written at the end
};

// Parses the command line; on a bad one writes why into error.
bool ParseReplayArgs(int argc, char** argv, ReplayArgs& args, std::string& error);
// Reads "FROM TO KEY [KEY ...]" lines; on a malformed one names it in error.
bool ParseKeyScript(const std::string& path, std::vector<KeySpan>& spans, std::string& error);
// Whether the script holds the key in the pass.
bool ScriptHolds(const std::vector<KeySpan>& spans, int pass, int scanCode);
