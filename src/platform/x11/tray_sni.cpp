#include "platform/x11/tray_sni.h"

#include <cairo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>

#include "core/text.h"

namespace tlw::x11 {

namespace {

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
// A host that asked for the menu and then never reports a click or the closing.
constexpr unsigned kServeBoundMs = 60000;
// The core answers a menu request at once; this only frees held calls if it does not.
constexpr unsigned kRequestBoundMs = 2000;

constexpr char kXml[] =
    "<node>"
    " <interface name='org.kde.StatusNotifierItem'>"
    "  <property name='Category' type='s' access='read'/>"
    "  <property name='Id' type='s' access='read'/>"
    "  <property name='Title' type='s' access='read'/>"
    "  <property name='Status' type='s' access='read'/>"
    "  <property name='WindowId' type='i' access='read'/>"
    "  <property name='IconName' type='s' access='read'/>"
    "  <property name='IconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='OverlayIconName' type='s' access='read'/>"
    "  <property name='OverlayIconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='AttentionIconName' type='s' access='read'/>"
    "  <property name='AttentionIconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='AttentionMovieName' type='s' access='read'/>"
    "  <property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "  <property name='ItemIsMenu' type='b' access='read'/>"
    "  <property name='Menu' type='o' access='read'/>"
    "  <property name='IconThemePath' type='s' access='read'/>"
    "  <method name='ContextMenu'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "  <method name='Activate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "  <method name='SecondaryActivate'><arg name='x' type='i' direction='in'/><arg name='y' type='i' direction='in'/></method>"
    "  <method name='Scroll'><arg name='delta' type='i' direction='in'/><arg name='orientation' type='s' direction='in'/></method>"
    "  <signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewAttentionIcon'/>"
    "  <signal name='NewOverlayIcon'/><signal name='NewToolTip'/>"
    "  <signal name='NewStatus'><arg name='status' type='s'/></signal>"
    " </interface>"
    " <interface name='com.canonical.dbusmenu'>"
    "  <property name='Version' type='u' access='read'/>"
    "  <property name='TextDirection' type='s' access='read'/>"
    "  <property name='Status' type='s' access='read'/>"
    "  <property name='IconThemePath' type='as' access='read'/>"
    "  <method name='GetLayout'>"
    "   <arg type='i' name='parentId' direction='in'/><arg type='i' name='recursionDepth' direction='in'/>"
    "   <arg type='as' name='propertyNames' direction='in'/>"
    "   <arg type='u' name='revision' direction='out'/><arg type='(ia{sv}av)' name='layout' direction='out'/>"
    "  </method>"
    "  <method name='GetGroupProperties'>"
    "   <arg type='ai' name='ids' direction='in'/><arg type='as' name='propertyNames' direction='in'/>"
    "   <arg type='a(ia{sv})' name='properties' direction='out'/>"
    "  </method>"
    "  <method name='GetProperty'>"
    "   <arg type='i' name='id' direction='in'/><arg type='s' name='name' direction='in'/>"
    "   <arg type='v' name='value' direction='out'/>"
    "  </method>"
    "  <method name='Event'>"
    "   <arg type='i' name='id' direction='in'/><arg type='s' name='eventId' direction='in'/>"
    "   <arg type='v' name='data' direction='in'/><arg type='u' name='timestamp' direction='in'/>"
    "  </method>"
    "  <method name='EventGroup'>"
    "   <arg type='a(isvu)' name='events' direction='in'/><arg type='ai' name='idErrors' direction='out'/>"
    "  </method>"
    "  <method name='AboutToShow'>"
    "   <arg type='i' name='id' direction='in'/><arg type='b' name='needUpdate' direction='out'/>"
    "  </method>"
    "  <method name='AboutToShowGroup'>"
    "   <arg type='ai' name='ids' direction='in'/><arg type='ai' name='updatesNeeded' direction='out'/>"
    "   <arg type='ai' name='idErrors' direction='out'/>"
    "  </method>"
    "  <signal name='ItemsPropertiesUpdated'><arg type='a(ia{sv})'/><arg type='a(ias)'/></signal>"
    "  <signal name='LayoutUpdated'><arg type='u' name='revision'/><arg type='i' name='parent'/></signal>"
    "  <signal name='ItemActivationRequested'><arg type='i' name='id'/><arg type='u' name='timestamp'/></signal>"
    " </interface>"
    "</node>";

GDBusNodeInfo* nodeInfo() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
  return info;
}

// The program's icon, drawn: "</>" on a blue square, as ARGB32 in network byte order.
GVariant* iconPixmaps() {
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  for (const int size : {22, 44}) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    const double r = size / 6.0;
    cairo_new_sub_path(cr);
    cairo_arc(cr, size - r, r, r, -G_PI / 2, 0);
    cairo_arc(cr, size - r, size - r, r, 0, G_PI / 2);
    cairo_arc(cr, r, size - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.16, 0.42, 0.69);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, size / 11.0);
    const double s = size / 22.0;
    cairo_move_to(cr, 7 * s, 6 * s);
    cairo_line_to(cr, 3 * s, 11 * s);
    cairo_line_to(cr, 7 * s, 16 * s);
    cairo_move_to(cr, 15 * s, 6 * s);
    cairo_line_to(cr, 19 * s, 11 * s);
    cairo_line_to(cr, 15 * s, 16 * s);
    cairo_move_to(cr, 12.5 * s, 5 * s);
    cairo_line_to(cr, 9.5 * s, 17 * s);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::string argb;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        std::uint32_t pixel = 0;
        std::copy_n(data + y * stride + x * 4, 4, reinterpret_cast<unsigned char*>(&pixel));
        for (const int shift : {24, 16, 8, 0}) argb.push_back(static_cast<char>((pixel >> shift) & 0xff));
      }
    }
    cairo_surface_destroy(surface);
    g_variant_builder_add(&pixmaps, "(ii@ay)", size, size,
                          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
  }
  return g_variant_builder_end(&pixmaps);
}

GVariant* noPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

std::vector<std::string> strings(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter it;
  const char* s = nullptr;
  g_variant_iter_init(&it, array);
  while (g_variant_iter_next(&it, "&s", &s)) out.emplace_back(s);
  return out;
}

void methodCall(GDBusConnection*, const char*, const char*, const char* interface, const char* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  static_cast<SniItem*>(self)->onMethod(interface, method, parameters, invocation);
}

GVariant* propertyGet(GDBusConnection*, const char*, const char*, const char* interface, const char* property,
                      GError**, gpointer self) {
  return static_cast<SniItem*>(self)->onProperty(interface, property);
}

const GDBusInterfaceVTable kVtable = {methodCall, propertyGet, nullptr, {}};

}  // namespace

SniItem::SniItem(GDBusConnection* bus, Events events, Log log)
    : bus_(bus), events_(std::move(events)), log_(std::move(log)) {
  g_object_ref(bus_);
  nodes_.emplace_back();
  nodes_[0].submenu = true;
}

SniItem::~SniItem() {
  if (serving_ != nullptr) g_main_loop_quit(serving_);
  if (requestTimeout_ != 0) g_source_remove(requestTimeout_);
  answerWaiting();
  if (watcherWatch_ != 0) g_bus_unwatch_name(watcherWatch_);
  if (nameOwner_ != 0) g_bus_unown_name(nameOwner_);
  if (itemObject_ != 0) g_dbus_connection_unregister_object(bus_, itemObject_);
  if (menuObject_ != 0) g_dbus_connection_unregister_object(bus_, menuObject_);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

bool SniItem::start(const std::u16string& tip) {
  tip_ = utf16ToUtf8(tip);
  startedUs_ = static_cast<std::uint64_t>(g_get_monotonic_time());
  GError* error = nullptr;
  itemObject_ = g_dbus_connection_register_object(bus_, kItemPath, g_dbus_node_info_lookup_interface(nodeInfo(), kItemInterface),
                                                  &kVtable, this, nullptr, &error);
  if (itemObject_ != 0)
    menuObject_ = g_dbus_connection_register_object(bus_, kMenuPath, g_dbus_node_info_lookup_interface(nodeInfo(), kMenuInterface),
                                                    &kVtable, this, nullptr, &error);
  if (error != nullptr) {
    log_(std::string("desktop: tray item not exported: ") + error->message);
    g_error_free(error);
    return false;
  }
  busName_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  nameOwner_ = g_bus_own_name_on_connection(
      bus_, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const char*, gpointer self) { static_cast<SniItem*>(self)->onNameAcquired(); },
      [](GDBusConnection*, const char* name, gpointer self) {
        static_cast<SniItem*>(self)->log_(std::string("desktop: tray item name lost: ") + name);
      },
      this, nullptr);
  watcherWatch_ = g_bus_watch_name_on_connection(
      bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, gpointer self) { static_cast<SniItem*>(self)->onWatcher(true); },
      [](GDBusConnection*, const char*, gpointer self) { static_cast<SniItem*>(self)->onWatcher(false); }, this,
      nullptr);
  return true;
}

void SniItem::onNameAcquired() {
  nameAcquired_ = true;
  registerWithWatcher();
}

void SniItem::onWatcher(bool present) {
  watcherPresent_ = present;
  if (present) {
    if (watcherLost_) startedUs_ = static_cast<std::uint64_t>(g_get_monotonic_time());  // a watcher that came back
    registerWithWatcher();
    return;
  }
  registered_ = false;
  watcherLost_ = true;
  log_("desktop: tray watcher absent");
  if (events_.watcherPresent) events_.watcherPresent(false);
}

void SniItem::registerWithWatcher() {
  if (!nameAcquired_ || !watcherPresent_) return;
  g_dbus_connection_call(
      bus_, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", busName_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) g_variant_unref(reply);
        static_cast<SniItem*>(self)->onRegisterReply(reply != nullptr, error != nullptr ? error->message : "");
        if (error != nullptr) g_error_free(error);
      },
      this);
}

void SniItem::onRegisterReply(bool ok, const std::string& error) {
  if (!ok) {
    log_("desktop: tray item not registered: " + error);
    return;
  }
  registered_ = true;
  const auto ms = (static_cast<std::uint64_t>(g_get_monotonic_time()) - startedUs_) / 1000;
  log_("desktop: tray item registered as " + busName_ + " (" + std::to_string(ms) + " ms after the item or the watcher came)");
  if (events_.watcherPresent) events_.watcherPresent(true);
}

void SniItem::setTip(const std::u16string& tip) {
  const std::string t = utf16ToUtf8(tip);
  if (t == tip_) return;
  tip_ = t;
  emitItemSignal("NewToolTip");
}

void SniItem::emitItemSignal(const char* name) {
  g_dbus_connection_emit_signal(bus_, nullptr, kItemPath, kItemInterface, name, nullptr, nullptr);
}

std::optional<Point> SniItem::takeMenuPoint() {
  std::optional<Point> p = menuPoint_;
  menuPoint_.reset();
  if (g_get_monotonic_time() - menuPointAt_ > kRequestBoundMs * 1000) return std::nullopt;
  return p;
}

GVariant* SniItem::onProperty(const char* interface, const char* property) {
  const std::string p = property;
  if (std::string(interface) == kMenuInterface) {
    if (p == "Version") return g_variant_new_uint32(3);
    if (p == "TextDirection") return g_variant_new_string("ltr");
    if (p == "Status") return g_variant_new_string("normal");
    if (p == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    return nullptr;
  }
  if (p == "Category") return g_variant_new_string("ApplicationStatus");
  if (p == "Id") return g_variant_new_string("tagloomweaver");
  if (p == "Title") return g_variant_new_string("Tagloomweaver");
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconPixmap") return iconPixmaps();
  if (p == "OverlayIconPixmap" || p == "AttentionIconPixmap") return noPixmaps();
  if (p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName" || p == "AttentionMovieName" ||
      p == "IconThemePath")
    return g_variant_new_string("");
  if (p == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", noPixmaps(), tip_.c_str(), "");
  if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);  // a left click is Activate
  if (p == "Menu") return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

void SniItem::onMethod(const char* interface, const char* method, GVariant* parameters,
                       GDBusMethodInvocation* invocation) {
  const std::string m = method;
  if (std::string(interface) == kItemInterface) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    gint32 x = 0, y = 0;
    if (m == "Activate" || m == "SecondaryActivate") {
      log_("desktop: tray " + m);
      if (events_.trayEvent) events_.trayEvent(TrayClick::Pointer);
    } else if (m == "ContextMenu") {
      g_variant_get(parameters, "(ii)", &x, &y);
      log_("desktop: tray ContextMenu at " + std::to_string(x) + "," + std::to_string(y));
      menuPoint_ = Point{x, y};
      menuPointAt_ = g_get_monotonic_time();
      if (events_.trayEvent) events_.trayEvent(TrayClick::Menu);
    }
    return;
  }
  if (m == "GetLayout") {
    gint32 parent = 0, depth = -1;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    const std::vector<std::string> wanted = strings(names);
    g_variant_unref(names);
    if (menuRequested_ && parent == 0) {
      g_object_ref(invocation);
      g_object_set_data_full(G_OBJECT(invocation), "tlw-depth", GINT_TO_POINTER(depth), nullptr);
      waiting_.push_back(invocation);
      g_object_unref(invocation);
      return;
    }
    if (parent < 0 || parent >= static_cast<int>(nodes_.size())) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error", "no such item");
      return;
    }
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(u@(ia{sv}av))", revision_, layoutOf(parent, depth, wanted)));
  } else if (m == "GetGroupProperties") {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    const std::vector<std::string> wanted = strings(names);
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    GVariantIter it;
    gint32 id = 0;
    g_variant_iter_init(&it, ids);
    while (g_variant_iter_next(&it, "i", &id))
      if (id >= 0 && id < static_cast<int>(nodes_.size()))
        g_variant_builder_add(&out, "(i@a{sv})", id, propertiesOf(id, wanted));
    g_variant_unref(ids);
    g_variant_unref(names);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out)));
  } else if (m == "GetProperty") {
    gint32 id = 0;
    const char* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    GVariant* props = id >= 0 && id < static_cast<int>(nodes_.size()) ? propertiesOf(id, {name}) : nullptr;
    GVariant* value = props != nullptr ? g_variant_lookup_value(props, name, nullptr) : nullptr;
    if (props != nullptr) g_variant_unref(g_variant_ref_sink(props));
    if (value == nullptr) {
      g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error", "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (m == "Event") {
    gint32 id = 0;
    const char* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    const std::string e = event;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    menuEvent(id, e);
  } else if (m == "EventGroup") {
    GVariantIter* it = nullptr;
    g_variant_get(parameters, "(a(isvu))", &it);
    gint32 id = 0;
    const char* event = nullptr;
    std::vector<std::pair<int, std::string>> events;
    while (g_variant_iter_next(it, "(i&svu)", &id, &event, nullptr, nullptr)) events.emplace_back(id, event);
    g_variant_iter_free(it);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    for (const auto& [i, e] : events) menuEvent(i, e);
  } else if (m == "AboutToShow") {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    if (id != 0 || serving_ != nullptr) {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
      return;
    }
    g_object_ref(invocation);
    waiting_.push_back(invocation);
    g_object_unref(invocation);
    requestMenu();
  } else if (m == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                                                    g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

void SniItem::requestMenu() {
  if (menuRequested_) return;
  menuRequested_ = true;
  requestTimeout_ = g_timeout_add(
      kRequestBoundMs,
      [](gpointer p) -> gboolean {
        auto* self = static_cast<SniItem*>(p);
        self->requestTimeout_ = 0;
        self->menuRequested_ = false;
        self->queuedClick_.reset();
        self->log_("desktop: tray menu asked for, but no menu came");
        self->answerWaiting();
        return G_SOURCE_REMOVE;
      },
      this);
  // From the loop, not from inside the bus call: the core opens its menu from here.
  g_idle_add(
      [](gpointer p) -> gboolean {
        auto* self = static_cast<SniItem*>(p);
        if (self->menuRequested_ && self->events_.trayEvent) self->events_.trayEvent(TrayClick::Menu);
        return G_SOURCE_REMOVE;
      },
      this);
}

void SniItem::menuEvent(int id, const std::string& event) {
  if (event == "clicked") {
    if (id <= 0 || id >= static_cast<int>(nodes_.size()) || nodes_[static_cast<std::size_t>(id)].submenu ||
        nodes_[static_cast<std::size_t>(id)].separator)
      return;
    const int coreId = nodes_[static_cast<std::size_t>(id)].coreId;
    log_("desktop: tray menu clicked " + std::to_string(id) + " (" + nodes_[static_cast<std::size_t>(id)].label + ")");
    if (serving_ != nullptr) {
      chosen_ = coreId;
      g_main_loop_quit(serving_);
      return;
    }
    // A row the host still shows from an earlier opening: the core builds its menu anew and
    // takes the row by its id.
    queuedClick_ = coreId;
    requestMenu();
  } else if (event == "closed" && id == 0 && serving_ != nullptr) {
    g_main_loop_quit(serving_);
  }
}

void SniItem::addNodes(const std::vector<MenuEntry>& entries, int parent) {
  for (const MenuEntry& e : entries) {
    // Hidden rows are left out, as the Windows menu leaves them out.
    if (!e.visible) continue;
    Node n;
    n.coreId = e.children.empty() && e.caption != u"-" ? e.id : 0;
    n.separator = e.caption == u"-";
    n.label = n.separator ? "" : utf16ToUtf8(e.caption);
    n.enabled = e.enabled;
    n.submenu = !e.children.empty();
    n.toggle = e.radio ? 2 : e.checked ? 1 : 0;
    n.checked = e.checked;
    const int id = static_cast<int>(nodes_.size());
    nodes_.push_back(n);
    nodes_[static_cast<std::size_t>(parent)].children.push_back(id);
    if (n.submenu) addNodes(e.children, id);
  }
}

int SniItem::serveMenu(const std::vector<MenuEntry>& entries) {
  nodes_.clear();
  nodes_.emplace_back();
  nodes_[0].submenu = true;
  addNodes(entries, 0);
  ++revision_;
  menuRequested_ = false;
  if (requestTimeout_ != 0) g_source_remove(requestTimeout_);
  requestTimeout_ = 0;
  g_dbus_connection_emit_signal(bus_, nullptr, kMenuPath, kMenuInterface, "LayoutUpdated",
                                g_variant_new("(ui)", revision_, 0), nullptr);
  if (queuedClick_) {
    const int id = *queuedClick_;
    queuedClick_.reset();
    answerWaiting();
    // The row must still be there and enabled in the menu as it is now.
    for (const Node& n : nodes_)
      if (n.coreId == id && id != 0 && n.enabled) {
        log_("desktop: menu closed, chose " + std::to_string(id));
        return id;
      }
    log_("desktop: menu closed, chose 0");
    return 0;
  }
  for (const Node& n : nodes_)
    if (!n.separator && &n != &nodes_[0]) log_("desktop: menu row: " + n.label);
  answerWaiting();
  log_("desktop: menu open (tray host)");
  chosen_ = 0;
  serving_ = g_main_loop_new(nullptr, FALSE);
  const unsigned bound = g_timeout_add(
      kServeBoundMs,
      [](gpointer p) -> gboolean {
        auto* self = static_cast<SniItem*>(p);
        self->log_("desktop: tray host reported nothing; menu taken as closed");
        g_main_loop_quit(self->serving_);
        return G_SOURCE_REMOVE;
      },
      this);
  g_main_loop_run(serving_);
  if (g_main_context_find_source_by_id(nullptr, bound) != nullptr) g_source_remove(bound);
  g_main_loop_unref(serving_);
  serving_ = nullptr;
  log_("desktop: menu closed, chose " + std::to_string(chosen_));
  return chosen_;
}

void SniItem::answerWaiting() {
  std::vector<GDBusMethodInvocation*> calls;
  calls.swap(waiting_);
  for (GDBusMethodInvocation* call : calls) {
    if (std::string(g_dbus_method_invocation_get_method_name(call)) == "AboutToShow") {
      g_dbus_method_invocation_return_value(call, g_variant_new("(b)", TRUE));
    } else {
      const int depth = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(call), "tlw-depth"));
      g_dbus_method_invocation_return_value(call, g_variant_new("(u@(ia{sv}av))", revision_, layoutOf(0, depth, {})));
    }
  }
}

GVariant* SniItem::propertiesOf(int id, const std::vector<std::string>& names) const {
  const Node& n = nodes_[static_cast<std::size_t>(id)];
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  auto want = [&](const char* name) {
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
  };
  if (n.separator) {
    if (want("type")) g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
  } else if (id != 0) {
    if (want("label")) g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(n.label.c_str()));
    if (!n.enabled && want("enabled")) g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(FALSE));
    if (n.toggle != 0 && want("toggle-type"))
      g_variant_builder_add(&props, "{sv}", "toggle-type", g_variant_new_string(n.toggle == 2 ? "radio" : "checkmark"));
    if (n.toggle != 0 && want("toggle-state"))
      g_variant_builder_add(&props, "{sv}", "toggle-state", g_variant_new_int32(n.checked ? 1 : 0));
  }
  if (n.submenu && want("children-display"))
    g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
  return g_variant_builder_end(&props);
}

GVariant* SniItem::layoutOf(int id, int depth, const std::vector<std::string>& names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0)
    for (const int child : nodes_[static_cast<std::size_t>(id)].children)
      g_variant_builder_add(&children, "v", layoutOf(child, depth < 0 ? -1 : depth - 1, names));
  return g_variant_new("(i@a{sv}@av)", id, propertiesOf(id, names), g_variant_builder_end(&children));
}

}  // namespace tlw::x11
