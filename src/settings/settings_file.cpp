#include "settings/settings_file.h"

namespace tlw {

namespace {

// The line-break choices in the order of their stored numbers 0..3; anything else is "none".
struct BreakChoice {
  MenuItemState SettingsMenu::*item;
  const char16_t* text;
};
const BreakChoice kBreakChoices[] = {
    {&SettingsMenu::mnuBR1, u"<br>"},
    {&SettingsMenu::mnuBR2, u"<BR>"},
    {&SettingsMenu::mnuBRCRLF1, u"<br>\r\n"},
    {&SettingsMenu::mnuBRCRLF2, u"<BR>\r\n"},
};

// A value the program cannot use (a size beyond the work area, a hotkey Windows would refuse)
// reads as the key's default and is never written back: one bad edit must not break every
// later start.
constexpr int kDefaultListWidth = 147;
constexpr int kDefaultListHeight = 158;
// The list with a row or two still readable.
constexpr int kMinListWidth = 40;
constexpr int kMinListHeight = 40;
// Any room when the work area cannot be measured: the display size of a large monitor.
constexpr int kUnmeasuredLimit = 8192;
constexpr int kModifierMask = 15;  // Alt, Ctrl, Shift, Windows
constexpr int kLastVirtualKey = 254;

int usableOr(long long value, long long lo, long long hi, int defaultValue) {
  return value >= lo && value <= hi ? static_cast<int>(value) : defaultValue;
}

int usableModifiers(long long value, int defaultValue) { return usableOr(value, 0, kModifierMask, defaultValue); }
int usableKey(long long value, int defaultValue) { return usableOr(value, 1, kLastVirtualKey, defaultValue); }

}  // namespace

Size SettingsFile::usableListSize(Size pixels) {
  Rect work;
  Size limit{kUnmeasuredLimit, kUnmeasuredLimit};
  if (desktop_.getWorkArea(work) && work.width() > 0 && work.height() > 0) limit = {work.width(), work.height()};
  return {usableOr(pixels.width, kMinListWidth, limit.width, kDefaultListWidth),
          usableOr(pixels.height, kMinListHeight, limit.height, kDefaultListHeight)};
}

SettingsFile::SettingsFile(Desktop& desktop, CompletionState& state, SettingsMenu& menu, ModifierFlags& flags,
                           CandidateList& list, CaretLocator& locator)
    : desktop_(desktop), state_(state), menu_(menu), flags_(flags), list_(list), locator_(locator) {}

std::u16string SettingsFile::iniPath() const {
  std::u16string path = desktop_.programFolder();
  const char16_t sep = desktop_.pathSeparator();
  if (path.empty() || path.back() != sep) path.push_back(sep);
  return path + kIniFileName;
}

int SettingsFile::readKey(const char* key, int defaultValue) {
  return desktop_.getPrivateProfileInt(kIniSection, key, defaultValue, iniPath());
}

void SettingsFile::writeKey(const char* key, long long value) {
  if (!desktop_.writePrivateProfileString(kIniSection, key, std::to_string(value), iniPath())) allWritten_ = false;
}

void SettingsFile::readIniFile() {
  const int paste = readKey("PasteMode", 0);
  menu_.mnuCV.checked = paste == 0;
  menu_.mnuSI.checked = paste == 1;
  menu_.mnuAEP.checked = paste != 0 && paste != 1;

  const int listPos = readKey("ListPos", 0);
  menu_.mnuListCaretPosition.checked = listPos == 0;
  menu_.mnuListCursorPosition.checked = listPos != 0;

  state_.cssHotkeyModifiers = usableModifiers(readKey("CSSHotKey_0", 1), 1);
  state_.cssHotkeyKey = static_cast<std::int16_t>(usableKey(readKey("CSSHotKey_1", 83), 83));
  state_.attributeHotkeyModifiers = usableModifiers(readKey("AttHotKey_0", 1), 1);
  state_.attributeHotkeyKey = static_cast<std::int16_t>(usableKey(readKey("AttHotKey_1", 65), 65));
  state_.onOffHotkeyModifiers = usableModifiers(readKey("OnOffHotKey_0", 6), 6);
  state_.onOffHotkeyKey = usableKey(readKey("OnOffHotKey_1", 90), 90);

  const int br = readKey("BRCheck", 0);
  for (const BreakChoice& c : kBreakChoices) (menu_.*c.item).checked = false;
  menu_.mnuNoBR.checked = false;
  if (br >= 0 && br < 4) {
    (menu_.*kBreakChoices[br].item).checked = true;
    state_.brText = kBreakChoices[br].text;
  } else {
    menu_.mnuNoBR.checked = true;
    state_.brText.clear();
  }

  const bool caps = readKey("CapsLock", 0) != 0;
  menu_.mnuCapsLock.checked = caps;
  flags_.capsLockMode = caps;

  menu_.mnuCloseTag.checked = readKey("CloseTag", 1) == 1;
  menu_.mnuTagInsert.checked = readKey("insert", 1) != 0;
  menu_.mnuAutoOff.checked = readKey("emenSelect", 1) != 0;

  const Size size = usableListSize({readKey("ListWidth", kDefaultListWidth), readKey("ListHeight", kDefaultListHeight)});
  list_.setSizePixels(size.width, size.height);

  locator_.setdX(readKey("x_ListPosModify", 0));
  locator_.setdY(readKey("y_ListPosModify", 0));
}

void SettingsFile::writeIniFile() {
  allWritten_ = true;
  writeKey("PasteMode", menu_.mnuCV.checked ? 0 : menu_.mnuSI.checked ? 1 : 2);
  writeKey("ListPos", menu_.mnuListCaretPosition.checked ? 0 : 1);
  writeKey("CSSHotKey_0", usableModifiers(state_.cssHotkeyModifiers, 1));
  writeKey("CSSHotKey_1", usableKey(state_.cssHotkeyKey, 83));
  writeKey("AttHotKey_0", usableModifiers(state_.attributeHotkeyModifiers, 1));
  writeKey("AttHotKey_1", usableKey(state_.attributeHotkeyKey, 65));
  writeKey("OnOffHotKey_0", usableModifiers(state_.onOffHotkeyModifiers, 6));
  writeKey("OnOffHotKey_1", usableKey(state_.onOffHotkeyKey, 90));

  int br = 4;
  for (int i = 0; i < 4; ++i) {
    if ((menu_.*kBreakChoices[i].item).checked) {
      br = i;
      break;
    }
  }
  writeKey("BRCheck", br);

  writeKey("CapsLock", menu_.mnuCapsLock.checked ? 1 : 0);
  writeKey("CloseTag", menu_.mnuCloseTag.checked ? 1 : 0);
  writeKey("insert", menu_.mnuTagInsert.checked ? 1 : 0);
  writeKey("emenSelect", menu_.mnuAutoOff.checked ? 1 : 0);

  // The list keeps its size in twips; sizePixels rounds halves to the even pixel.
  const Size size = usableListSize(list_.sizePixels());
  writeKey("ListWidth", size.width);
  writeKey("ListHeight", size.height);

  writeKey("x_ListPosModify", locator_.getdX());
  writeKey("y_ListPosModify", locator_.getdY());

  // Every key is still tried, so whatever can be kept is kept; the user hears of it once, with
  // the path, or the changes would vanish silently at the next start.
  if (!allWritten_)
    desktop_.messageBox(u"設定を保存できませんでした。\r\n" + iniPath(), u"Tagloomweaver", MessageBoxIcon::Warning,
                        MessageBoxButtons::Ok);
}

}  // namespace tlw
