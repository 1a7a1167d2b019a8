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
  KeySequence keys(desktop_);
  for (std::int16_t i = 0; i < timeCount; ++i) {
    // Left is an extended key: without the flag some programs take it as keypad 4.
    keys.extended(kLeft, true).extended(kLeft, false);
  }
  keys.send();
}

void SyntheticKeys::insertBR() {
  clipboard_.clipInsert(state_.brText);
  // The user still holds Shift of Shift+Enter; the paste let it go, so press it again.
  KeySequence(desktop_).plain(kShift, false).plain(kShift, true).send();
}

}  // namespace tlw
