// Every text the program shows, in each of its languages. A text is named once here; the table
// in texts.cpp holds its words, one column per language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tlw {

enum class Language : std::uint8_t { Japanese, English };

enum class Text : std::uint16_t {
  // The settings menu.
  MenuPasteMethod,
  MenuCtrlV,
  MenuShiftInsert,
  MenuAltEP,
  MenuListPosition,
  MenuAtCaret,
  MenuAtCursor,
  MenuHotkeys,
  MenuHotkeyStyleSheet,
  MenuHotkeyAttribute,
  MenuHotkeyOnOff,
  MenuLineBreak,
  MenuBRLower,
  MenuBRUpper,
  MenuBRLowerCrlf,
  MenuBRUpperCrlf,
  MenuNoBR,
  MenuCapsLock,
  MenuCloseTag,
  MenuWrapPaste,
  MenuFullWidthOff,
  MenuStartWithWindows,
  MenuOffForApp,         // {} is the program's file name
  MenuOffForUnknownApp,
  MenuOffApps,
  MenuNoOffApps,
  MenuCompletionOff,
  MenuOtherLanguage,     // the row that switches to the other language
  MenuEnd,
  // The per-application rules in the title flash and the tray tip.
  OffHere,               // {} is the program
  OnHere,
  PasswordField,
  NoteSeparator,
  // The title flash.
  StatusOn,
  StatusOff,
  // The hotkey dialog.
  DialogInitialLabel,
  DialogStyleSheetLabel,
  DialogAttributeLabel,
  DialogOnOffLabel,
  DialogShift,
  DialogCtrl,
  DialogAlt,
  DialogWindows,
  DialogChange,
  DialogCancel,
  KeySpace,
  KeyApplication,
  KeyColon,
  KeySemicolon,
  KeyComma,
  KeyPeriod,
  KeyBackslashRo,
  KeyConvert,
  KeyNonConvert,
  KeyKana,
  DialogChooseKey,
  DialogConfirm,
  DialogFailed,
  // Message boxes.
  AlreadyRunning,
  SettingsNotSaved,      // followed by the file's path on the next line
  WorkAreaFailed,
  WindowNotCreated,
  ClipboardNotOpened,
  ListErrorTitle,
  ListErrorFirst,
  ListErrorNames,
  ListErrorRows,
  DataFileEmpty,
  DataCountUnreadable,
  DataElementUnreadable,
  DataTooManyElements,
  DataDescriptionUnreadable,
  DataCountMismatch,
  DataFileFailed,
  InsertComma,
  InsertNumber,
  InsertFailed,
  // Balloons.
  ElevatedWindow,
  WrapNoCopy,
  WrapNotWhole,
  // The wrap-paste menu's fixed rows.
  WrapRemoveTags,
  WrapBeforeEndTag,
  Count
};

struct TextRow {
  Text id;
  const char16_t* japanese;
  const char16_t* english;
};

// The whole table, in the order of Text.
const TextRow* textTable();
inline constexpr std::size_t kTextCount = static_cast<std::size_t>(Text::Count);

const char16_t* text(Text id, Language language);
// The text with its "{}" replaced by arg.
std::u16string text(Text id, Language language, const std::u16string& arg);

}  // namespace tlw
