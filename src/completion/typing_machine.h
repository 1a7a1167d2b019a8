// Follows what the user types, one spell at a time, and decides what the list offers and what is
// written. The only writer of the typing state. It carries out nothing itself: each step returns
// its decision (the text to paste, the caret moves, the keys the poll must not take for typing,
// what the list shows), which the writer (output/edit_writer.h) carries out; what came of it is
// handed back (carriedOut), since a paste may be refused and a showing of the list too.
// Completion pairs the two for the program's parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "completion/matching.h"
#include "completion/typing_state.h"
#include "dictionary/dictionaries.h"
#include "output/edit_writer.h"
#include "settings/hotkey_settings.h"
#include "settings/options.h"
#include "ui/candidate_list.h"

namespace tlw {

// One step's decision, with the state the machine takes when one of its pastes is refused (the
// text did not arrive, so what would have followed from it did not happen either). A paste with
// no state of its own here leaves the state as decided.
struct TypingDecision : Decision {
  std::vector<std::pair<std::size_t, TypingState>> stateIfRefused;  // by the paste's place in effects
};

class TypingMachine : public ListOwner {
 public:
  TypingMachine(const Dictionaries& dictionaries, const Options& options, const HotkeySettings& hotkeys);
  TypingMachine(const TypingMachine&) = delete;
  TypingMachine& operator=(const TypingMachine&) = delete;

  TypingDecision checkSpell(const std::u16string& pushedSpell);
  TypingDecision setMode(std::int16_t modeIndex);
  // Fills the list for the typed text and shows it, or takes what the typed text has decided.
  TypingDecision showList();
  // The list of the current mode brought up by its hotkey (or pending from an acceptance).
  TypingDecision forcedShowList();
  bool forcedListPending() const { return state_.forcedListPending; }
  // Inside a start tag: a space there lists the element's attributes.
  bool inTag() const { return state_.inTag; }
  // A mode's hotkey: that mode, and its list.
  TypingDecision showModeList(std::int16_t modeIndex);

  // Hides the list and the popup and forgets the typed text and the open element.
  TypingDecision abandonContext();
  // Whether anything is open that the user's leaving its place would end.
  bool hasContext() const;
  // The user left the completion's place: it ends as Esc ends it, all of it at once (list and
  // popup hidden, typed text, open and parked element forgotten).
  TypingDecision leaveContext();
  // Completion switched off opens no list on "<"; switching off abandons the context.
  TypingDecision setCompletionOff(bool off);
  bool completionOff() const { return completionOff_; }
  // The list goes away for something else (an input method composes); the completion stays.
  TypingDecision hideList();
  // One of the list's keys (Up, Down, Page Up, Page Down, Enter, Tab: its virtual key) came as a
  // hotkey. While the list is shown it is the list's and nothing is decided here; when the list is
  // gone by now (a key typed before it closed the list, or the user left), the key goes back to
  // the window in front.
  TypingDecision listKey(std::uint8_t vk);
  // Text pasted before the close text of the next element that ends (wrap paste).
  void setPreClosePasteData(const std::u16string& strData) { state_.preClosePasteData = strData; }

  // What the list reports before a step: the row the user left selected (moves and clicks are
  // the list's), and whether it is still shown.
  void listReports(int selection, bool shown);
  void listReportsHidden() { state_.list.shown = false; }
  // What came of a decision: a refused paste's state, and whether the list is shown.
  void carriedOut(const TypingDecision& decision, const Outcome& outcome);

  // ListOwner
  const std::u16string& rowDescription(const std::u16string& rowText) override;

  // Read-only view of the state, for diagnostics and tests.
  const TypingState& state() const { return state_; }
  // Unit tests of the decisions set up a state directly; the program never calls this.
  TypingState& stateForTests() { return state_; }

 private:
  // Each public step starts a decision and hands it out at its end.
  TypingDecision take();
  void listHiddenSpell(const std::u16string& s);
  void listShownSpell(const std::u16string& s);
  void fillAndShowList();
  void forcedList();
  void toMode(std::int16_t modeIndex);
  void abandon();
  void closeStep();
  void decideStep();
  // Pastes out (when not empty) and empties it; ifRefused: the state to take when that paste is
  // refused (nullptr: the state as decided).
  void paste(std::u16string& out, const TypingState* ifRefused = nullptr);
  void pasteAndMoveLeft(std::u16string& out, std::size_t lefts, const TypingState* ifRefused = nullptr);
  // The close text pasted behind a chosen candidate that ends its tag; k extra Left presses.
  void closingInsertion(std::u16string& out, std::int16_t k, bool honourCloseTagOption,
                        const TypingState* ifRefused = nullptr);
  void hideListAndPopup();
  // The popup hidden, the list as it is.
  void hidePopupOnly();
  void add(Effect::Kind kind) { out_.add(kind); }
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
  TypingDecision out_;
  // Vectors of earlier listings, for the next ones.
  struct RowsPool {
    std::vector<std::unique_ptr<ListRows>> spare;
  };
  std::shared_ptr<RowsPool> rowsPool_ = std::make_shared<RowsPool>();
  const Dictionaries& dictionaries_;
  const Options& options_;
  const HotkeySettings& hotkeys_;
};

// The typing machine's decisions carried out by the writer, one step after the other: what the
// program's parts call to hand the machine a spell, a hotkey or the user's leaving.
class Completion {
 public:
  Completion(TypingMachine& machine, EditWriter& writer, CandidateList& list);
  ~Completion();
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;

  void checkSpell(const std::u16string& pushedSpell) { run(&TypingMachine::checkSpell, pushedSpell); }
  void setMode(std::int16_t modeIndex) { run(&TypingMachine::setMode, modeIndex); }
  void showList() { run(&TypingMachine::showList); }
  void forcedShowList() { run(&TypingMachine::forcedShowList); }
  void showModeList(std::int16_t modeIndex) { run(&TypingMachine::showModeList, modeIndex); }
  void abandonContext() { run(&TypingMachine::abandonContext); }
  void leaveContext() { run(&TypingMachine::leaveContext); }
  void setCompletionOff(bool off) { run(&TypingMachine::setCompletionOff, off); }
  void hideList() { run(&TypingMachine::hideList); }
  // A list key that came as a hotkey; true when the list was gone and the key went back.
  bool listKey(std::uint8_t vk);
  void setPreClosePasteData(const std::u16string& strData) { machine_.setPreClosePasteData(strData); }

  bool forcedListPending() const { return machine_.forcedListPending(); }
  bool inTag() const { return machine_.inTag(); }
  bool hasContext();
  bool completionOff() const { return machine_.completionOff(); }
  const TypingState& state() const { return machine_.state(); }
  TypingState& stateForTests() { return machine_.stateForTests(); }
  TypingMachine& machine() { return machine_; }

 private:
  void report();
  template <class... A, class... P>
  void run(TypingDecision (TypingMachine::*step)(A...), P&&... args) {
    report();
    const TypingDecision decision = (machine_.*step)(std::forward<P>(args)...);
    // Most keys outside a tag decide nothing to do.
    if (decision.effects.empty()) return;
    machine_.carriedOut(decision, writer_.carryOut(decision));
  }

  TypingMachine& machine_;
  EditWriter& writer_;
  CandidateList& list_;
};

}  // namespace tlw
