// The user's options: read from and written to the settings file, shown and changed by the
// settings menu, read by every other part.
#pragma once

#include <cstdint>
#include <string>

#include "core/texts.h"
#include "platform/desktop.h"

namespace tlw {

// CtrlShiftV is never the menu's: it is the terminals' paste, by an application's rule ("paste:3").
enum class PasteMethod : std::uint8_t { CtrlV, ShiftInsert, AltEP, CtrlShiftV };
enum class ListPosition : std::uint8_t { Caret, Cursor };
// In the order of their stored numbers 0..3; None is anything else.
enum class LineBreak : std::uint8_t { Lower, Upper, LowerCrlf, UpperCrlf, None };

// The text Shift+Enter inserts; empty for None.
inline std::u16string lineBreakText(LineBreak b) {
  switch (b) {
    case LineBreak::Lower: return u"<br>";
    case LineBreak::Upper: return u"<BR>";
    case LineBreak::LowerCrlf: return u"<br>\r\n";
    case LineBreak::UpperCrlf: return u"<BR>\r\n";
    case LineBreak::None: break;
  }
  return u"";
}

struct Options {
  PasteMethod pasteMethod = PasteMethod::CtrlV;
  ListPosition listPosition = ListPosition::Caret;
  bool closeTag = true;
  LineBreak lineBreak = LineBreak::Lower;
  bool capsLock = false;
  bool wrapPaste = true;
  bool fullWidthOff = false;     // no completion while the input method types full width
  Size listSize{147, 158};       // pixels
  std::int32_t listOffsetX = 0;  // pixels added to the list's place
  std::int32_t listOffsetY = 0;
  Language language = Language::Japanese;  // the menu's, the messages' and the descriptions'
};

}  // namespace tlw
