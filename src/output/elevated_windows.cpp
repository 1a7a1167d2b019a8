#include "output/elevated_windows.h"

namespace tlw {

ElevatedWindows::ElevatedWindows(Desktop& desktop, const Options& options) : desktop_(desktop), options_(options) {}

bool ElevatedWindows::isAbove(WindowHandle window) {
  if (window == WindowHandle::None) return false;
  const std::optional<std::uint32_t> theirs = desktop_.integrityLevel(window);
  const std::optional<std::uint32_t> own = desktop_.integrityLevel(WindowHandle::None);
  // A level that cannot be read proves nothing; a refusal of keys still shows it.
  return theirs && own && *theirs > *own;
}

void ElevatedWindows::tell(WindowHandle window) {
  if (!told_.insert(window).second) return;
  desktop_.log("elevated window: completion not attempted");
  desktop_.showTrayBalloon(u"Tagloomweaver", text(Text::ElevatedWindow, options_.language));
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
