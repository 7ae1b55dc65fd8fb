// One copy of the game at a time: an advisory lock on a file in the user's
// runtime directory (or the temp directory). The file is never deleted; the
// lock goes with the process, however it ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int OpenLockFile() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] != '\0') {
    std::string path = std::string(runtime) + "/zorva-racing.lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      return fd;
    }
  }
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) {
    temp = "/tmp";
  }
  // The temp directory is shared between users: one lock each.
  std::string name = "zorva-racing-" + std::to_string(getuid()) + ".lock";
  return open((temp / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

// The lock's descriptor; -1 when another copy holds it; -2 when no lock file
// can be made at all (the game then runs unguarded rather than not at all).
int KitAcquireInstanceLock() {
  int fd = OpenLockFile();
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
