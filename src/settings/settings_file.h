// tagloomweaver.ini: read once at start-up, written once at shut-down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "settings/app_rules.h"
#include "settings/hotkey_settings.h"
#include "settings/options.h"

namespace tlw {

inline constexpr const char* kIniSection = "Tagloomweaver";
inline constexpr const char16_t* kIniFileName = u"tagloomweaver.ini";

struct StoredSettings {
  Options options;
  HotkeySettings hotkeys;
  AppRules appRules;
  // Lines of the [Applications] section that are no rule the program can read; they stay in the
  // file as the user wrote them.
  std::vector<std::u16string> unreadAppRules;
};

// A stored value as the system's initialization-file integer reader takes it: blanks, an
// optional sign, "0x" for hexadecimal, then leading digits; anything else reads as 0, and a
// missing value as defaultValue.
int settingsInt(const std::optional<std::string>& text, int defaultValue);

class SettingsFile {
 public:
  explicit SettingsFile(FilePort& files);
  // The work area in pixels, the limit of a usable list size; without it only a generous one.
  void setWorkArea(std::optional<Size> pixels) { workArea_ = pixels; }
  // A value the program cannot use (a list size that does not fit the work area, a hotkey
  // Windows would refuse) reads as the key's default.
  StoredSettings readIniFile();
  // Writes every key, a value the program cannot use as the key's default; false when any write
  // failed (the caller tells the user).
  bool writeIniFile(const Options& options, const HotkeySettings& hotkeys);
  // Writes the rules the menu changed; every other line of the section stays as it is. False
  // when a write failed.
  bool writeAppRules(const AppRules& rules);

  // Program folder, a separator unless it already ends with one, and the file name.
  std::u16string iniPath() const;

 private:
  int readKey(const char* key, int defaultValue);
  void readAppRules(StoredSettings& stored);
  void writeKey(const char* key, long long value);
  // The list size, or the default for each side that does not fit between a small minimum and
  // the work area.
  Size usableListSize(Size pixels) const;

  FilePort& files_;
  std::optional<Size> workArea_;
  bool allWritten_ = true;
};

}  // namespace tlw
