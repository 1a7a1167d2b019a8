// Synthetic caret moves and the line-break insertion.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "keyboard/key_poller.h"
#include "output/clipboard_inserter.h"
#include "platform/desktop.h"

namespace tlw {

class SyntheticKeys {
 public:
  SyntheticKeys(Desktop& desktop, KeyPoller& poller, ClipboardInserter& clipboard, CompletionState& state);

  void pushLeftKey(std::int16_t timeCount);
  void insertBR();

 private:
  Desktop& desktop_;
  KeyPoller& poller_;
  ClipboardInserter& clipboard_;
  CompletionState& state_;
};

}  // namespace tlw
