#include "settings/settings_file.h"

#include <limits>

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

// A stored key code that does not fit the 16-bit field keeps the default: wrapping it would turn
// a typo into some unrelated key taken away from every program.
std::int16_t toKeyCode(int value, std::int16_t defaultValue) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
    return defaultValue;
  return static_cast<std::int16_t>(value);
}

}  // namespace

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
  desktop_.writePrivateProfileString(kIniSection, key, std::to_string(value), iniPath());
}

void SettingsFile::readIniFile() {
  const int paste = readKey("PasteMode", 0);
  menu_.mnuCV.checked = paste == 0;
  menu_.mnuSI.checked = paste == 1;
  menu_.mnuAEP.checked = paste != 0 && paste != 1;

  const int listPos = readKey("ListPos", 0);
  menu_.mnuListCaretPosition.checked = listPos == 0;
  menu_.mnuListCursorPosition.checked = listPos != 0;

  state_.cssHotkeyModifiers = readKey("CSSHotKey_0", 1);
  state_.cssHotkeyKey = toKeyCode(readKey("CSSHotKey_1", 83), 83);
  state_.attributeHotkeyModifiers = readKey("AttHotKey_0", 1);
  state_.attributeHotkeyKey = toKeyCode(readKey("AttHotKey_1", 65), 65);
  state_.onOffHotkeyModifiers = readKey("OnOffHotKey_0", 6);
  state_.onOffHotkeyKey = readKey("OnOffHotKey_1", 90);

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

  const int width = readKey("ListWidth", 147);
  const int height = readKey("ListHeight", 158);
  list_.setSizePixels(width, height);

  locator_.setdX(readKey("x_ListPosModify", 0));
  locator_.setdY(readKey("y_ListPosModify", 0));
}

void SettingsFile::writeIniFile() {
  writeKey("PasteMode", menu_.mnuCV.checked ? 0 : menu_.mnuSI.checked ? 1 : 2);
  writeKey("ListPos", menu_.mnuListCaretPosition.checked ? 0 : 1);
  writeKey("CSSHotKey_0", state_.cssHotkeyModifiers);
  writeKey("CSSHotKey_1", state_.cssHotkeyKey);
  writeKey("AttHotKey_0", state_.attributeHotkeyModifiers);
  writeKey("AttHotKey_1", state_.attributeHotkeyKey);
  writeKey("OnOffHotKey_0", state_.onOffHotkeyModifiers);
  writeKey("OnOffHotKey_1", state_.onOffHotkeyKey);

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
  const Size size = list_.sizePixels();
  writeKey("ListWidth", size.width);
  writeKey("ListHeight", size.height);

  writeKey("x_ListPosModify", locator_.getdX());
  writeKey("y_ListPosModify", locator_.getdY());
}

}  // namespace tlw
