// One copy of the game at a time: an advisory lock on a file of the player's
// own, in the user's runtime directory or else in a folder of the player's
// in the temp directory. The file is never deleted; the lock goes with the
// process, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const char* const kLockName = "zorva-racing.lock";
constexpr int kFolderTries = 8;

// Another user may have made a file or folder of that name first, to hold
// the player's game off: only one of the player's own is the player's.
bool PlayersOwn(int fd, mode_t type, mode_t notWritableBy = 0) {
  struct stat info {};
  return fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == type &&
         info.st_uid == geteuid() && (info.st_mode & notWritableBy) == 0;
}

// The lock file in an open folder, never through a link; -1 when it is not
// the player's own plain file.
int OpenLockIn(int folder) {
  int fd = openat(folder, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0 && !PlayersOwn(fd, S_IFREG)) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenRuntimeLock() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] == '\0') return -1;
  int folder = open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  int fd = OpenLockIn(folder);
  close(folder);
  return fd;
}

// A folder that only the player can write, made when missing; -1 when that
// name is taken by anything else.
int OpenPrivateFolder(const std::string& path) {
  mkdir(path.c_str(), 0700);  // most often there already
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0 && !PlayersOwn(folder, S_IFDIR, S_IWGRP | S_IWOTH)) {
    close(folder);
    return -1;
  }
  return folder;
}

// The temp directory is shared between users. A folder name another user
// took first is passed over for the next, as every copy of the player's
// passes it over, so they still meet at one lock.
int OpenTempLock() {
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) temp = "/tmp";
  std::string base = (temp / ("zorva-racing-" + std::to_string(geteuid()))).string();
  for (int i = 0; i < kFolderTries; ++i) {
    int folder = OpenPrivateFolder(i == 0 ? base : base + "." + std::to_string(i));
    if (folder < 0) continue;
    int fd = OpenLockIn(folder);
    close(folder);
    return fd;
  }
  return -1;
}

}  // namespace

// The lock's descriptor; -1 when another copy holds it; -2 when no lock file
// of the player's own can be had (the game then runs unguarded rather than
// not at all).
int KitAcquireInstanceLock() {
  int fd = OpenRuntimeLock();
  if (fd < 0) fd = OpenTempLock();
  if (fd < 0) {
    return -2;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? -1 : -2;
  }
  return fd;
}

void KitReleaseInstanceLock(int fd) {
  if (fd >= 0) {
    close(fd);
  }
}
