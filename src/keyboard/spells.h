// The spells: what one key press means to the program. The key tables produce them, the typing
// machine and the App act on them. Characters that are typed stand for themselves ("a", "<").
#pragma once

namespace tlw::spell {

// Keys of the key tables.
inline constexpr char16_t Backspace[] = u"backspace";
inline constexpr char16_t Tab[] = u"tab";
inline constexpr char16_t BackTab[] = u"btab";  // Shift+Tab
inline constexpr char16_t Return[] = u"return";
inline constexpr char16_t Esc[] = u"Esc";
inline constexpr char16_t Space[] = u" ";
inline constexpr char16_t ShiftSpace[] = u"ShiftSpace";
inline constexpr char16_t PageUp[] = u"pageup";
inline constexpr char16_t PageDown[] = u"pagedown";
inline constexpr char16_t Home[] = u"home";
inline constexpr char16_t End[] = u"end";
inline constexpr char16_t Insert[] = u"insert";
inline constexpr char16_t ShiftInsert[] = u"Shiftinsert";
inline constexpr char16_t ShiftDelete[] = u"Shiftdelete";
// The arrows as the key tables give them; with no list shown the typing machine reads them as
// the caret leaving the typed text (Up, Down, Right, Left below).
inline constexpr char16_t ArrowUp[] = u"↑";
inline constexpr char16_t ArrowDown[] = u"↓";
inline constexpr char16_t ArrowRight[] = u"→";
inline constexpr char16_t ArrowLeft[] = u"←";
inline constexpr char16_t Up[] = u"up";
inline constexpr char16_t Down[] = u"down";
inline constexpr char16_t Right[] = u"right";
inline constexpr char16_t Left[] = u"left";
// The input method's half-width (kanaS) and full-width (kanaE) keys.
inline constexpr char16_t HalfWidth[] = u"kanaS";
inline constexpr char16_t FullWidth[] = u"kanaE";

// Typed characters the typing machine acts on.
inline constexpr char16_t Less[] = u"<";
inline constexpr char16_t Greater[] = u">";
inline constexpr char16_t Slash[] = u"/";

// Not a key: the choice of the selected row (Enter or Tab on the list, a double click).
inline constexpr char16_t Decide[] = u"decide";
// Not a character: a shortcut that changes the editor's text where the program cannot see
// (Ctrl+A, Ctrl+V, Ctrl+X, Ctrl+Z, Ctrl+Y, Ctrl+Backspace, Ctrl+Delete, Alt+Backspace).
inline constexpr char16_t EditShortcut[] = u"editshortcut";
// Not keys, but in their place among them (KeyEvent::Kind): a mouse button went down outside the
// program's windows; the system said the foreground or the focus moved.
inline constexpr char16_t MouseDown[] = u"mousedown";
inline constexpr char16_t WindowChanged[] = u"windowchanged";

}  // namespace tlw::spell
