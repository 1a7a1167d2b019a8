// The user hotkeys' modifiers and keys, as the settings file stores them.
#pragma once

#include <cstdint>

namespace tlw {

struct HotkeySettings {
  std::int32_t cssHotkeyModifiers = 1;
  std::int16_t cssHotkeyKey = 83;
  std::int32_t attributeHotkeyModifiers = 1;
  std::int16_t attributeHotkeyKey = 65;
  std::int32_t onOffHotkeyModifiers = 6;
  std::int32_t onOffHotkeyKey = 90;
  std::int32_t exchangeHotkeyModifiers = 0;
  std::int16_t exchangeHotkeyKey = 93;
};

}  // namespace tlw
