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
  std::function<bool()> startsWithWindows;                  // the Run key starts this exe
  std::function<void()> toggleStartWithWindows;
};

// Command ids of the items that can be chosen; 0 is "nothing chosen".
enum MenuId : int {
  kMenuNone = 0,
  kMnuCV = 101,
  kMnuSI,
  kMnuAEP,
  kMnuListCaretPosition = 111,
  kMnuListCursorPosition,
  kMnuHotkeyCSS = 121,
  kMnuHotkeyAttribute,
  kMnuOnOff,
  kMnuBR1 = 131,
  kMnuBR2,
  kMnuBRCRLF1,
  kMnuBRCRLF2,
  kMnuNoBR,
  kMnuCapsLock = 141,
  kMnuCloseTag,
  kMnuTagInsert,
  kMnuAutoOff,
  kMnuStartWithWindows,
  kMnuOff = 151,
  kMnuEnd,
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

 private:
  void choosePaste(MenuItemState SettingsMenu::*item);
  void chooseListPosition(MenuItemState SettingsMenu::*item);
  void chooseBreak(MenuItemState SettingsMenu::*item, const std::u16string& text);
  void toggleTagInsert();

  SettingsMenu& menu_;
  CompletionState& state_;
  ModifierFlags& flags_;
  HotkeyRegistry& hotkeys_;
  SettingsMenuActions actions_;
};

}  // namespace tlw
