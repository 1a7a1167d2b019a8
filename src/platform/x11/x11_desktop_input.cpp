// The X11 desktop's keyboard, hotkeys and the foreign windows: all on the key connection
// (KeyCapture), whose errors for windows that went away are caught there.
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "core/text.h"
#include "platform/x11/atspi_caret.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/gtk_windows.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_paste_keys.h"
#include "platform/x11/xlib.h"

namespace tlw::x11 {

namespace {

Window xid(WindowHandle w) { return static_cast<Window>(w); }
WindowHandle handleOf(Window w) { return static_cast<WindowHandle>(w); }

}  // namespace

void X11Desktop::openKeyConnection() {
  KeyCapture::Hooks hooks;
  hooks.queued = [this] {
    if (sink_) sink_->onKeyboard(KeyboardNews{.queued = true});
  };
  hooks.hotkey = [this](int id, std::uint8_t vk) {
    log("desktop: hotkey " + std::to_string(id) + " key " + std::to_string(vk));
    if (sink_) sink_->onUserAction(UserAction::HotkeyPressed, HotkeyPress{id, vk});
  };
  hooks.ownWindow = [this](unsigned long w) { return ownsWindow(handleOf(w)); };
  hooks.log = [this](const std::string& line) { log(line); };
  hooks.now = [this] { return tickCount(); };
  keys_ = std::make_unique<KeyCapture>(DisplayString(display_), std::move(hooks));
  if (!keys_->ready()) log("desktop: no key capture");
}

// ---------------------------------------------------------------- keyboard

KeyState X11Desktop::keyState(int vk) { return keys_ ? keys_->state(vk) : KeyState{}; }
KeyHookStart X11Desktop::startKeyHook() {
  // Raw events are not dropped as a slow Windows hook is: nothing watches beside them, and the
  // hook is never lost. Running, the capture starts again.
  if (keyCaptureOn_) {
    if (!keys_) return {};
    keys_->stop();
    return {keys_->start()};
  }
  const bool ok = keys_ && keys_->ready() && keys_->start();
  log(ok ? "desktop: key capture on (XInput2 raw events)" : "desktop: key capture not available");
  keyCaptureOn_ = ok;
  return {ok};
}
void X11Desktop::stopKeyHook() {
  keyCaptureOn_ = false;
  if (keys_) keys_->stop();
}
bool X11Desktop::nextKeyEvent(KeyEvent& out) {
  if (!keys_ || !keys_->pop(out)) return false;
  // A chord with a lone Ctrl or Alt types nothing; Ctrl+Alt is AltGr.
  const bool types = out.kind == KeyEvent::Kind::Key && !out.up && !out.hotkey && out.character != 0 &&
                     out.ctrl == out.alt;
  if (types && caret_) {
    caretBeforeKey_ = caret_->caretOffset();
    keyReadAt_ = tickCount();
  }
  // A held key goes to the editor as the program takes it, before the program acts on it, and
  // after the text of a paste still on its way.
  if (keys_->holding()) {
    if (clipboard_) clipboard_->awaitPasteRead();
    keys_->deliverTaken();
    if (types) keyReadAt_ = tickCount();
  }
  return true;
}
void X11Desktop::sendKeys(const std::vector<KeyInput>& keys) {
  // Keys after a paste wait for its text to arrive (x11_clipboard.h).
  if (clipboard_) clipboard_->beforeKeys();
  if (keys_) keys_->send(keys);
}
// The user's keys held behind the program's go on once a paste's text has arrived; the modifiers
// the program's keys changed go back to the user's.
void X11Desktop::keysHandled() {
  if (clipboard_ && keys_ && keys_->holding()) clipboard_->awaitPasteRead();
  if (keys_) keys_->handled();
}
// Raw events are not dropped the way a slow Windows hook is: there is nothing to watch for.
std::uint64_t X11Desktop::keyHookLastEvent() { return keys_ ? keys_->lastEvent() : 0; }

// ---------------------------------------------------------------- hotkeys

std::unique_ptr<HotkeyHold> X11Desktop::holdHotkeys(const std::vector<HotkeySpec>& keys) {
  if (!keys_) return std::make_unique<HotkeyHold>();
  return keys_->hold(keys);
}

// ---------------------------------------------------------------- foreign windows

namespace {

// One property's items; empty when it is missing or the window is gone.
struct Property {
  std::vector<unsigned char> bytes;
  int format = 0;
  unsigned long count = 0;
  Atom type = 0;
};

}  // namespace

static Property readProperty(KeyCapture& keys, Window w, const char* name, Atom type) {
  Property p;
  Display* d = keys.display();
  const Atom atom = XInternAtom(d, name, False);
  keys.tryRequests([&] {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 1 << 16, False, type, &actual, &format, &count, &after, &data) == Success &&
        data) {
      const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
      p.bytes.assign(data, data + count * unit);
      p.format = format;
      p.count = count;
      p.type = actual;
    }
    if (data) XFree(data);
  });
  return p;
}

static Window firstWindow(const Property& p) {
  if (p.format != 32 || p.count == 0) return 0;
  long v = 0;
  std::memcpy(&v, p.bytes.data(), sizeof v);
  return static_cast<Window>(v);
}

unsigned long X11Desktop::topLevelOf(unsigned long w) {
  Display* d = keys_->display();
  const Window root = DefaultRootWindow(d);
  for (int depth = 0; w != XNone && w != root && depth < 64; ++depth) {
    Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool ok = keys_->tryRequests([&] { XQueryTree(d, w, &rootOut, &parent, &children, &count); });
    if (children) XFree(children);
    if (!ok) return XNone;
    if (parent == root) break;
    w = parent;
  }
  if (w == root) return XNone;
  // Under a reparenting window manager the child of the root is its frame; the application's
  // window is the one below with WM_STATE.
  if (readProperty(*keys_, w, "WM_STATE", AnyPropertyType).count > 0) return w;
  std::vector<Window> level{w};
  for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window parent : level) {
      Window rootOut = 0, up = 0, *children = nullptr;
      unsigned count = 0;
      keys_->tryRequests([&] { XQueryTree(d, parent, &rootOut, &up, &children, &count); });
      for (unsigned i = 0; i < count; ++i) {
        if (readProperty(*keys_, children[i], "WM_STATE", AnyPropertyType).count > 0) {
          const Window found = children[i];
          XFree(children);
          return found;
        }
        next.push_back(children[i]);
      }
      if (children) XFree(children);
    }
    level.swap(next);
  }
  return w;
}

WindowHandle X11Desktop::foregroundWindow() {
  if (!keys_ || !keys_->ready()) return WindowHandle::None;
  Display* d = keys_->display();
  // The window manager says which window is active (EWMH); without one, the focus's top-level.
  if (Window active = firstWindow(readProperty(*keys_, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW)))
    return handleOf(active);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == XNone || focus == PointerRoot) return WindowHandle::None;
  return handleOf(topLevelOf(focus));
}

FrontWindow X11Desktop::front() {
  FrontWindow f;
  f.window = foregroundWindow();
  if (f.window == WindowHandle::None) return f;
  f.own = ownsWindow(f.window);
  if (f.own) return f;
  f.focus = getFocusOf(f.window);
  // GTK moves its focus inside one X window: the password role comes from AT-SPI's focus events.
  f.password = passwordFocus_ ? passwordFocus_() : false;
  return f;
}

bool X11Desktop::bringToFront(WindowHandle window) {
  if (!keys_ || !windowExists(window)) return false;
  Display* d = keys_->display();
  const Window root = DefaultRootWindow(d);
  // Asking a window manager to activate the active window again makes it send WM_TAKE_FOCUS, on
  // which GTK moves the focus to its focus child: the focus would seem to change under the core.
  if (foregroundWindow() == window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus != XNone && focus != PointerRoot && topLevelOf(focus) == xid(window)) return true;
  }
  if (firstWindow(readProperty(*keys_, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)) != 0) {
    // Asked of the window manager, as a pager asks (source 2), so that it is not refused.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid(window);
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    return true;
  }
  const bool ok = keys_->tryRequests([&] {
    XRaiseWindow(d, xid(window));
    // A raised client goes above override-redirect windows too: the list and the popup shown
    // are put back on top, as topmost windows stay above the foreground window on Windows.
    if (windows_ && !windows_->owns(window))
      for (const WindowHandle own : {windows_->list(), windows_->popup()})
        if (windows_->isVisible(own)) XRaiseWindow(d, xid(own));
    XSetInputFocus(d, xid(window), RevertToParent, CurrentTime);
  });
  if (!ok) log("desktop: window " + std::to_string(xid(window)) + " could not be brought to the front");
  return ok;
}

std::u16string X11Desktop::windowClassOf(WindowHandle window) {
  if (!keys_ || window == WindowHandle::None) return {};
  Display* d = keys_->display();
  XClassHint hint{};
  bool found = false;
  keys_->tryRequests([&] { found = XGetClassHint(d, xid(window), &hint) != 0; });
  std::u16string name;
  if (found && hint.res_class) name = utf8ToUtf16(hint.res_class);
  if (hint.res_class) XFree(hint.res_class);
  if (hint.res_name) XFree(hint.res_name);
  if (!found) {
    // A child window (the focus inside a top-level) has the class of its top-level.
    const Window top = topLevelOf(xid(window));
    if (top != XNone && top != xid(window)) return windowClassOf(handleOf(top));
  }
  return name;
}

bool X11Desktop::pointerPosition(Point& out) {
  if (!keys_ || !keys_->ready()) return false;
  Display* d = keys_->display();
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  out = Point{rx, ry};
  return true;
}

std::u16string X11Desktop::titleOf(WindowHandle window, const std::u16string* newTitle) {
  if (newTitle != nullptr) setTitleOf(window, *newTitle);
  if (!keys_ || window == WindowHandle::None) return {};
  Display* d = keys_->display();
  const Property name = readProperty(*keys_, xid(window), "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False));
  if (name.format == 8 && name.count > 0)
    return utf8ToUtf16(std::string(name.bytes.begin(), name.bytes.end()));
  std::u16string title;
  keys_->tryRequests([&] {
    XTextProperty text{};
    if (XGetWMName(d, xid(window), &text) && text.value) {
      char** list = nullptr;
      int n = 0;
      if (Xutf8TextPropertyToTextList(d, &text, &list, &n) >= Success && n > 0 && list) title = utf8ToUtf16(list[0]);
      if (list) XFreeStringList(list);
      XFree(text.value);
    }
  });
  return title;
}

void X11Desktop::setTitleOf(WindowHandle window, const std::u16string& text) {
  if (!keys_ || window == WindowHandle::None) return;
  Display* d = keys_->display();
  const std::string utf8 = utf16ToUtf8(text);
  keys_->tryRequests([&] {
    XChangeProperty(d, xid(window), XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    char* list[1] = {const_cast<char*>(utf8.c_str())};
    XTextProperty prop{};
    if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &prop) >= Success) {
      XSetWMName(d, xid(window), &prop);
      XFree(prop.value);
    }
  });
}

bool X11Desktop::windowExists(WindowHandle window) {
  if (!keys_ || window == WindowHandle::None) return false;
  XWindowAttributes attributes{};
  Status status = 0;
  const bool ok = keys_->tryRequests([&] { status = XGetWindowAttributes(keys_->display(), xid(window), &attributes); });
  return ok && status != 0;
}

long X11Desktop::processOf(WindowHandle window) {
  if (!keys_ || window == WindowHandle::None) return 0;
  Window w = xid(window);
  Property pid = readProperty(*keys_, w, "_NET_WM_PID", XA_CARDINAL);
  if (pid.count == 0) {
    const Window top = topLevelOf(w);
    if (top == XNone || top == w) return 0;
    w = top;
    pid = readProperty(*keys_, w, "_NET_WM_PID", XA_CARDINAL);
  }
  if (pid.format != 32 || pid.count == 0) return 0;
  // A process id means something only on the machine the client runs on.
  const Property machine = readProperty(*keys_, w, "WM_CLIENT_MACHINE", AnyPropertyType);
  if (machine.count > 0) {
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    if (std::string(machine.bytes.begin(), machine.bytes.end()) != host) return 0;
  }
  long v = 0;
  std::memcpy(&v, pid.bytes.data(), sizeof v);
  return v;
}

bool X11Desktop::sameProcess(WindowHandle a, WindowHandle b) {
  const long pa = processOf(a);
  return pa != 0 && pa == processOf(b);
}

// X keeps no input method state to ask; the input-mode key decides, as where Windows gives no
// answer.
std::optional<InputMethodState> X11Desktop::queryInputMethod(WindowHandle) { return std::nullopt; }

// GTK (and other toolkits answering WM_TAKE_FOCUS) give the X focus to an InputOnly child of the
// top-level; the control that has it is drawn in the top-level, so that is the focus.
unsigned long X11Desktop::focusBehindProxy(unsigned long focus) {
  Display* d = keys_->display();
  XWindowAttributes attributes{};
  Status status = 0;
  if (!keys_->tryRequests([&] { status = XGetWindowAttributes(d, focus, &attributes); }) || status == 0 ||
      attributes.c_class != InputOnly)
    return focus;
  if (readProperty(*keys_, focus, "WM_STATE", AnyPropertyType).count > 0) return focus;
  Window rootOut = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  const bool ok = keys_->tryRequests([&] { XQueryTree(d, focus, &rootOut, &parent, &children, &count); });
  if (children) XFree(children);
  if (!ok || parent == XNone || parent == DefaultRootWindow(d)) return focus;
  // Only a child right below the application's top-level is such a proxy.
  return topLevelOf(parent) == parent ? parent : focus;
}

WindowHandle X11Desktop::getFocusOf(WindowHandle window) {
  if (!keys_ || window == WindowHandle::None) return WindowHandle::None;
  Display* d = keys_->display();
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == XNone || focus == PointerRoot) return WindowHandle::None;
  focus = focusBehindProxy(focus);
  // The focus counts for the window when it is that window or inside it.
  const Window root = DefaultRootWindow(d);
  for (Window w = focus; w != XNone && w != root;) {
    if (w == xid(window)) return handleOf(focus);
    Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    const bool ok = keys_->tryRequests([&] { XQueryTree(d, w, &rootOut, &parent, &children, &count); });
    if (children) XFree(children);
    if (!ok) break;
    w = parent;
  }
  return WindowHandle::None;
}


FrontApplication X11Desktop::applicationOf(WindowHandle window) {
  FrontApplication app;
  if (window == WindowHandle::None) return app;
  app.windowClass = windowClassOf(window);
  app.terminal = isTerminalClass(utf16ToUtf8(app.windowClass));
  if (const long pid = processOf(window)) {
    char path[PATH_MAX] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    std::string program;
    if (n > 0) {
      program.assign(path, static_cast<std::size_t>(n));
      // A program replaced while it runs reads as "... (deleted)".
      const std::string deleted = " (deleted)";
      if (program.size() > deleted.size() && program.compare(program.size() - deleted.size(), deleted.size(), deleted) == 0)
        program.resize(program.size() - deleted.size());
      program = program.substr(program.rfind('/') + 1);
    }
    app.program = utf8ToUtf16(program);
  }
  app.passwordFocus = passwordFocus_ ? passwordFocus_() : false;
  return app;
}

bool X11Desktop::ownsWindow(WindowHandle window) {
  if (window == WindowHandle::None || !gdkDisplay_) return false;
  return gdk_x11_window_lookup_for_display(gdkDisplay_, xid(window)) != nullptr;
}

}  // namespace tlw::x11
