// The paste keystroke for each paste method. A completion's insertion and wrap paste send it
// slightly differently on purpose (what they announce to the poller, and Shift after Ctrl+V).
#pragma once

#include <cstdint>

#include "keyboard/key_poller.h"
#include "platform/desktop.h"
#include "settings/options.h"

namespace tlw {

enum class PasteFlavour : std::uint8_t { Insertion, WrapPaste };

// Sends the keystroke, then lets pending messages run once.
void sendPasteKeys(KeyboardPort& keyboard, TimerPort& timers, KeyPoller& poller, const ModifierFlags& flags,
                   PasteMethod method, PasteFlavour flavour);

}  // namespace tlw
