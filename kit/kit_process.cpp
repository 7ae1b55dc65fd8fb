// The game as a process: its standard files, the termination signals
// (SIGTERM, SIGINT) that must end it at any moment, even while a message box
// holds it, and its children, which end with it.
// Linked into every program with the kit, since the window's start-up and
// message boxes call in here.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "kit/kit_internal.h"

namespace {

constexpr long kWatchPassNs = 20 * 1000 * 1000;

// Started with fds 0 to 2 closed, the game would hand those numbers to the
// first files it opens, and whatever writes to standard error (ALSA without
// a sound card) would write into them: into the X connection, which then
// hangs. So they are opened onto /dev/null at load time, before main and
// before any other initializer of the program opens anything.
[[gnu::constructor(101)]] void OpenStandardFiles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0) return;
    if (opened > 2) close(opened);  // cannot be, as lower ones are open
  }
}

std::atomic<bool> g_terminated{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// What SIGTERM and SIGINT did before the window's start-up took them.
struct sigaction g_savedTerm {};
struct sigaction g_savedInt {};
bool g_taken = false;

void MarkTerminated(int) { g_terminated = true; }

// SIGTERM and SIGINT, less one the game was started to ignore (as a script
// starting "game &" ignores SIGINT): that one stays ignored.
sigset_t TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGTERM, SIGINT}) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
      sigaddset(&signals, signal);
    }
  }
  return signals;
}

// The parent's id from /proc/PID/stat, after the name in brackets (which
// may hold spaces and brackets itself); -1 when the process is gone.
pid_t ParentOf(const char* pid) {
  std::ifstream file(std::string("/proc/") + pid + "/stat");
  std::string line;
  std::getline(file, line);
  std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream rest(line.substr(nameEnd + 1));
  char state = 0;
  long parent = -1;
  rest >> state >> parent;
  return rest ? static_cast<pid_t>(parent) : -1;
}

// This process's children; SDL shows its box from one it forks.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid > 0 && ParentOf(entry->d_name) == self) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

// The box's process carries SDL's own signal handlers, so only SIGKILL ends
// it; children the game had before the box are left alone.
void KillNewChildren(const std::vector<pid_t>& before) {
  for (pid_t pid : Children()) {
    if (std::find(before.begin(), before.end(), pid) == before.end()) kill(pid, SIGKILL);
  }
}

// Takes the termination signals while the box is up; after one, kills the
// box's process on every pass until the box call has returned (the box may
// not have been forked yet when the signal came).
void Watch(const std::atomic<bool>& boxDone, std::vector<pid_t> before) {
  sigset_t signals = TerminationSignals();
  timespec pass{0, kWatchPassNs};
  while (!boxDone) {
    if (sigtimedwait(&signals, nullptr, &pass) > 0) g_terminated = true;
    if (g_terminated) KillNewChildren(before);
  }
}

// SDL draws a message box in a process it forks and never execs. Killed
// outright, the game would leave that box on screen with no game behind it,
// so every child the game forks is killed when the game goes.
pid_t g_forkingGame = 0;

void NoteForkingGame() { g_forkingGame = getpid(); }

void DieWithTheGame() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != g_forkingGame) _exit(1);  // the game went before that took hold
}

void ChildrenDieWithTheGame() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(NoteForkingGame, nullptr, DieWithTheGame); });
}

}  // namespace

void KitTakeTerminationSignals() {
  if (g_taken) return;
  sigset_t signals = TerminationSignals();  // an ignored one stays ignored
  struct sigaction mark {};
  mark.sa_handler = MarkTerminated;
  mark.sa_flags = SA_RESTART;
  sigfillset(&mark.sa_mask);
  sigaction(SIGTERM, nullptr, &g_savedTerm);
  sigaction(SIGINT, nullptr, &g_savedInt);
  if (sigismember(&signals, SIGTERM) == 1) sigaction(SIGTERM, &mark, nullptr);
  if (sigismember(&signals, SIGINT) == 1) sigaction(SIGINT, &mark, nullptr);
  g_taken = true;
}

void KitGiveBackTerminationSignals() {
  if (!g_taken) return;
  sigaction(SIGTERM, &g_savedTerm, nullptr);
  sigaction(SIGINT, &g_savedInt, nullptr);
  g_taken = false;
}

KitSignalsHeld::KitSignalsHeld(Which which) {
  sigset_t signals = TerminationSignals();
  if (which == kAll) sigfillset(&signals);
  pthread_sigmask(SIG_BLOCK, &signals, &saved_);
}

KitSignalsHeld::~KitSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

bool KitTerminationAsked() { return g_terminated; }

bool KitRunUntilTerminated(const std::function<bool()>& run) {
  ChildrenDieWithTheGame();
  KitSignalsHeld held(KitSignalsHeld::kTermination);  // the watcher below inherits it
  std::atomic<bool> done{false};
  std::thread watcher;
  try {
    watcher = std::thread(Watch, std::cref(done), Children());
  } catch (const std::system_error&) {
    // No watcher: the signal waits for the box, as it always did.
  }
  bool result = run();
  done = true;
  if (watcher.joinable()) watcher.join();
  return result || g_terminated;
}
