// Drives the X11 desktop's caret and clipboard classes alone, for io.sh: one command per line on
// stdin, one answer line on stdout. Between commands the GLib main loop runs, as in the program,
// so focus events and clipboard requests are handled while the script drives the editor.
//
//   caret                      one lookup: "caret x=.. y=.. h=.. offset=.. password=.. scale=.. ms=.."
//   wait-offset N MS           until the caret's offset is N
//   lookups N                  N lookups: their median, p90 and max time
//   drawn MS                   where the screen shows the caret: the pixels that blink near the
//                              looked-up caret ("drawn x=.. y=.. w=.. h=..")
//   save                       saves the user's clipboard: "saved n=.. whole=.. ms=.. names=a,b"
//   offer TEXT                 offers TEXT (\n for a line break) for a paste into the focused window
//   keys [shift]               sends the paste chord (Ctrl+V, Ctrl+Shift+V)
//   left N                     N presses of Left, after the paste's text has come (as the
//                              desktop sends every key after a paste)
//   wait-state STATE MS        until the offer is Read, Done or Taken: times since the keys
//   putback                    puts the saved clipboard back through the offer
//   keep                       the offer keeps its text (a clipboard manager takes it over)
//   held                       how many modifier keys are down
//   focus-root                 the keyboard focus to the root window (nobody reads a paste there)
//   quit

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/x11/atspi_caret.h"
#include "platform/x11/x11_clipboard.h"

#include <gio/gio.h>
#include <glib.h>

#include <X11/keysym.h>
#include "platform/x11/xlib.h"

#if defined(__SANITIZE_ADDRESS__)
// GLib and AT-SPI keep their caches until the process ends; the leak report would be theirs.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Lets the main loop run for about ms milliseconds (events, requests, timers).
void pump(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  GMainContext* context = g_main_context_default();
  while (Clock::now() < until) {
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_usleep(1000);
  }
}

template <class Pred>
bool waitFor(int timeoutMs, Pred done) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < until) {
    if (done()) return true;
    pump(5);
  }
  return done();
}

std::string describe(const tlw::x11::TextCaret& c, double ms) {
  std::ostringstream out;
  out << "caret x=" << c.at.x << " y=" << c.at.y << " h=" << c.height << " offset=" << c.offset
      << " password=" << (c.password ? 1 : 0) << " scale=" << c.scale << " pid=" << c.pid << " ms=" << ms;
  return out.str();
}

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0; }
  void add(int x, int y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// The pixels near the caret that change while nothing else happens: the caret's blink.
std::optional<Box> blinkingBox(Display* d, tlw::Point near, int timeoutMs) {
  const int screenW = DisplayWidth(d, DefaultScreen(d));
  const int screenH = DisplayHeight(d, DefaultScreen(d));
  const int x = std::clamp(near.x - 150, 0, screenW - 1);
  const int y = std::clamp(near.y - 80, 0, screenH - 1);
  const int w = std::min(300, screenW - x);
  const int h = std::min(200, screenH - y);
  const Window root = DefaultRootWindow(d);
  // The caret blinks where it is: the same pixels change twice in a row. A change of anything
  // else (the view redrawn after the caret moved) does not repeat.
  XImage* last = XGetImage(d, root, x, y, w, h, AllPlanes, ZPixmap);
  if (last == nullptr) return std::nullopt;
  std::optional<Box> previous;
  std::optional<Box> result;
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!result && Clock::now() < until) {
    pump(20);
    XImage* next = XGetImage(d, root, x, y, w, h, AllPlanes, ZPixmap);
    if (next == nullptr) break;
    Box box;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (XGetPixel(last, i, j) != XGetPixel(next, i, j)) box.add(x + i, y + j);
    if (box.empty()) {
      XDestroyImage(next);
      continue;
    }
    XDestroyImage(last);
    last = next;
    if (previous && previous->x0 == box.x0 && previous->y0 == box.y0 && previous->x1 == box.x1 &&
        previous->y1 == box.y1)
      result = box;
    previous = box;
  }
  XDestroyImage(last);
  return result;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// The paste chord through XTest, with every modifier the keyboard holds released first and
// pressed again after (the program's own keys come from the core's sequence instead); returns
// the keycodes released.
std::vector<unsigned> sendPasteChord(Display* display, bool withShift) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  std::vector<unsigned> held;
  if (XModifierKeymap* map = XGetModifierMapping(display)) {
    // Every key bound to a modifier (Shift, Lock aside, Control, Mod1..Mod5) that is down now.
    for (int mod = 0; mod < 8; ++mod) {
      if (mod == LockMapIndex) continue;
      for (int k = 0; k < map->max_keypermod; ++k) {
        const unsigned code = map->modifiermap[mod * map->max_keypermod + k];
        if (code == 0 || (keys[code / 8] & (1 << (code % 8))) == 0) continue;
        if (std::find(held.begin(), held.end(), code) == held.end()) held.push_back(code);
      }
    }
    XFreeModifiermap(map);
  }
  for (unsigned code : held) XTestFakeKeyEvent(display, code, False, 0);
  const unsigned ctrl = XKeysymToKeycode(display, XK_Control_L);
  const unsigned shift = XKeysymToKeycode(display, XK_Shift_L);
  const unsigned v = XKeysymToKeycode(display, XK_v);
  XTestFakeKeyEvent(display, ctrl, True, 0);
  if (withShift) XTestFakeKeyEvent(display, shift, True, 0);
  XTestFakeKeyEvent(display, v, True, 0);
  XTestFakeKeyEvent(display, v, False, 0);
  if (withShift) XTestFakeKeyEvent(display, shift, False, 0);
  XTestFakeKeyEvent(display, ctrl, False, 0);
  for (unsigned code : held) XTestFakeKeyEvent(display, code, True, 0);
  XFlush(display);
  return held;
}

const char* stateName(tlw::PasteState s) {
  switch (s) {
    case tlw::PasteState::Offered: return "Offered";
    case tlw::PasteState::Read: return "Read";
    case tlw::PasteState::Done: return "Done";
    case tlw::PasteState::Taken: return "Taken";
    case tlw::PasteState::Restored: return "Restored";
  }
  return "?";
}

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

int heldModifiers(Display* d) {
  char keys[32] = {};
  XQueryKeymap(d, keys);
  int n = 0;
  XModifierKeymap* map = XGetModifierMapping(d);
  for (int i = 0; i < 8 * map->max_keypermod; ++i) {
    const unsigned code = map->modifiermap[i];
    if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) ++n;
  }
  XFreeModifiermap(map);
  return n;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "x11io: no display\n";
    return 2;
  }
  XSetErrorHandler(ignoreXErrors);
  // As the program does before GTK starts; then the session bus below is reached or fails, and
  // nothing is launched for this process.
  tlw::x11::keepDBusFromLaunching();
  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  const bool sessionBus = session != nullptr;
  if (session != nullptr) g_object_unref(session);
  if (error != nullptr) g_error_free(error);
  tlw::x11::AtspiCaret caret(display);
  tlw::x11::X11Clipboard clip;
  std::optional<tlw::SavedClipboard> saved;
  std::unique_ptr<tlw::PasteOffer> offer;
  Clock::time_point keysAt = Clock::now();
  double readMs = -1, doneMs = -1;

  const auto start = Clock::now();
  const bool bus = caret.available();
  std::cout << "ready bus=" << (bus ? 1 : 0) << " session=" << (sessionBus ? 1 : 0) << " ms=" << msSince(start)
            << std::endl;

  // One command at a time arrives on stdin (the script waits for each answer); the main loop runs
  // while none is waiting.
  std::string line;
  for (;;) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GPollFD fd{0, G_IO_IN | G_IO_HUP, 0};
    if (g_poll(&fd, 1, 5) <= 0) continue;
    if (!std::getline(std::cin, line)) break;
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "quit") break;
    if (command == "caret") {
      const auto t0 = Clock::now();
      std::optional<tlw::x11::TextCaret> c = caret.caret();
      const double ms = msSince(t0);
      if (c) {
        std::cout << describe(*c, ms) << std::endl;
      } else {
        std::cout << "caret none why=\"" << tlw::x11::caretMissName(caret.lastMiss()) << "\" ms=" << ms << std::endl;
      }
    } else if (command == "wait-offset") {
      int offset = 0, timeout = 0;
      words >> offset >> timeout;
      std::optional<tlw::x11::TextCaret> c;
      const auto t0 = Clock::now();
      const bool ok = waitFor(timeout, [&] {
        c = caret.caret();
        return c && c->offset == offset;
      });
      std::cout << (ok ? "ok " : "timeout ") << (c ? describe(*c, msSince(t0)) : "caret none") << std::endl;
    } else if (command == "lookups") {
      int n = 0;
      words >> n;
      std::vector<double> times;
      for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        if (!caret.caret()) break;
        times.push_back(msSince(t0));
      }
      if (times.empty()) {
        std::cout << "lookups none" << std::endl;
        continue;
      }
      std::sort(times.begin(), times.end());
      std::cout << "lookups n=" << times.size() << " median=" << times[times.size() / 2]
                << " p90=" << times[times.size() * 9 / 10] << " max=" << times.back() << std::endl;
    } else if (command == "drawn") {
      int timeout = 0;
      words >> timeout;
      std::optional<tlw::x11::TextCaret> c = caret.caret();
      std::optional<Box> box = c ? blinkingBox(display, c->at, timeout) : std::nullopt;
      if (box) {
        std::cout << "drawn x=" << box->x0 << " y=" << box->y0 << " w=" << box->x1 - box->x0 + 1
                  << " h=" << box->y1 - box->y0 + 1 << std::endl;
      } else {
        std::cout << "drawn none" << std::endl;
      }
    } else if (command == "save") {
      const auto t0 = Clock::now();
      saved = clip.saveClipboard();
      const double ms = msSince(t0);
      if (!saved) {
        std::cout << "saved none ms=" << ms << std::endl;
        continue;
      }
      const auto* content = dynamic_cast<const tlw::x11::X11SavedContent*>(saved->content());
      std::string names;
      std::size_t bytes = 0;
      if (content != nullptr) {
        for (const auto& n : content->names) names += (names.empty() ? "" : ",") + n;
        for (const auto& t : content->targets) bytes += t.data.size();
      }
      std::cout << "saved n=" << (content ? content->targets.size() : 0) << " bytes=" << bytes
                << " whole=" << saved->whole() << " ms=" << ms << " names=" << names << std::endl;
    } else if (command == "offer") {
      std::string rest;
      std::getline(words, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(display, &focus, &revert);
      readMs = doneMs = -1;
      offer = clip.offerPaste(tlw::utf8ToUtf16(unescape(rest)), static_cast<tlw::WindowHandle>(focus),
                              [&](tlw::PasteState st) {
                                if (st == tlw::PasteState::Read) readMs = msSince(keysAt);
                                if (st == tlw::PasteState::Done) doneMs = msSince(keysAt);
                              });
      std::cout << "offered ok=" << (offer ? 1 : 0) << std::endl;
    } else if (command == "keys") {
      std::string shift;
      words >> shift;
      keysAt = Clock::now();
      clip.beforeKeys();
      const auto released = sendPasteChord(display, shift == "shift");
      std::cout << "keys released=" << released.size() << std::endl;
    } else if (command == "left") {
      int n = 0;
      words >> n;
      const auto t0 = Clock::now();
      clip.beforeKeys();
      const double waited = msSince(t0);
      const unsigned left = XKeysymToKeycode(display, XK_Left);
      for (int i = 0; i < n; ++i) {
        XTestFakeKeyEvent(display, left, True, 0);
        XTestFakeKeyEvent(display, left, False, 0);
      }
      XSync(display, False);
      std::cout << "left waited_ms=" << waited << std::endl;
    } else if (command == "wait-state") {
      std::string want;
      int timeout = 0;
      words >> want >> timeout;
      const bool ok = offer && waitFor(timeout, [&] { return want == stateName(offer->state()); });
      std::cout << (ok ? "state " : "timeout state=") << (offer ? stateName(offer->state()) : "none")
                << " read_ms=" << readMs << " done_ms=" << doneMs << std::endl;
    } else if (command == "putback") {
      const bool ok = offer && saved && offer->release(&*saved);
      std::cout << "putback ok=" << ok << " state=" << (offer ? stateName(offer->state()) : "none") << std::endl;
    } else if (command == "keep") {
      const bool ok = offer && offer->release(nullptr);
      std::cout << "keep ok=" << ok << " state=" << (offer ? stateName(offer->state()) : "none") << std::endl;
    } else if (command == "held") {
      std::cout << "held " << heldModifiers(display) << std::endl;
    } else if (command == "focus-root") {
      XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
      XSync(display, False);
      std::cout << "ok" << std::endl;
    } else {
      std::cout << "unknown " << command << std::endl;
    }
  }
  XCloseDisplay(display);
  return 0;
}
