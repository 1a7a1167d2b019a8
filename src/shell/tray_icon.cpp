#include "shell/tray_icon.h"

namespace tlw {

TrayIcon::TrayIcon(WindowPort& windows, ShellPort& shell, Completion& typing, SettingsMenuController& menu)
    : windows_(windows), shell_(shell), typing_(typing), menu_(menu) {}

void TrayIcon::addTrayIcon(WindowHandle window, const std::u16string& tip) {
  window_ = window;
  shownTip_ = tip;
  added_ = true;
  shell_.showTray(TrayView{}.withTip(tip));  // a failure leaves the program running without an icon
}

void TrayIcon::deleteTrayIcon() {
  if (!added_) return;
  added_ = false;
  shell_.showTray(TrayView{}.withRemoval());
}

namespace {

// The shell's own windows that a click on the notification area activates (Windows' task bar and
// its overflow area, Wine's stand-alone tray).
bool isShellTrayClass(const std::u16string& cls) {
  return cls == u"Shell_TrayWnd" || cls == u"Shell_SecondaryTrayWnd" || cls == u"NotifyIconOverflowWindow" ||
         cls == u"TopLevelWindowForOverflowXamlIsland" || cls == u"__winex11_standalone_tray";
}

}  // namespace

bool TrayIcon::isUserWindow(WindowHandle w) {
  if (w == WindowHandle::None || w == windows_.ownWindow(OwnWindow::List) ||
      w == windows_.ownWindow(OwnWindow::Popup))
    return false;
  return !isShellTrayClass(windows_.applicationOf(w).windowClass);
}

void TrayIcon::onTrayEvent(TrayEvent event) {
  // The pointer passes over the icon before any click, while the user's window still has the
  // foreground; the click itself hands it to the shell. Remember the user's window on the way.
  const WindowHandle fg = windows_.front().window;
  if (isUserWindow(fg)) userWindow_ = fg;
  if (added_ && tipFor_) {
    const std::u16string tip = tipFor_(userWindow_);
    if (tip != shownTip_) {
      shownTip_ = tip;
      shell_.showTray(TrayView{}.withTip(tip));
    }
  }
  if (event == TrayEvent::MenuRequest) openMenu();
}

void TrayIcon::openMenu() {
  // Opening the menu abandons whatever completion was in progress, chosen item or not.
  typing_.abandonContext();

  const WindowHandle owner = window_ != WindowHandle::None ? window_ : windows_.ownWindow(OwnWindow::List);
  const WindowHandle before = userWindow_;
  // Without the foreground the menu would not close when the user clicks elsewhere.
  windows_.bringToFront(owner);
  Point at;
  windows_.pointerPosition(at);
  const int id = shell_.showMenu(owner, menu_.build(), at);
  // Hand the foreground back, so that what the item does (a title flash) meets the window the
  // user was working in rather than our hidden one or the task bar.
  if (before != WindowHandle::None) windows_.bringToFront(before);  // false when it is gone
  if (id != kMenuNone) menu_.click(id);
}

}  // namespace tlw
