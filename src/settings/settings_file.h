// tagloomweaver.ini: read once at start-up, written once at shut-down.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop.h"
#include "settings/hotkey_settings.h"
#include "settings/options.h"

namespace tlw {

inline constexpr const char* kIniSection = "Tagloomweaver";
inline constexpr const char16_t* kIniFileName = u"tagloomweaver.ini";

struct StoredSettings {
  Options options;
  HotkeySettings hotkeys;
};

class SettingsFile {
 public:
  explicit SettingsFile(FilePort& files);
  StoredSettings readIniFile();
  void writeIniFile(const Options& options, const HotkeySettings& hotkeys);

  // Program folder, a separator unless it already ends with one, and the file name.
  std::u16string iniPath() const;

 private:
  int readKey(const char* key, int defaultValue);
  void writeKey(const char* key, long long value);

  FilePort& files_;
};

}  // namespace tlw
