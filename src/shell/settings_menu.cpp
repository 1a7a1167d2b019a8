#include "shell/settings_menu.h"

#include <utility>

namespace tlw {

namespace {

MenuEntry item(int id, const char16_t* caption, bool checked = false, bool radio = false) {
  MenuEntry e;
  e.id = id;
  e.caption = caption;
  e.checked = checked;
  e.radio = radio;
  return e;
}

MenuEntry subMenu(const char16_t* caption, std::vector<MenuEntry> children) {
  MenuEntry e = item(kMenuNone, caption);
  e.children = std::move(children);
  return e;
}

MenuEntry radio(int id, const char16_t* caption, bool checked) { return item(id, caption, checked, true); }

}  // namespace

SettingsMenuController::SettingsMenuController(Settings& settings, const TypingMachine& typing)
    : settings_(settings), typing_(typing) {}

void SettingsMenuController::setActions(SettingsMenuActions actions) { actions_ = std::move(actions); }

std::vector<MenuEntry> SettingsMenuController::build() const {
  const Options& o = settings_.options();
  const PasteMethod p = o.pasteMethod;
  const LineBreak b = o.lineBreak;
  std::vector<MenuEntry> top;
  top.push_back(subMenu(u"貼り付け方法", {radio(kMnuCV, u"Controll + V", p == PasteMethod::CtrlV),
                                          radio(kMnuSI, u"Shift + Insert", p == PasteMethod::ShiftInsert),
                                          radio(kMnuAEP, u"Alt + E + P", p == PasteMethod::AltEP)}));
  top.push_back(
      subMenu(u"リスト表示位置",
              {radio(kMnuListCaretPosition, u"キャレット位置", o.listPosition == ListPosition::Caret),
               radio(kMnuListCursorPosition, u"マウスカーソル位置", o.listPosition == ListPosition::Cursor)}));
  top.push_back(subMenu(u"ホットキー設定", {item(kMnuHotkeyCSS, u"スタイルシート"),
                                            item(kMnuHotkeyAttribute, u"属性一覧"), item(kMnuOnOff, u"補完OnOff")}));
  top.push_back(subMenu(u"<br>の補完",
                        {radio(kMnuBR1, u"<br>", b == LineBreak::Lower), radio(kMnuBR2, u"<BR>", b == LineBreak::Upper),
                         radio(kMnuBRCRLF1, u"<br> + 改行", b == LineBreak::LowerCrlf),
                         radio(kMnuBRCRLF2, u"<BR> + 改行", b == LineBreak::UpperCrlf),
                         radio(kMnuNoBR, u"補完を行わない", b == LineBreak::None)}));
  top.push_back(item(kMnuCapsLock, u"CapsLock", o.capsLock));
  top.push_back(item(kMnuCloseTag, u"タグを閉じる", o.closeTag));
  MenuEntry tagInsert = item(kMnuTagInsert, u"挟み込み", o.wrapPaste);
  tagInsert.enabled = wrapPasteAvailable_;
  top.push_back(tagInsert);
  top.push_back(item(kMnuAutoOff, u"全角の時は補完しない", o.fullWidthOff));
  // Not an option of the settings file: the check mark is the Run key's state at this opening.
  top.push_back(item(kMnuStartWithWindows, u"Windows の起動時に開始",
                     actions_.startsWithWindows && actions_.startsWithWindows()));
  top.push_back(item(kMenuNone, u"-"));
  top.push_back(item(kMnuOff, u"補完OFF", typing_.completionOff()));
  top.push_back(item(kMnuEnd, u"終了"));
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

void SettingsMenuController::click(int id) {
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
    default: break;
  }
}

}  // namespace tlw
