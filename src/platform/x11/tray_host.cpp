#include "platform/x11/tray_host.h"

#include <gtk/gtk.h>

#include "core/text.h"
#include "platform/x11/tray_sni.h"

namespace tlw::x11 {

namespace {

GdkPixbuf* drawnIcon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.16, 0.42, 0.69);
  cairo_rectangle(cr, 0, 0, size, size);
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
  cairo_stroke(cr);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

}  // namespace

TrayHost::TrayHost(std::function<void(TrayClick)> trayEvent, Log log)
    : trayEvent_(std::move(trayEvent)), log_(std::move(log)) {
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus_ == nullptr) {
    log_(std::string("desktop: no session bus: ") + (error != nullptr ? error->message : "?"));
    if (error != nullptr) g_error_free(error);
  }
}

TrayHost::~TrayHost() {
  remove();
  if (bus_ != nullptr) g_object_unref(bus_);
}

bool TrayHost::add(const std::u16string& tip) {
  tip_ = tip;
  if (added_) {
    setTip(tip);
    return true;
  }
  added_ = true;
  if (bus_ != nullptr) {
    SniItem::Events events;
    events.trayEvent = trayEvent_;
    // Without a watcher no host shows the item: the XEmbed icon stands in until one comes.
    events.watcherPresent = [this](bool present) { useXembed(!present); };
    item_ = std::make_unique<SniItem>(bus_, std::move(events), log_);
    if (item_->start(tip)) return true;
    item_.reset();
  }
  useXembed(true);
  return icon_ != nullptr;
}

void TrayHost::useXembed(bool on) {
  if (!added_) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (on && icon_ == nullptr) {
    GdkPixbuf* pixbuf = drawnIcon(22);
    icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    gtk_status_icon_set_title(icon_, "Tagloomweaver");
    gtk_status_icon_set_tooltip_text(icon_, utf16ToUtf8(tip_).c_str());
    g_signal_connect(icon_, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer self) {
                       auto* me = static_cast<TrayHost*>(self);
                       if (me->trayEvent_) me->trayEvent_(TrayClick::Pointer);
                     }),
                     this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer self) {
                       auto* me = static_cast<TrayHost*>(self);
                       if (me->trayEvent_) me->trayEvent_(TrayClick::Menu);
                     }),
                     this);
    g_signal_connect(icon_, "notify::embedded", G_CALLBACK(+[](GObject* icon, GParamSpec*, gpointer self) {
                       const bool embedded = gtk_status_icon_is_embedded(GTK_STATUS_ICON(icon));
                       static_cast<TrayHost*>(self)->log_(embedded ? "desktop: tray icon docked (XEmbed)"
                                                                   : "desktop: tray icon undocked (XEmbed)");
                     }),
                     this);
    log_("desktop: tray icon added (XEmbed)");
  } else if (!on && icon_ != nullptr) {
    g_object_unref(icon_);
    icon_ = nullptr;
    log_("desktop: tray icon on the watcher; XEmbed icon removed");
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void TrayHost::setTip(const std::u16string& tip) {
  if (tip != tip_) log_("desktop: tray tip: " + utf16ToUtf8(tip));
  tip_ = tip;
  if (item_) item_->setTip(tip);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (icon_ != nullptr) gtk_status_icon_set_tooltip_text(icon_, utf16ToUtf8(tip).c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void TrayHost::remove() {
  if (!added_) return;
  useXembed(false);
  added_ = false;
  item_.reset();
}

void TrayHost::balloon(const std::u16string& title, const std::u16string& text) {
  if (bus_ == nullptr) {
    log_("desktop: balloon not shown (no session bus): " + utf16ToUtf8(title) + ": " + utf16ToUtf8(text));
    return;
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  const std::string summary = utf16ToUtf8(title), body = utf16ToUtf8(text);
  // A service that is not there answers at once (ServiceUnknown); no wait either way.
  auto* logged = new std::pair<Log, std::string>(log_, summary + ": " + body);
  g_dbus_connection_call(
      bus_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify",
      g_variant_new("(susssasa{sv}i)", "Tagloomweaver", 0u, "dialog-warning", summary.c_str(), body.c_str(), nullptr,
                    &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer p) {
        auto* what = static_cast<std::pair<Log, std::string>*>(p);
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) {
          guint32 id = 0;
          g_variant_get(reply, "(u)", &id);
          what->first("desktop: balloon shown as notification " + std::to_string(id));
          g_variant_unref(reply);
        } else {
          what->first("desktop: balloon not shown (" + std::string(error != nullptr ? error->message : "?") +
                      "): " + what->second);
          if (error != nullptr) g_error_free(error);
        }
        delete what;
      },
      logged);
}

bool TrayHost::menuWanted() const { return item_ && item_->menuWanted(); }

int TrayHost::serveMenu(const std::vector<MenuEntry>& entries) { return item_ ? item_->serveMenu(entries) : 0; }

std::optional<Point> TrayHost::takeMenuPoint() { return item_ ? item_->takeMenuPoint() : std::nullopt; }

const char* TrayHost::mode() const {
  if (item_ && item_->registered()) return "sni";
  if (icon_ != nullptr) return "xembed";
  return "none";
}

}  // namespace tlw::x11
