// One copy of the game per game folder. Two copies in one folder would share
// score.dat, and each reads the best time only at start, so the second to win
// would overwrite the first's. The lock is a record lock on a file in that
// very folder, so no environment variable, umask or shared temp folder can
// split it, and it goes with the process however that ends: unlike flock,
// a record lock is never held by a child the game forks (a message box).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

const char* const kLockName = "zorva-racing.lock";
// A lock file found replaced under a copy is opened again this many times.
constexpr int kTries = 3;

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

// The player's own lock file is set as the folder wants it, whatever the
// umask made it; the mode comes last, as a change of group may clear bits.
// A player outside the folder's group keeps the file to themselves.
void Settle(int fd, const LockOwners& owners) {
  bool shared = owners.shared && fchown(fd, static_cast<uid_t>(-1), owners.group) == 0;
  fchmod(fd, shared ? 0660 : 0600);
}

// Opens the lock file by its name, never through a link, a FIFO or a
// device; -1 when it cannot be opened for locking or is not fit for it.
int OpenByName(int folder, const LockOwners& owners) {
  int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(folder, kLockName, flags, 0600);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  if (S_ISREG(info.st_mode) && info.st_uid == geteuid()) Settle(fd, owners);
  if (fstat(fd, &info) != 0 || !Reachable(info, owners)) {
    close(fd);
    return -1;
  }
  return fd;
}

// A lock file left unfit (read-only from an old umask, another's, or not a
// file at all) is replaced by a fresh one, moved into place whole.
int Replace(int folder, const LockOwners& owners) {
  std::string temp = std::string(kLockName) + "." + std::to_string(getpid());
  int fd = openat(folder, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  Settle(fd, owners);
  if (renameat(folder, temp.c_str(), folder, kLockName) != 0) {
    unlinkat(folder, temp.c_str(), 0);
    close(fd);
    return -1;
  }
  return fd;
}

// Still the file of that name: another copy may have replaced it meanwhile.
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
  if (fcntl(fd, F_SETLK, &whole) == 0) return 1;
  return errno == EACCES || errno == EAGAIN ? 0 : -1;
}

int LockIn(int folder) {
  LockOwners owners = OwnersFor(folder);
  for (int i = 0; i < kTries; ++i) {
    int fd = OpenByName(folder, owners);
    if (fd < 0) fd = Replace(folder, owners);
    if (fd < 0) return -2;
    int locked = LockWhole(fd);
    if (locked == 1 && StillNamed(folder, fd)) return fd;
    close(fd);  // also lets go of a lock on a file no longer named so
    if (locked != 1) return locked == 0 ? -1 : -2;
  }
  return -2;
}

}  // namespace

// The lock's descriptor; -1 when another copy holds it; -2 when no lock can
// be had in this folder (one the player cannot write): the game then runs
// unguarded rather than not at all.
int KitAcquireInstanceLock() {
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -2;
  int fd = LockIn(folder);
  close(folder);
  return fd;
}

void KitReleaseInstanceLock(int fd) {
  if (fd >= 0) {
    close(fd);
  }
}
