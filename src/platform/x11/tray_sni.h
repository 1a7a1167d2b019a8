// The notification-area icon as a StatusNotifierItem on the session bus, with its menu as a
// com.canonical.dbusmenu object.
//
// The core builds its menu only when the user opens it (TrayClick::Menu, then showMenu),
// so the menu is served the same way: a host's AboutToShow of the root (or a click on a row the
// host still shows from an earlier opening) asks the core for its menu; the core's showMenu then
// lands in serveMenu, which publishes the rows, answers the host and waits, the GTK loop
// running, until the host reports a click or the menu's closing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;
typedef struct _GVariant GVariant;
typedef struct _GMainLoop GMainLoop;

namespace tlw::x11 {

// What the user did on the icon: the pointer at it (a left click), or a request for the menu.
enum class TrayClick : std::uint8_t { Pointer, Menu };

class SniItem {
 public:
  struct Events {
    std::function<void(TrayClick)> trayEvent;
    // The watcher came (true: the item is registered) or went (false).
    std::function<void(bool)> watcherPresent;
  };
  using Log = std::function<void(const std::string&)>;

  SniItem(GDBusConnection* bus, Events events, Log log);
  ~SniItem();
  SniItem(const SniItem&) = delete;
  SniItem& operator=(const SniItem&) = delete;

  // Puts the item on the bus (its name, its objects) and registers it whenever a watcher is there.
  bool start(const std::u16string& tip);
  void setTip(const std::u16string& tip);
  bool registered() const { return registered_; }

  // A host asked for the menu and the core is about to give it.
  bool menuWanted() const { return menuRequested_; }
  // Where the host asked for a context menu (ContextMenu's point), once, and only for the menu
  // that request opens.
  std::optional<Point> takeMenuPoint();
  // Serves the core's menu to the host that asked; the chosen entry's id, 0 when none.
  int serveMenu(const std::vector<MenuEntry>& entries);

  // Called from the D-Bus vtables.
  void onMethod(const char* interface, const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* onProperty(const char* interface, const char* property);
  void onNameAcquired();
  void onWatcher(bool present);
  void onRegisterReply(bool ok, const std::string& error);

 private:
  struct Node {
    int coreId = 0;
    std::string label;
    bool separator = false;
    bool enabled = true;
    bool submenu = false;
    int toggle = 0;  // 0 none, 1 checkmark, 2 radio
    bool checked = false;
    std::vector<int> children;
  };
  void addNodes(const std::vector<MenuEntry>& entries, int parent);
  GVariant* layoutOf(int id, int depth, const std::vector<std::string>& names) const;
  GVariant* propertiesOf(int id, const std::vector<std::string>& names) const;
  void requestMenu();
  void answerWaiting();
  void menuEvent(int id, const std::string& event);
  void emitItemSignal(const char* name);
  void registerWithWatcher();

  GDBusConnection* bus_;
  Events events_;
  Log log_;
  std::string busName_;
  unsigned itemObject_ = 0;
  unsigned menuObject_ = 0;
  unsigned nameOwner_ = 0;
  unsigned watcherWatch_ = 0;
  bool nameAcquired_ = false;
  bool watcherPresent_ = false;
  bool registered_ = false;
  bool watcherLost_ = false;
  std::uint64_t startedUs_ = 0;
  std::string tip_;
  // The menu as last published; node 0 is the root.
  std::vector<Node> nodes_;
  std::uint32_t revision_ = 1;
  bool menuRequested_ = false;
  unsigned requestTimeout_ = 0;
  std::vector<GDBusMethodInvocation*> waiting_;  // AboutToShow and GetLayout calls held until publishing
  std::optional<int> queuedClick_;  // core id of a row clicked while no menu was being served
  GMainLoop* serving_ = nullptr;
  int chosen_ = 0;
  std::optional<Point> menuPoint_;
  std::int64_t menuPointAt_ = 0;  // monotonic µs
};

}  // namespace tlw::x11
