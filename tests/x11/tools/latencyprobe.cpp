// latencyprobe: how soon a typed "<" shows in the editor and how soon the program's list appears.
//
//   latencyprobe PID TRIALS [GAP_MS] [APP]
//
// PID is the program's process; APP the editor's accessible name (default mousepad), which must
// have the keyboard focus. Each trial sends Shift+comma through XTest and stamps two arrivals
// against that moment: the editor's echo (its text-changed:insert event on the accessibility
// bus) and the map of the program's list window (MapNotify on the root: a window of PID named
// TagloomweaverList, or PID's first window when none is named so). Then Esc closes the list,
// Backspace takes the "<" away, and it waits a randomised GAP_MS (default 400) +-50 %. Prints
// one line per trial and the medians, as the Windows probe does:
//   trial=I echo_ms=E list_ms=L
//   median_echo_ms=E median_list_ms=L p90_echo_ms=.. p90_list_ms=.. ratio=L/E trials=N missed=M
// With LATENCYPROBE_FOLLOW_MS=F set, "p" follows each "<" F ms later, as a fast typist's next key
// comes while the program still handles the one before, and its echo is timed from its own press
// (follow_ms, median_follow_ms, p90_follow_ms).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

Display* gDisplay = nullptr;
unsigned long gPid = 0;
const char* gApp = "mousepad";
Atom gNetWmPid = None;
double gEchoAt = -1;   // last insert into the editor's text
double gDeleteAt = -1;  // last delete from it
double gMapAt = -1;
double gUnmapAt = -1;
Window gList = None;

unsigned long windowPid(Window w) {
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long pid = 0;
  if (XGetWindowProperty(gDisplay, w, gNetWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
          Success &&
      data && n == 1 && format == 32) {
    pid = *reinterpret_cast<unsigned long*>(data);
  }
  if (data) XFree(data);
  return pid;
}

bool isNamedList(Window w) {
  char* name = nullptr;
  bool is = false;
  if (XFetchName(gDisplay, w, &name) && name) {
    is = std::strcmp(name, "TagloomweaverList") == 0;
    XFree(name);
  }
  return is;
}

// Until gList is known: a map of the program's window named as the list, or its first map.
void pumpX() {
  while (XPending(gDisplay)) {
    XEvent e;
    XNextEvent(gDisplay, &e);
    const double at = nowMs();
    if (e.type == MapNotify) {
      const Window w = e.xmap.window;
      if (w == gList || (gList == None && windowPid(w) == gPid)) {
        if (gList == None && isNamedList(w)) gList = w;
        if (gList == None || w == gList) gMapAt = at;
      }
    } else if (e.type == UnmapNotify && (e.xunmap.window == gList || gList == None)) {
      gUnmapAt = at;
    }
  }
}

void onText(AtspiEvent* event, void*) {
  const double at = nowMs();
  AtspiAccessible* app = event->source ? atspi_accessible_get_application(event->source, nullptr) : nullptr;
  gchar* name = app ? atspi_accessible_get_name(app, nullptr) : nullptr;
  if (name && std::strcmp(name, gApp) == 0) {
    if (std::strstr(event->type, "insert")) gEchoAt = at;
    if (std::strstr(event->type, "delete")) gDeleteAt = at;
  }
  g_free(name);
  if (app) g_object_unref(app);
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void pumpAll() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  pumpX();
}

template <typename Pred>
bool waitFor(Pred pred, double timeoutMs) {
  const double end = nowMs() + timeoutMs;
  while (nowMs() < end) {
    pumpAll();
    if (pred()) return true;
    timespec t{0, 200000};
    nanosleep(&t, nullptr);
  }
  return pred();
}

void tap(KeySym sym, bool shift) {
  const KeyCode shiftCode = XKeysymToKeycode(gDisplay, XK_Shift_L);
  const KeyCode code = XKeysymToKeycode(gDisplay, sym);
  if (shift) XTestFakeKeyEvent(gDisplay, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(gDisplay, code, True, CurrentTime);
  XTestFakeKeyEvent(gDisplay, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(gDisplay, shiftCode, False, CurrentTime);
  XFlush(gDisplay);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double at = p * static_cast<double>(v.size() - 1);
  const auto lo = static_cast<std::size_t>(at);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: latencyprobe PID TRIALS [GAP_MS] [APP]\n");
    return 2;
  }
  gPid = std::strtoul(argv[1], nullptr, 10);
  const int trials = std::max(1, std::atoi(argv[2]));
  const int gap = argc > 3 ? std::max(50, std::atoi(argv[3])) : 400;
  if (argc > 4) gApp = argv[4];
  gDisplay = XOpenDisplay(nullptr);
  if (!gDisplay || atspi_init() > 1) {
    std::printf("error=no display or no accessibility bus\n");
    return 2;
  }
  gNetWmPid = XInternAtom(gDisplay, "_NET_WM_PID", False);
  XSelectInput(gDisplay, DefaultRootWindow(gDisplay), SubstructureNotifyMask);
  AtspiEventListener* listener = atspi_event_listener_new(onText, nullptr, nullptr);
  atspi_event_listener_register(listener, "object:text-changed", nullptr);

  // The editor learns of the listener through the registry: a first "<" that is not timed, until
  // its echo comes (and the list is found by its first map).
  bool ready = false;
  for (int i = 0; i < 5 && !ready; ++i) {
    gEchoAt = gMapAt = -1;
    const double t0 = nowMs();
    tap(XK_comma, true);
    ready = waitFor([&] { return gEchoAt >= t0 && gMapAt >= t0; }, 2000);
    tap(XK_Escape, false);
    waitFor([] { return false; }, 200);
    tap(XK_BackSpace, false);
    waitFor([] { return false; }, 300);
  }
  if (!ready) {
    std::printf("error=no echo or no list after five tries (echo %s, list %s)\n", gEchoAt >= 0 ? "seen" : "none",
                gMapAt >= 0 ? "seen" : "none");
    return 3;
  }

  std::printf("list_window=0x%lx named=%d\n", gList, gList != None ? 1 : 0);
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> jitter(gap / 2, gap + gap / 2);
  const char* followEnv = std::getenv("LATENCYPROBE_FOLLOW_MS");
  const int follow = followEnv ? std::max(0, std::atoi(followEnv)) : -1;
  std::vector<double> echoes, lists, follows;
  int missed = 0;
  for (int i = 0; i < trials; ++i) {
    gEchoAt = gMapAt = gUnmapAt = gDeleteAt = -1;
    const double t0 = nowMs();
    tap(XK_comma, true);
    double followed = -1;
    if (follow >= 0) {
      // The first echo, then the next key F ms after the first press, and the echo after it.
      waitFor([&] { return gEchoAt >= 0 && nowMs() - t0 >= follow; }, 2000);
      const double firstEcho = gEchoAt;
      const double t1 = nowMs();
      tap(XK_p, false);
      waitFor([&] { return gEchoAt > t1 && gMapAt >= 0; }, 2000);
      followed = gEchoAt > t1 ? gEchoAt - t1 : -1;
      gEchoAt = firstEcho;
    } else {
      waitFor([&] { return gEchoAt >= 0 && gMapAt >= 0; }, 2000);
    }
    const double echo = gEchoAt >= 0 ? gEchoAt - t0 : -1;
    const double shown = gMapAt >= 0 ? gMapAt - t0 : -1;
    char line[160];
    if (follow >= 0) {
      std::snprintf(line, sizeof line, "trial=%d echo_ms=%.3f list_ms=%.3f follow_ms=%.3f", i, echo, shown, followed);
      if (followed >= 0) follows.push_back(followed);
    } else {
      std::snprintf(line, sizeof line, "trial=%d echo_ms=%.3f list_ms=%.3f", i, echo, shown);
    }
    std::printf("%s\n", line);
    std::fflush(stdout);
    if (echo < 0 || shown < 0) {
      ++missed;
    } else {
      echoes.push_back(echo);
      lists.push_back(shown);
    }
    tap(XK_Escape, false);
    waitFor([] { return gUnmapAt >= 0; }, 2000);
    waitFor([] { return false; }, 50);
    tap(XK_BackSpace, false);
    waitFor([] { return gDeleteAt >= 0; }, 2000);
    if (follow >= 0) {
      gDeleteAt = -1;
      waitFor([] { return false; }, 50);
      tap(XK_BackSpace, false);
      waitFor([] { return gDeleteAt >= 0; }, 2000);
    }
    waitFor([] { return false; }, jitter(rng));
  }
  if (follow >= 0)
    std::printf("median_follow_ms=%.3f p90_follow_ms=%.3f follow_after_ms=%d followed=%zu\n", percentile(follows, 0.5),
                percentile(follows, 0.9), follow, follows.size());
  const double me = percentile(echoes, 0.5), ml = percentile(lists, 0.5);
  std::printf(
      "median_echo_ms=%.3f median_list_ms=%.3f p90_echo_ms=%.3f p90_list_ms=%.3f ratio=%.2f trials=%d missed=%d\n", me,
      ml, percentile(echoes, 0.9), percentile(lists, 0.9), me > 0 ? ml / me : 0.0, trials, missed);
  atspi_event_listener_deregister(listener, "object:text-changed", nullptr);
  g_object_unref(listener);
  XCloseDisplay(gDisplay);
  return missed == trials ? 1 : 0;
}
