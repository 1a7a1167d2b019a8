// Synthetic caret moves and the line-break insertion.
#pragma once

#include <cstdint>

#include "keyboard/key_poller.h"
#include "output/clipboard_inserter.h"
#include "output/key_events.h"
#include "platform/desktop.h"
#include "settings/options.h"

namespace tlw {

class SyntheticKeys {
 public:
  SyntheticKeys(KeyboardPort& keyboard, KeyPoller& poller, ClipboardInserter& clipboard, const Options& options);

  // A timeCount of 3 goes out as six events in one call; zero or less sends nothing.
  void pushLeftKey(std::int16_t timeCount);
  // Shift is released and pressed again only when clipInsert returns true.
  void insertBR();

 private:
  OwnKeys own_;
  ClipboardInserter& clipboard_;
  const Options& options_;
};

}  // namespace tlw
