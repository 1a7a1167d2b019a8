// Follows what the user types, one spell at a time, decides what the list offers and what is
// written, and writes completions. The only writer of the typing state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "completion/matching.h"
#include "completion/typing_state.h"
#include "dictionary/dictionaries.h"
#include "keyboard/key_poller.h"
#include "output/clipboard_inserter.h"
#include "output/synthetic_keys.h"
#include "settings/hotkey_settings.h"
#include "settings/options.h"
#include "ui/candidate_list.h"
#include "ui/description_popup.h"

namespace tlw {

class TypingMachine : public ListOwner {
 public:
  TypingMachine(const Dictionaries& dictionaries, const Options& options, const HotkeySettings& hotkeys,
                CandidateList& list, DescriptionPopup& popup, KeyPoller& poller, ClipboardInserter& clipboard,
                SyntheticKeys& keys);
  ~TypingMachine() override;
  TypingMachine(const TypingMachine&) = delete;
  TypingMachine& operator=(const TypingMachine&) = delete;

  void checkSpell(const std::u16string& pushedSpell);
  void setMode(std::int16_t modeIndex);
  // Fills the list for the typed text and shows it, or takes what the typed text has decided.
  void showList();
  // The list of the current mode brought up by its hotkey (or pending from an acceptance).
  void forcedShowList();
  bool forcedListPending() const { return state_.forcedListPending; }
  // Inside a start tag: a space there lists the element's attributes.
  bool inTag() const { return state_.inTag; }
  // A mode's hotkey: that mode, and its list.
  void showModeList(std::int16_t modeIndex);

  // Hides the list and the popup and forgets the typed text and the open element.
  void abandonContext();
  // Whether anything is open that the user's leaving its place would end.
  bool hasContext() const;
  // The user left the completion's place: it ends as Esc ends it, all of it at once (list and
  // popup hidden, hotkeys released, typed text, open and parked element forgotten).
  void leaveContext();
  // Completion switched off opens no list on "<"; switching off abandons the context.
  void setCompletionOff(bool off);
  bool completionOff() const { return completionOff_; }
  // Text pasted before the close text of the next element that ends (wrap paste).
  void setPreClosePasteData(const std::u16string& strData) { state_.preClosePasteData = strData; }

  // ListOwner
  const std::u16string& rowDescription(const std::u16string& rowText) override;

  // Read-only view of the state, for diagnostics and tests.
  const TypingState& state() const { return state_; }
  // Unit tests of the decisions set up a state directly; the program never calls this.
  TypingState& stateForTests() { return state_; }

 private:
  void listHiddenSpell(const std::u16string& s);
  void listShownSpell(const std::u16string& s);
  void closeStep();
  void decideStep();
  // Pastes out (when not empty) and empties it. False when the paste was refused (the user is no
  // longer in the completion's window, or the clipboard could not be opened): the text did not
  // arrive, so nothing that follows from it (caret moves, the next list) may happen.
  bool paste(std::u16string& out);
  bool pasteAndMoveLeft(std::u16string& out, std::size_t lefts);
  // The close text pasted behind a chosen candidate that ends its tag; k extra Left presses.
  bool closingInsertion(std::u16string& out, std::int16_t k, bool honourCloseTagOption);
  void hideListAndPopup();
  // Quotes in a start tag: whether s is typed inside a value, and what it does to the quote.
  void followQuotes(const std::u16string& s);
  LetterCase letterCase() const { return options_.capsLock ? LetterCase::Ignored : LetterCase::Significant; }
  // Text the program writes for a name, in the case the user types it in.
  std::u16string inTypedCase(std::u16string text) const;
  // The name that "<" began is over (a space, Enter, the "<" deleted): a ">" after it closes nothing.
  void endName() { state_.nameBegun = false; }
  // End of style-sheet or attribute completion: the parked element is open again.
  void returnToElementMode();
  std::u16string closeText(std::int16_t element) const;
  const TagDataList& activeDictionary() const { return dictionaries_[state_.completionMode]; }
  // Element of the active dictionary that the selected row names (0 when none).
  std::int16_t selectedElement() const;

  TypingState state_;
  bool completionOff_ = false;
  std::vector<std::u16string> scratchRows_;
  const Dictionaries& dictionaries_;
  const Options& options_;
  const HotkeySettings& hotkeys_;
  CandidateList& list_;
  DescriptionPopup& popup_;
  KeyPoller& poller_;
  ClipboardInserter& clipboard_;
  SyntheticKeys& keys_;
};

}  // namespace tlw
