// Closes a window the way a window manager's close button does: it sends the
// window the WM_DELETE_WINDOW message, which the window must have asked for in
// its WM_PROTOCOLS. The window tests have no window manager, and xdotool can
// only destroy a window behind its program's back.
// Usage: wm_close WINDOW_ID   (exit 0 sent, 1 no display, 2 not asked for)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool AsksForDelete(Display* display, Window window, Atom deleteAtom) {
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, window, &protocols, &count) == 0) {
    return false;
  }
  bool found = false;
  for (int i = 0; i < count; ++i) {
    found = found || protocols[i] == deleteAtom;
  }
  XFree(protocols);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wm_close WINDOW_ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wm_close: no display\n");
    return 1;
  }
  Window window = std::strtoul(argv[1], nullptr, 0);
  Atom protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  if (!AsksForDelete(display, window, deleteAtom)) {
    std::fprintf(stderr, "wm_close: window %s does not take WM_DELETE_WINDOW\n", argv[1]);
    XCloseDisplay(display);
    return 2;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocolsAtom;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteAtom);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
