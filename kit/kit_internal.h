// Shared between the kit's own files only: the video/input/clock side and
// the sound side meet here.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/kit_headless.h"

// True between a headless StartupKit and its ShutdownKit.
bool KitIsHeadless();
// Appends a call to the log and hands it to onCall (headless only; no-op in
// a real window).
void KitRecord(const KitCall& call);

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

// Termination signals (kit_process.cpp). StartupKit holds SIGTERM and SIGINT
// off its thread while it runs, so that every thread started meanwhile keeps
// them off too and they reach only the main thread's (SDL's) handler.
class KitTerminationHeld {
 public:
  KitTerminationHeld();
  ~KitTerminationHeld();
  KitTerminationHeld(const KitTerminationHeld&) = delete;
  KitTerminationHeld& operator=(const KitTerminationHeld&) = delete;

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

// Every signal held off the calling thread while the kit starts a thread of
// its own, which inherits that: signals are the main thread's to take.
class KitAllSignalsHeld {
 public:
  KitAllSignalsHeld();
  ~KitAllSignalsHeld();
  KitAllSignalsHeld(const KitAllSignalsHeld&) = delete;
  KitAllSignalsHeld& operator=(const KitAllSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};
// ShowMessageBox: true once a termination signal has come during a box.
bool KitTerminationAsked();
// ShowMessageBox: runs the box; a termination signal meanwhile kills the
// process that shows it, so that it returns. True when run returned true or
// such a signal cut it short.
bool KitRunUntilTerminated(const std::function<bool()>& run);
