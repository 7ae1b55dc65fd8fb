// The game's own small files: read only when they are plain files, and
// replaced whole, so that neither a killed run nor a power cut leaves one
// half written. The frame never waits on the disk: what can fail in front
// of the player is done at once, the syncs and the rename on a thread.
// Nothing is read or written through a link that is not the player's own,
// so a shared game folder's other players cannot turn a save onto a file of
// the player's elsewhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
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
// put in place by its rename. Both names are within the folder. Written in
// place, it is only to be made durable.
struct Commit {
  int file = -1;
  int folder = -1;
  std::string temp;
  std::string name;
  bool inPlace = false;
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

constexpr int kMaxLinks = 16;
constexpr int kUniqueTries = 8;

// Where a name leads, walked one name at a time so that every link is seen
// where it stands. Only the player's own links are followed: another
// player of a shared folder could otherwise point score.dat at any file of
// the player's, and the best time would be written over it.
class Walk {
 public:
  Walk() = default;
  ~Walk() { Close(); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  void Take(Walk& other) {
    Close();
    folder = other.folder;
    name = other.name;
    exists = other.exists;
    entry = other.entry;
    other.folder = -1;
  }
  void Close() {
    if (folder >= 0) close(folder);
    folder = -1;
  }

  int folder = -1;  // path-only: the folder that holds `name`
  std::string name;
  bool exists = false;
  struct stat entry {};  // `name` itself, a link not followed
};

std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) names.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return names;
}

// Where a path starts: the root, or `folder` for one relative to it.
int StartOf(const std::string& path, int folder) {
  if (!path.empty() && path[0] == '/') return open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// What a link of the player's own says; false for anyone else's.
bool OwnLink(int fd, const struct stat& st, std::string& target) {
  if (!S_ISLNK(st.st_mode) || st.st_uid != geteuid()) return false;
  char buffer[PATH_MAX];
  ssize_t n = readlinkat(fd, "", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
  target.assign(buffer, static_cast<std::size_t>(n));
  return true;
}

bool WalkFrom(int folder, const std::string& path, Walk& walk, int& links);

// The last name: a link of the player's is followed where it leads to a
// folder that is there; one that leads nowhere stands for itself, and a
// store replaces the link with the file.
bool WalkLast(int folder, const std::string& name, Walk& walk, int& links) {
  int fd = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  walk.folder = folder;
  walk.name = name;
  walk.exists = fd >= 0 && fstat(fd, &walk.entry) == 0;
  bool missing = fd < 0 && errno == ENOENT;
  std::string target;
  bool own = walk.exists && OwnLink(fd, walk.entry, target) && ++links <= kMaxLinks;
  if (fd >= 0) close(fd);
  Walk further;
  if (own && WalkFrom(StartOf(target, folder), target, further, links)) walk.Take(further);
  return walk.exists || missing;
}

// Walks `path` from `folder`, which the walk owns. False where a folder on
// the way is missing, is no folder, or is a link of anyone else's.
bool WalkFrom(int folder, const std::string& path, Walk& walk, int& links) {
  std::deque<std::string> names = Names(path);
  while (folder >= 0 && names.size() > 1) {
    std::string name = names.front();
    names.pop_front();
    int fd = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    std::string target;
    bool found = fd >= 0 && fstat(fd, &st) == 0;
    if (found && OwnLink(fd, st, target) && ++links <= kMaxLinks) {
      std::deque<std::string> more = Names(target);
      names.insert(names.begin(), more.begin(), more.end());
      int start = StartOf(target, folder);
      close(folder);
      close(fd);
      folder = start;
      continue;
    }
    close(folder);
    folder = found && S_ISDIR(st.st_mode) ? fd : -1;
    if (folder < 0 && fd >= 0) close(fd);
  }
  if (folder >= 0 && names.size() == 1) return WalkLast(folder, names.front(), walk, links);
  if (folder >= 0) close(folder);
  return false;
}

bool WalkPath(const char* name, Walk& walk) {
  int links = 0;
  return WalkFrom(StartOf(name, AT_FDCWD), name, walk, links);
}

// Read permission is needed only to sync the folder, not to write in it.
int OpenFolder(int pathOnly) {
  int fd = openat(pathOnly, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : fcntl(pathOnly, F_DUPFD_CLOEXEC, 0);
}

// The plain file the walk found, opened by its name but only while it is
// still that very file: never a link, a FIFO or a device put there since.
int OpenWalked(int folder, const Walk& walk, int access) {
  int fd = openat(folder, walk.name.c_str(), access | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  struct stat now {};
  if (fd >= 0 && (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != walk.entry.st_dev ||
                  now.st_ino != walk.entry.st_ino)) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Another copy sharing this file (in a folder with no lock, or through a
// link from another folder) may have stored since this one read it: what
// it stored stays where the caller prefers it.
void KeepBetter(int folder, const Walk& walk, KeepOldBytes keep, Bytes& bytes) {
  int fd = OpenWalked(folder, walk, O_RDONLY);
  if (fd < 0) return;
  Bytes old(bytes.size());
  if (!bytes.empty() && pread(fd, old.data(), old.size(), 0) == static_cast<ssize_t>(old.size()) &&
      keep(old.data(), bytes.data(), static_cast<int>(bytes.size()))) {
    bytes = old;
  }
  close(fd);
}

// The rename may put a new file in the old one's place: in a sticky folder
// only over the player's own file, or in the player's own folder.
bool MayReplace(int folder, const Walk& walk) {
  struct stat info {};
  if (!walk.exists || geteuid() == 0 || fstat(folder, &info) != 0 || (info.st_mode & S_ISVTX) == 0) return true;
  return walk.entry.st_uid == geteuid() || info.st_uid == geteuid();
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

int CreateNew(int folder, const std::string& name) {
  return openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

std::string UniqueEnding() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string ending = ".";
  for (int i = 0; i < 8; ++i) ending += kLetters[random() % (sizeof kLetters - 1)];
  return ending;
}

// Only a file made here and now is written: whatever had the temporary
// name (a file left by a run that died, a link, a FIFO) is removed, never
// opened. One that cannot go (a folder, or another player's in a sticky
// folder) is left alone, and this store takes a name of its own.
int CreateTemp(int folder, std::string& temp) {
  int fd = CreateNew(folder, temp);
  if (fd >= 0 || errno != EEXIST) return fd;
  struct stat there {};
  bool gone = fstatat(folder, temp.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(there.st_mode) &&
              unlinkat(folder, temp.c_str(), 0) == 0;
  if (gone && ((fd = CreateNew(folder, temp)) >= 0 || errno != EEXIST)) return fd;
  std::string base = temp;
  for (int i = 0; i < kUniqueTries && fd < 0; ++i) {
    temp = base + UniqueEnding();
    fd = CreateNew(folder, temp);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  return fd;
}

bool WriteAll(int fd, const Bytes& bytes, off_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The part of a store the player must hear about at once: the temporary
// file, its mode and its bytes.
bool WriteTemp(const Walk& walk, const Bytes& bytes, Commit& commit) {
  commit.file = CreateTemp(commit.folder, commit.temp);
  if (commit.file < 0) return false;
  Step("create");
  if (walk.exists && S_ISREG(walk.entry.st_mode) && !KeepOwnership(commit.file, walk.entry)) return false;
  if (!WriteAll(commit.file, bytes, 0)) return false;
  Step("write");
  return true;
}

// Where no new file can be put in its place (a folder the player cannot
// write, or another player's file in a sticky folder), the file itself is
// written, when it may be and has no other name: the bytes over its first
// ones, then cut to them.
bool WriteInPlace(int fd, const Walk& walk, const Bytes& bytes) {
  if (fd < 0 || walk.entry.st_nlink != 1 || !WriteAll(fd, bytes, 0)) return false;
  if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return false;
  Step("write");
  return true;
}

// A new file in the old one's place where it may go there, else the old
// file itself. The old file, opened for writing alone and never cut, must
// be writable either way: one that is not is a save failure, though the
// rename could replace it.
bool WriteEither(const Walk& walk, Bytes& bytes, KeepOldBytes keep, Commit& commit) {
  bool plain = walk.exists && S_ISREG(walk.entry.st_mode);
  int old = plain ? OpenWalked(commit.folder, walk, O_WRONLY) : -1;
  if (plain && old < 0) return false;
  if (plain && keep != nullptr) KeepBetter(commit.folder, walk, keep, bytes);
  bool written = MayReplace(commit.folder, walk) && WriteTemp(walk, bytes, commit);
  if (!written && commit.file < 0 && WriteInPlace(old, walk, bytes)) {
    commit.file = old;
    commit.inPlace = true;
    return true;
  }
  if (old >= 0) close(old);
  return written;
}

bool Prepare(const char* name, Bytes& bytes, KeepOldBytes keep, Commit& commit) {
  Walk walk;
  if (!WalkPath(name, walk)) return false;
  bool plain = walk.exists && S_ISREG(walk.entry.st_mode);
  if (walk.exists && (S_ISDIR(walk.entry.st_mode) || (plain && KitIsInstanceLock(walk.entry)))) return false;
  commit.folder = OpenFolder(walk.folder);
  if (commit.folder < 0) return false;
  commit.name = walk.name;
  commit.temp = walk.name + ".tmp";
  if (WriteEither(walk, bytes, keep, commit)) return true;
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
  bool renames = !commit.inPlace;  // a file written in place is only synced
  if (renames && error == 0 && renameat(commit.folder, commit.temp.c_str(), commit.folder, commit.name.c_str()) != 0) {
    error = errno;
  }
  if (renames && error == 0) {
    Step("rename");
    if (fsync(commit.folder) == 0) Step("sync folder");
  }
  if (error != 0) {
    std::fprintf(stderr, "zorva-racing: cannot save %s: %s\n", commit.name.c_str(), std::strerror(error));
    if (renames) unlinkat(commit.folder, commit.temp.c_str(), 0);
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
  Walk walk;
  if (!WalkPath(name, walk) || !walk.exists || !S_ISREG(walk.entry.st_mode) || KitIsInstanceLock(walk.entry)) {
    return -1;
  }
  int fd = OpenWalked(walk.folder, walk, O_RDONLY);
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

int StoreFileBytes(const char* name, const unsigned char* bytes, int count, KeepOldBytes keep) {
  if (name == nullptr || count < 0 || (bytes == nullptr && count > 0)) return -1;
  FileStores& s = Stores();
  Bytes data(bytes, bytes + count);
  if (s.Holds(name, data)) return 0;
  bool lost = s.TakeFailure(name);
  Commit commit;
  Bytes stored = data;
  if (!Prepare(name, stored, keep, commit)) return -1;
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
