// Helpers for the fault tests: damaged files, a game directory that an
// unprivileged user may read, and the harness run as that user.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/replay_run.h"
#include "tests/support/temp_dir.h"

namespace faults {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The unprivileged user and group the read-only cases run as when the tests
// run as root, who would otherwise ignore every permission.
constexpr int kNobody = 65534;

inline bool RunningAsRoot() { return geteuid() == 0; }

// A group the harness's user belongs to beside its own, as players share a
// best time: 'users' (100) for the unprivileged user when root, else one of
// the runner's own further groups; -1 when it has none.
inline gid_t SharedGroup() {
  if (RunningAsRoot()) return 100;
  gid_t groups[64];
  int count = getgroups(64, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] != getegid()) return groups[i];
  }
  return static_cast<gid_t>(-1);
}

inline bool SetprivAvailable() { return std::system("setpriv --version >/dev/null 2>&1") == 0; }

// Random bytes from a fixed seed: the same "garbage" file in every run.
inline Bytes RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random() & 0xFF);
  return bytes;
}

// Makes a file or directory the harness's own when it runs as the
// unprivileged user; otherwise it is the test's own already.
inline void GiveToRunner(const fs::path& path) {
  if (RunningAsRoot() && chown(path.c_str(), kNobody, kNobody) != 0) {
    ADD_FAILURE() << "cannot hand " << path << " to the unprivileged user";
  }
}

// The same for a symbolic link itself, never what it points to.
inline void GiveLinkToRunner(const fs::path& path) {
  if (RunningAsRoot() && lchown(path.c_str(), kNobody, kNobody) != 0) {
    ADD_FAILURE() << "cannot hand the link " << path << " to the unprivileged user";
  }
}

inline void SetMode(const fs::path& path, fs::perms mode) { fs::permissions(path, mode); }

// A harness run in `game` as the unprivileged user when root, else as is.
// The harness is copied beside the test's files first, so that the user
// need not reach the build tree; `outer` takes the key script and trace.
// A run that hangs (on a FIFO, say) is stopped after two minutes and fails.
// With a group, the user belongs to that group too. As the test's own user
// it runs as is, even as root.
class UnprivilegedHarness {
 public:
  explicit UnprivilegedHarness(const fs::path& outer, gid_t group = static_cast<gid_t>(-1), bool asTestUser = false)
      : outer_(outer) {
    if (!RunningAsRoot() || asTestUser) {
      command_ = std::string(kTimeLimit) + ZORVA_REPLAY;
      return;
    }
    fs::path copy = outer / "zorva-replay";
    fs::copy_file(ZORVA_REPLAY, copy);
    SetMode(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec);
    GiveToRunner(outer);
    command_ = std::string(kTimeLimit) + "setpriv --reuid=" + std::to_string(kNobody) +
               " --regid=" + std::to_string(kNobody) +
               (group == static_cast<gid_t>(-1) ? " --clear-groups " : " --groups=" + std::to_string(group) + " ") +
               copy.string();
  }
  ReplayResult Run(const fs::path& game, const std::string& keys, int frames) const {
    return RunReplay(outer_, keys, frames, "--dir " + game.string(), command_);
  }

 private:
  static constexpr const char* kTimeLimit = "timeout -k 5 120 ";
  fs::path outer_;
  std::string command_;
};

// Every entry of the run directory's assets, by name.
inline std::vector<std::string> AssetNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(ZORVA_RUN_DIR)) {
    std::string ext = entry.path().extension().string();
    if (ext == ".png" || ext == ".mp3") names.push_back(entry.path().filename().string());
  }
  return names;
}

inline void CopyAssets(const fs::path& to) {
  for (const std::string& name : AssetNames()) {
    fs::copy_file(fs::path(ZORVA_RUN_DIR) / name, to / name);
  }
}

}  // namespace faults
