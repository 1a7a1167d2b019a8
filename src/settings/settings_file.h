// tagloomweaver.ini: read once at start-up, written once at shut-down.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"

namespace tlw {

inline constexpr const char* kIniSection = "Tagloomweaver";
inline constexpr const char16_t* kIniFileName = u"tagloomweaver.ini";

class SettingsFile {
 public:
  SettingsFile(Desktop& desktop, CompletionState& state, SettingsMenu& menu, ModifierFlags& flags,
               CandidateList& list, CaretLocator& locator);
  void readIniFile();
  // Writes every key; when any write fails, says so once in a message box naming the file.
  void writeIniFile();

  // Program folder, a separator unless it already ends with one, and the file name.
  std::u16string iniPath() const;

 private:
  int readKey(const char* key, int defaultValue);
  void writeKey(const char* key, long long value);
  // The list size, or the default for each side that does not fit between a small minimum and
  // the work area.
  Size usableListSize(Size pixels);

  Desktop& desktop_;
  CompletionState& state_;
  SettingsMenu& menu_;
  ModifierFlags& flags_;
  CandidateList& list_;
  CaretLocator& locator_;
  bool allWritten_ = true;
};

}  // namespace tlw
