// The hotkey change dialog.
#pragma once

#include <cstdint>

#include "hotkeys/hotkey_registry.h"
#include "platform/desktop.h"

namespace tlw {

class HotkeyDialog {
 public:
  HotkeyDialog(Desktop& desktop, HotkeyRegistry& hotkeys);
  void open(std::int16_t mode);  // shows the dialog (not modal), then setChangeMode(mode)
  void setChangeMode(std::int16_t cMode);
  void onCommand(int button);  // 1 = Command1, 2 = Command2
  void close();
};

}  // namespace tlw
