// hand_over: what a file manager hands a window, for the end-to-end tests.
//   hand_over drop ID X Y URI   drags URI (text/uri-list) over the window at its point (X, Y) and
//                               drops it there, as a file manager does (XDND version 5); status 0
//                               once the window has said it has taken the drop
//   hand_over paste TEXT        owns the clipboard with TEXT, says "ready", and hands it to whoever
//                               asks for 60 seconds or until it is stopped
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ctime>
#include <string>

namespace {

using clock_type = std::chrono::steady_clock;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "hand_over: %s\n", what);
  std::exit(1);
}

Display* dpy = nullptr;
Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

// Answers a request for `selection` in `type` with `data`; refuses any other.
void answer(const XSelectionRequestEvent& req, Atom type, const std::string& data) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = req.requestor;
  reply.selection = req.selection;
  reply.target = req.target;
  reply.time = req.time;
  reply.property = None;
  if (req.target == atom("TARGETS")) {
    Atom targets[] = {atom("TARGETS"), type};
    XChangeProperty(dpy, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets), 2);
    reply.property = req.property;
  } else if (req.target == type || (type == atom("UTF8_STRING") && req.target == XA_STRING)) {
    XChangeProperty(dpy, req.requestor, req.property, req.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    reply.property = req.property;
  }
  XSendEvent(dpy, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
  XFlush(dpy);
}

// Handles events until `done` says so; false after `seconds`.
bool until(const std::function<bool(const XEvent&)>& done, int seconds = 20) {
  const auto end = clock_type::now() + std::chrono::seconds(seconds);
  while (clock_type::now() < end) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (done(e)) return true;
    }
    struct timespec nap {
      0, 5'000'000
    };
    nanosleep(&nap, nullptr);
  }
  return false;
}

void sendDnd(Window target, Window source, const char* type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = atom(type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy, target, False, NoEventMask, &e);
  XFlush(dpy);
}

bool isMessage(const XEvent& e, const char* type) {
  return e.type == ClientMessage && e.xclient.message_type == atom(type);
}

int drop(Window target, int x, int y, const std::string& uri) {
  Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, atom("XdndSelection"), source, CurrentTime);
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(dpy, target, DefaultRootWindow(dpy), x, y, &rx, &ry, &child);
  const Atom uriList = atom("text/uri-list");
  const std::string data = uri + "\r\n";
  auto serve = [&](const XEvent& e) {
    if (e.type == SelectionRequest) answer(e.xselectionrequest, uriList, data);
  };

  sendDnd(target, source, "XdndEnter", 5L << 24, long(uriList), None, None);
  sendDnd(target, source, "XdndPosition", 0, long(rx) << 16 | ry, CurrentTime, long(atom("XdndActionCopy")));
  bool accepted = false;
  if (!until([&](const XEvent& e) {
        if (!isMessage(e, "XdndStatus")) return false;
        accepted = e.xclient.data.l[1] & 1;
        return true;
      }))
    die("no XdndStatus from the window");
  if (!accepted) die("the window refuses the drop");
  sendDnd(target, source, "XdndDrop", 0, CurrentTime, None, None);
  if (!until([&](const XEvent& e) {
        serve(e);
        return isMessage(e, "XdndFinished");
      }))
    die("the window never finished the drop");
  return 0;
}

int paste(const std::string& text) {
  Window owner = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, atom("CLIPBOARD"), owner, CurrentTime);
  if (XGetSelectionOwner(dpy, atom("CLIPBOARD")) != owner) die("cannot own the clipboard");
  std::puts("ready");
  std::fflush(stdout);
  // A paste asks more than once (whether there is text, then the text).
  until(
      [&](const XEvent& e) {
        if (e.type == SelectionRequest) answer(e.xselectionrequest, atom("UTF8_STRING"), text);
        return false;
      },
      60);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  dpy = XOpenDisplay(nullptr);
  if (!dpy) die("no display");
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "drop" && argc == 6)
    return drop(Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  if (cmd == "paste" && argc == 3) return paste(argv[2]);
  die("see the head of hand_over.cpp for its commands");
}
