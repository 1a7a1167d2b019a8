/*
 * Turns the SettingsMenu model into the tree of entries the desktop shows, and carries a chosen
 * command id back into that model. build() only reads the model, while click() changes it, so a
 * click becomes visible at the next build(). Check marks in the model hold the user's choices; the
 * line-break text and the caps-lock flag are also passed to CompletionState and ModifierFlags, and
 * two hotkeys are registered or released to match. What lies outside the model goes through the
 * callbacks given to setActions(), and an empty callback makes its item do nothing.
 */
#include "settings/settings_menu.h"

#include <utility>

namespace tlw {

namespace {

// The radio flag only describes the entry; that a single item of a group is marked is the work of
// the choose methods below.
MenuEntry item(int id, const MenuItemState& s, bool radio = false) {
  MenuEntry e;
  e.id = id;
  e.caption = s.caption;
  e.checked = s.checked;
  e.enabled = s.enabled;
  e.visible = s.visible;
  e.radio = radio;
  return e;
}

// A heading carries kMenuNone, for which click() has no case, so only its children can trigger
// anything.
MenuEntry subMenu(const MenuItemState& s, std::vector<MenuEntry> children) {
  MenuEntry e = item(kMenuNone, s);
  e.children = std::move(children);
  return e;
}

// Pointers to members let one loop reach the items of whichever model the controller holds. An
// item added to a radio submenu in build() must be added to its group here too, or its mark would
// stay when another item is chosen.
MenuItemState SettingsMenu::* const kPasteGroup[] = {&SettingsMenu::mnuCV, &SettingsMenu::mnuSI,
                                                     &SettingsMenu::mnuAEP};
MenuItemState SettingsMenu::* const kListGroup[] = {&SettingsMenu::mnuListCaretPosition,
                                                    &SettingsMenu::mnuListCursorPosition};
// mnuNoBR belongs to the group although it inserts nothing: its mark stands for an empty brText.
MenuItemState SettingsMenu::* const kBreakGroup[] = {&SettingsMenu::mnuBR1, &SettingsMenu::mnuBR2,
                                                     &SettingsMenu::mnuBRCRLF1, &SettingsMenu::mnuBRCRLF2,
                                                     &SettingsMenu::mnuNoBR};

}  // namespace

// The four objects are held by reference and must outlive the controller.
SettingsMenuController::SettingsMenuController(SettingsMenu& menu, CompletionState& state, ModifierFlags& flags,
                                               HotkeyRegistry& hotkeys)
    : menu_(menu), state_(state), flags_(flags), hotkeys_(hotkeys) {}

void SettingsMenuController::setActions(SettingsMenuActions actions) { actions_ = std::move(actions); }

std::vector<MenuEntry> SettingsMenuController::build() const {
  const SettingsMenu& m = menu_;
  std::vector<MenuEntry> top;
  top.push_back(subMenu(m.mnuPaste, {item(kMnuCV, m.mnuCV, true), item(kMnuSI, m.mnuSI, true),
                                     item(kMnuAEP, m.mnuAEP, true)}));
  top.push_back(subMenu(m.mnuListPosition, {item(kMnuListCaretPosition, m.mnuListCaretPosition, true),
                                            item(kMnuListCursorPosition, m.mnuListCursorPosition, true)}));
  top.push_back(subMenu(m.mnuSetHotKey, {item(kMnuHotkeyCSS, m.mnuHotkeyCSS),
                                         item(kMnuHotkeyAttribute, m.mnuHotkeyAttribute),
                                         item(kMnuOnOff, m.MnuOnOff)}));
  top.push_back(subMenu(m.mnuBRSelect, {item(kMnuBR1, m.mnuBR1, true), item(kMnuBR2, m.mnuBR2, true),
                                        item(kMnuBRCRLF1, m.mnuBRCRLF1, true),
                                        item(kMnuBRCRLF2, m.mnuBRCRLF2, true), item(kMnuNoBR, m.mnuNoBR, true)}));
  top.push_back(item(kMnuCapsLock, m.mnuCapsLock));
  top.push_back(item(kMnuCloseTag, m.mnuCloseTag));
  top.push_back(item(kMnuTagInsert, m.mnuTagInsert));
  top.push_back(item(kMnuAutoOff, m.mnuAutoOff));
  MenuEntry start = item(kMnuStartWithWindows, m.mnuStartWithWindows);
  // The model's own mark for this item is overwritten with the callback's answer, asked anew at
  // each build; without a callback the item shows unchecked.
  start.checked = actions_.startsWithWindows && actions_.startsWithWindows();
  top.push_back(start);
  top.push_back(item(kMenuNone, m.mnuSeparator));
  top.push_back(item(kMnuOff, m.MnuOff));
  top.push_back(item(kMnuEnd, m.mnuEnd));
  return top;
}

// One pass both sets the chosen mark and clears the others, so choosing the marked item again
// changes nothing.
void SettingsMenuController::choosePaste(MenuItemState SettingsMenu::*chosen) {
  for (auto member : kPasteGroup) (menu_.*member).checked = member == chosen;
}

void SettingsMenuController::chooseListPosition(MenuItemState SettingsMenu::*chosen) {
  for (auto member : kListGroup) (menu_.*member).checked = member == chosen;
}

// The line-break hotkey is held exactly while there is a text to insert: only leaving or entering
// "none" touches the registration.
void SettingsMenuController::chooseBreak(MenuItemState SettingsMenu::*chosen, const std::u16string& text) {
  for (auto member : kBreakGroup) (menu_.*member).checked = member == chosen;
  // Must be read before brText is overwritten below. Going from "<br>" to "<BR>" finds it true and
  // leaves the hotkey alone; going from empty to "<br>" finds it false and registers once;
  // choosing "none" twice releases nothing the second time.
  const bool had = !state_.brText.empty();
  if (text.empty()) {
    if (had) hotkeys_.deleteBRHotkey();
    state_.brText.clear();
  } else {
    // The text is in place before the hotkey is registered, so a press finds something to insert.
    state_.brText = text;
    if (!had) hotkeys_.setBRHotkey();
  }
}

void SettingsMenuController::toggleTagInsert() {
  // A failed insert.dat disables the item for the run; a click that still arrives is ignored.
  if (!menu_.mnuTagInsert.enabled) return;
  // The mark itself decides the direction, so mark and hotkey call have to change together in both
  // branches.
  if (menu_.mnuTagInsert.checked) {
    menu_.mnuTagInsert.checked = false;
    hotkeys_.deleteExchangeHotkey();
  } else {
    menu_.mnuTagInsert.checked = true;
    hotkeys_.setExchangeHotkey();
  }
}

void SettingsMenuController::click(int id) {
  switch (id) {
    case kMnuCV: choosePaste(&SettingsMenu::mnuCV); break;
    case kMnuSI: choosePaste(&SettingsMenu::mnuSI); break;
    case kMnuAEP: choosePaste(&SettingsMenu::mnuAEP); break;
    case kMnuListCaretPosition: chooseListPosition(&SettingsMenu::mnuListCaretPosition); break;
    case kMnuListCursorPosition: chooseListPosition(&SettingsMenu::mnuListCursorPosition); break;
    // The numbers 1 to 3 are the modes that HotkeyDialog::setChangeMode() labels as style sheet,
    // attribute list and completion on/off.
    case kMnuHotkeyCSS:
      if (actions_.openHotkeyDialog) actions_.openHotkeyDialog(1);
      break;
    case kMnuHotkeyAttribute:
      if (actions_.openHotkeyDialog) actions_.openHotkeyDialog(2);
      break;
    case kMnuOnOff:
      if (actions_.openHotkeyDialog) actions_.openHotkeyDialog(3);
      break;
    case kMnuBR1: chooseBreak(&SettingsMenu::mnuBR1, u"<br>"); break;
    case kMnuBR2: chooseBreak(&SettingsMenu::mnuBR2, u"<BR>"); break;
    case kMnuBRCRLF1: chooseBreak(&SettingsMenu::mnuBRCRLF1, u"<br>\r\n"); break;
    case kMnuBRCRLF2: chooseBreak(&SettingsMenu::mnuBRCRLF2, u"<BR>\r\n"); break;
    case kMnuNoBR: chooseBreak(&SettingsMenu::mnuNoBR, u""); break;
    case kMnuCapsLock:
      menu_.mnuCapsLock.checked = !menu_.mnuCapsLock.checked;
      // Copied after the flip, so the flag takes the new state of the mark.
      flags_.capsLockMode = menu_.mnuCapsLock.checked;
      break;
    case kMnuCloseTag: menu_.mnuCloseTag.checked = !menu_.mnuCloseTag.checked; break;
    case kMnuTagInsert: toggleTagInsert(); break;
    case kMnuAutoOff: menu_.mnuAutoOff.checked = !menu_.mnuAutoOff.checked; break;
    // No mark is changed here, because build() asks for the state itself.
    case kMnuStartWithWindows:
      if (actions_.toggleStartWithWindows) actions_.toggleStartWithWindows();
      break;
    case kMnuOff:
      if (actions_.onOff) actions_.onOff();
      break;
    case kMnuEnd:
      if (actions_.end) actions_.end();
      break;
    // kMenuNone and unknown ids end here without effect.
    default: break;
  }
}

}  // namespace tlw
