// One copy of the game per game folder. Two copies in one folder would share
// score.dat, and each reads the best time only at start, so the second to win
// would overwrite the first's. The lock is an open-file lock on a file in
// that very folder, so no environment variable, umask or shared temp folder
// can split it, and it goes with the process however that ends. It belongs
// to the open file, not to the process: closing another descriptor of the
// same file (a picture that is a link to it) leaves it held, and the child a
// message box forks lets go of its share at once.
// The lock file is never replaced, so a held one can never be swapped for a
// new one under a running copy: one that cannot be used ends the start with
// a message naming it, and only the player's own is ever mended.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "kit/kit_internal.h"

namespace {

const char* const kLockName = "zorva-racing.lock";
// A lock file found changed under a copy is looked at again this many times.
constexpr int kTries = 3;

// The file held, for the child a box forks and for the kit's own files.
std::atomic<int> g_heldFd{-1};
std::atomic<dev_t> g_heldDevice{0};
std::atomic<ino_t> g_heldInode{0};

// Whoever may write the folder may play in it, so the lock file is theirs
// too: group-writable folders share it with their group, and nobody else
// may open it at all (even a read lock would hold the game off).
struct LockOwners {
  bool shared = false;  // the folder is group-writable: its group plays here too
  gid_t group = 0;
};

LockOwners OwnersFor(int folder) {
  struct stat info {};
  LockOwners owners;
  if (fstat(folder, &info) == 0 && (info.st_mode & S_IWGRP) != 0) {
    owners.shared = true;
    owners.group = info.st_gid;
  }
  return owners;
}

// A lock file others cannot reach: a plain file open to no one but its
// owner and, where the folder is shared, the folder's group.
bool Reachable(const struct stat& info, const LockOwners& owners) {
  mode_t others = owners.shared ? 0007 : 0077;
  bool wrongGroup = owners.shared && info.st_gid != owners.group && (info.st_mode & 0070) != 0;
  return S_ISREG(info.st_mode) && (info.st_mode & others) == 0 && !wrongGroup;
}

// Only the player's own lock file with no other name is ever set as the
// folder wants it: another name may be a file of the player's elsewhere,
// whose mode and group are not the game's to change.
bool Mendable(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1;
}

// The mode comes last, as a change of group may clear bits. A player outside
// the folder's group keeps the file to themselves. `fd` may be a path-only
// descriptor, whose mode is set through /proc.
void Settle(int fd, const LockOwners& owners) {
  bool shared = owners.shared && fchownat(fd, "", static_cast<uid_t>(-1), owners.group, AT_EMPTY_PATH) == 0;
  mode_t mode = shared ? 0660 : 0600;
  if (fchmod(fd, mode) != 0) chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode);
}

// The player's own lock file left unopenable (an old umask's 0400): its mode
// is set again on the very file looked at, never by a name that may have
// changed meanwhile.
bool Mend(int folder, const struct stat& seen, const LockOwners& owners) {
  int fd = openat(folder, kLockName, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  bool same = fd >= 0 && fstat(fd, &info) == 0 && info.st_dev == seen.st_dev && info.st_ino == seen.st_ino;
  if (same && Mendable(info)) Settle(fd, owners);
  if (fd >= 0) close(fd);
  return same && Mendable(info);
}

const char* Kind(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (!S_ISREG(info.st_mode)) return "a device or socket";
  if (info.st_uid != geteuid()) return "another user's file, which this player may not use";
  if (info.st_nlink > 1) return "a file with other names, whose mode the game will not change";
  return "a file of the player's that could not be opened";
}

// Still the file of that name: it may have gone or changed meanwhile.
bool StillNamed(int folder, int fd) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && fstatat(folder, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// 1 locked, 0 held by another copy, -1 no lock to be had.
int LockWhole(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return 1;
  return errno == EACCES || errno == EAGAIN ? 0 : -1;
}

// What one look at the lock file's name gave.
struct Attempt {
  int fd = -1;
  bool again = false;  // it changed under us: look again
  KitFolderLock::Outcome outcome = KitFolderLock::kHeld;
  std::string unfit;
};

// A new lock file, made only where none is: never a file of someone else's.
Attempt Create(int folder, const LockOwners& owners) {
  Attempt a;
  a.fd = openat(folder, kLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (a.fd >= 0) {
    Settle(a.fd, owners);
  } else if (errno == EEXIST) {
    a.again = true;
  } else {
    a.outcome = KitFolderLock::kNoLock;  // a folder the player cannot write
  }
  return a;
}

// The lock file there: opened, never through a link, a FIFO or a device.
// One the player cannot use ends the start, unless the player cannot write
// the folder either, where the game has always run unguarded.
Attempt OpenExisting(int folder, const struct stat& seen, const LockOwners& owners, bool folderWritable) {
  Attempt a;
  if (S_ISREG(seen.st_mode)) {
    a.fd = openat(folder, kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    bool gone = a.fd < 0 && errno == ENOENT;
    if (gone || (a.fd < 0 && errno == EACCES && Mend(folder, seen, owners))) {
      a.again = true;
      return a;
    }
  }
  struct stat info = seen;
  if (a.fd >= 0 && fstat(a.fd, &info) == 0 && Mendable(info)) Settle(a.fd, owners);
  if (a.fd >= 0 && fstat(a.fd, &info) == 0 && Reachable(info, owners)) return a;
  if (a.fd >= 0) close(a.fd);
  a.fd = -1;
  if (!folderWritable) {
    a.outcome = KitFolderLock::kNoLock;
  } else {
    a.outcome = KitFolderLock::kUnfit;
    a.unfit = Kind(info);
  }
  return a;
}

Attempt Look(int folder, const LockOwners& owners, bool folderWritable) {
  struct stat seen {};
  if (fstatat(folder, kLockName, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
    return OpenExisting(folder, seen, owners, folderWritable);
  }
  Attempt a;
  if (errno == ENOENT) return Create(folder, owners);
  a.outcome = KitFolderLock::kNoLock;
  return a;
}

// The child a box forks shares the game's open files; it lets go of the
// lock's at once, so that only the game ever holds it.
void LetGoInChild() {
  int fd = g_heldFd.load();
  if (fd >= 0) close(fd);
}

void Hold(int fd) {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(nullptr, nullptr, LetGoInChild); });
  struct stat info {};
  fstat(fd, &info);
  g_heldDevice = info.st_dev;
  g_heldInode = info.st_ino;
  g_heldFd = fd;
}

KitFolderLock Result(KitFolderLock::Outcome outcome, int fd = -1, std::string unfit = "") {
  KitFolderLock lock;
  lock.outcome = outcome;
  lock.fd = fd;
  lock.unfit = std::move(unfit);
  return lock;
}

KitFolderLock LockIn(int folder) {
  LockOwners owners = OwnersFor(folder);
  bool folderWritable = faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
  for (int i = 0; i < kTries; ++i) {
    Attempt a = Look(folder, owners, folderWritable);
    if (a.again) continue;
    if (a.fd < 0) return Result(a.outcome, -1, a.unfit);
    int locked = LockWhole(a.fd);
    if (locked == 1 && StillNamed(folder, a.fd)) return Result(KitFolderLock::kHeld, a.fd);
    close(a.fd);  // also lets go of a lock on a file no longer named so
    if (locked == 0) return Result(KitFolderLock::kHeldElsewhere);
    if (locked == -1) return Result(KitFolderLock::kNoLock);
  }
  return Result(KitFolderLock::kUnfit, -1, "a file that kept changing while the game looked at it");
}

}  // namespace

KitFolderLock KitAcquireInstanceLock() {
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Result(KitFolderLock::kNoLock);
  KitFolderLock lock = LockIn(folder);
  close(folder);
  if (lock.fd >= 0) Hold(lock.fd);
  if (lock.outcome == KitFolderLock::kUnfit) {
    char here[PATH_MAX];
    lock.path = std::string(getcwd(here, sizeof here) != nullptr ? here : ".") + "/" + kLockName;
  }
  return lock;
}

void KitReleaseInstanceLock(int fd) {
  if (fd < 0) return;
  g_heldFd = -1;
  g_heldDevice = 0;
  g_heldInode = 0;
  close(fd);
}

bool KitIsInstanceLock(const struct stat& info) {
  return g_heldInode.load() != 0 && info.st_ino == g_heldInode.load() && info.st_dev == g_heldDevice.load();
}
