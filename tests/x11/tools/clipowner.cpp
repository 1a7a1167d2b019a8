// clipowner: the user's clipboard with several targets, as a copying application leaves it.
//
//   clipowner TARGET=FILE...
//
// Owns CLIPBOARD and serves each TARGET with the bytes of its FILE (TARGETS and TIMESTAMP
// too); data above 64 KiB goes in INCR chunks, as GTK sends a large copy. Prints "READY" once
// it owns the selection, "SERVED TARGET" per answered request, and "LOST" when another client
// takes the selection, then exits.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct Target {
  Atom atom;
  std::string name;
  std::string data;
};

// An INCR transfer under way: the requestor's window and property, the bytes still to send.
struct Transfer {
  Window requestor;
  Atom property;
  Atom type;
  std::string data;
  std::size_t sent = 0;
  std::string name;
};

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

Time serverTime(Display* d, Window w) {
  // A zero-length append makes the server send a PropertyNotify with its time.
  Atom a = XInternAtom(d, "CLIPOWNER_TIME", False);
  XChangeProperty(d, w, a, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent e;
  do {
    XWindowEvent(d, w, PropertyChangeMask, &e);
  } while (e.type != PropertyNotify || e.xproperty.atom != a);
  return e.xproperty.time;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: clipowner TARGET=FILE...\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "clipowner: no display\n");
    return 2;
  }
  std::vector<Target> targets;
  for (int i = 1; i < argc; ++i) {
    const char* eq = std::strrchr(argv[i], '=');  // "text/plain;charset=utf-8" has one too
    if (!eq) {
      std::fprintf(stderr, "clipowner: '%s' is not TARGET=FILE\n", argv[i]);
      return 2;
    }
    std::string name(argv[i], static_cast<std::size_t>(eq - argv[i]));
    std::ifstream in(eq + 1, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "clipowner: cannot read %s\n", eq + 1);
      return 2;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    targets.push_back({XInternAtom(d, name.c_str(), False), name, std::move(data)});
  }
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom targetsAtom = XInternAtom(d, "TARGETS", False);
  const Atom timestampAtom = XInternAtom(d, "TIMESTAMP", False);
  const Atom incr = XInternAtom(d, "INCR", False);

  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, w, PropertyChangeMask);
  const Time owned = serverTime(d, w);
  XSetSelectionOwner(d, clipboard, w, owned);
  if (XGetSelectionOwner(d, clipboard) != w) {
    std::fprintf(stderr, "clipowner: could not own CLIPBOARD\n");
    return 1;
  }
  say("READY");

  std::map<std::pair<Window, Atom>, Transfer> transfers;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == SelectionClear && e.xselectionclear.selection == clipboard) {
      say("LOST");
      break;
    }
    if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
      // The requestor took a chunk: the next one, and a zero-length one at the end.
      auto it = transfers.find({e.xproperty.window, e.xproperty.atom});
      if (it == transfers.end()) continue;
      Transfer& t = it->second;
      const std::size_t n = std::min(kChunk, t.data.size() - t.sent);
      XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(t.data.data() + t.sent), static_cast<int>(n));
      t.sent += n;
      if (n == 0) {
        XSelectInput(d, t.requestor, NoEventMask);
        say("SERVED " + t.name + " (incr)");
        transfers.erase(it);
      }
      XFlush(d);
      continue;
    }
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = r.property != None ? r.property : r.target;
    if (r.target == targetsAtom) {
      std::vector<Atom> list{targetsAtom, timestampAtom};
      for (const Target& t : targets) list.push_back(t.atom);
      XChangeProperty(d, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
    } else if (r.target == timestampAtom) {
      long t = static_cast<long>(owned);
      XChangeProperty(d, r.requestor, reply.property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&t), 1);
    } else {
      const Target* hit = nullptr;
      for (const Target& t : targets) {
        if (t.atom == r.target) hit = &t;
      }
      if (!hit) {
        reply.property = None;
      } else if (hit->data.size() > kChunk) {
        XSelectInput(d, r.requestor, PropertyChangeMask);
        long size = static_cast<long>(hit->data.size());
        XChangeProperty(d, r.requestor, reply.property, incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        transfers[{r.requestor, reply.property}] = {r.requestor, reply.property, hit->atom, hit->data, 0, hit->name};
      } else {
        XChangeProperty(d, r.requestor, reply.property, hit->atom, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(hit->data.data()), static_cast<int>(hit->data.size()));
        say("SERVED " + hit->name);
      }
    }
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
  }
  XCloseDisplay(d);
  return 0;
}
