// The game's own small files: read only when they are plain files, and
// replaced whole, so that neither a killed run nor a power cut leaves one
// half written. The frame never waits on the disk: what can fail in front
// of the player is done at once, the syncs and the rename on a thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

using Bytes = std::vector<unsigned char>;

enum Outcome { kSettled, kPending, kFailed };

// A file written under its temporary name, still to be made durable and
// put in place by its rename. Both names are within the folder.
struct Commit {
  int file = -1;
  int folder = -1;
  std::string temp;
  std::string name;
};

// The one commit in flight and what this run last stored. The result screen
// stores the same bytes on every frame; those skip the disk altogether.
struct FileStores {
  std::thread worker;
  std::atomic<int> outcome{kSettled};
  std::string lastName;  // empty: nothing stored, or a store was lost
  Bytes lastBytes;
  std::function<void(const char*)> listener;  // tests: hears every step

  // A process that ends normally first finishes the commit handed over.
  ~FileStores() { Join(); }
  void Join() {
    if (worker.joinable()) worker.join();
  }
  bool Holds(const std::string& name, const Bytes& bytes) const {
    return outcome.load() != kFailed && !lastName.empty() && name == lastName && bytes == lastBytes;
  }
  // Waits for the commit in flight; true when it failed for this name. A
  // failed commit is forgotten, so the next store of its bytes retries.
  bool TakeFailure(const std::string& name) {
    Join();
    bool failed = outcome.load() == kFailed;
    bool lost = failed && name == lastName;
    if (failed) lastName.clear();
    outcome = kSettled;
    return lost;
  }
};

FileStores& Stores() {
  static FileStores stores;
  return stores;
}

void Step(const char* step) {
  if (Stores().listener) Stores().listener(step);
}

// Where the bytes go: a link to a plain file is written through, in the
// target's own folder, so that the link stays and the real file gets them.
struct Target {
  std::string folder;
  std::string name;
  bool replacesFile = false;  // a plain file is there, whose mode and group the new one keeps
};

void SplitPath(const std::string& path, Target& target) {
  std::size_t slash = path.rfind('/');
  target.folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  target.name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// False where nothing may be written: a folder of that name, or a path that
// cannot be looked at. A FIFO or a dead link is replaced by a plain file.
bool FindTarget(const char* name, Target& target) {
  struct stat here {};
  if (lstat(name, &here) != 0) {
    bool missing = errno == ENOENT;
    SplitPath(name, target);
    return missing;
  }
  std::string path = name;
  struct stat end = here;
  bool linked = S_ISLNK(here.st_mode);
  bool ended = !linked || stat(name, &end) == 0;
  if (ended && S_ISDIR(end.st_mode)) return false;
  if (ended && S_ISREG(end.st_mode)) {
    target.replacesFile = true;
    if (linked) {
      char* real = realpath(name, nullptr);
      if (real == nullptr) return false;
      path = real;
      std::free(real);
    }
  }
  SplitPath(path, target);
  return true;
}

// Read permission is needed only to sync the folder, not to write in it.
int OpenFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// A file that exists but may not be written is a save failure, though the
// rename could replace it. Opened for writing alone, never cut.
bool ProbeWritable(int folder, const std::string& name, struct stat& old) {
  int fd = openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool plain = fstat(fd, &old) == 0 && S_ISREG(old.st_mode);
  close(fd);
  return plain;
}

// The new file is the old one's in all but its bytes: a best time shared
// by a group stays the group's, wherever the player belongs to that group.
// The mode comes last, as a change of group may clear bits of it.
bool KeepOwnership(int fd, const struct stat& old) {
  if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // not of that group: the file takes the player's, as any new file
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// Only a file made here and now is written: whatever had the name (a file
// left by a run that died, a link, a FIFO) is removed, never opened.
int CreateTemp(int folder, const std::string& temp) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(folder, temp.c_str(), flags, 0666);
  if (fd >= 0 || errno != EEXIST) return fd;
  struct stat there {};
  if (fstatat(folder, temp.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(there.st_mode)) return -1;
  if (unlinkat(folder, temp.c_str(), 0) != 0) return -1;
  return openat(folder, temp.c_str(), flags, 0666);
}

bool WriteAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The part of a store the player must hear about at once: the target, the
// probe, the temporary file, its mode and its bytes.
bool WriteTemp(const Target& target, const Bytes& bytes, Commit& commit) {
  struct stat old {};
  if (target.replacesFile && !ProbeWritable(commit.folder, target.name, old)) return false;
  commit.file = CreateTemp(commit.folder, commit.temp);
  if (commit.file < 0) return false;
  Step("create");
  if (target.replacesFile && !KeepOwnership(commit.file, old)) return false;
  if (!WriteAll(commit.file, bytes)) return false;
  Step("write");
  return true;
}

bool Prepare(const char* name, const Bytes& bytes, Commit& commit) {
  Target target;
  if (!FindTarget(name, target)) return false;
  commit.folder = OpenFolder(target.folder);
  if (commit.folder < 0) return false;
  commit.name = target.name;
  commit.temp = target.name + ".tmp";
  if (WriteTemp(target, bytes, commit)) return true;
  if (commit.file >= 0) {
    close(commit.file);
    unlinkat(commit.folder, commit.temp.c_str(), 0);
  }
  close(commit.folder);
  return false;
}

// The bytes reach the disk before the rename puts them in place, and the
// folder after it, so a power cut keeps the old file or the new, whole.
void RunCommit(Commit commit) {
  int error = 0;
  if (fsync(commit.file) == 0) {
    Step("sync file");
  } else {
    error = errno;
  }
  if (close(commit.file) != 0 && error == 0) error = errno;
  if (error == 0 && renameat(commit.folder, commit.temp.c_str(), commit.folder, commit.name.c_str()) != 0) {
    error = errno;
  }
  if (error == 0) {
    Step("rename");
    if (fsync(commit.folder) == 0) Step("sync folder");
  } else {
    std::fprintf(stderr, "zorva-racing: cannot save %s: %s\n", commit.name.c_str(), std::strerror(error));
    unlinkat(commit.folder, commit.temp.c_str(), 0);
  }
  close(commit.folder);
  Stores().outcome = error == 0 ? kSettled : kFailed;
}

// Signals are the game's to handle, on its own thread, never the commit's.
void StartCommit(const Commit& commit) {
  FileStores& s = Stores();
  s.outcome = kPending;
  KitSignalsHeld held(KitSignalsHeld::kAll);
  try {
    s.worker = std::thread(RunCommit, commit);
  } catch (const std::system_error&) {
    RunCommit(commit);  // no thread to be had: the frame waits this once
  }
}

}  // namespace

int ReadFileBytes(const char* name, unsigned char* bytes, int max) {
  if (name == nullptr || max < 0 || (bytes == nullptr && max > 0)) return -1;
  Stores().Join();  // a store of this run is read back as stored
  FileStamp stamp;
  int fd = OpenPlainFile(name, std::numeric_limits<off_t>::max(), stamp);
  if (fd < 0) return -1;
  int got = 0;
  while (got < max) {
    ssize_t n = read(fd, bytes + got, static_cast<std::size_t>(max - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  close(fd);
  return got;
}

int StoreFileBytes(const char* name, const unsigned char* bytes, int count) {
  if (name == nullptr || count < 0 || (bytes == nullptr && count > 0)) return -1;
  FileStores& s = Stores();
  Bytes data(bytes, bytes + count);
  if (s.Holds(name, data)) return 0;
  bool lost = s.TakeFailure(name);
  Commit commit;
  if (!Prepare(name, data, commit)) return -1;
  s.lastName = name;
  s.lastBytes = data;
  StartCommit(commit);
  return lost ? -1 : 0;
}

void KitAwaitFileStores() { Stores().Join(); }

void KitListenFileSteps(std::function<void(const char* step)> listener) {
  Stores().Join();
  Stores().listener = std::move(listener);
}

void KitEndFileStores() {
  FileStores& s = Stores();
  s.Join();
  s.outcome = kSettled;
  s.lastName.clear();
}
