// Times a program's start the way a player sees it: from the moment it is launched to the
// moment its window is mapped, and on to the moment the window shows its first picture (a
// given pixel has a given colour). Leaves the program running and prints its process id, so
// the caller can go on measuring it.
// Usage: zemblox_startup_probe "window name" X,Y,RRGGBB program [args...]
// Prints: "<pid> <ms to mapped> <ms to drawn>" on stdout.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string WindowName(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(d, w, netName, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return name;
  }
  char* plain = nullptr;
  if (XFetchName(d, w, &plain) && plain) {
    name = plain;
    XFree(plain);
  }
  return name;
}

// True when the pixel (x, y) of the window has the colour rgb.
bool Shows(Display* d, Window w, int x, int y, unsigned long rgb) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  const bool same = (XGetPixel(img, 0, 0) & 0xFFFFFF) == rgb;
  XDestroyImage(img);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  int px = 0, py = 0;
  unsigned long rgb = 0;
  if (argc < 4 || std::sscanf(argv[2], "%d,%d,%lx", &px, &py, &rgb) != 3) {
    std::fprintf(stderr, "usage: %s \"window name\" X,Y,RRGGBB program [args...]\n", argv[0]);
    return 2;
  }
  const std::string wanted = argv[1];
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows come and go
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);

  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  // The program outlives this probe: it must not hold on to the caller's output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid, argv[3], &actions, nullptr, argv + 3, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::perror("spawn");
    return 2;
  }

  const Clock::time_point deadline = start + std::chrono::seconds(30);
  Window window = 0;
  Clock::time_point mapped{};
  while (!window && Clock::now() < deadline) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == MapNotify && WindowName(d, e.xmap.window) == wanted) {
        mapped = Clock::now();
        window = e.xmap.window;
      }
    }
    if (!window) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!window) {
    std::printf("%d -1 -1\n", int(pid));
    return 1;
  }
  Clock::time_point drawn{};
  while (Clock::now() < deadline) {
    if (Shows(d, window, px, py, rgb)) {
      drawn = Clock::now();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::printf("%d %.1f %.1f\n", int(pid), Ms(start, mapped), drawn == Clock::time_point{} ? -1.0 : Ms(mapped, drawn));
  XCloseDisplay(d);
  return 0;
}
