// The settings menu: each option's value is the check mark of its item; the code that uses an
// option reads the mark when it acts. The desktop shows this model as a real pop-up menu.
#pragma once

#include <string>

namespace tlw {

struct MenuItemState {
  std::u16string caption;
  bool checked = false;
  bool enabled = true;
  bool visible = true;
};

struct SettingsMenu {
  // Paste method group.
  MenuItemState mnuPaste{u"貼り付け方法"};
  MenuItemState mnuCV{u"Controll + V", true};
  MenuItemState mnuSI{u"Shift + Insert"};
  MenuItemState mnuAEP{u"Alt + E + P"};
  // List position group.
  MenuItemState mnuListPosition{u"リスト表示位置"};
  MenuItemState mnuListCaretPosition{u"キャレット位置", true};
  MenuItemState mnuListCursorPosition{u"マウスカーソル位置"};
  // Hotkey dialog commands.
  MenuItemState mnuSetHotKey{u"ホットキー設定"};
  MenuItemState mnuHotkeyCSS{u"スタイルシート"};
  MenuItemState mnuHotkeyAttribute{u"属性一覧"};
  MenuItemState MnuOnOff{u"補完OnOff"};
  // Line-break group.
  MenuItemState mnuBRSelect{u"<br>の補完"};
  MenuItemState mnuBR1{u"<br>", true};
  MenuItemState mnuBR2{u"<BR>"};
  MenuItemState mnuBRCRLF1{u"<br> + 改行"};
  MenuItemState mnuBRCRLF2{u"<BR> + 改行"};
  MenuItemState mnuNoBR{u"補完を行わない"};
  // On/off options.
  MenuItemState mnuCapsLock{u"CapsLock"};
  MenuItemState mnuCloseTag{u"タグを閉じる", true};
  MenuItemState mnuTagInsert{u"挟み込み", true};
  MenuItemState mnuAutoOff{u"全角の時は補完しない"};
  // Its check mark is not kept here: it is read from the Run key each time the menu is built.
  MenuItemState mnuStartWithWindows{u"Windows の起動時に開始"};
  MenuItemState mnuSeparator{u"-"};
  MenuItemState MnuOff{u"補完OFF"};
  MenuItemState mnuEnd{u"終了"};
};

}  // namespace tlw
