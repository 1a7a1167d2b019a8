#include "platform/x11/x11_keys.h"

#include <glib.h>

#include <cstring>

#include "core/key_codes.h"
#include "platform/x11/x11_keymap.h"
#include "platform/x11/xlib.h"

namespace tlw::x11 {

// ---------------------------------------------------------------- errors of our connection

namespace {

// Xlib's error handler is one for the process; ours takes the errors of our own connection and
// hands every other to the one before it (GDK's).
Display* gOwnDisplay = nullptr;
int gLastError = 0;
XErrorHandler gPreviousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (display == gOwnDisplay) {
    gLastError = error->error_code;
    return 0;
  }
  return gPreviousHandler ? gPreviousHandler(display, error) : 0;
}

constexpr std::uint64_t kEchoLimitMs = 2000;
constexpr std::size_t kMaxQueued = 4096;

}  // namespace

bool KeyCapture::tryRequests(const std::function<void()>& requests) {
  // GDK sets its own handler again whenever it traps errors: ours goes in for each try.
  const XErrorHandler before = XSetErrorHandler(onXError);
  if (before != onXError) gPreviousHandler = before;
  gLastError = 0;
  requests();
  XSync(display_, False);
  const bool ok = gLastError == 0;
  gLastError = 0;
  XSetErrorHandler(before);
  return ok;
}

// ---------------------------------------------------------------- the keymap

class XkbKeymap : public KeysymSource {
 public:
  explicit XkbKeymap(Display* display) : display_(display) { reload(); }
  ~XkbKeymap() override {
    if (desc_) XkbFreeKeyboard(desc_, 0, True);
  }
  void reload() {
    if (desc_) XkbFreeKeyboard(desc_, 0, True);
    desc_ = XkbGetMap(display_, XkbAllClientInfoMask, XkbUseCoreKbd);
    const unsigned level3 = XkbKeysymToModifiers(display_, XK_ISO_Level3_Shift);
    levelThree_ = level3 != 0 ? level3 : xmod::Mod5;
    const unsigned alt = XkbKeysymToModifiers(display_, XK_Alt_L);
    alt_ = alt != 0 ? alt : xmod::Mod1;
    const unsigned numLock = XkbKeysymToModifiers(display_, XK_Num_Lock);
    numLock_ = numLock != 0 ? numLock : xmod::Mod2;
  }
  std::uint32_t keysymAt(unsigned keycode, unsigned mods, int group) const override {
    if (!desc_ || keycode < desc_->min_key_code || keycode > desc_->max_key_code) return 0;
    unsigned consumed = 0;
    KeySym sym = 0;
    if (!XkbTranslateKeyCode(desc_, static_cast<KeyCode>(keycode), XkbBuildCoreState(mods, group), &consumed, &sym))
      return 0;
    return static_cast<std::uint32_t>(sym);
  }
  unsigned levelThreeMask() const override { return levelThree_; }
  unsigned altMask() const override { return alt_; }
  unsigned numLockMask() const { return numLock_; }
  int minKeycode() const { return desc_ ? desc_->min_key_code : 8; }
  int maxKeycode() const { return desc_ ? desc_->max_key_code : 255; }

 private:
  Display* display_;
  XkbDescPtr desc_ = nullptr;
  unsigned levelThree_ = xmod::Mod5;
  unsigned alt_ = xmod::Mod1;
  unsigned numLock_ = xmod::Mod2;
};

// ---------------------------------------------------------------- the connection in the loop

namespace {

struct XSource {
  GSource base;
  KeyCapture* capture;
  Display* display;
  GPollFD fd;
};

gboolean prepareX(GSource* source, gint* timeout) {
  *timeout = -1;
  // Events that an earlier request's reply brought along wait in Xlib's queue, not on the socket.
  return XQLength(reinterpret_cast<XSource*>(source)->display) > 0;
}

gboolean checkX(GSource* source) {
  auto* s = reinterpret_cast<XSource*>(source);
  if (s->fd.revents & G_IO_IN) return XPending(s->display) > 0;
  return XQLength(s->display) > 0;
}

gboolean dispatchX(GSource* source, GSourceFunc, gpointer) {
  reinterpret_cast<XSource*>(source)->capture->readEvents();
  return G_SOURCE_CONTINUE;
}

GSourceFuncs kXSourceFuncs = {prepareX, checkX, dispatchX, nullptr, nullptr, nullptr};

}  // namespace

KeyCapture::KeyCapture(const std::string& displayName, Hooks hooks) : hooks_(std::move(hooks)) {
  display_ = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (!display_) {
    hooks_.log("keys: no connection to the display " + displayName);
    return;
  }
  gOwnDisplay = display_;
  gPreviousHandler = XSetErrorHandler(onXError);
  root_ = DefaultRootWindow(display_);
  activeWindowAtom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);

  int event = 0, error = 0;
  int major = 2, minor = 2;
  if (!XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error) ||
      XIQueryVersion(display_, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
    hooks_.log("keys: XInput 2.2 is not there");
    return;
  }
  int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
  if (!XkbQueryExtension(display_, &xkbOpcode, &xkbEventBase_, &xkbError, &xkbMajor, &xkbMinor)) {
    hooks_.log("keys: XKB is not there");
    return;
  }
  XkbSelectEvents(display_, XkbUseCoreKbd, XkbStateNotifyMask | XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                  XkbStateNotifyMask | XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
  XkbStateRec state{};
  if (XkbGetState(display_, XkbUseCoreKbd, &state) == Success) {
    mods_ = state.mods;
    group_ = state.group;
  }
  keymap_ = std::make_unique<XkbKeymap>(display_);

  int devices = 0;
  if (XIDeviceInfo* info = XIQueryDevice(display_, XIAllDevices, &devices)) {
    for (int i = 0; i < devices; ++i) {
      if (info[i].use == XISlaveKeyboard && std::string(info[i].name).find("XTEST") != std::string::npos)
        xtestKeyboard_ = info[i].deviceid;
    }
    XIFreeDeviceInfo(info);
  }
  int tev = 0, terr = 0, tmaj = 0, tmin = 0;
  if (!XTestQueryExtension(display_, &tev, &terr, &tmaj, &tmin)) hooks_.log("keys: XTest is not there");

  onKeymapChanged();
  auto* source = reinterpret_cast<XSource*>(g_source_new(&kXSourceFuncs, sizeof(XSource)));
  source->capture = this;
  source->display = display_;
  source->fd.fd = ConnectionNumber(display_);
  source->fd.events = G_IO_IN | G_IO_HUP | G_IO_ERR;
  g_source_add_poll(&source->base, &source->fd);
  // A hotkey or a key may come while the program lets messages run inside a handler, as a
  // Windows message would.
  g_source_set_can_recurse(&source->base, TRUE);
  g_source_attach(&source->base, nullptr);
  source_ = &source->base;
  ready_ = true;
}

KeyCapture::~KeyCapture() {
  stopRepeat();
  if (idleSource_ != 0) g_source_remove(idleSource_);
  if (source_) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  if (display_) {
    XCloseDisplay(display_);
    if (gOwnDisplay == display_) {
      // Back to the handler before ours, unless someone has set another since.
      const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
      if (current != onXError) XSetErrorHandler(current);
      gOwnDisplay = nullptr;
    }
  }
}

bool KeyCapture::start() {
  if (!ready_) return false;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XISetMask(bits, XI_RawButtonPress);
  // The master devices only: with every device each key would come twice (slave and master).
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display_, root_, &mask, 1);
  XSelectInput(display_, root_, PropertyChangeMask);
  XFlush(display_);
  running_ = true;
  focusKnown_ = false;
  return true;
}

void KeyCapture::stop() {
  if (!running_) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display_, root_, &mask, 1);
  XSelectInput(display_, root_, NoEventMask);
  XFlush(display_);
  running_ = false;
  stopRepeat();
  queue_.clear();
}

bool KeyCapture::pop(KeyEvent& out) {
  if (queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  return true;
}

void KeyCapture::readEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    handle(event);
  }
  if (!quiet_) {
    if (wakePending_) wake();
    // Hotkeys that came while events were read quietly, each after the keys before it.
    while (!deferredHotkeys_.empty()) {
      const auto [id, vk] = deferredHotkeys_.front();
      deferredHotkeys_.erase(deferredHotkeys_.begin());
      if (hooks_.hotkey) hooks_.hotkey(id, vk);
    }
  }
}

void KeyCapture::wake() {
  wakePending_ = false;
  if (hooks_.queued) hooks_.queued();
}

void KeyCapture::push(const KeyEvent& e) {
  if (queue_.size() >= kMaxQueued) queue_.pop_front();
  queue_.push_back(e);
  wakePending_ = true;
}

void KeyCapture::handle(XEvent& event) {
  if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
    if (!XGetEventData(display_, &event.xcookie)) return;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const int type = event.xcookie.evtype;
    if (running_ && (type == XI_RawKeyPress || type == XI_RawKeyRelease)) {
      onRawKey(static_cast<unsigned>(raw->detail), raw->sourceid, type == XI_RawKeyRelease, raw->time);
    } else if (running_ && type == XI_RawButtonPress) {
      onRawButton(static_cast<unsigned>(raw->detail), raw->sourceid);
    }
    XFreeEventData(display_, &event.xcookie);
    return;
  }
  if (event.type == xkbEventBase_) {
    const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
    if (xkb.any.xkb_type == XkbStateNotify) {
      mods_ = xkb.state.mods;
      group_ = xkb.state.group;
    } else if (xkb.any.xkb_type == XkbMapNotify) {
      XkbRefreshKeyboardMapping(const_cast<XkbMapNotifyEvent*>(&xkb.map));
      onKeymapChanged();
    } else if (xkb.any.xkb_type == XkbNewKeyboardNotify) {
      onKeymapChanged();
    }
    return;
  }
  switch (event.type) {
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      onKeymapChanged();
      break;
    case KeyPress: {
      // A press of one of our grabs. The keys typed before it are in the queue already (the
      // same connection keeps the server's order): they are told first.
      const auto it = grabs_.find({event.xkey.keycode, event.xkey.state & relevantMods()});
      if (it == grabs_.end()) break;
      // The press made the passive grab active: while the key is down every key would come to
      // us, the program's own Ctrl+V and Left too. The grab stays in place for the next press.
      XUngrabKeyboard(display_, event.xkey.time);
      XFlush(display_);
      if (quiet_ || !deferredHotkeys_.empty()) {
        deferredHotkeys_.push_back({it->second.id, it->second.vk});
        break;
      }
      if (wakePending_) wake();
      if (hooks_.hotkey) hooks_.hotkey(it->second.id, it->second.vk);
      break;
    }
    case FocusOut:
      // Our own hotkey's grab says the same; its press came just before as a raw event.
      if (event.xfocus.window == watchedFocus_ && event.xfocus.mode == NotifyGrab) {
        if (ownGrabKey_ == 0) grabbedAway_ = true;
      }
      break;
    case FocusIn:
      if (event.xfocus.window == watchedFocus_ && event.xfocus.mode == NotifyUngrab) {
        grabbedAway_ = false;
        ownGrabKey_ = 0;
      }
      break;
    case PropertyNotify:
      if (running_ && event.xproperty.window == root_ && event.xproperty.atom == activeWindowAtom_) {
        KeyEvent e;
        e.kind = KeyEvent::Kind::WindowChanged;
        if (queue_.empty() || queue_.back().kind != KeyEvent::Kind::WindowChanged) push(e);
      }
      break;
    default:
      break;
  }
}

void KeyCapture::onKeymapChanged() {
  keymap_->reload();
  numLockMask_ = keymap_->numLockMask();
  unsigned delay = 0, interval = 0;
  if (XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay, &interval) && interval > 0) {
    repeatDelay_ = delay;
    repeatInterval_ = interval;
  }
  // Which keys repeat: the core protocol's keyboard control has the per-key bits.
  XKeyboardState keyboard{};
  XGetKeyboardControl(display_, &keyboard);
  repeatOn_ = keyboard.global_auto_repeat == AutoRepeatModeOn;
  std::memcpy(perKeyRepeat_, keyboard.auto_repeats, sizeof perKeyRepeat_);
  int repeating = 0;
  for (unsigned char bits : perKeyRepeat_)
    for (int b = 0; b < 8; ++b) repeating += (bits >> b) & 1;
  hooks_.log("keys: repeat " + std::string(repeatOn_ ? "on" : "off") + " after " + std::to_string(repeatDelay_) +
             " ms every " + std::to_string(repeatInterval_) + " ms, " + std::to_string(repeating) + " keys repeat");
  for (auto& list : keycodesOfVk_) list.clear();
  for (int kc = keymap_->minKeycode(); kc <= keymap_->maxKeycode(); ++kc) {
    const auto code = static_cast<unsigned>(kc);
    const std::uint8_t plain = vkOfKey(*keymap_, code, 0, 0);
    const std::uint8_t locked = vkOfKey(*keymap_, code, numLockMask_, 0);
    if (plain) keycodesOfVk_[plain].push_back(code);
    if (locked && locked != plain) keycodesOfVk_[locked].push_back(code);
  }
  dead_.reset();
}

unsigned KeyCapture::relevantMods() const {
  return xmod::Shift | xmod::Control | keymap_->altMask() | xmod::Mod4;
}

bool KeyCapture::focusIsForeign(bool& changed) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  changed = focusKnown_ && focus != lastFocus_;
  if (focusKnown_ && focus == lastFocus_) return lastFocusForeign_;
  focusKnown_ = true;
  // The focus window tells us when a client grabs the keyboard away from it (FocusOut with
  // NotifyGrab): its keys then go to that client, not to the text.
  if (watchedFocus_ != 0) tryRequests([&] { XSelectInput(display_, watchedFocus_, NoEventMask); });
  watchedFocus_ = 0;
  grabbedAway_ = false;
  if (focus != XNone && focus != PointerRoot && focus != root_ &&
      tryRequests([&] { XSelectInput(display_, focus, FocusChangeMask); }))
    watchedFocus_ = focus;
  lastFocus_ = focus;
  if (focus == XNone) {
    lastFocusForeign_ = false;  // the keys go nowhere
  } else if (focus == PointerRoot) {
    lastFocusForeign_ = true;
  } else {
    // The focus may sit in a child of a top-level (GDK's focus window is one): ours when any
    // window up to the root is ours.
    lastFocusForeign_ = true;
    Window w = focus;
    for (int depth = 0; w != XNone && w != root_ && depth < 32; ++depth) {
      if (hooks_.ownWindow && hooks_.ownWindow(w)) {
        lastFocusForeign_ = false;
        break;
      }
      Window rootOut = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      const bool ok = tryRequests([&] { XQueryTree(display_, w, &rootOut, &parent, &children, &count); });
      if (children) XFree(children);
      if (!ok) break;
      w = parent;
    }
  }
  return lastFocusForeign_;
}

void KeyCapture::onRawKey(unsigned keycode, int sourceId, bool up, unsigned long time) {
  const std::uint64_t now = hooks_.now();
  lastEvent_ = now;
  while (!expected_.empty() && now - expected_.front().at > kEchoLimitMs) expected_.pop_front();
  // The program's own keys come back from XTest's device in the order they were sent.
  if (sourceId == xtestKeyboard_ && !expected_.empty() && expected_.front().keycode == keycode &&
      expected_.front().up == up) {
    expected_.pop_front();
    return;
  }
  if (!up) {
    const auto grab = grabs_.find({keycode, mods_ & relevantMods()});
    if (grab != grabs_.end() && grab->second.active) ownGrabKey_ = keycode;
  }
  if (up) {
    if (repeat_.keycode == keycode) {
      catchUpRepeats(time);
      stopRepeat();
    }
  } else if (repeats(keycode)) {
    // A newly pressed key takes the repeat over, as the server's does.
    stopRepeat();
    startRepeat(keycode, time);
  }
  userKeyDown(keycode, up);
}

bool KeyCapture::repeats(unsigned keycode) const {
  return repeatOn_ && keycode < 256 && (perKeyRepeat_[keycode / 8] & (1u << (keycode % 8))) != 0 &&
         !keepsDeadKey(vkOfKey(*keymap_, keycode, 0, 0));
}

void KeyCapture::startRepeat(unsigned keycode, unsigned long time) {
  repeat_ = Repeat{keycode, time, 0, 0};
  // A little after the server's moment, so that a release just before it is seen first.
  repeat_.source = g_timeout_add(repeatDelay_ + 5, onRepeatTimer, this);
}

void KeyCapture::stopRepeat() {
  if (repeat_.source != 0) g_source_remove(repeat_.source);
  repeat_ = Repeat{};
}

int KeyCapture::onRepeatTimer(void* data) {
  auto* self = static_cast<KeyCapture*>(data);
  const unsigned keycode = self->repeat_.keycode;
  // A release already on its way ends the repeat first.
  while (XPending(self->display_) > 0) {
    XEvent event;
    XNextEvent(self->display_, &event);
    self->handle(event);
  }
  if (self->repeat_.keycode != keycode || keycode == 0) return G_SOURCE_REMOVE;
  ++self->repeat_.emitted;
  self->userKeyDown(keycode, false);
  if (self->wakePending_) self->wake();
  if (self->repeat_.keycode != keycode) return G_SOURCE_REMOVE;
  if (self->repeat_.emitted == 1) {
    self->repeat_.source = g_timeout_add(self->repeatInterval_, onRepeatTimer, self);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void KeyCapture::catchUpRepeats(unsigned long time) {
  // The repeats the server made before the release, from its own times.
  // Server times are 32 bits and wrap.
  const std::uint32_t held = static_cast<std::uint32_t>(time - repeat_.pressed);
  if (held > 3600u * 1000u) return;
  const unsigned made = held < repeatDelay_ ? 0u : static_cast<unsigned>((held - repeatDelay_) / repeatInterval_ + 1);
  while (repeat_.emitted < made) {
    ++repeat_.emitted;
    userKeyDown(repeat_.keycode, false);
  }
}

void KeyCapture::userKeyDown(unsigned keycode, bool up) {
  KeyEvent e = keyEventOf(*keymap_, keycode, up, mods_, group_, dead_);
  // What the user holds, for putting it back after the program's own keys.
  auto side = [&](bool (&sides)[2], std::uint8_t left, std::uint8_t right) {
    if (e.vk == left) sides[0] = !up;
    if (e.vk == right) sides[1] = !up;
    return sides[0] || sides[1];
  };
  userMods_.shift = side(userShift_, 0xA0, 0xA1);
  userMods_.ctrl = side(userCtrl_, 0xA2, 0xA3);
  userMods_.alt = side(userAlt_, 0xA4, 0xA5);
  if (!up && e.vk != 0) {
    pressedSince_[e.vk] = true;
    if (e.vk >= 0xA0 && e.vk <= 0xA5) pressedSince_[16 + (e.vk - 0xA0) / 2] = true;
  }
  bool changed = false;
  const bool foreign = focusIsForeign(changed);
  if (changed) {
    KeyEvent w;
    w.kind = KeyEvent::Kind::WindowChanged;
    if (queue_.empty() || queue_.back().kind != KeyEvent::Kind::WindowChanged) push(w);
  }
  // Keys into the program's own windows, into no window, or into another client's grab (an open
  // menu of its own) are no typing.
  if (!foreign || grabbedAway_ || e.vk == 0) return;
  if (!up) {
    const auto grab = grabs_.find({keycode, mods_ & relevantMods()});
    e.hotkey = grab != grabs_.end() && grab->second.active;
  }
  push(e);
}

void KeyCapture::onRawButton(unsigned button, int) {
  std::uint8_t vk = 0;
  switch (button) {
    case 1: vk = 1; break;
    case 2: vk = 4; break;
    case 3: vk = 2; break;
    case 8: vk = 5; break;
    case 9: vk = 6; break;
    default: return;  // the wheel
  }
  lastEvent_ = hooks_.now();
  // Clicks on the program's own windows are not the user leaving.
  Window w = root_;
  for (int depth = 0; depth < 32; ++depth) {
    Window rootOut = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    bool found = false;
    if (!tryRequests([&] { found = XQueryPointer(display_, w, &rootOut, &child, &rx, &ry, &wx, &wy, &mask); }) ||
        !found || child == XNone)
      break;
    if (hooks_.ownWindow && hooks_.ownWindow(child)) return;
    w = child;
  }
  KeyEvent e;
  e.kind = KeyEvent::Kind::MouseDown;
  e.vk = vk;
  push(e);
}

// ---------------------------------------------------------------- the program's keys

unsigned KeyCapture::keycodeOf(std::uint8_t vk) {
  if (!ready_) return 0;
  // Layout keys by the current layout's table; named keys by their keysym (the arrows before
  // the keypad's).
  if (!isLayoutKey(vk) || vk == 32) {
    if (std::uint32_t sym = keysymOfVk(vk)) {
      if (KeyCode kc = XKeysymToKeycode(display_, sym)) return kc;
    }
  }
  if (!keycodesOfVk_[vk].empty()) return keycodesOfVk_[vk].front();
  if (std::uint32_t sym = keysymOfVk(vk)) return XKeysymToKeycode(display_, sym);
  return 0;
}

void KeyCapture::sendOne(unsigned keycode, bool down) {
  XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
  if (expected_.size() >= 256) expected_.pop_front();
  expected_.push_back(Expected{keycode, !down, hooks_.now()});
}

bool KeyCapture::typeCharacter(char32_t c) {
  const std::uint32_t sym = keysymOfCharacter(c);
  if (sym == 0) return false;
  const unsigned lock = mods_ & xmod::Lock;
  for (int kc = keymap_->minKeycode(); kc <= keymap_->maxKeycode(); ++kc) {
    for (bool shift : {false, true}) {
      if (keymap_->keysymAt(static_cast<unsigned>(kc), lock | (shift ? xmod::Shift : 0u), group_) != sym) continue;
      const unsigned shiftKey = XKeysymToKeycode(display_, XK_Shift_L);
      const bool toggle = shift != userMods_.shift && shiftKey != 0;
      if (toggle) sendOne(shiftKey, shift);
      sendOne(static_cast<unsigned>(kc), true);
      sendOne(static_cast<unsigned>(kc), false);
      if (toggle) sendOne(shiftKey, !shift);
      return true;
    }
  }
  // No key types it: a keycode without keysyms carries it for the moment, as long as the
  // application needs to read its mapping, and is given back when typing pauses.
  int spare = 0;
  for (int kc = keymap_->maxKeycode(); kc >= keymap_->minKeycode() && spare == 0; --kc) {
    if (keymap_->keysymAt(static_cast<unsigned>(kc), 0, 0) == 0 &&
        keymap_->keysymAt(static_cast<unsigned>(kc), xmod::Shift, 0) == 0)
      spare = kc;
  }
  if (spare == 0) return false;
  KeySym mapped[1] = {static_cast<KeySym>(sym)};
  XChangeKeyboardMapping(display_, spare, 1, mapped, 1);
  XSync(display_, False);
  sendOne(static_cast<unsigned>(spare), true);
  sendOne(static_cast<unsigned>(spare), false);
  XSync(display_, False);
  struct Spare {
    Display* display;
    int keycode;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 500,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Spare*>(data);
        KeySym none[1] = {0};
        XChangeKeyboardMapping(s->display, s->keycode, 1, none, 1);
        XFlush(s->display);
        return G_SOURCE_REMOVE;
      },
      new Spare{display_, spare}, [](gpointer data) { delete static_cast<Spare*>(data); });
  return true;
}

void KeyCapture::send(const std::vector<KeyInput>& keys) {
  if (!ready_) return;
  char16_t high = 0;
  for (const KeyInput& k : keys) {
    const bool up = k.up;
    if (k.unit != 0) {
      // A character is typed whole at its key-down; a surrogate pair is one character.
      if (up) continue;
      if (k.unit >= 0xD800 && k.unit <= 0xDBFF) {
        high = k.unit;
        continue;
      }
      char32_t c = k.unit;
      if (high != 0 && k.unit >= 0xDC00 && k.unit <= 0xDFFF)
        c = 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (k.unit - 0xDC00);
      high = 0;
      if (!typeCharacter(c)) hooks_.log("keys: no way to type U+" + std::to_string(static_cast<unsigned>(c)));
      continue;
    }
    const unsigned kc = keycodeOf(k.vk);
    if (kc == 0) {
      hooks_.log("keys: no key for virtual-key code " + std::to_string(k.vk));
      continue;
    }
    sendOne(kc, !up);
  }
  // The next sequence of the same step starts where this one left Shift, Ctrl and Alt (a paste
  // that let the user's Shift go, then the caret's Left keys unshifted); handled() puts them back.
  sentMods_ = afterKeys(sentMods_.value_or(userMods_), keys);
  XFlush(display_);
}

void KeyCapture::handled() {
  if (!ready_ || !sentMods_) return;
  // The user's own releases that the server has seen by now count: a Shift let go while the
  // program pasted must not be pressed again. Read without telling anyone (the program is
  // finishing its step); what came is told from the loop right after.
  quiet_ = true;
  XSync(display_, False);
  readEvents();
  quiet_ = false;
  if ((wakePending_ || !deferredHotkeys_.empty()) && idleSource_ == 0)
    idleSource_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<KeyCapture*>(data);
          self->idleSource_ = 0;
          self->readEvents();
          return G_SOURCE_REMOVE;
        },
        this);
  // Shift, Ctrl and Alt back to what the user holds, so that the user's next key is as typed.
  const ModifierState sent = *sentMods_;
  sentMods_.reset();
  auto restore = [&](bool now, bool want, KeySym sym) {
    if (now == want) return;
    if (unsigned kc = XKeysymToKeycode(display_, sym)) sendOne(kc, want);
  };
  restore(sent.shift, userMods_.shift, XK_Shift_L);
  restore(sent.ctrl, userMods_.ctrl, XK_Control_L);
  restore(sent.alt, userMods_.alt, XK_Alt_L);
  XFlush(display_);
}

KeyState KeyCapture::state(int vk) {
  KeyState s;
  if (!ready_ || vk < 0 || vk > 255) return s;
  if (vk == 1 || vk == 2 || vk == 4) {
    Window rootOut = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, root_, &rootOut, &child, &rx, &ry, &wx, &wy, &mask);
    s.down = (mask & (vk == 1 ? Button1Mask : vk == 2 ? Button3Mask : Button2Mask)) != 0;
  } else {
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    auto isDown = [&](int code) {
      for (unsigned kc : keycodesOfVk_[code])
        if (kc < 256 && (keys[kc / 8] & (1 << (kc % 8)))) return true;
      return false;
    };
    s.down = isDown(vk);
    if (vk >= 16 && vk <= 18) s.down = s.down || isDown(0xA0 + (vk - 16) * 2) || isDown(0xA1 + (vk - 16) * 2);
  }
  s.pressedSinceAsked = pressedSince_[vk];
  pressedSince_[vk] = false;
  return s;
}

// ---------------------------------------------------------------- hotkeys

class KeyCapture::GrabHold : public HotkeyHold {
 public:
  explicit GrabHold(KeyCapture& capture) : capture_(capture) {}
  ~GrabHold() override {
    for (const auto& key : keys_) {
      for (unsigned variant : capture_.lockVariants())
        XUngrabKey(capture_.display_, static_cast<int>(key.first), key.second | variant, capture_.root_);
      // A press already on its way still reports its id.
      if (auto it = capture_.grabs_.find(key); it != capture_.grabs_.end()) it->second.active = false;
    }
    XFlush(capture_.display_);
  }
  std::vector<std::pair<unsigned, unsigned>> keys_;

 private:
  KeyCapture& capture_;
};

std::vector<unsigned> KeyCapture::lockVariants() const {
  // Caps Lock and Num Lock are modifiers to X: each combination is a grab of its own.
  return {0u, xmod::Lock, numLockMask_, xmod::Lock | numLockMask_};
}

std::unique_ptr<HotkeyHold> KeyCapture::hold(const std::vector<HotkeySpec>& keys) {
  auto held = std::make_unique<GrabHold>(*this);
  if (!ready_) return held;
  for (const HotkeySpec& wanted : keys) {
    const unsigned kc = keycodeOf(static_cast<std::uint8_t>(wanted.vk));
    if (kc == 0) {
      hooks_.log(std::string("hotkey ") + wanted.name + ": no key on this layout");
      continue;
    }
    const unsigned mods = ((wanted.modifiers & mod::Alt) ? keymap_->altMask() : 0u) |
                          ((wanted.modifiers & mod::Ctrl) ? xmod::Control : 0u) |
                          ((wanted.modifiers & mod::Shift) ? xmod::Shift : 0u) |
                          ((wanted.modifiers & mod::Win) ? xmod::Mod4 : 0u);
    const bool ok = tryRequests([&] {
      for (unsigned variant : lockVariants())
        XGrabKey(display_, static_cast<int>(kc), mods | variant, root_, False, GrabModeAsync, GrabModeAsync);
    });
    if (!ok) {
      // Another client has it: what we took of it goes back.
      tryRequests([&] {
        for (unsigned variant : lockVariants()) XUngrabKey(display_, static_cast<int>(kc), mods | variant, root_);
      });
      hooks_.log(std::string("hotkey ") + wanted.name + ": taken by another client");
      continue;
    }
    grabs_[{kc, mods}] = Grab{wanted.id, static_cast<std::uint8_t>(wanted.vk), true};
    held->keys_.push_back({kc, mods});
  }
  return held;
}

}  // namespace tlw::x11
