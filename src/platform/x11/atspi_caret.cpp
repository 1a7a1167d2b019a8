#include "platform/x11/atspi_caret.h"

#include "platform/x11/xlib.h"

#include <atspi/atspi.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace tlw::x11 {

namespace {

std::uint64_t nowMs() { return static_cast<std::uint64_t>(g_get_monotonic_time() / 1000); }

const char* busNameOf(AtspiAccessible* object) {
  const AtspiObject* o = ATSPI_OBJECT(object);
  return o->app != nullptr && o->app->bus_name != nullptr ? o->app->bus_name : "";
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(object);
  if (set == nullptr) return false;
  const bool yes = atspi_state_set_contains(set, state);
  g_object_unref(set);
  return yes;
}

bool isPasswordRole(AtspiAccessible* object) {
  GError* error = nullptr;
  const AtspiRole role = atspi_accessible_get_role(object, &error);
  if (error != nullptr) {
    g_error_free(error);
    return false;
  }
  return role == ATSPI_ROLE_PASSWORD_TEXT;
}

// The caret belongs to an object the user types into: a text, or a password field.
bool takesText(AtspiAccessible* object) {
  AtspiText* text = atspi_accessible_get_text_iface(object);
  if (text == nullptr) return isPasswordRole(object);
  g_object_unref(text);
  return true;
}

// The first object with the focused state below root, by the application's own search
// (Collection), which costs one call instead of one per object.
AtspiAccessible* focusedByCollection(AtspiAccessible* root) {
  AtspiCollection* collection = atspi_accessible_get_collection_iface(root);
  if (collection == nullptr) return nullptr;
  AtspiStateSet* states = atspi_state_set_new(nullptr);
  atspi_state_set_add(states, ATSPI_STATE_FOCUSED);
  AtspiMatchRule* rule =
      atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
                           ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
  GError* error = nullptr;
  GArray* found =
      atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
  AtspiAccessible* result = nullptr;
  if (found != nullptr) {
    if (found->len > 0) result = static_cast<AtspiAccessible*>(g_object_ref(g_array_index(found, AtspiAccessible*, 0)));
    for (guint i = 0; i < found->len; ++i) g_object_unref(g_array_index(found, AtspiAccessible*, i));
    g_array_free(found, TRUE);
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(rule);
  g_object_unref(states);
  g_object_unref(collection);
  return result;
}

// The same by visiting the showing objects one by one, for applications without Collection.
AtspiAccessible* focusedByWalk(AtspiAccessible* object, int& budget) {
  if (budget-- <= 0) return nullptr;
  if (hasState(object, ATSPI_STATE_FOCUSED)) return static_cast<AtspiAccessible*>(g_object_ref(object));
  GError* error = nullptr;
  const gint count = atspi_accessible_get_child_count(object, &error);
  if (error != nullptr) {
    g_error_free(error);
    return nullptr;
  }
  for (gint i = 0; i < count && budget > 0; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
    if (child == nullptr) continue;
    AtspiAccessible* found = hasState(child, ATSPI_STATE_SHOWING) ? focusedByWalk(child, budget) : nullptr;
    g_object_unref(child);
    if (found != nullptr) return found;
  }
  return nullptr;
}

bool userBusSocket(std::string& address) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  const std::string path = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  address = "unix:path=" + path;
  return true;
}

struct PingData {
  std::map<std::string, bool>* busy;
  std::vector<void*>* pings;
  std::string busName;
};

}  // namespace

const char* caretMissName(CaretMiss miss) {
  switch (miss) {
    case CaretMiss::None: return "none";
    case CaretMiss::NoBus: return "no accessibility bus";
    case CaretMiss::NoFocusedText: return "no focused text";
    case CaretMiss::Busy: return "the application did not answer in time";
    case CaretMiss::Failed: return "the application's answer was an error";
    case CaretMiss::NoExtents: return "no extents for the caret's character";
  }
  return "?";
}

bool sessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && std::strcmp(address, "disabled:") == 0) return false;
  if (address != nullptr && *address != '\0') return true;
  std::string user;
  if (!userBusSocket(user)) return false;
  setenv("DBUS_SESSION_BUS_ADDRESS", user.c_str(), 1);
  return true;
}

void keepDBusFromLaunching() {
  if (!sessionBusKnown()) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

AtspiCaret::AtspiCaret(Display* display) : display_(display) {}

AtspiCaret::~AtspiCaret() {
  if (listener_ != nullptr) {
    atspi_event_listener_deregister(listener_, "object:state-changed:focused", nullptr);
    g_object_unref(listener_);
  }
  if (focused_ != nullptr) g_object_unref(focused_);
  for (void* p : pings_) {
    auto* call = static_cast<DBusPendingCall*>(p);
    dbus_pending_call_cancel(call);
    dbus_pending_call_unref(call);
  }
}

bool AtspiCaret::connect() {
  if (!sessionBusKnown()) return false;
  // AT_SPI_BUS_ADDRESS names the bus directly; otherwise it must be owned already. Asking its
  // owner for the address would activate a new one, which no running application is on.
  const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
  if (direct == nullptr || *direct == '\0') {
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (session == nullptr) {
      g_error_free(error);
      return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.a11y.Bus"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        static_cast<int>(kCaretSourceBoundMs), nullptr, &error);
    g_object_unref(session);
    if (reply == nullptr) {
      g_error_free(error);
      return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    if (!owned) return false;
  }
  if (atspi_init() > 1) return false;  // 1: already initialised by someone in this process
  // libatspi waits about twice its timeout for an application that does not answer (and gives no
  // error for the caret offset): half the bound, so that one call stays within it.
  atspi_set_timeout(static_cast<gint>(kCaretSourceBoundMs / 2), -1);
  listener_ = atspi_event_listener_new(&AtspiCaret::eventThunk, this, nullptr);
  GError* error = nullptr;
  if (!atspi_event_listener_register(listener_, "object:state-changed:focused", &error)) {
    g_error_free(error);
    g_object_unref(listener_);
    listener_ = nullptr;
    return false;
  }
  return true;
}

bool AtspiCaret::available() {
  if (connected_) return true;
  const std::uint64_t t = nowMs();
  if (triedOnce_ && t - lastTry_ < kBusRetryMs) return false;
  triedOnce_ = true;
  lastTry_ = t;
  connected_ = connect();
  return connected_;
}

void AtspiCaret::eventThunk(AtspiEvent* event, void* self) {
  static_cast<AtspiCaret*>(self)->onEvent(event);
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiCaret::onEvent(AtspiEvent* event) {
  if (event->source == nullptr) return;
  // The program's own windows are never the text typed into (GTK's bridge reports their focus too).
  if (static_cast<pid_t>(atspi_accessible_get_process_id(event->source, nullptr)) == getpid()) return;
  if (event->detail1 != 0) {
    setFocused(takesText(event->source) ? event->source : nullptr);
    walked_ = true;  // a focus event is fresher than any walk
  } else if (event->source == focused_) {
    setFocused(nullptr);
  }
}

void AtspiCaret::setFocused(AtspiAccessible* object) {
  if (object != nullptr) g_object_ref(object);
  if (focused_ != nullptr) g_object_unref(focused_);
  focused_ = object;
  focusedPassword_ = object != nullptr && isPasswordRole(object);
}

AtspiAccessible* AtspiCaret::findFocusedText() {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (desktop == nullptr) return nullptr;
  AtspiAccessible* result = nullptr;
  const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
  int budget = kWalkLimit;
  // Active windows first: the focused text of an inactive window is stale.
  for (int pass = 0; pass < 2 && result == nullptr; ++pass) {
    for (gint a = 0; a < apps && result == nullptr; ++a) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
      if (app == nullptr) continue;
      if (busy(app)) {
        g_object_unref(app);
        continue;
      }
      const gint frames = atspi_accessible_get_child_count(app, nullptr);
      for (gint f = 0; f < frames && result == nullptr; ++f) {
        AtspiAccessible* frame = atspi_accessible_get_child_at_index(app, f, nullptr);
        if (frame == nullptr) continue;
        if (hasState(frame, ATSPI_STATE_ACTIVE) == (pass == 0)) {
          AtspiAccessible* found = focusedByCollection(frame);
          if (found == nullptr) found = focusedByWalk(frame, budget);
          if (found != nullptr && !takesText(found)) {
            g_object_unref(found);
            found = nullptr;
          }
          result = found;
        }
        g_object_unref(frame);
      }
      g_object_unref(app);
    }
  }
  g_object_unref(desktop);
  return result;
}

bool AtspiCaret::busy(AtspiAccessible* object) const {
  auto it = busy_.find(busNameOf(object));
  return it != busy_.end() && it->second;
}

void AtspiCaret::markBusy(AtspiAccessible* object) {
  const AtspiObject* o = ATSPI_OBJECT(object);
  if (o->app == nullptr || o->app->bus == nullptr || o->app->bus_name == nullptr) return;
  const std::string name = o->app->bus_name;
  if (busy_[name]) return;
  busy_[name] = true;
  // The application is asked again once it answers anything: a ping, answered by its D-Bus
  // library as soon as its main loop runs again.
  DBusMessage* ping = dbus_message_new_method_call(name.c_str(), "/org/a11y/atspi/accessible/root",
                                                   "org.freedesktop.DBus.Peer", "Ping");
  DBusPendingCall* pending = nullptr;
  if (ping == nullptr || !dbus_connection_send_with_reply(o->app->bus, ping, &pending, DBUS_TIMEOUT_INFINITE) ||
      pending == nullptr) {
    if (ping != nullptr) dbus_message_unref(ping);
    busy_[name] = false;
    return;
  }
  dbus_message_unref(ping);
  pings_.push_back(pending);
  auto* data = new PingData{&busy_, &pings_, name};
  dbus_pending_call_set_notify(
      pending,
      [](DBusPendingCall* call, void* p) {
        auto* d = static_cast<PingData*>(p);
        (*d->busy)[d->busName] = false;
        std::erase(*d->pings, static_cast<void*>(call));
        dbus_pending_call_unref(call);
      },
      data, [](void* p) { delete static_cast<PingData*>(p); });
}

std::optional<std::int32_t> AtspiCaret::caretOffset() {
  if (!connected_ || focused_ == nullptr || busy(focused_)) return std::nullopt;
  AtspiText* text = atspi_accessible_get_text_iface(focused_);
  if (text == nullptr) return std::nullopt;
  const std::uint64_t started = nowMs();
  GError* error = nullptr;
  const gint offset = atspi_text_get_caret_offset(text, &error);
  g_object_unref(text);
  // A timeout gives no error here, only a 0: an answer that took the application's time is none.
  const bool slow = nowMs() - started + 5 >= kCaretSourceBoundMs / 2;
  if (error != nullptr) g_error_free(error);
  if (slow) markBusy(focused_);
  if (error != nullptr || slow || offset < 0) return std::nullopt;
  return offset;
}

bool AtspiCaret::passwordFocus() const { return focused_ != nullptr && focusedPassword_; }

std::optional<TextCaret> AtspiCaret::caret() {
  if (!available()) {
    lastMiss_ = CaretMiss::NoBus;
    return std::nullopt;
  }
  if (!walked_) {
    walked_ = true;
    AtspiAccessible* found = findFocusedText();
    setFocused(found);
    if (found != nullptr) g_object_unref(found);
  }
  if (focused_ == nullptr) {
    lastMiss_ = CaretMiss::NoFocusedText;
    return std::nullopt;
  }
  if (busy(focused_)) {
    lastMiss_ = CaretMiss::Busy;
    return std::nullopt;
  }
  AtspiText* text = atspi_accessible_get_text_iface(focused_);
  if (text == nullptr) {
    // A password field that gives no text: what matters is that it is one.
    lastMiss_ = CaretMiss::NoExtents;
    return std::nullopt;
  }
  const std::uint64_t started = nowMs();
  GError* error = nullptr;
  const gint offset = atspi_text_get_caret_offset(text, &error);
  // A first answer that took the application's time is not followed by a second question.
  const bool slow = nowMs() - started + 5 >= kCaretSourceBoundMs / 2;
  AtspiRect* r = nullptr;
  if (error == nullptr && !slow && offset >= 0)
    r = atspi_text_get_character_extents(text, offset, ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(text);
  if (error != nullptr || slow || offset < 0) {
    if (error != nullptr) g_error_free(error);
    if (slow || nowMs() - started + 5 >= kCaretSourceBoundMs / 2) {
      markBusy(focused_);
      lastMiss_ = CaretMiss::Busy;
    } else {
      lastMiss_ = CaretMiss::Failed;
    }
    return std::nullopt;
  }
  TextCaret c;
  c.offset = offset;
  c.password = focusedPassword_;
  const std::string bus = busNameOf(focused_);
  auto app = apps_.find(bus);
  if (app == apps_.end()) {
    const pid_t pid = static_cast<pid_t>(atspi_accessible_get_process_id(focused_, nullptr));
    // The toolkit is a property of the application object only.
    AtspiAccessible* application = atspi_accessible_get_application(focused_, nullptr);
    gchar* toolkit = application != nullptr ? atspi_accessible_get_toolkit_name(application, nullptr) : nullptr;
    if (application != nullptr) g_object_unref(application);
    app = apps_.emplace(bus, std::make_pair(pid, std::string(toolkit != nullptr ? toolkit : ""))).first;
    g_free(toolkit);
  }
  c.pid = app->second.first;
  // GTK answers in its logical pixels; other toolkits are taken at their word.
  c.scale = g_ascii_strcasecmp(app->second.second.c_str(), "gtk") == 0 ? scaleOf(c.pid) : 1;
  // At a line's end the width is 0: only x, y and the height are used.
  if (r == nullptr || r->height <= 0 || (r->x == 0 && r->y == 0)) {
    if (r != nullptr) g_free(r);
    lastMiss_ = CaretMiss::NoExtents;
    return std::nullopt;
  }
  c.at = Point{r->x * c.scale, r->y * c.scale};
  c.height = r->height * c.scale;
  g_free(r);
  lastMiss_ = CaretMiss::None;
  return c;
}

std::optional<int> AtspiCaret::gdkScaleOfProcess(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  if (!in) return std::nullopt;
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    const std::string_view entry(all.data() + start, end - start);
    if (entry.substr(0, 10) == "GDK_SCALE=") {
      const std::string value(entry.substr(10));
      char* stop = nullptr;
      const long v = std::strtol(value.c_str(), &stop, 10);
      // GTK ignores a value it cannot read, and so do we.
      if (stop != value.c_str() && *stop == '\0' && v >= 1 && v <= 16) return static_cast<int>(v);
      return std::nullopt;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<int> AtspiCaret::xsettingsWindowScale(Display* display) {
  if (display == nullptr) return std::nullopt;
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
  const Atom sel = XInternAtom(display, selection.c_str(), False);
  const Window owner = XGetSelectionOwner(display, sel);
  if (owner == 0) return std::nullopt;
  const Atom prop = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The owner may go away between the two calls: GDK is told to expect that error.
  GdkDisplay* gdk = gdk_x11_lookup_xdisplay(display);
  if (gdk != nullptr) gdk_x11_display_error_trap_push(gdk);
  const int status = XGetWindowProperty(display, owner, prop, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                                        &count, &after, &data);
  if (gdk != nullptr) gdk_x11_display_error_trap_pop_ignored(gdk);
  if (status != Success || data == nullptr) return std::nullopt;
  const std::vector<unsigned char> bytes(data, data + (format == 8 ? count : 0));
  XFree(data);
  if (bytes.size() < 12) return std::nullopt;
  const bool msb = bytes[0] != 0;
  auto card16 = [&](std::size_t at) -> std::uint32_t {
    return msb ? (bytes[at] << 8) | bytes[at + 1] : bytes[at] | (bytes[at + 1] << 8);
  };
  auto card32 = [&](std::size_t at) -> std::uint32_t {
    return msb ? (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]
               : bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
  };
  auto pad4 = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
  const std::uint32_t settings = card32(8);
  std::size_t at = 12;
  for (std::uint32_t i = 0; i < settings; ++i) {
    if (at + 4 > bytes.size()) return std::nullopt;
    const unsigned type8 = bytes[at];
    const std::size_t nameLen = card16(at + 2);
    const std::size_t nameAt = at + 4;
    at = nameAt + pad4(nameLen) + 4;  // the name, then the serial of its last change
    if (at > bytes.size()) return std::nullopt;
    const std::string name(reinterpret_cast<const char*>(bytes.data() + nameAt), nameLen);
    if (type8 == 0) {  // integer
      if (at + 4 > bytes.size()) return std::nullopt;
      const auto value = static_cast<std::int32_t>(card32(at));
      at += 4;
      if (name == "Gdk/WindowScalingFactor") {
        if (value >= 1 && value <= 16) return value;
        return std::nullopt;
      }
    } else if (type8 == 1) {  // string
      if (at + 4 > bytes.size()) return std::nullopt;
      at += 4 + pad4(card32(at));
    } else if (type8 == 2) {  // colour
      at += 8;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

int AtspiCaret::scaleOf(pid_t pid) {
  if (std::optional<int> own = gdkScaleOfProcess(pid)) return *own;
  if (std::optional<int> shared = xsettingsWindowScale(display_)) return *shared;
  return 1;
}

}  // namespace tlw::x11
