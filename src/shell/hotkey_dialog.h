// The hotkey change dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "platform/desktop.h"

namespace tlw {

struct HotkeyRow {
  std::u16string text;
  std::uint8_t key = 0;  // virtual-key code
};

// The rows of Combo1, in order, with their keys (the same keys in every language).
const std::vector<HotkeyRow>& hotkeyDialogRows(Language language = Language::Japanese);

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
  Language language() const { return settings_.options().language; }

  ShellPort& shell_;
  std::unique_ptr<HotkeyDialogWindow> window_;  // while the dialog is open
  Settings& settings_;
  std::int16_t changeMode_ = -1;
  std::u16string label_;
};

}  // namespace tlw
