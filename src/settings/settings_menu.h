// The settings menu's clicks, and the menu as the desktop shows it.
#pragma once

#include <functional>
#include <vector>

#include "core/state.h"
#include "hotkeys/hotkey_registry.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"

namespace tlw {

struct SettingsMenuActions {
  std::function<void(std::int16_t mode)> openHotkeyDialog;  // 1, 2 or 3
  std::function<void()> onOff;                              // mnuOffChange
  std::function<void()> end;                                // mnuEnd
};

class SettingsMenuController {
 public:
  SettingsMenuController(SettingsMenu& menu, CompletionState& state, ModifierFlags& flags,
                         HotkeyRegistry& hotkeys);
  void setActions(SettingsMenuActions actions);
  // mnuMain as menu entries, ids identifying the items.
  std::vector<MenuEntry> build() const;
  // The Click of the item with this id.
  void click(int id);
};

}  // namespace tlw
