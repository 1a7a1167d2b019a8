// The hotkey change dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "platform/desktop.h"

namespace tlw {

struct HotkeyRow {
  std::u16string text;
  std::uint8_t key = 0;  // virtual-key code
};

// The rows of Combo1, in order, with their keys.
const std::vector<HotkeyRow>& hotkeyDialogRows();

class HotkeyDialog {
 public:
  HotkeyDialog(ShellPort& shell, Settings& settings);
  void open(std::int16_t mode);  // shows the dialog (not modal), then setChangeMode(mode)
  void setChangeMode(std::int16_t cMode);
  void onCommand(int button);  // 1 = Command1, 2 = Command2
  void close();

  std::int16_t changeMode() const { return changeMode_; }
  const std::u16string& labelCaption() const { return label_; }

 private:
  void show();
  void change();

  ShellPort& shell_;
  Settings& settings_;
  std::int16_t changeMode_ = -1;
  std::u16string label_;
};

}  // namespace tlw
