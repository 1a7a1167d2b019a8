#include "settings/settings_file.h"

#include <limits>

namespace tlw {

namespace {

// A stored key code that does not fit the 16-bit field keeps the default: wrapping it would turn
// a typo into some unrelated key taken away from every program.
std::int16_t toKeyCode(int value, std::int16_t defaultValue) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
    return defaultValue;
  return static_cast<std::int16_t>(value);
}

}  // namespace

SettingsFile::SettingsFile(FilePort& files) : files_(files) {}

std::u16string SettingsFile::iniPath() const {
  std::u16string path = files_.programFolder();
  const char16_t sep = files_.pathSeparator();
  if (path.empty() || path.back() != sep) path.push_back(sep);
  return path + kIniFileName;
}

int SettingsFile::readKey(const char* key, int defaultValue) {
  return files_.getPrivateProfileInt(kIniSection, key, defaultValue, iniPath());
}

void SettingsFile::writeKey(const char* key, long long value) {
  files_.writePrivateProfileString(kIniSection, key, std::to_string(value), iniPath());
}

StoredSettings SettingsFile::readIniFile() {
  StoredSettings stored;
  Options& o = stored.options;
  HotkeySettings& h = stored.hotkeys;
  const int paste = readKey("PasteMode", 0);
  o.pasteMethod = paste == 0 ? PasteMethod::CtrlV : paste == 1 ? PasteMethod::ShiftInsert : PasteMethod::AltEP;
  o.listPosition = readKey("ListPos", 0) == 0 ? ListPosition::Caret : ListPosition::Cursor;

  h.cssHotkeyModifiers = readKey("CSSHotKey_0", 1);
  h.cssHotkeyKey = toKeyCode(readKey("CSSHotKey_1", 83), 83);
  h.attributeHotkeyModifiers = readKey("AttHotKey_0", 1);
  h.attributeHotkeyKey = toKeyCode(readKey("AttHotKey_1", 65), 65);
  h.onOffHotkeyModifiers = readKey("OnOffHotKey_0", 6);
  h.onOffHotkeyKey = readKey("OnOffHotKey_1", 90);

  const int br = readKey("BRCheck", 0);
  o.lineBreak = br >= 0 && br < 4 ? static_cast<LineBreak>(br) : LineBreak::None;

  o.capsLock = readKey("CapsLock", 0) != 0;
  o.closeTag = readKey("CloseTag", 1) == 1;
  o.wrapPaste = readKey("insert", 1) != 0;
  o.fullWidthOff = readKey("emenSelect", 1) != 0;

  o.listSize.width = readKey("ListWidth", 147);
  o.listSize.height = readKey("ListHeight", 158);
  o.listOffsetX = readKey("x_ListPosModify", 0);
  o.listOffsetY = readKey("y_ListPosModify", 0);
  return stored;
}

void SettingsFile::writeIniFile(const Options& o, const HotkeySettings& h) {
  writeKey("PasteMode", o.pasteMethod == PasteMethod::CtrlV ? 0 : o.pasteMethod == PasteMethod::ShiftInsert ? 1 : 2);
  writeKey("ListPos", o.listPosition == ListPosition::Caret ? 0 : 1);
  writeKey("CSSHotKey_0", h.cssHotkeyModifiers);
  writeKey("CSSHotKey_1", h.cssHotkeyKey);
  writeKey("AttHotKey_0", h.attributeHotkeyModifiers);
  writeKey("AttHotKey_1", h.attributeHotkeyKey);
  writeKey("OnOffHotKey_0", h.onOffHotkeyModifiers);
  writeKey("OnOffHotKey_1", h.onOffHotkeyKey);
  writeKey("BRCheck", static_cast<int>(o.lineBreak));
  writeKey("CapsLock", o.capsLock ? 1 : 0);
  writeKey("CloseTag", o.closeTag ? 1 : 0);
  writeKey("insert", o.wrapPaste ? 1 : 0);
  writeKey("emenSelect", o.fullWidthOff ? 1 : 0);
  writeKey("ListWidth", o.listSize.width);
  writeKey("ListHeight", o.listSize.height);
  writeKey("x_ListPosModify", o.listOffsetX);
  writeKey("y_ListPosModify", o.listOffsetY);
}

}  // namespace tlw
