// The user's settings (the options and the hotkey settings) with their one owner: every part
// reads them here; the settings menu, the hotkey dialog and the program tell changes here; who
// follows a setting (the hotkeys held) is told of each change.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "settings/hotkey_settings.h"
#include "settings/options.h"

namespace tlw {

enum class SettingChange : std::uint8_t {
  Option,       // paste method, list position, close tag, Caps Lock, full width
  LineBreak,
  WrapPaste,
  UserHotkeys,  // one of the hotkeys the dialog sets (told even when it is set to what it was)
  ListSize,
  ListOffsets,
};

// Which user hotkey the dialog sets.
enum class UserHotkey : std::uint8_t { StyleSheet = 1, Attribute = 2, OnOff = 3 };

class Settings {
 public:
  const Options& options() const { return options_; }
  const HotkeySettings& hotkeys() const { return hotkeys_; }

  // Start-up: the stored settings, before anything follows them; nobody is told.
  void load(const Options& options, const HotkeySettings& hotkeys) {
    options_ = options;
    hotkeys_ = hotkeys;
  }

  void setPasteMethod(PasteMethod m) { change(options_.pasteMethod, m, SettingChange::Option); }
  void setListPosition(ListPosition p) { change(options_.listPosition, p, SettingChange::Option); }
  void setCloseTag(bool on) { change(options_.closeTag, on, SettingChange::Option); }
  void setCapsLock(bool on) { change(options_.capsLock, on, SettingChange::Option); }
  void setFullWidthOff(bool on) { change(options_.fullWidthOff, on, SettingChange::Option); }
  void setLineBreak(LineBreak b) { change(options_.lineBreak, b, SettingChange::LineBreak); }
  void setWrapPaste(bool on) { change(options_.wrapPaste, on, SettingChange::WrapPaste); }
  void setListSize(Size pixels) { change(options_.listSize, pixels, SettingChange::ListSize); }
  void setListOffsets(std::int32_t x, std::int32_t y) {
    options_.listOffsetX = x;
    options_.listOffsetY = y;
    tell(SettingChange::ListOffsets);
  }
  // Anything but the three hotkeys changes nothing, but is told all the same.
  void setUserHotkey(UserHotkey which, std::int32_t modifiers, std::int16_t key) {
    switch (which) {
      case UserHotkey::StyleSheet:
        hotkeys_.cssHotkeyModifiers = modifiers;
        hotkeys_.cssHotkeyKey = key;
        break;
      case UserHotkey::Attribute:
        hotkeys_.attributeHotkeyModifiers = modifiers;
        hotkeys_.attributeHotkeyKey = key;
        break;
      case UserHotkey::OnOff:
        hotkeys_.onOffHotkeyModifiers = modifiers;
        hotkeys_.onOffHotkeyKey = key;
        break;
    }
    tell(SettingChange::UserHotkeys);
  }

  // Told after each change, in the order the listeners were added.
  void onChange(std::function<void(SettingChange)> listener) { listeners_.push_back(std::move(listener)); }

  // Tests set up a state directly, as the settings file would have.
  Options& optionsForTests() { return options_; }
  HotkeySettings& hotkeysForTests() { return hotkeys_; }

 private:
  template <class T>
  void change(T& field, const T& value, SettingChange what) {
    field = value;
    tell(what);
  }
  void tell(SettingChange what) {
    for (const auto& listener : listeners_) listener(what);
  }

  Options options_;
  HotkeySettings hotkeys_;
  std::vector<std::function<void(SettingChange)>> listeners_;
};

}  // namespace tlw
