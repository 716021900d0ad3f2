// Minimises and restores a program's windows on a display without a window
// manager (the benchmark's Xvfb), the way a window manager does it: the
// window is unmapped by another client, which GTK reports to the program as
// iconified, and mapped again to restore it.
//
//   window_state minimise <pid>   unmaps the mapped top-level windows of <pid>
//                                 and prints their ids, one a line
//   window_state restore <id>…    maps those windows again
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

long window_pid(Display* display, Window window, Atom pid_atom) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr && count == 1 && format == 32) {
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "minimise") != 0 && std::strcmp(argv[1], "restore") != 0)) {
    std::fprintf(stderr, "usage: window_state minimise <pid> | restore <window id>...\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_state: cannot open the display\n");
    return 1;
  }
  if (std::strcmp(argv[1], "restore") == 0) {
    for (int i = 2; i < argc; ++i) XMapWindow(display, std::strtoul(argv[i], nullptr, 0));
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
  }
  const long pid = std::strtol(argv[2], nullptr, 10);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  std::vector<Window> unmapped;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
        attributes.override_redirect)
      continue;
    if (window_pid(display, children[i], pid_atom) != pid) continue;
    XUnmapWindow(display, children[i]);
    unmapped.push_back(children[i]);
  }
  if (children != nullptr) XFree(children);
  XSync(display, False);
  XCloseDisplay(display);
  for (Window window : unmapped) std::printf("0x%lx\n", window);
  if (unmapped.empty()) {
    std::fprintf(stderr, "window_state: process %ld has no window on screen\n", pid);
    return 1;
  }
  return 0;
}
