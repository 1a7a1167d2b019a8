#include "output/synthetic_keys.h"

#include "core/key_codes.h"

namespace tlw {

SyntheticKeys::SyntheticKeys(KeyboardPort& keyboard, KeyPoller& poller, ClipboardInserter& clipboard,
                             const Options& options)
    : own_(keyboard, poller), clipboard_(clipboard), options_(options) {}

void SyntheticKeys::pushLeftKey(std::int16_t timeCount) { own_.moveLeft(timeCount); }

void SyntheticKeys::insertBR() {
  if (!clipboard_.clipInsert(lineBreakText(options_.lineBreak))) return;
  // The user still holds Shift of Shift+Enter; the paste let it go, so press it again.
  KeySequence keys = own_.sequence();
  keys.plain(vk::Shift, false).plain(vk::Shift, true);
  own_.send(keys);
}

}  // namespace tlw
