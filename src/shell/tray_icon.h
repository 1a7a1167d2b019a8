// The notification-area icon and the menu it opens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "completion/typing_machine.h"
#include "platform/desktop.h"
#include "shell/settings_menu.h"

namespace tlw {

// The pointer over the icon; only the right button's release opens the menu.
enum class TrayEvent : std::uint8_t { Pointer, MenuRequest };

class TrayIcon {
 public:
  TrayIcon(WindowPort& windows, ShellPort& shell, Completion& typing, SettingsMenuController& menu);
  // Any desktop that plays all these roles (the program's, or a test's).
  template <class D>
  TrayIcon(D& desktop, Completion& typing, SettingsMenuController& menu)
      : TrayIcon(static_cast<WindowPort&>(desktop), static_cast<ShellPort&>(desktop), typing, menu) {}
  void addTrayIcon(WindowHandle window, const std::u16string& tip);
  void deleteTrayIcon();
  void onTrayEvent(TrayEvent event);

  bool added() const { return added_; }
  // The user's window that was in front when the pointer last came to the icon.
  WindowHandle userWindow() const { return userWindow_; }
  // The tip for the user's window in front, asked whenever the pointer comes to the icon.
  void setTipFor(std::function<std::u16string(WindowHandle)> tipFor) { tipFor_ = std::move(tipFor); }

 private:
  void openMenu();
  // A window of the user's: not one of ours, not the shell's notification area.
  bool isUserWindow(WindowHandle w);

  WindowPort& windows_;
  ShellPort& shell_;
  Completion& typing_;
  SettingsMenuController& menu_;
  WindowHandle window_ = WindowHandle::None;
  std::u16string shownTip_;
  std::function<std::u16string(WindowHandle)> tipFor_;
  bool added_ = false;
  WindowHandle userWindow_ = WindowHandle::None;  // foreground at the last icon event that had one of the user's
};

}  // namespace tlw
