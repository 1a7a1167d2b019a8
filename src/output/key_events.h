// The two kinds of synthetic key event the program sends: plain (scan code 0) and extended
// (scan code looked up for every event).
#pragma once

#include <cstdint>

#include "platform/desktop.h"

namespace tlw {

inline void sendPlainKey(KeyboardPort& desktop, std::uint8_t vk, bool down) {
  desktop.keybdEvent(vk, 0, down ? 0 : keyflag::KeyUp);
}

inline void sendExtendedKey(KeyboardPort& desktop, std::uint8_t vk, bool down) {
  auto scan = static_cast<std::uint8_t>(desktop.mapVirtualKey(vk));
  desktop.keybdEvent(vk, scan, down ? keyflag::ExtendedKey : (keyflag::ExtendedKey | keyflag::KeyUp));
}

}  // namespace tlw
