// The notification-area icon on X11: a StatusNotifierItem while a watcher is on the session bus,
// an XEmbed icon (GtkStatusIcon) otherwise, switching when the watcher comes or goes. Balloons
// are desktop notifications (org.freedesktop.Notifications) where a service answers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/x11/tray_sni.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GtkStatusIcon GtkStatusIcon;

namespace tlw::x11 {

class TrayHost {
 public:
  using Log = std::function<void(const std::string&)>;
  TrayHost(std::function<void(TrayClick)> trayEvent, Log log);
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  bool add(const std::u16string& tip);
  void setTip(const std::u16string& tip);
  void remove();
  void balloon(const std::u16string& title, const std::u16string& text);

  // The menu the core is about to show was asked for by a tray host on the bus: serve it there.
  bool menuWanted() const;
  int serveMenu(const std::vector<MenuEntry>& entries);
  // Where the tray asked for the menu, when it said (once).
  std::optional<Point> takeMenuPoint();

  // "sni", "xembed" or "none": how the icon shows now.
  const char* mode() const;

 private:
  void useXembed(bool on);

  std::function<void(TrayClick)> trayEvent_;
  Log log_;
  GDBusConnection* bus_ = nullptr;
  std::unique_ptr<SniItem> item_;
  GtkStatusIcon* icon_ = nullptr;
  std::u16string tip_;
  bool added_ = false;
  std::optional<Point> iconPoint_;
};

}  // namespace tlw::x11
