#include "shell/settings_menu.h"

#include <utility>

#include "core/texts.h"

namespace tlw {

namespace {

// The enabled and visible fields keep MenuEntry's defaults; build() changes the one entry that
// needs something else.
MenuEntry item(int id, const char16_t* caption, bool checked = false, bool radio = false) {
  MenuEntry e;
  e.id = id;
  e.caption = caption;
  e.checked = checked;
  e.radio = radio;
  return e;
}

// The heading has no command of its own, hence kMenuNone; the children are moved in, not copied.
MenuEntry subMenu(const char16_t* caption, std::vector<MenuEntry> children) {
  MenuEntry e = item(kMenuNone, caption);
  e.children = std::move(children);
  return e;
}

// Callers pass a comparison of one option with one enum value. Since the option holds a single
// value, at most one entry of a group comes out marked, with no clearing of the others.
MenuEntry radio(int id, const char16_t* caption, bool checked) { return item(id, caption, checked, true); }

}  // namespace

SettingsMenuController::SettingsMenuController(Settings& settings, AppRules& rules, const Completion& typing)
    : settings_(settings), rules_(rules), typing_(typing) {}

void SettingsMenuController::setActions(SettingsMenuActions actions) { actions_ = std::move(actions); }

std::vector<MenuEntry> SettingsMenuController::build() const {
  const Options& o = settings_.options();
  const PasteMethod p = o.pasteMethod;
  const LineBreak b = o.lineBreak;
  const Language l = o.language;
  auto t = [l](Text id) { return text(id, l); };
  std::vector<MenuEntry> top;
  top.push_back(subMenu(t(Text::MenuPasteMethod), {radio(kMnuCV, t(Text::MenuCtrlV), p == PasteMethod::CtrlV),
                                          radio(kMnuSI, t(Text::MenuShiftInsert), p == PasteMethod::ShiftInsert),
                                          radio(kMnuAEP, t(Text::MenuAltEP), p == PasteMethod::AltEP)}));
  top.push_back(
      subMenu(t(Text::MenuListPosition),
              {radio(kMnuListCaretPosition, t(Text::MenuAtCaret), o.listPosition == ListPosition::Caret),
               radio(kMnuListCursorPosition, t(Text::MenuAtCursor), o.listPosition == ListPosition::Cursor)}));
  top.push_back(subMenu(t(Text::MenuHotkeys), {item(kMnuHotkeyCSS, t(Text::MenuHotkeyStyleSheet)),
                                            item(kMnuHotkeyAttribute, t(Text::MenuHotkeyAttribute)), item(kMnuOnOff, t(Text::MenuHotkeyOnOff))}));
  top.push_back(subMenu(t(Text::MenuLineBreak),
                        {radio(kMnuBR1, t(Text::MenuBRLower), b == LineBreak::Lower), radio(kMnuBR2, t(Text::MenuBRUpper), b == LineBreak::Upper),
                         radio(kMnuBRCRLF1, t(Text::MenuBRLowerCrlf), b == LineBreak::LowerCrlf),
                         radio(kMnuBRCRLF2, t(Text::MenuBRUpperCrlf), b == LineBreak::UpperCrlf),
                         radio(kMnuNoBR, t(Text::MenuNoBR), b == LineBreak::None)}));
  top.push_back(item(kMnuCapsLock, t(Text::MenuCapsLock), o.capsLock));
  top.push_back(item(kMnuCloseTag, t(Text::MenuCloseTag), o.closeTag));
  MenuEntry tagInsert = item(kMnuTagInsert, t(Text::MenuWrapPaste), o.wrapPaste);
  tagInsert.enabled = wrapPasteAvailable_;
  top.push_back(tagInsert);
  top.push_back(item(kMnuAutoOff, t(Text::MenuFullWidthOff), o.fullWidthOff));
  // Not an option of the settings file: the check mark is the Run key's state at this opening.
  top.push_back(item(kMnuStartWithWindows, t(Text::MenuStartWithWindows),
                     actions_.startsWithWindows && actions_.startsWithWindows()));
  // The rule of the application that was in front; greyed when its program is not known.
  menuApp_ = actions_.menuApplication ? actions_.menuApplication() : FrontApplication{};
  menuApp_.passwordFocus = false;  // the row is about the application, not its field
  if (menuApp_.program.empty()) {
    MenuEntry unknown = item(kMnuAppOff, t(Text::MenuOffForUnknownApp));
    unknown.enabled = false;
    top.push_back(unknown);
  } else {
    top.push_back(item(kMnuAppOff, text(Text::MenuOffForApp, l, menuApp_.program).c_str(), rules_.offFor(menuApp_)));
  }
  offKeys_ = rules_.offKeys();
  std::vector<MenuEntry> offApps;
  for (std::size_t i = 0; i < offKeys_.size(); ++i)
    offApps.push_back(item(kMnuAppOnFirst + static_cast<int>(i), offKeys_[i].c_str(), true));
  if (offApps.empty()) {
    MenuEntry none = item(kMnuNoOffApps, t(Text::MenuNoOffApps));
    none.enabled = false;
    offApps.push_back(none);
  }
  top.push_back(subMenu(t(Text::MenuOffApps), std::move(offApps)));
  top.push_back(item(kMnuLanguage, t(Text::MenuOtherLanguage)));
  top.push_back(item(kMenuNone, u"-"));
  top.push_back(item(kMnuOff, t(Text::MenuCompletionOff), typing_.completionOff()));
  top.push_back(item(kMnuEnd, t(Text::MenuEnd)));
  return top;
}

// The hotkeys follow the settings (the line-break hotkey is held exactly while there is a text to
// insert): the menu only tells the settings.
void SettingsMenuController::chooseBreak(LineBreak chosen) { settings_.setLineBreak(chosen); }

void SettingsMenuController::toggleTagInsert() {
  // A failed insert.dat disables the item for the run; a click that still arrives is ignored.
  if (!wrapPasteAvailable_) return;
  settings_.setWrapPaste(!settings_.options().wrapPaste);
}

void SettingsMenuController::toggleAppOff() {
  if (menuApp_.program.empty()) return;
  const bool off = !rules_.offFor(menuApp_);
  rules_.setOff(menuApp_, off);
  if (actions_.ruleSwitched)
    actions_.ruleSwitched(text(off ? Text::OffHere : Text::OnHere, settings_.options().language, menuApp_.program));
}

void SettingsMenuController::switchAppOn(std::size_t index) {
  if (index >= offKeys_.size()) return;
  rules_.switchOn(offKeys_[index]);
  if (actions_.ruleSwitched) actions_.ruleSwitched(text(Text::OnHere, settings_.options().language, offKeys_[index]));
}

void SettingsMenuController::click(int id) {
  if (id >= kMnuAppOnFirst) {
    switchAppOn(static_cast<std::size_t>(id - kMnuAppOnFirst));
    return;
  }
  switch (id) {
    case kMnuCV: settings_.setPasteMethod(PasteMethod::CtrlV); break;
    case kMnuSI: settings_.setPasteMethod(PasteMethod::ShiftInsert); break;
    case kMnuAEP: settings_.setPasteMethod(PasteMethod::AltEP); break;
    case kMnuListCaretPosition: settings_.setListPosition(ListPosition::Caret); break;
    case kMnuListCursorPosition: settings_.setListPosition(ListPosition::Cursor); break;
    case kMnuHotkeyCSS:
      if (actions_.openHotkeyDialog) actions_.openHotkeyDialog(1);
      break;
    case kMnuHotkeyAttribute:
      if (actions_.openHotkeyDialog) actions_.openHotkeyDialog(2);
      break;
    case kMnuOnOff:
      if (actions_.openHotkeyDialog) actions_.openHotkeyDialog(3);
      break;
    case kMnuBR1: chooseBreak(LineBreak::Lower); break;
    case kMnuBR2: chooseBreak(LineBreak::Upper); break;
    case kMnuBRCRLF1: chooseBreak(LineBreak::LowerCrlf); break;
    case kMnuBRCRLF2: chooseBreak(LineBreak::UpperCrlf); break;
    case kMnuNoBR: chooseBreak(LineBreak::None); break;
    case kMnuCapsLock: settings_.setCapsLock(!settings_.options().capsLock); break;
    case kMnuCloseTag: settings_.setCloseTag(!settings_.options().closeTag); break;
    case kMnuTagInsert: toggleTagInsert(); break;
    case kMnuAutoOff: settings_.setFullWidthOff(!settings_.options().fullWidthOff); break;
    case kMnuStartWithWindows:
      if (actions_.toggleStartWithWindows) actions_.toggleStartWithWindows();
      break;
    case kMnuOff:
      if (actions_.onOff) actions_.onOff();
      break;
    case kMnuEnd:
      if (actions_.end) actions_.end();
      break;
    case kMnuAppOff: toggleAppOff(); break;
    case kMnuLanguage:
      settings_.setLanguage(settings_.options().language == Language::Japanese ? Language::English
                                                                                : Language::Japanese);
      break;
    default: break;
  }
}

}  // namespace tlw
