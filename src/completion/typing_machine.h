// Follows what the user types, one spell at a time, and writes completions.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"
#include "keyboard/key_poller.h"
#include "output/clipboard_inserter.h"
#include "output/synthetic_keys.h"
#include "settings/menu_model.h"
#include "ui/candidate_list.h"
#include "ui/description_popup.h"

namespace tlw {

class TypingMachine {
 public:
  TypingMachine(CompletionState& state, const SettingsMenu& menu, CandidateList& list, DescriptionPopup& popup,
                KeyPoller& poller, ClipboardInserter& clipboard, SyntheticKeys& keys);

  void checkSpell(const std::u16string& pushedSpell);
  void setMode(std::int16_t modeIndex);

 private:
  CompletionState& state_;
  const SettingsMenu& menu_;
  CandidateList& list_;
  DescriptionPopup& popup_;
  KeyPoller& poller_;
  ClipboardInserter& clipboard_;
  SyntheticKeys& keys_;
};

}  // namespace tlw
