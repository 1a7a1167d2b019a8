// The open hotkey dialog as the core holds it, for a desktop whose own object keeps the dialog's
// window and controls: the dialog closes when the core lets go of it. Shared by every desktop.
#pragma once

#include <optional>
#include <string>

#include "platform/desktop.h"

namespace tlw {

// Owner: showHotkeyDialog(view), setHotkeyDialogLabel(text), readHotkeyDialog() (the input, or
// an optional of it) and closeHotkeyDialog().
template <class Owner>
class OwnedHotkeyDialog final : public HotkeyDialogWindow {
 public:
  explicit OwnedHotkeyDialog(Owner& owner) : owner_(owner) {}
  ~OwnedHotkeyDialog() override { owner_.closeHotkeyDialog(); }
  OwnedHotkeyDialog(const OwnedHotkeyDialog&) = delete;
  OwnedHotkeyDialog& operator=(const OwnedHotkeyDialog&) = delete;

  void bringUp(const HotkeyDialogView& view) override { owner_.showHotkeyDialog(view); }
  void setLabel(const std::u16string& text) override { owner_.setHotkeyDialogLabel(text); }
  HotkeyDialogInput input() override { return inputOf(owner_.readHotkeyDialog()); }

 private:
  static HotkeyDialogInput inputOf(HotkeyDialogInput in) { return in; }
  static HotkeyDialogInput inputOf(const std::optional<HotkeyDialogInput>& in) {
    return in.value_or(HotkeyDialogInput{});
  }

  Owner& owner_;
};

}  // namespace tlw
