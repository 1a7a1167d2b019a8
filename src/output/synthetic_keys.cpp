#include "output/synthetic_keys.h"

namespace tlw {

namespace {
constexpr std::uint8_t kShift = 16, kLeft = 37;
}

SyntheticKeys::SyntheticKeys(Desktop& desktop, KeyPoller& poller, ClipboardInserter& clipboard,
                             CompletionState& state)
    : desktop_(desktop), poller_(poller), clipboard_(clipboard), state_(state) {}

void SyntheticKeys::pushLeftKey(std::int16_t timeCount) {
  if (timeCount <= 0) return;
  poller_.addPreSpell(kLeft);
  for (std::int16_t i = 0; i < timeCount; ++i) {
    // Left is an extended key: without the flag some programs take it as keypad 4.
    desktop_.keybdEvent(kLeft, static_cast<std::uint8_t>(desktop_.mapVirtualKey(kLeft)), keyflag::ExtendedKey);
    desktop_.keybdEvent(kLeft, static_cast<std::uint8_t>(desktop_.mapVirtualKey(kLeft)),
                        keyflag::ExtendedKey | keyflag::KeyUp);
  }
}

void SyntheticKeys::insertBR() {
  clipboard_.clipInsert(state_.brText);
  // The user still holds Shift of Shift+Enter; the paste let it go, so press it again.
  desktop_.keybdEvent(kShift, 0, keyflag::KeyUp);
  desktop_.keybdEvent(kShift, 0, 0);
}

}  // namespace tlw
