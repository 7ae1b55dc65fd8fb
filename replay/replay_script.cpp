/*
 * Turns the replay harness's command line into ReplayArgs and its key script into KeySpans, then
 * answers which keys are held in a pass. ParseReplayArgs takes arguments in name and value pairs
 * through ParseOption, with one switch that takes no value. ParseKeyScript skips blank and '#'
 * lines and makes one span per key name on each line. ScriptHolds scans every span, so overlapping
 * spans do no harm.
 */
#include "replay/replay_script.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kit/kit.h"

namespace {

// Only these nine names are accepted; any other word makes its script line malformed.
const std::map<std::string, int> kKeyNames = {
    {"Escape", kKeyEscape}, {"S", kKeyS},       {"Q", kKeyQ},
    {"Z", kKeyZ},           {"X", kKeyX},       {"Up", kKeyUp},
    {"Down", kKeyDown},     {"Left", kKeyLeft}, {"Right", kKeyRight},
};

bool ParseInt(const std::string& text, long min, long max, int& out) {
  // Without this check strtol would read "" as 0 with end at the terminator, and the text would
  // pass as zero.
  if (text.empty()) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // Trailing text such as "12x" fails here, as does any value outside min..max.
  if (*end != '\0' || value < min || value > max) return false;
  out = static_cast<int>(value);
  return true;
}

bool ParseShot(const std::string& text, ReplayArgs& args) {
  // Splits at the first colon, so "30:a.png" sets shots[30] to "a.png"; a later --shot for the
  // same pass replaces the earlier one.
  std::size_t colon = text.find(':');
  int pass = 0;
  if (colon == std::string::npos || colon + 1 == text.size() ||
      !ParseInt(text.substr(0, colon), 1, 0x7FFFFFFF, pass)) {
    return false;
  }
  args.shots[pass] = text.substr(colon + 1);
  return true;
}

bool ParseOption(const std::string& name, const std::string& value, ReplayArgs& args) {
  if (name == "--keys") { args.keysFile = value; return true; }
  if (name == "--frames") return ParseInt(value, 0, 0x7FFFFFFF, args.frames);
  if (name == "--start-ms") return ParseInt(value, 0, 0x7FFFFFFF, args.startMs);
  if (name == "--dir") { args.dir = value; return true; }
  if (name == "--trace") { args.traceFile = value; return true; }
  if (name == "--shot") return ParseShot(value, args);
  // An empty WAV name fails here; an empty key file fails only after the loop.
  if (name == "--wav") { args.wavFile = value; return !value.empty(); }
  return false;
}

bool ParseKeyLine(const std::string& line, std::vector<KeySpan>& spans) {
  std::istringstream words(line);
  std::string fromText, toText, key;
  KeySpan span;
  if (!(words >> fromText >> toText) || !ParseInt(fromText, 1, 0x7FFFFFFF, span.from) ||
      !ParseInt(toText, 1, 0x7FFFFFFF, span.to) || span.to < span.from) {
    return false;
  }
  int keys = 0;
  while (words >> key) {
    auto found = kKeyNames.find(key);
    if (found == kKeyNames.end()) return false;
    span.scanCode = found->second;
    spans.push_back(span);
    ++keys;
  }
  return keys > 0;
}

}  // namespace

bool ParseReplayArgs(int argc, char** argv, ReplayArgs& args, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    // Reaching the last argument with no value after it is reported as a missing value.
    if (name == "--draws") {  // the one switch: no value follows
      args.draws = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = "missing value after " + name;
      return false;
    }
    if (!ParseOption(name, argv[i + 1], args)) {
      error = "bad option: " + name + " " + argv[i + 1];
      return false;
    }
    ++i;
  }
  // frames starts at -1, so this catches a missing --frames.
  if (args.keysFile.empty() || args.frames < 0) {
    error = "--keys FILE and --frames N are required";
    return false;
  }
  return true;
}

bool ParseKeyScript(const std::string& path, std::vector<KeySpan>& spans, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read key script " + path;
    return false;
  }
  std::string line;
  // Skipped lines are counted too, so the number in the error matches the file's own line.
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    if (!ParseKeyLine(line, spans)) {
      error = path + ":" + std::to_string(number) + ": expected FROM TO KEY [KEY ...]: " + line;
      return false;
    }
  }
  return true;
}

// Both ends count: a span from 5 to 9 holds at pass 9 but not at pass 10.
bool ScriptHolds(const std::vector<KeySpan>& spans, int pass, int scanCode) {
  for (const KeySpan& span : spans) {
    if (span.scanCode == scanCode && pass >= span.from && pass <= span.to) return true;
  }
  return false;
}
