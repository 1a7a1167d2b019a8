#include "output/elevated_windows.h"

namespace tlw {

ElevatedWindows::ElevatedWindows(Desktop& desktop, const Options& options) : desktop_(desktop), options_(options) {}

bool ElevatedWindows::isAbove(WindowHandle window) {
  if (window == WindowHandle::None) return false;
  // Rights that cannot be read prove nothing; a refusal of keys still shows it.
  return desktop_.applicationOf(window).elevated;
}

void ElevatedWindows::tell(WindowHandle window) {
  if (!told_.insert(window).second) return;
  desktop_.log("elevated window: completion not attempted");
  desktop_.showTray(TrayView{}.withBalloon(u"Tagloomweaver", text(Text::ElevatedWindow, options_.language)));
}

bool ElevatedWindows::foregroundRefuses() {
  const WindowHandle fg = desktop_.front().window;
  if (fg == WindowHandle::None) return false;
  if (!refusing_.count(fg) && !isAbove(fg)) return false;
  tell(fg);
  return true;
}

bool ElevatedWindows::keysWereRefused() {
  if (!desktop_.takeRefusedKeys()) return false;
  const WindowHandle fg = desktop_.front().window;
  if (fg != WindowHandle::None) {
    refusing_.insert(fg);
    tell(fg);
  }
  return true;
}

}  // namespace tlw
