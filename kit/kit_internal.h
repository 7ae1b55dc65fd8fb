// Shared between the kit's own files only: the video/input/clock side and
// the sound side meet here.
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit_headless.h"

// True between a headless StartupKit and its ShutdownKit.
bool KitIsHeadless();
// Appends a call to the log and hands it to onCall (headless only; no-op in
// a real window).
void KitRecord(const KitCall& call);

// The game folder's one-copy lock (kit_lock.cpp), taken by start-up before
// anything is made and let go at shut-down.
struct KitFolderLock {
  enum Outcome {
    kHeld,           // fd holds it
    kHeldElsewhere,  // another copy runs here
    kNoLock,         // none to be had (a folder the player cannot write): run unguarded
    kUnfit,          // a lock file no copy of this player's may use: `unfit` says what it is
  };
  Outcome outcome = kHeld;
  int fd = -1;
  std::string unfit;
  std::string path;  // the lock file's, when unfit
};
KitFolderLock KitAcquireInstanceLock();
void KitReleaseInstanceLock(int fd);
// The kit's files, before opening one: true for the lock file held, which is
// never read, written or replaced as a picture, sound or best time.
bool KitIsInstanceLock(const struct stat& info);

// ShutdownKit: waits for the file stores handed over and forgets what this
// run stored, so that the next run writes even the same bytes again.
void KitEndFileStores();

// Sound side, called by StartupKit/ShutdownKit. Start-up falls back to SDL's
// dummy audio driver when no device opens; headless opens none.
bool KitSoundStartup(bool headless);
void KitSoundShutdown();
// Sound side, called by the headless clock each time it advances: mixes
// that much more of the WAV when one is asked for.
void KitSoundClockAdvanced(int ms);

// Signals held off the calling thread for a while (kit_process.cpp); every
// thread started meanwhile inherits that, so that signals reach only the
// main thread. kTermination holds SIGTERM and SIGINT, for StartupKit (they
// then reach only the kit's handler) and a message box (its watcher takes them);
// kAll holds every signal, while the kit starts a loading or file thread.
class KitSignalsHeld {
 public:
  enum Which { kTermination, kAll };
  explicit KitSignalsHeld(Which which);
  ~KitSignalsHeld();
  KitSignalsHeld(const KitSignalsHeld&) = delete;
  KitSignalsHeld& operator=(const KitSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// What a file was when it was opened: a file replaced or written since is
// another file.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modifiedNs = 0;
  long long changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The kit's files (kit_plain_file.cpp), the game's pictures, sounds and best
// time: opens a plain file to read; -1 for a missing file, one larger than
// maxBytes, or anything that is not a plain file (a FIFO, a device, a
// folder), which is never opened or waited on.
int OpenPlainFile(const char* name, off_t maxBytes, FileStamp& stamp);
// The stamp of a plain file without opening it; false when there is none.
bool StampOfPlainFile(const char* name, FileStamp& stamp);

// Window start-up, first: from here on SIGTERM and SIGINT (less one the
// game was started to ignore) only mark the game to end, which the message
// pump and every box then see; SDL is kept from taking them into a quit
// event that a box before the frame loop would never see. Shut-down gives
// them back.
void KitTakeTerminationSignals();
void KitGiveBackTerminationSignals();
// ShowMessageBox and the message pump: true once a termination signal has come.
bool KitTerminationAsked();
// ShowMessageBox: runs the box; a termination signal meanwhile kills the
// process that shows it, so that it returns, and the game going kills it.
// True when run returned true or such a signal cut it short.
bool KitRunUntilTerminated(const std::function<bool()>& run);
