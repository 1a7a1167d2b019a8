// Integrity levels of the processes behind windows, the refusal of synthetic keys to a window
// above the program's level, and the icon's balloons.
#include "sim/sim_desktop.h"

namespace tlw::sim {

namespace {
constexpr std::uint32_t kMediumLevel = 0x2000;
}  // namespace

std::optional<std::uint32_t> SimDesktop::integrityLevel(WindowHandle window) {
  // An edit child belongs to the process of its top-level window.
  WindowHandle top = window;
  for (auto& e : editors_) {
    if (!e->destroyed_ && (e->handle() == window || e->focusHandle() == window)) top = e->handle();
  }
  if (programWindow(window)) top = WindowHandle::None;
  if (top != WindowHandle::None && unreadableIntegrity_.count(top)) return std::nullopt;
  auto it = integrity_.find(top);
  return it == integrity_.end() ? kMediumLevel : it->second;
}

bool SimDesktop::refusesSyntheticKeys(WindowHandle foreground) const {
  if (foreground == WindowHandle::None) return false;
  auto unreadable = unreadableIntegrity_.find(foreground);
  if (unreadable != unreadableIntegrity_.end()) return unreadable->second;
  auto own = integrity_.find(WindowHandle::None);
  auto theirs = integrity_.find(foreground);
  const std::uint32_t ownLevel = own == integrity_.end() ? kMediumLevel : own->second;
  const std::uint32_t theirLevel = theirs == integrity_.end() ? kMediumLevel : theirs->second;
  return theirLevel > ownLevel;
}

bool SimDesktop::takeRefusedKeys() {
  const bool refused = keysRefused_;
  keysRefused_ = false;
  return refused;
}

void SimDesktop::showTrayBalloon(const std::u16string& title, const std::u16string& text) {
  if (!trayPresent_) fault("a balloon without a notification icon");
  balloons_.push_back({title, text});
}

}  // namespace tlw::sim
