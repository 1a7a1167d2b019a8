// The settings menu: the options as check marks, and what a click on an item does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "completion/typing_machine.h"
#include "platform/desktop.h"
#include "settings/app_rules.h"
#include "settings/settings.h"

namespace tlw {

struct SettingsMenuActions {
  std::function<void(std::int16_t mode)> openHotkeyDialog;  // 1, 2 or 3
  std::function<void()> onOff;                              // mnuOffChange
  std::function<void()> end;                                // mnuEnd
  std::function<bool()> startsWithWindows;                  // the Run key starts this exe
  std::function<void()> toggleStartWithWindows;
  // The application that was in front when the menu opened.
  std::function<FrontApplication()> menuApplication;
  // A rule was switched from the menu: the text to flash (completion off in notepad.exe).
  std::function<void(const std::u16string& note)> ruleSwitched;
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
  kMnuAppOff = 161,      // "notepad.exe: off here"
  kMnuLanguage = 171,    // switches to the other language
  kMnuNoOffApps,         // the greyed row of an empty list
  kMnuAppOnFirst = 200,  // the applications switched off, in order; each switches back on
};

class SettingsMenuController {
 public:
  SettingsMenuController(Settings& settings, AppRules& rules, const Completion& typing);
  void setActions(SettingsMenuActions actions);
  // A failed insert.dat greys out the wrap-paste item for the run.
  void setWrapPasteAvailable(bool available) { wrapPasteAvailable_ = available; }
  // mnuMain as menu entries, ids identifying the items.
  std::vector<MenuEntry> build() const;
  // The Click of the item with this id.
  void click(int id);

 private:
  void chooseBreak(LineBreak chosen);
  void toggleTagInsert();
  void toggleAppOff();
  void switchAppOn(std::size_t index);

  Settings& settings_;
  AppRules& rules_;
  const Completion& typing_;
  SettingsMenuActions actions_;
  bool wrapPasteAvailable_ = true;
  // As the menu showed them at its opening; its click refers to these.
  mutable FrontApplication menuApp_;
  mutable std::vector<std::u16string> offKeys_;
};

}  // namespace tlw
