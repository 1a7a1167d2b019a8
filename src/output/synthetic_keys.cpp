#include "output/synthetic_keys.h"

#include "output/key_events.h"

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
    sendExtendedKey(desktop_, kLeft, true);
    sendExtendedKey(desktop_, kLeft, false);
  }
}

void SyntheticKeys::insertBR() {
  if (!clipboard_.clipInsert(state_.brText)) return;
  // The user still holds Shift of Shift+Enter; the paste let it go, so press it again.
  sendPlainKey(desktop_, kShift, false);
  sendPlainKey(desktop_, kShift, true);
}

}  // namespace tlw
