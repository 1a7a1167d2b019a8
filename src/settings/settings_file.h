// tagloomweaver.ini: read once at start-up, written once at shut-down.
#pragma once

#include "core/state.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"

namespace tlw {

class SettingsFile {
 public:
  SettingsFile(Desktop& desktop, CompletionState& state, SettingsMenu& menu, ModifierFlags& flags,
               CandidateList& list, CaretLocator& locator);
  void readIniFile();
  void writeIniFile();

 private:
  Desktop& desktop_;
  CompletionState& state_;
  SettingsMenu& menu_;
  ModifierFlags& flags_;
  CandidateList& list_;
  CaretLocator& locator_;
};

}  // namespace tlw
