#include "settings/settings_file.h"

#include <algorithm>

#include "core/text.h"

namespace tlw {

namespace {

// A value the program cannot use reads as the key's default and is never written back: one bad
// edit must not break every later start.
constexpr int kDefaultListWidth = 147;
constexpr int kDefaultListHeight = 158;
// The list with a row or two still readable.
constexpr int kMinListWidth = 40;
constexpr int kMinListHeight = 40;
// Any room when the work area is not known: the display size of a large monitor.
constexpr int kUnmeasuredLimit = 8192;
constexpr int kModifierMask = 15;  // Alt, Ctrl, Shift, Windows
constexpr int kLastVirtualKey = 254;

// Replaces rather than clamps: a width of 30 with a minimum of 40 gives the default 147, not 40.
// Both bounds are inclusive.
int usableOr(long long value, long long lo, long long hi, int defaultValue) {
  return value >= lo && value <= hi ? static_cast<int>(value) : defaultValue;
}

std::u16string_view trimmed(std::u16string_view s) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool sameAscii(std::u16string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i) {
    char16_t x = a[i];
    char y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != static_cast<char16_t>(y)) return false;
  }
  return i == a.size() && b[i] == 0;
}

int usableModifiers(long long value, int defaultValue) { return usableOr(value, 0, kModifierMask, defaultValue); }
// Key 0 is refused, while 0 is a valid modifier value, meaning none of the four.
int usableKey(long long value, int defaultValue) { return usableOr(value, 1, kLastVirtualKey, defaultValue); }

}  // namespace

int settingsInt(const std::optional<std::string>& text, int defaultValue) {
  if (!text) return defaultValue;
  const std::string& v = *text;
  std::size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
  if (i == v.size()) return defaultValue;
  bool negative = false;
  if (v[i] == '-' || v[i] == '+') negative = v[i++] == '-';
  int base = 10;
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  long long n = 0;
  for (; i < v.size(); ++i) {
    const char c = v[i];
    const int digit = c >= '0' && c <= '9'                         ? c - '0'
                      : base == 16 && c >= 'a' && c <= 'f'         ? c - 'a' + 10
                      : base == 16 && c >= 'A' && c <= 'F'         ? c - 'A' + 10
                                                                   : -1;
    if (digit < 0) break;
    n = std::min(n * base + digit, 0xFFFFFFFFLL);
  }
  return static_cast<int>(static_cast<std::uint32_t>(negative ? -n : n));
}

SettingsFile::SettingsFile(FilePort& files) : files_(files) {}

// Width and height are judged separately, so {30, 200} becomes {147, 200} when the limits allow
// 200.
Size SettingsFile::usableListSize(Size pixels) const {
  Size limit{kUnmeasuredLimit, kUnmeasuredLimit};
  if (workArea_ && workArea_->width > 0 && workArea_->height > 0) limit = *workArea_;
  return {usableOr(pixels.width, kMinListWidth, limit.width, kDefaultListWidth),
          usableOr(pixels.height, kMinListHeight, limit.height, kDefaultListHeight)};
}

std::u16string SettingsFile::iniPath() const {
  return files_.filePath(FileFolder::Settings, kIniFileName);
}

int SettingsFile::readKey(const char* key, int defaultValue) {
  return settingsInt(files_.setting(iniPath(), kIniSection, key), defaultValue);
}

void SettingsFile::writeKey(const char* key, long long value) {
  const std::string text = std::to_string(value);
  if (files_.setting(iniPath(), kIniSection, key, &text) != text) allWritten_ = false;
}

Language SettingsFile::readLanguage(Language userLanguage) {
  const std::optional<std::string> v = files_.setting(iniPath(), kIniSection, "Language");
  if (!v) return userLanguage;
  std::string s;
  for (char c : *v)
    if (c != ' ' && c != '\t' && c != '\r') s.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (s == "ja") return Language::Japanese;
  if (s == "en") return Language::English;
  return userLanguage;
}

StoredSettings SettingsFile::readIniFile(Language userLanguage) {
  StoredSettings stored;
  Options& o = stored.options;
  HotkeySettings& h = stored.hotkeys;
  const int paste = readKey("PasteMode", 0);
  o.pasteMethod = paste == 0 ? PasteMethod::CtrlV : paste == 1 ? PasteMethod::ShiftInsert : PasteMethod::AltEP;
  o.listPosition = readKey("ListPos", 0) == 0 ? ListPosition::Caret : ListPosition::Cursor;

  h.cssHotkeyModifiers = usableModifiers(readKey("CSSHotKey_0", 1), 1);
  h.cssHotkeyKey = static_cast<std::int16_t>(usableKey(readKey("CSSHotKey_1", 83), 83));
  h.attributeHotkeyModifiers = usableModifiers(readKey("AttHotKey_0", 1), 1);
  h.attributeHotkeyKey = static_cast<std::int16_t>(usableKey(readKey("AttHotKey_1", 65), 65));
  h.onOffHotkeyModifiers = usableModifiers(readKey("OnOffHotKey_0", 6), 6);
  h.onOffHotkeyKey = usableKey(readKey("OnOffHotKey_1", 90), 90);

  const int br = readKey("BRCheck", 0);
  o.lineBreak = br >= 0 && br < 4 ? static_cast<LineBreak>(br) : LineBreak::None;

  o.capsLock = readKey("CapsLock", 0) != 0;
  o.closeTag = readKey("CloseTag", 1) == 1;
  o.wrapPaste = readKey("insert", 1) != 0;
  o.fullWidthOff = readKey("emenSelect", 1) != 0;

  o.listSize = usableListSize({readKey("ListWidth", kDefaultListWidth), readKey("ListHeight", kDefaultListHeight)});
  o.listOffsetX = readKey("x_ListPosModify", 0);
  o.listOffsetY = readKey("y_ListPosModify", 0);
  o.language = readLanguage(userLanguage);
  readAppRules(stored);
  return stored;
}

// The section is read from the file's text: its keys are not known beforehand.
void SettingsFile::readAppRules(StoredSettings& stored) {
  const std::optional<std::string> bytes = files_.fileContent(iniPath());
  if (!bytes) return;
  const std::u16string text = files_.ansiToUnicode(*bytes);
  bool inSection = false;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find(u'\n', pos);
    if (nl == std::u16string::npos) nl = text.size();
    const std::u16string_view line = trimmed(std::u16string_view(text).substr(pos, nl - pos));
    pos = nl + 1;
    if (!line.empty() && line.front() == u'[') {
      const std::size_t close = line.find(u']');
      inSection = close != std::u16string_view::npos && sameAscii(trimmed(line.substr(1, close - 1)), kAppRulesSection);
      continue;
    }
    if (!inSection || line.empty() || line.front() == u';') continue;
    if (!stored.appRules.addLine(line)) stored.unreadAppRules.emplace_back(line);
  }
}

bool SettingsFile::writeAppRules(const AppRules& rules) {
  bool ok = true;
  for (const AppRules::Entry& e : rules.entries()) {
    if (!e.changed) continue;
    const std::string value = utf16ToUtf8(appRuleValue(e.rule));
    if (files_.setting(iniPath(), kAppRulesSection, utf16ToUtf8(e.key), &value) != value) ok = false;
  }
  return ok;
}

bool SettingsFile::writeIniFile(const Options& o, const HotkeySettings& h) {
  allWritten_ = true;
  writeKey("PasteMode", o.pasteMethod == PasteMethod::CtrlV ? 0 : o.pasteMethod == PasteMethod::ShiftInsert ? 1 : 2);
  writeKey("ListPos", o.listPosition == ListPosition::Caret ? 0 : 1);
  writeKey("CSSHotKey_0", usableModifiers(h.cssHotkeyModifiers, 1));
  writeKey("CSSHotKey_1", usableKey(h.cssHotkeyKey, 83));
  writeKey("AttHotKey_0", usableModifiers(h.attributeHotkeyModifiers, 1));
  writeKey("AttHotKey_1", usableKey(h.attributeHotkeyKey, 65));
  writeKey("OnOffHotKey_0", usableModifiers(h.onOffHotkeyModifiers, 6));
  writeKey("OnOffHotKey_1", usableKey(h.onOffHotkeyKey, 90));
  writeKey("BRCheck", static_cast<int>(o.lineBreak));
  writeKey("CapsLock", o.capsLock ? 1 : 0);
  writeKey("CloseTag", o.closeTag ? 1 : 0);
  writeKey("insert", o.wrapPaste ? 1 : 0);
  writeKey("emenSelect", o.fullWidthOff ? 1 : 0);
  const Size size = usableListSize(o.listSize);
  writeKey("ListWidth", size.width);
  writeKey("ListHeight", size.height);
  writeKey("x_ListPosModify", o.listOffsetX);
  writeKey("y_ListPosModify", o.listOffsetY);
  const std::string language = o.language == Language::English ? "en" : "ja";
  if (files_.setting(iniPath(), kIniSection, "Language", &language) != language) allWritten_ = false;
  // Every key is still tried, so whatever can be kept is kept.
  return allWritten_;
}

}  // namespace tlw
