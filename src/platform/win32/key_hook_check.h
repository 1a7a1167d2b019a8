// Whether Windows dropped the low-level key hook. Windows removes a hook whose procedure answered
// too slowly and says nothing; the keys simply stop coming. Raw input goes on seeing them, so
// keyboard input the system saw well after the hook's last event is the sign. Free of
// <windows.h>, so the decision is tested natively; the Win32 desktop asks it in a one-shot check
// armed by the first raw input after the previous check, never per key.
#pragma once

#include <cstdint>

namespace tlw::win32 {

// How long after that first input the check runs: never while nobody types, at most about once
// a second while typing, so a dropped hook is back within about a second of the next key.
inline constexpr std::uint32_t kHookCheckDelayMs = 1000;
// A live hook sees an event within milliseconds of the system; this much later means gone.
inline constexpr std::uint64_t kHookLagMs = 250;

// lastInput: the time of the last raw keyboard input; hookLastEvent: that of the hook's last
// event (0 before the first). The hook may be ahead (it sees the program's own keys first).
constexpr bool keyHookDropped(std::uint64_t lastInput, std::uint64_t hookLastEvent) {
  return lastInput > hookLastEvent + kHookLagMs;
}

}  // namespace tlw::win32
