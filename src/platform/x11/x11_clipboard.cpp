#include "platform/x11/x11_clipboard.h"

#include <X11/extensions/Xfixes.h>
#include "platform/x11/xlib.h"

#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace tlw::x11 {

namespace {

constexpr unsigned long kNone = 0;
constexpr unsigned long kCurrentTime = 0;

std::uint64_t nowMs() { return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000); }

std::size_t unitSize(int format) {
  switch (format) {
    case 16: return sizeof(short);
    case 32: return sizeof(long);
    default: return 1;
  }
}

// UTF-8 as ISO Latin-1 (STRING); a character outside it becomes '?'.
std::string latin1Of(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

// The source watching the clipboard's connection: ready when the socket has data or Xlib already
// queued events (a reply read by another call brings them in without the socket waking).
struct XSource {
  GSource source;
  GPollFD fd;
  X11Clipboard* owner;
  Display* display;
};

gboolean xPrepare(GSource* s, gint* timeout) {
  *timeout = -1;
  return XEventsQueued(reinterpret_cast<XSource*>(s)->display, QueuedAlready) > 0;
}
gboolean xCheck(GSource* s) {
  auto* x = reinterpret_cast<XSource*>(s);
  return (x->fd.revents & G_IO_IN) != 0 || XEventsQueued(x->display, QueuedAlready) > 0;
}
gboolean xDispatch(GSource* s, GSourceFunc, gpointer) {
  reinterpret_cast<XSource*>(s)->owner->dispatch();
  return G_SOURCE_CONTINUE;
}
GSourceFuncs kXSourceFuncs = {xPrepare, xCheck, xDispatch, nullptr, nullptr, nullptr};

// Xlib's error handler is one for the process. A requestor's window may be gone by the time we
// write to it: such errors of this connection are dropped, every other goes to the handler before
// (GDK's, or the key capture's), which may end the program for an error it did not trap.
Display* gClipDisplay = nullptr;
XErrorHandler gBeforeClip = nullptr;

int onClipError(Display* display, XErrorEvent* error) {
  if (display == gClipDisplay) return 0;
  return gBeforeClip != nullptr ? gBeforeClip(display, error) : 0;
}

// For as long as the connection is used: the errors its requests bring come in by the end.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    if (display_ == nullptr) return;
    gClipDisplay = display_;
    before_ = XSetErrorHandler(onClipError);
    if (before_ != onClipError) gBeforeClip = before_;
  }
  ~ErrorTrap() {
    if (display_ == nullptr) return;
    XSync(display_, False);
    XSetErrorHandler(before_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* display_;
  XErrorHandler before_ = nullptr;
};

}  // namespace

std::size_t SavedTarget::items() const { return data.size() / unitSize(format); }

// An INCR answer under way: the chunks still to send to one requestor's property.
struct X11Clipboard::Transfer {
  unsigned long type = 0;
  int format = 8;
  std::string data;
  std::size_t sent = 0;   // bytes
  bool finished = false;  // the zero-length chunk is out
  bool text = false;      // carries the paste's text to the paste's reader
};

struct X11Clipboard::Offer : PasteOffer {
  Offer(X11Clipboard& clip, PasteOffer::Listener listener) : clip_(&clip), consumption(std::move(listener)) {}
  ~Offer() override {
    if (clip_ != nullptr && clip_->offer_ == this) clip_->offer_ = nullptr;
  }
  PasteState state() override { return consumption.state(); }
  bool release(const SavedClipboard* saved) override { return saved != nullptr ? putBack(*saved) : keepText(); }
  bool putBack(const SavedClipboard& saved) {
    if (consumption.state() == PasteState::Taken) return true;
    if (consumption.state() == PasteState::Restored) return true;
    if (clip_ == nullptr || clip_->offer_ != this) return false;
    if (!clip_->restoreClipboard(saved)) return false;
    consumption.restored();
    return true;
  }
  bool keepText() {
    // Nothing answers for the program after it ends; a clipboard manager that takes the
    // content over would (SAVE_TARGETS), where one runs.
    if (clip_ == nullptr || clip_->offer_ != this || consumption.over()) return false;
    return clip_->handOver();
  }

  X11Clipboard* clip_;
  PasteConsumption consumption;
};

bool X11Clipboard::skippedTarget(const std::string& name) {
  return name == "TARGETS" || name == "TIMESTAMP" || name == "MULTIPLE" || name == "SAVE_TARGETS" || name == "DELETE" ||
         name.rfind("INSERT_", 0) == 0;
}

X11Clipboard::X11Clipboard() {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) return;
  const Window root = DefaultRootWindow(display_);
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  window_ = XCreateWindow(display_, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, nullptr, CWEventMask, &attrs);
  clipboard_ = atom("CLIPBOARD");
  int error = 0;
  if (XFixesQueryExtension(display_, &xfixesEvent_, &error)) {
    XFixesSelectSelectionInput(display_, window_, clipboard_,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  } else {
    xfixesEvent_ = -1;
  }
  // ICCCM: a property larger than one request goes in INCR chunks. The core request's size, not
  // the extended one: not every reader copes with huge properties.
  maxProperty_ = static_cast<std::size_t>(XMaxRequestSize(display_)) * 4 - 100;
  resourceMask_ = reinterpret_cast<_XPrivDisplay>(display_)->private4;
  auto* s = reinterpret_cast<XSource*>(g_source_new(&kXSourceFuncs, sizeof(XSource)));
  s->owner = this;
  s->display = display_;
  s->fd.fd = ConnectionNumber(display_);
  s->fd.events = G_IO_IN | G_IO_HUP | G_IO_ERR;
  g_source_add_poll(&s->source, &s->fd);
  source_ = g_source_attach(&s->source, nullptr);
  g_source_unref(&s->source);
  XFlush(display_);
}

X11Clipboard::~X11Clipboard() {
  if (offer_ != nullptr) offer_->clip_ = nullptr;
  if (display_ == nullptr) return;
  // What the program serves (the user's clipboard put back, or a paste's text) would go with it:
  // a clipboard manager, where one runs, keeps it, as copies of ending applications are kept.
  if (serving_ != Serving::Nothing && XGetSelectionOwner(display_, clipboard_) == window_) handOver();
  if (source_ != 0) g_source_remove(source_);
  {
    ErrorTrap trap(display_);
    for (const auto& [window, count] : watched_)
      if (window != window_) XSelectInput(display_, window, NoEventMask);
  }
  if (gClipDisplay == display_) gClipDisplay = nullptr;
  XCloseDisplay(display_);
}

unsigned long X11Clipboard::atom(const char* name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end()) return it->second;
  const Atom a = XInternAtom(display_, name, False);
  atoms_.emplace(name, a);
  return a;
}

std::string X11Clipboard::atomName(unsigned long a) {
  char* name = a != kNone ? XGetAtomName(display_, a) : nullptr;
  std::string s = name != nullptr ? name : "";
  if (name != nullptr) XFree(name);
  return s;
}

void X11Clipboard::dispatch() {
  if (display_ == nullptr) return;
  ErrorTrap trap(display_);
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    handle(event);
  }
}

bool X11Clipboard::waitFor(const std::function<bool(XEvent&)>& pred, std::uint64_t deadline) {
  for (;;) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (pred(event)) return true;
      handle(event);
    }
    const std::uint64_t t = nowMs();
    if (t >= deadline) return false;
    // The main loop does not run meanwhile: whoever must not wait that long is asked now and then.
    std::uint64_t slice = deadline - t;
    if (waitWatch_) {
      waitWatch_();
      slice = std::min<std::uint64_t>(slice, kWatchMs);
    }
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(slice));
  }
}

void X11Clipboard::serveFor(std::uint32_t maxMs) {
  if (display_ == nullptr) return;
  ErrorTrap trap(display_);
  handledSomething_ = false;
  const std::uint64_t deadline = nowMs() + maxMs;
  waitFor(
      [this](XEvent& e) {
        handle(e);
        return handledSomething_;
      },
      deadline);
}

unsigned long X11Clipboard::serverTime() {
  // A zero-length append changes nothing and brings the server's time back in its event.
  const Atom prop = atom("TLW_TIME");
  XChangeProperty(display_, window_, prop, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
  XFlush(display_);
  unsigned long time = kCurrentTime;
  waitFor(
      [&](XEvent& e) {
        if (e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == prop) {
          time = e.xproperty.time;
          return true;
        }
        return false;
      },
      nowMs() + kAnswerBoundMs);
  return time;
}

bool X11Clipboard::own(Serving what) {
  const unsigned long time = serverTime();
  XSetSelectionOwner(display_, clipboard_, window_, time);
  if (XGetSelectionOwner(display_, clipboard_) != window_) {
    serving_ = Serving::Nothing;
    ownedSince_ = 0;
    return false;
  }
  serving_ = what;
  handedOver_ = false;
  ownedSince_ = time;
  return true;
}

void X11Clipboard::disown() {
  if (ownedSince_ != 0) XSetSelectionOwner(display_, clipboard_, kNone, serverTime());
  XFlush(display_);
  serving_ = Serving::Nothing;
  ownedSince_ = 0;
}

bool X11Clipboard::sameClient(unsigned long a, unsigned long b) const {
  // Every resource of one X client carries that client's base above the resource mask.
  return a != 0 && b != 0 && (a & ~resourceMask_) == (b & ~resourceMask_);
}

void X11Clipboard::watch(unsigned long window) {
  if (watched_[window]++ == 0) XSelectInput(display_, window, PropertyChangeMask);
}

void X11Clipboard::unwatch(unsigned long window) {
  auto it = watched_.find(window);
  if (it == watched_.end()) return;
  if (--it->second <= 0) {
    watched_.erase(it);
    if (window != window_) XSelectInput(display_, window, NoEventMask);
  }
}

bool X11Clipboard::answer(unsigned long requestor, unsigned long property, unsigned long type, int format,
                          const std::string& data, bool text) {
  const auto key = std::make_pair(requestor, property);
  const std::size_t unit = unitSize(format);
  if (data.size() > maxProperty_) {
    // The requestor deletes the INCR property to ask for the first chunk.
    auto transfer = std::make_unique<Transfer>();
    transfer->type = type;
    transfer->format = format;
    transfer->data = data;
    transfer->text = text;
    watch(requestor);
    const long size = static_cast<long>(data.size() / unit * (format / 8));
    XChangeProperty(display_, requestor, property, atom("INCR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    transfers_[key] = std::move(transfer);
    return true;
  }
  if (text) {
    // Watched before the write, so that its deletion cannot come first.
    watch(requestor);
    textProps_.insert(key);
  }
  XChangeProperty(display_, requestor, property, type, format, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size() / unit));
  return true;
}

void X11Clipboard::onRequest(XEvent& event) {
  XSelectionRequestEvent& req = event.xselectionrequest;
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = req.display;
  reply.requestor = req.requestor;
  reply.selection = req.selection;
  reply.target = req.target;
  reply.time = req.time;
  reply.property = kNone;
  // An obsolete requestor names no property: the target is the property then.
  const unsigned long property = req.property != kNone ? req.property : req.target;
  const bool ours = req.selection == clipboard_ && req.owner == window_ && serving_ != Serving::Nothing;
  if (ours) {
    const unsigned long target = req.target;
    const bool fromTarget =
        target_ == WindowHandle::None || sameClient(req.requestor, static_cast<unsigned long>(target_));
    if (target == atom("TARGETS")) {
      std::vector<long> list{static_cast<long>(atom("TARGETS")), static_cast<long>(atom("TIMESTAMP"))};
      if (serving_ == Serving::Text) {
        for (const char* name :
             {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT", "x-kde-passwordManagerHint"})
          list.push_back(static_cast<long>(atom(name)));
      } else if (saved_) {
        for (const SavedTarget& t : saved_->targets) list.push_back(static_cast<long>(t.target));
      }
      answer(req.requestor, property, XA_ATOM, 32,
             std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(long)), false);
      reply.property = property;
    } else if (target == atom("TIMESTAMP")) {
      const long time = static_cast<long>(ownedSince_);
      answer(req.requestor, property, XA_INTEGER, 32, std::string(reinterpret_cast<const char*>(&time), sizeof time),
             false);
      reply.property = property;
    } else if (serving_ == Serving::Text) {
      const bool utf8 =
          target == atom("UTF8_STRING") || target == atom("text/plain;charset=utf-8") || target == atom("TEXT");
      if (utf8 || target == XA_STRING) {
        // The paste's reader is followed until it deletes what it got; anyone else just gets it.
        const bool paste = offer_ != nullptr && fromTarget;
        const std::string bytes = utf8 ? text_ : latin1Of(utf8ToUtf16(text_));
        answer(req.requestor, property, utf8 && target != atom("TEXT") ? target : atom("UTF8_STRING"), 8, bytes, paste);
        reply.property = property;
        lastReadAt_ = nowMs();
        if (offer_ != nullptr) offer_->consumption.read(fromTarget);
      } else if (target == atom("x-kde-passwordManagerHint")) {
        // Clipboard histories that know this hint leave the program's text out.
        answer(req.requestor, property, XA_STRING, 8, "secret", false);
        reply.property = property;
      }
    } else if (saved_) {
      for (const SavedTarget& t : saved_->targets) {
        if (t.target != target) continue;
        answer(req.requestor, property, t.type, t.format, t.data, false);
        reply.property = property;
        break;
      }
    }
  }
  XSendEvent(display_, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_);
  handledSomething_ = true;
}

void X11Clipboard::onPropertyDelete(unsigned long window, unsigned long property) {
  const auto key = std::make_pair(window, property);
  if (auto it = transfers_.find(key); it != transfers_.end()) {
    Transfer& t = *it->second;
    handledSomething_ = true;
    if (t.finished) {
      // The zero-length chunk was taken: the transfer is over.
      const bool text = t.text;
      transfers_.erase(it);
      unwatch(window);
      if (text) {
        lastDoneAt_ = nowMs();
        if (offer_ != nullptr) offer_->consumption.readerDone();
      }
      return;
    }
    const std::size_t unit = unitSize(t.format);
    const std::size_t chunk = std::min(t.data.size() - t.sent, maxProperty_ / unit * unit);
    XChangeProperty(display_, window, property, t.type, t.format, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(t.data.data() + t.sent), static_cast<int>(chunk / unit));
    t.sent += chunk;
    if (chunk == 0) t.finished = true;
    XFlush(display_);
    return;
  }
  if (textProps_.erase(key) > 0) {
    handledSomething_ = true;
    unwatch(window);
    lastDoneAt_ = nowMs();
    if (offer_ != nullptr) offer_->consumption.readerDone();
  }
}

void X11Clipboard::onSelectionClear(unsigned long time) {
  // A clear older than our ownership is about an ownership we already gave up.
  if (time != kCurrentTime && ownedSince_ != 0 && time < ownedSince_) return;
  serving_ = Serving::Nothing;
  ownedSince_ = 0;
  saved_.reset();
  text_.clear();
  handledSomething_ = true;
  if (offer_ != nullptr) offer_->consumption.taken();
}

void X11Clipboard::handle(XEvent& event) {
  switch (event.type) {
    case SelectionRequest: onRequest(event); return;
    case SelectionClear:
      if (event.xselectionclear.selection == clipboard_ && event.xselectionclear.window == window_)
        onSelectionClear(event.xselectionclear.time);
      return;
    case PropertyNotify:
      if (event.xproperty.state == PropertyDelete) onPropertyDelete(event.xproperty.window, event.xproperty.atom);
      return;
    case DestroyNotify: return;
    default:
      if (xfixesEvent_ >= 0 && event.type == xfixesEvent_ + XFixesSelectionNotify) ++changes_;
      return;
  }
}

X11Clipboard::Received X11Clipboard::receive(unsigned long target, SavedTarget& out) {
  const Atom prop = atom("TLW_CLIP");
  XDeleteProperty(display_, window_, prop);
  XConvertSelection(display_, clipboard_, target, prop, window_, kCurrentTime);
  XFlush(display_);
  unsigned long got = kNone;
  const bool answered = waitFor(
      [&](XEvent& e) {
        if (e.type != SelectionNotify || e.xselection.requestor != window_ || e.xselection.selection != clipboard_ ||
            e.xselection.target != target)
          return false;
        got = e.xselection.property;
        return true;
      },
      nowMs() + kAnswerBoundMs);
  if (!answered) return Received::Late;
  if (got == kNone) return Received::Refused;
  auto readProperty = [&](unsigned long& type, int& format, std::string& data) {
    // Read whole, then deleted: the deletion asks an INCR sender for its next chunk.
    unsigned long offset = 0;
    for (;;) {
      Atom t = 0;
      int f = 0;
      unsigned long n = 0, after = 0;
      unsigned char* bytes = nullptr;
      if (XGetWindowProperty(display_, window_, prop, static_cast<long>(offset), 1 << 22, False, AnyPropertyType, &t,
                             &f, &n, &after, &bytes) != Success)
        return false;
      type = t;
      format = f != 0 ? f : 8;
      if (bytes != nullptr) {
        data.append(reinterpret_cast<const char*>(bytes), n * unitSize(format));
        XFree(bytes);
      }
      offset += n * static_cast<unsigned long>(format) / 32;
      if (after == 0) break;
    }
    XDeleteProperty(display_, window_, prop);
    XFlush(display_);
    return true;
  };
  out.target = target;
  std::string first;
  unsigned long type = 0;
  int format = 8;
  if (!readProperty(type, format, first)) return Received::Refused;
  if (type != atom("INCR")) {
    out.type = type;
    out.format = format;
    out.data = std::move(first);
    return Received::Got;
  }
  // INCR: each new value of the property is a chunk, the empty one the last.
  out.data.clear();
  for (;;) {
    const bool chunk = waitFor(
        [&](XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.window == window_ && e.xproperty.atom == prop &&
                 e.xproperty.state == PropertyNewValue;
        },
        nowMs() + kAnswerBoundMs);
    if (!chunk) return Received::Late;
    std::string piece;
    if (!readProperty(type, format, piece)) return Received::Late;
    if (piece.empty()) break;
    out.type = type;
    out.format = format;
    out.data += piece;
  }
  return Received::Got;
}

std::optional<SavedClipboard> X11Clipboard::saveClipboard() {
  if (display_ == nullptr) return std::nullopt;
  ErrorTrap trap(display_);
  const Window owner = XGetSelectionOwner(display_, clipboard_);
  if (owner == kNone) return SavedClipboard();
  if (owner == window_) {
    // What the program serves is what the user has: the saved clipboard it serves, or its own text.
    if (serving_ == Serving::Saved && saved_) return SavedClipboard(saved_, true);
    auto content = std::make_shared<X11SavedContent>();
    content->targets.push_back({atom("UTF8_STRING"), atom("UTF8_STRING"), 8, text_});
    content->names.push_back("UTF8_STRING");
    return SavedClipboard(content, true);
  }
  SavedTarget list;
  const Received r = receive(atom("TARGETS"), list);
  if (r == Received::Late) return std::nullopt;
  auto content = std::make_shared<X11SavedContent>();
  std::string unkept;
  if (r == Received::Got && list.format == 32) {
    const auto* atoms = reinterpret_cast<const long*>(list.data.data());
    for (std::size_t i = 0; i < list.items(); ++i) {
      const auto target = static_cast<unsigned long>(atoms[i]);
      const std::string name = atomName(target);
      if (name.empty() || skippedTarget(name)) continue;
      SavedTarget t;
      switch (receive(target, t)) {
        case Received::Got:
          content->targets.push_back(std::move(t));
          content->names.push_back(name);
          break;
        case Received::Refused: break;  // offered but not given: nothing to lose
        case Received::Late: unkept += (unkept.empty() ? "" : " ") + name; break;
      }
    }
  }
  return SavedClipboard(content, unkept.empty(), unkept);
}

bool X11Clipboard::restoreClipboard(const SavedClipboard& saved) {
  if (display_ == nullptr) return false;
  ErrorTrap trap(display_);
  const auto* content = dynamic_cast<const X11SavedContent*>(saved.content());
  if (content == nullptr || content->targets.empty()) {
    // The user had nothing on the clipboard: nothing is served.
    if (XGetSelectionOwner(display_, clipboard_) == window_) disown();
    saved_.reset();
    return true;
  }
  // The content is shared with the SavedClipboard the core holds; it does not change.
  saved_ = std::make_shared<const X11SavedContent>(*content);
  return own(Serving::Saved);
}

std::optional<std::u16string> X11Clipboard::readClipboardText() {
  if (display_ == nullptr) return std::nullopt;
  ErrorTrap trap(display_);
  const Window owner = XGetSelectionOwner(display_, clipboard_);
  if (owner == kNone) return std::u16string();
  if (owner == window_) {
    if (serving_ == Serving::Text) return utf8ToUtf16(text_);
    if (saved_) {
      for (const SavedTarget& t : saved_->targets)
        if (t.target == atom("UTF8_STRING")) return utf8ToUtf16(t.data);
    }
    return std::u16string();
  }
  SavedTarget t;
  switch (receive(atom("UTF8_STRING"), t)) {
    case Received::Got: return utf8ToUtf16(t.data);
    case Received::Late: return std::nullopt;
    case Received::Refused: break;
  }
  if (receive(XA_STRING, t) == Received::Got) {
    std::u16string text;
    for (char c : t.data) text.push_back(static_cast<unsigned char>(c));
    return text;
  }
  return std::u16string();
}

bool X11Clipboard::setClipboardText(const std::u16string& text) {
  if (display_ == nullptr) return false;
  ErrorTrap trap(display_);
  text_ = utf16ToUtf8(text);
  saved_.reset();
  target_ = WindowHandle::None;
  if (offer_ != nullptr) offer_->clip_ = nullptr;
  offer_ = nullptr;
  return own(Serving::Text);
}

std::uint32_t X11Clipboard::clipboardChangeCount() {
  if (display_ != nullptr) dispatch();
  return changes_;
}

std::unique_ptr<PasteOffer> X11Clipboard::offerPaste(const std::u16string& text, WindowHandle target,
                                                     PasteOffer::Listener listener) {
  if (display_ == nullptr) return nullptr;
  ErrorTrap trap(display_);
  // An earlier offer learns nothing more.
  if (offer_ != nullptr) offer_->clip_ = nullptr;
  offer_ = nullptr;
  text_ = utf16ToUtf8(text);
  target_ = target;
  textProps_.clear();
  auto offer = std::make_unique<Offer>(*this, std::move(listener));
  offer_ = offer.get();
  pasteKeysDue_ = true;
  pasteInFlight_ = false;
  if (!own(Serving::Text)) {
    offer_ = nullptr;
    return nullptr;
  }
  XFlush(display_);
  return offer;
}

void X11Clipboard::beforeKeys() {
  if (display_ == nullptr) return;
  if (pasteKeysDue_) {
    pasteKeysDue_ = false;
    pasteInFlight_ = offer_ != nullptr;
    return;
  }
  awaitPasteRead();
}

void X11Clipboard::awaitPasteRead() {
  if (display_ == nullptr || !pasteInFlight_) return;
  pasteInFlight_ = false;
  ErrorTrap trap(display_);
  const std::uint64_t deadline = nowMs() + kKeysAfterPasteBoundMs;
  auto pending = [this] {
    return offer_ != nullptr &&
           (offer_->consumption.state() == PasteState::Offered || offer_->consumption.state() == PasteState::Read);
  };
  while (pending()) {
    const std::uint64_t t = nowMs();
    if (t >= deadline) break;
    serveFor(static_cast<std::uint32_t>(deadline - t));
  }
}

bool X11Clipboard::handOver() {
  if (serving_ == Serving::Nothing) return false;
  if (handedOver_) return true;
  ErrorTrap trap(display_);
  const Atom manager = atom("CLIPBOARD_MANAGER");
  if (XGetSelectionOwner(display_, manager) == kNone) return false;
  // The named property is left unset: the manager then converts every target TARGETS lists,
  // served meanwhile as any request, takes CLIPBOARD over and answers once it has them all.
  const Atom property = atom("TLW_SAVE_TARGETS");
  XDeleteProperty(display_, window_, property);
  XConvertSelection(display_, manager, atom("SAVE_TARGETS"), property, window_, kCurrentTime);
  XFlush(display_);
  bool saved = false;
  const bool answered = waitFor(
      [&](XEvent& e) {
        if (e.type != SelectionNotify || e.xselection.selection != manager || e.xselection.requestor != window_)
          return false;
        saved = e.xselection.property != kNone;  // None: the manager refused
        return true;
      },
      nowMs() + kHandOverBoundMs);
  handedOver_ = answered && saved;
  return handedOver_;
}

}  // namespace tlw::x11
