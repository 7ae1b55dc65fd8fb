// Opening the game's pictures and sounds: only plain files, and never a wait
// on anything else. A FIFO or a device named like an asset would otherwise
// hold the loading, with a black window, until something wrote to it. Nor
// is the game folder's lock file ever opened as one, whatever links to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/kit_loading.h"

namespace {

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modifiedNs = Nanoseconds(st.st_mtim);
  stamp.changedNs = Nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace

int OpenPlainFile(const char* name, off_t maxBytes, FileStamp& stamp) {
  // Looked at first, as opening a device can do things of its own; then
  // opened without waiting and looked at again, as it may have changed.
  if (!StampOfPlainFile(name, stamp)) return -1;
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes || KitIsInstanceLock(st)) {
    close(fd);
    return -1;
  }
  stamp = StampOf(st);
  return fd;
}

bool StampOfPlainFile(const char* name, FileStamp& stamp) {
  struct stat st {};
  if (name == nullptr || stat(name, &st) != 0 || !S_ISREG(st.st_mode) || KitIsInstanceLock(st)) return false;
  stamp = StampOf(st);
  return true;
}
