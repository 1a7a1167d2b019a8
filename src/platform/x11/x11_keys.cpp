#include "platform/x11/x11_keys.h"

#include <glib.h>

#include <algorithm>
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
constexpr std::size_t kAllHeld = static_cast<std::size_t>(-1);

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
    // XTest's keys come from the core keyboard's own XTest device ("Virtual core XTEST keyboard");
    // another slave with XTEST in its name is somebody's keyboard.
    std::string coreName;
    for (int i = 0; i < devices; ++i) {
      if (info[i].use == XIMasterKeyboard && masterKeyboard_ < 0) {
        masterKeyboard_ = info[i].deviceid;
        coreName = info[i].name;
      }
    }
    const std::string suffix = " keyboard";
    if (coreName.size() > suffix.size() && coreName.compare(coreName.size() - suffix.size(), suffix.size(), suffix) == 0)
      coreName.resize(coreName.size() - suffix.size());
    for (int i = 0; i < devices; ++i) {
      if (info[i].use != XISlaveKeyboard || info[i].attachment != masterKeyboard_) continue;
      const std::string name = info[i].name;
      if (name == coreName + " XTEST keyboard") xtestKeyboard_ = info[i].deviceid;
      if (xtestKeyboard_ < 0 && name.find("XTEST") != std::string::npos) xtestKeyboard_ = info[i].deviceid;
    }
    XIFreeDeviceInfo(info);
  }
  if (xtestKeyboard_ >= 0)
    tryRequests([&] { xtestDevice_ = XOpenDevice(display_, static_cast<XID>(xtestKeyboard_)); });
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
  if (holding_) releaseHold();
  if (holdTimer_ != 0) g_source_remove(holdTimer_);
  if (idleSource_ != 0) g_source_remove(idleSource_);
  if (source_) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  if (display_) {
    if (xtestDevice_) XCloseDevice(display_, static_cast<XDevice*>(xtestDevice_));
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
  releaseHold();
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
  ++popped_;
  // A held press that is one of our hotkeys by now (the list came up after it was typed) never
  // reaches the editor: it is raised as the hotkey's grab would have.
  while (!heldPresses_.empty() && heldPresses_.front().seq < popped_) heldPresses_.pop_front();
  if (!heldPresses_.empty() && heldPresses_.front().seq == popped_) {
    const HeldPress p = heldPresses_.front();
    heldPresses_.pop_front();
    const auto grab = grabs_.find({p.keycode, p.mods & relevantMods()});
    if (out.kind == KeyEvent::Kind::Key && !out.up && !out.hotkey && grab != grabs_.end() && grab->second.active) {
      auto find = [&]() -> HeldKey* {
        for (HeldKey& h : held_)
          if (h.seq == popped_ && !h.up) return &h;
        return nullptr;
      };
      HeldKey* h = find();
      if (!h) {
        // Its event for the grab not read yet, or none (it reached the editor before the grab).
        quiet_ = true;
        XSync(display_, False);
        readEvents();
        quiet_ = false;
        h = find();
      }
      if (h) {
        h->hotkey = true;
        out.hotkey = true;
        deferredHotkeys_.push_back({grab->second.id, grab->second.vk});
      }
      scheduleRead();
    }
  }
  return true;
}

void KeyCapture::scheduleRead() {
  if (idleSource_ != 0) return;
  idleSource_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<KeyCapture*>(data);
        self->idleSource_ = 0;
        self->readEvents();
        return G_SOURCE_REMOVE;
      },
      this);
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
  if (queue_.size() >= kMaxQueued) {
    queue_.pop_front();
    ++popped_;
  }
  queue_.push_back(e);
  ++pushed_;
  wakePending_ = true;
}

void KeyCapture::handle(XEvent& event) {
  if (event.type == GenericEvent && event.xcookie.extension == xiOpcode_) {
    if (!XGetEventData(display_, &event.xcookie)) return;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const int type = event.xcookie.evtype;
    if (type == XI_KeyPress || type == XI_KeyRelease) {
      // A key that came to our grab instead of the editor (its raw event came just before).
      const auto* key = static_cast<const XIDeviceEvent*>(event.xcookie.data);
      onHeldKey(static_cast<unsigned>(key->detail), type == XI_KeyRelease, (key->flags & XIKeyRepeat) != 0,
                key->sourceid, static_cast<unsigned>(key->mods.effective));
      XFreeEventData(display_, &event.xcookie);
      return;
    }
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
      // Our hold (closed by the press's raw event) took the keyboard over from it already.
      if (!holding_) {
        XUngrabKeyboard(display_, event.xkey.time);
        XFlush(display_);
      }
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
        // Our hold's grab tells it too: its events carry the serial of our grab request.
        bool ours = false;
        for (unsigned long serial : ownGrabSerials_) ours = ours || event.xfocus.serial == serial;
        if (!ours && ownGrabKey_ == 0) grabbedAway_ = true;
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
  for (auto& keys : modifierKeys_) keys.clear();
  if (XModifierKeymap* map = XGetModifierMapping(display_)) {
    for (int bit = 0; bit < 8; ++bit)
      for (int i = 0; i < map->max_keypermod; ++i)
        if (const KeyCode kc = map->modifiermap[bit * map->max_keypermod + i]) modifierKeys_[bit].push_back(kc);
    XFreeModifiermap(map);
  }
  managedMods_ = 0xFFu & ~(xmod::Lock | numLockMask_);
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
  if (keycode < 256) {
    userDown_[keycode] = !up;
    // The XTest device may hold a key for the user (a Shift put back while the user held it on
    // the keyboard): once the user lets go, it lets go too.
    if (up && sourceId != xtestKeyboard_ && isModifierKey(keycode) && xtestKeys()[keycode]) {
      sendOne(keycode, false);
      XFlush(display_);
    }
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
  const std::uint64_t before = pushed_;
  userKeyDown(keycode, up);
  const bool queued = pushed_ != before && queue_.back().kind == KeyEvent::Kind::Key;
  lastRawKeycode_ = keycode;
  lastRawSeq_ = queued ? pushed_ : 0;
  if (queued && !up && holding_) {
    if (heldPresses_.size() >= kMaxQueued) heldPresses_.pop_front();
    heldPresses_.push_back(HeldPress{pushed_, keycode, userModifiers()});
  }
  // A key that may make the program write: the keys after it wait for what it sends.
  if (queued && !up && !isModifierKey(keycode)) closeGate();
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
  // While keys are held the master's modifiers are what the editor has reached, not what the
  // user holds: the key is read with the user's.
  const unsigned mods = holding_ ? (mods_ & ~managedMods_) | userModifiers() : mods_;
  KeyEvent e = keyEventOf(*keymap_, keycode, up, mods, group_, dead_);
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
    const auto grab = grabs_.find({keycode, mods & relevantMods()});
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
  if (keycode < 256 && isModifierKey(keycode)) {
    // Shift, Ctrl and Alt as the master has them: a press the XTest device holds already is
    // there; a release of the user's own press goes through the XTest device's press first.
    const bool held = xtestKeys()[keycode];
    if (down && held) return;
    if (!down && !held) {
      char keys[32] = {};
      XQueryKeymap(display_, keys);
      if (!(keys[keycode / 8] & (1 << (keycode % 8)))) return;
      sendOne(keycode, true);
    }
  }
  XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
  if (expected_.size() >= 256) expected_.pop_front();
  expected_.push_back(Expected{keycode, !down, hooks_.now()});
}

bool KeyCapture::isModifierKey(unsigned keycode) const {
  for (const auto& keys : modifierKeys_)
    for (unsigned kc : keys)
      if (kc == keycode) return true;
  return false;
}

unsigned KeyCapture::userModifiers() const {
  unsigned mods = 0;
  for (unsigned bit = 0; bit < 8; ++bit)
    for (unsigned kc : modifierKeys_[bit])
      if (kc < 256 && userDown_[kc]) mods |= 1u << bit;
  return mods;
}

std::bitset<256> KeyCapture::xtestKeys() {
  // Asked of the server: a typist on the same device (xdotool) changes it behind our back, and a
  // press the device holds already, or a release it does not, would be dropped without an echo.
  std::bitset<256> keys;
  if (!xtestDevice_) return keys;
  if (XDeviceState* state = XQueryDeviceState(display_, static_cast<XDevice*>(xtestDevice_))) {
    const XInputClass* c = state->data;
    for (int i = 0; i < state->num_classes; ++i) {
      if (c->c_class == KeyClass) {
        const auto* k = reinterpret_cast<const XKeyState*>(c);
        for (unsigned kc = 0; kc < 256 && kc / 8 < 32; ++kc) keys[kc] = (k->keys[kc / 8] & (1 << (kc % 8))) != 0;
      }
      c = reinterpret_cast<const XInputClass*>(reinterpret_cast<const char*>(c) + c->length);
    }
    XFreeDeviceState(state);
  }
  return keys;
}

KeyboardState KeyCapture::keyboardState() {
  KeyboardState state;
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  for (unsigned kc = 0; kc < 256; ++kc) state.master[kc] = (keys[kc / 8] & (1 << (kc % 8))) != 0;
  state.xtest = xtestKeys();
  return state;
}

void KeyCapture::sendPlan(const KeyPlan& plan) {
  // Each event as planned: the plan knows what the devices hold.
  for (const FakeKey& k : plan.events()) {
    XTestFakeKeyEvent(display_, k.keycode, k.down ? True : False, CurrentTime);
    if (expected_.size() >= 256) expected_.pop_front();
    expected_.push_back(Expected{k.keycode, !k.down, hooks_.now()});
  }
}

// ---------------------------------------------------------------- keys in order

bool KeyCapture::grabKeyboard() {
  // On the focus window itself: the editor keeps the focus and sees no focus change. The raw
  // events are asked for in the grab too: a grab of our own stops them coming to the root's.
  if (masterKeyboard_ < 0 || !focusKnown_ || !lastFocusForeign_ || lastFocus_ == XNone || lastFocus_ == PointerRoot)
    return false;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_KeyPress);
  XISetMask(bits, XI_KeyRelease);
  XIEventMask mask{masterKeyboard_, static_cast<int>(sizeof bits), bits};
  Status status = !Success;
  const Window window = lastFocus_;
  // The focus window hears of it as of any grab (FocusOut, NotifyGrab): known by the request's
  // serial as ours, not another client's.
  if (ownGrabSerials_.size() >= 8) ownGrabSerials_.pop_front();
  ownGrabSerials_.push_back(NextRequest(display_));
  const bool ok = tryRequests([&] {
    status = XIGrabDevice(display_, masterKeyboard_, window, CurrentTime, XNone, XIGrabModeAsync, XIGrabModeAsync,
                          False, &mask);
  });
  return ok && status == Success;
}

void KeyCapture::closeGate() {
  if (holding_ || !running_) return;
  // A hotkey's press has made its passive grab (on the root) active: the focus window was told
  // the keyboard went to the root, and hears nothing of a grab of ours taking over from it, so
  // the editor would count itself without the focus (and say so on the accessibility bus) until
  // ours ends. The passive grab goes first; ours on the focus window leaves the editor focused.
  if (ownGrabKey_ != 0) XUngrabKeyboard(display_, CurrentTime);
  // Another client's grab (an open menu) has the keys anyway: the grab fails and nothing waits.
  if (!grabKeyboard()) return;
  holding_ = true;
  holdSince_ = hooks_.now();
  if (holdTimer_ == 0) holdTimer_ = g_timeout_add(static_cast<unsigned>(kHoldLimitMs), onHoldLimit, this);
}

void KeyCapture::onHeldKey(unsigned keycode, bool up, bool repeat, int sourceId, unsigned mods) {
  if (!running_) return;
  HeldKey h;
  h.keycode = keycode;
  h.up = up;
  h.repeat = repeat;
  h.modifier = isModifierKey(keycode);
  h.mods = userModifiers();
  // Its raw event has already counted it among the user's keys.
  h.before = h.mods;
  if (h.modifier) {
    std::bitset<256> without = userDown_;
    if (keycode < 256) without[keycode] = up;
    unsigned before = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      for (unsigned kc : modifierKeys_[bit])
        if (kc < 256 && without[kc]) before |= 1u << bit;
    h.before = before;
  }
  // Its raw event queued it just before; a repeat has none.
  if (!repeat && keycode == lastRawKeycode_) {
    h.seq = lastRawSeq_;
    lastRawSeq_ = 0;
  }

  if (!up && !repeat) {
    // One of our hotkeys: the passive grab cannot take it while ours is on, so it is raised here,
    // after the keys before it, as that grab would have.
    const auto grab = grabs_.find({keycode, mods & relevantMods()});
    if (grab != grabs_.end() && grab->second.active) {
      h.hotkey = true;
      if (quiet_ || !deferredHotkeys_.empty()) {
        deferredHotkeys_.push_back({grab->second.id, grab->second.vk});
      } else {
        if (wakePending_) wake();
        if (hooks_.hotkey) hooks_.hotkey(grab->second.id, grab->second.vk);
      }
    }
  }
  (void)sourceId;
  held_.push_back(h);
}

void KeyCapture::grabServer() {
  // The server is ours meanwhile: no other client's keys fall between the ungrab, the held keys
  // and the grab again. What came before is read first, so that what the devices hold is known
  // (the user may type on the XTest device too).
  XGrabServer(display_);
  quiet_ = true;
  XSync(display_, False);
  readEvents();
  quiet_ = false;
  if (wakePending_ || !deferredHotkeys_.empty()) scheduleRead();
}

void KeyCapture::replayHeld(std::size_t count, bool keepHolding) {
  const std::size_t known = held_.size();
  grabServer();
  // Keys that came meanwhile wait for the program like the others (all: every one goes).
  const bool all = count == kAllHeld;
  if (!all && held_.size() > known && holding_) keepHolding = true;
  if (holding_) XIUngrabDevice(display_, masterKeyboard_, CurrentTime);
  count = std::min(count, held_.size());
  KeyboardState state = keyboardState();
  KeyPlan plan(state, modifierKeys_, managedMods_);
  const std::vector<HeldKey> going(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
  plan.replay(going);
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
  // Then the modifiers the user holds now: a typist on the XTest device (xdotool) reads them and
  // presses only what is not down yet. A step's keys set those of their moment themselves.
  plan.setModifiers(userModifiers());
  sendPlan(plan);
  if (keepHolding) {
    if (!grabKeyboard()) {
      // The focus went away meanwhile: what is left goes on as it is.
      KeyboardState rest = keyboardState();
      KeyPlan late(rest, modifierKeys_, managedMods_);
      late.replay(held_);
      late.setModifiers(userModifiers());
      sendPlan(late);
      held_.clear();
      holding_ = false;
    }
  } else {
    holding_ = false;
  }
  XUngrabServer(display_);
  XFlush(display_);
}

void KeyCapture::deliverTaken() {
  if (!holding_ || held_.empty()) return;
  const std::size_t n = takenPrefix(held_, popped_);
  if (n > 0) replayHeld(n, true);
}

void KeyCapture::releaseHold() {
  if (!holding_) return;
  // Whatever was held goes to the editor; the events the program has not taken yet it reads as
  // given already.
  replayHeld(kAllHeld, false);
}

void KeyCapture::checkHoldLimit() {
  if (!holding_ || hooks_.now() - holdSince_ < kHoldLimitMs) return;
  hooks_.log("keys: the held keys went on after " + std::to_string(kHoldLimitMs) + " ms");
  releaseHold();
}

int KeyCapture::onHoldLimit(void* data) {
  auto* self = static_cast<KeyCapture*>(data);
  self->holdTimer_ = 0;
  if (!self->holding_) return G_SOURCE_REMOVE;
  const std::uint64_t now = self->hooks_.now();
  if (now - self->holdSince_ < kHoldLimitMs) {
    self->holdTimer_ =
        g_timeout_add(static_cast<unsigned>(kHoldLimitMs - (now - self->holdSince_)), onHoldLimit, self);
    return G_SOURCE_REMOVE;
  }
  self->hooks_.log("keys: the held keys went on after " + std::to_string(kHoldLimitMs) + " ms");
  XSync(self->display_, False);
  self->readEvents();
  self->releaseHold();
  return G_SOURCE_REMOVE;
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
  // Our grab would take the program's keys as well: it goes for the moment (the server ours, so
  // that no other client's key falls in between) and comes back after them.
  const bool held = holding_;
  std::size_t given = 0;
  if (held) {
    grabServer();
    XIUngrabDevice(display_, masterKeyboard_, CurrentTime);
    given = takenPrefix(held_, popped_);
    if (given > 0) {
      KeyboardState state = keyboardState();
      KeyPlan plan(state, modifierKeys_, managedMods_);
      const std::vector<HeldKey> going(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(given));
      plan.replay(going);
      held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(given));
      sendPlan(plan);
    }
  }
  // A step's keys come where the user's typing has reached for the editor: with the modifiers of
  // that moment, not with a Shift pressed since for a key still held. Its later keys go on from
  // where its earlier ones left them (a paste that let Shift go, then the caret's Left keys).
  const unsigned from =
      (!sentMods_ || given > 0) ? (held && !held_.empty() ? held_.front().before : userModifiers()) : stepMods_;
  if (held) {
    KeyboardState state = keyboardState();
    KeyPlan plan(state, modifierKeys_, managedMods_);
    plan.setModifiers(from);
    sendPlan(plan);
  }
  stepMods_ = from;
  for (const KeyInput& k : keys) {
    unsigned bit = 0;
    if (k.vk == 16 || k.vk == 0xA0 || k.vk == 0xA1) bit = xmod::Shift;
    if (k.vk == 17 || k.vk == 0xA2 || k.vk == 0xA3) bit = xmod::Control;
    if (k.vk == 18 || k.vk == 0xA4 || k.vk == 0xA5) bit = keymap_->altMask();
    stepMods_ = k.up ? stepMods_ & ~bit : stepMods_ | bit;
  }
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
  if (held) {
    if (!grabKeyboard()) {
      KeyboardState rest = keyboardState();
      KeyPlan late(rest, modifierKeys_, managedMods_);
      late.replay(held_);
      sendPlan(late);
      held_.clear();
      holding_ = false;
    }
    XUngrabServer(display_);
  }
  XFlush(display_);
}

void KeyCapture::handled() {
  if (!ready_ || (!sentMods_ && !holding_)) return;
  // The user's own releases that the server has seen by now count: a Shift let go while the
  // program pasted must not be pressed again. Read without telling anyone (the program is
  // finishing its step); what came is told from the loop right after.
  quiet_ = true;
  XSync(display_, False);
  readEvents();
  quiet_ = false;
  if (wakePending_ || !deferredHotkeys_.empty()) scheduleRead();
  sentMods_.reset();
  if (holding_) {
    // The held keys the program has taken go on, and the modifiers back to what the user had at
    // the first key still held (or holds now); the grab ends once nothing is held.
    holdSince_ = hooks_.now();
    const std::size_t n = takenPrefix(held_, popped_);
    replayHeld(n, n < held_.size());
    XFlush(display_);
    return;
  }
  // Shift, Ctrl and Alt back to what the user holds, so that the user's next key is as typed.
  KeyboardState state = keyboardState();
  KeyPlan plan(state, modifierKeys_, managedMods_);
  plan.setModifiers(userModifiers());
  sendPlan(plan);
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
