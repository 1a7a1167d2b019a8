#include "output/synthetic_keys.h"

#include "core/key_codes.h"
#include "output/key_events.h"

namespace tlw {

SyntheticKeys::SyntheticKeys(KeyboardPort& keyboard, KeyPoller& poller, ClipboardInserter& clipboard,
                             const Options& options)
    : keyboard_(keyboard), poller_(poller), clipboard_(clipboard), options_(options) {}

void SyntheticKeys::pushLeftKey(std::int16_t timeCount) {
  if (timeCount <= 0) return;
  poller_.addPreSpell(vk::Left);
  KeySequence keys(keyboard_);
  for (std::int16_t i = 0; i < timeCount; ++i) {
    // Left is an extended key: without the flag some programs take it as keypad 4.
    keys.extended(vk::Left, true).extended(vk::Left, false);
  }
  keys.send();
}

void SyntheticKeys::insertBR() {
  if (!clipboard_.clipInsert(lineBreakText(options_.lineBreak))) return;
  // The user still holds Shift of Shift+Enter; the paste let it go, so press it again.
  KeySequence(keyboard_).plain(vk::Shift, false).plain(vk::Shift, true).send();
}

}  // namespace tlw
