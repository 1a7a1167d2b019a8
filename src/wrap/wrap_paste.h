// Wrap paste: the foreign selection stripped of tags, wrapped in an insert.dat row, or carried
// into a new element.
#pragma once

#include <cstdint>
#include <string>

#include "completion/typing_machine.h"
#include "core/state.h"
#include "dictionary/insert_data.h"
#include "keyboard/key_poller.h"
#include "output/clipboard_inserter.h"
#include "output/synthetic_keys.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"
#include "ui/candidate_list.h"
#include "ui/description_popup.h"

namespace tlw {

class WrapPaste {
 public:
  WrapPaste(Desktop& desktop, CompletionState& state, const SettingsMenu& menu, ModifierFlags& flags,
            const InsertData& insertData, KeyPoller& poller, ClipboardInserter& clipboard, SyntheticKeys& keys,
            CandidateList& list, DescriptionPopup& popup, TypingMachine& typing);
  void startExchange();
  void mnuExchangeClick(std::int16_t Index);
};

}  // namespace tlw
