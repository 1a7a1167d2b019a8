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
  void listHiddenSpell(const std::u16string& s);
  void listShownSpell(const std::u16string& s);
  void closeStep();
  void decideStep();
  // Pastes out (when not empty) and empties it. False when the clipboard refused: the text did
  // not arrive, so nothing that follows from it (caret moves, the next list) may happen.
  bool paste(std::u16string& out);
  bool pasteAndMoveLeft(std::u16string& out, std::size_t lefts);
  // The close text pasted behind a chosen candidate that ends its tag; k extra Left presses.
  bool closingInsertion(std::u16string& out, std::int16_t k, bool honourCloseTagOption);
  void hideListAndPopup();
  // End of style-sheet or attribute completion: the parked element is open again.
  void returnToElementMode();
  std::u16string closeText(std::int16_t element) const;

  CompletionState& state_;
  const SettingsMenu& menu_;
  CandidateList& list_;
  DescriptionPopup& popup_;
  KeyPoller& poller_;
  ClipboardInserter& clipboard_;
  SyntheticKeys& keys_;
};

}  // namespace tlw
