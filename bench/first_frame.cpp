// Start-up time seen from outside, as a player sees it: starts a program and
// watches the X server until its 920 x 640 window is mapped and then until
// the window first shows a pixel that is not black. The program itself is
// not touched: no hook, no tracer.
//
//   bench_first_frame TIMEOUT_S PROGRAM [ARG...]
//
// Prints "map_ms frame_ms" (milliseconds from just before the program's
// start), then ends the program and its process group with SIGTERM (SIGKILL
// after 2 s).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 920;
constexpr int kHeight = 640;
// Where the pixels are read: spread over the play area, where both the
// game's title screen and the floor's picture have colour.
constexpr int kProbes[][2] = {{300, 100}, {460, 320}, {100, 500}, {560, 40}};

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A window can vanish or be unviewable between two requests; such errors
// only mean "not yet".
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool IsGameSized(Display* dpy, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(dpy, w, &a) != 0 && a.width == kWidth && a.height == kHeight;
}

bool ShowsColour(Display* dpy, Window w) {
  for (const auto& p : kProbes) {
    XImage* image = XGetImage(dpy, w, p[0], p[1], 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) continue;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    if ((pixel & 0xFFFFFFu) != 0) return true;
  }
  return false;
}

pid_t Start(Display* dpy, char** argv) {
  pid_t pid = fork();
  if (pid == 0) {
    // Its own process group, so that whatever it forks ends with it.
    setpgid(0, 0);
    close(ConnectionNumber(dpy));
    execvp(argv[0], argv);
    std::perror("bench_first_frame: exec");
    _exit(127);
  }
  return pid;
}

void End(pid_t pid) {
  kill(-pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// Watches map events on the root window, then reads pixels of the mapped
// window until one has colour.
int Watch(Display* dpy, pid_t pid, double t0, double timeoutMs) {
  Window window = 0;
  double mapMs = -1;
  while (NowMs() - t0 < timeoutMs) {
    while (window == 0 && XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type == MapNotify && IsGameSized(dpy, event.xmap.window)) {
        window = event.xmap.window;
        mapMs = NowMs() - t0;
      }
    }
    if (window != 0 && ShowsColour(dpy, window)) {
      std::printf("%.2f %.2f\n", mapMs, NowMs() - t0);
      return 0;
    }
    if (Exited(pid)) {
      std::fprintf(stderr, "bench_first_frame: the program ended before its first frame\n");
      return 1;
    }
    usleep(200);
  }
  std::fprintf(stderr, "bench_first_frame: no frame within the time-out\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_first_frame TIMEOUT_S PROGRAM [ARG...]\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "bench_first_frame: no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  double t0 = NowMs();
  pid_t pid = Start(dpy, argv + 2);
  if (pid < 0) return 2;
  setpgid(pid, pid);
  int rc = Watch(dpy, pid, t0, std::atof(argv[1]) * 1000.0);
  End(pid);
  XCloseDisplay(dpy);
  return rc;
}
