// What the typing machine decides, as a value, and the one writer that carries it out.
//
// A decision is the edits and the list's changes of one step, in the order they happen: text
// pasted at the caret, caret moves, keys the poll will find down that are not typing, what the
// list shows. The writer carries them out in that order. A paste the inserter refuses (the user is
// no longer in the completion's window, the clipboard could not be opened) ends the decision:
// nothing that follows from the text happens (no caret moves, no list shown again); the steps of
// `ifRefused` run in their place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/clipboard_inserter.h"
#include "output/key_events.h"
#include "platform/desktop.h"
#include "settings/options.h"
#include "ui/candidate_list.h"
#include "ui/description_popup.h"

namespace tlw {

using ListRows = std::vector<std::u16string>;

// What the list shows. The rows are shared: a decision and the typing state hold the same ones.
struct ListView {
  std::shared_ptr<const ListRows> rows;
  int selection = -1;  // -1: no row selected
  bool shown = false;
  // The description beside it may be shown: from a showing of the list until a decision hides
  // it (hidden otherwise, by a click on it or with a refused showing, it still counts as shown).
  bool popupShown = false;

  const ListRows& rowList() const {
    static const ListRows none;
    return rows ? *rows : none;
  }
  // The selected row's text, "" when none is selected.
  std::u16string selectedRow() const {
    const ListRows& r = rowList();
    return selection < 0 || static_cast<std::size_t>(selection) >= r.size() ? std::u16string()
                                                                             : r[static_cast<std::size_t>(selection)];
  }
};

struct Effect {
  enum class Kind : std::uint8_t {
    Paste,              // text at the caret
    MoveLeft,           // count Left presses
    SeenAsDown,         // count: a key the poll will find down that is not typing
    SetRows,            // rows into the list box (an unchanged listing leaves the box as it is)
    SelectFirstRow,     // the first row selected
    ShowList,           // the list shown (placement), the popup beside it with text
    HideList,           // the list and its popup hidden
    HideListWindow,     // the list hidden, its popup left for a later step
    HidePopup,          // the popup hidden
    EmptyListingError,  // the box for an unfiltered listing that came out empty; count 1: names
    GiveBack,           // count: a list key (its virtual key) that came as a hotkey, sent on as the key it is
  };
  Kind kind;
  std::u16string text;
  std::int32_t count = 0;
  ListPlacement placement = ListPlacement::AtCaret;
  std::shared_ptr<const ListRows> rows;
};

struct Decision {
  std::vector<Effect> effects;
  std::vector<Effect> ifRefused;

  void push(Effect e) {
    // A step has a handful of effects: one allocation for them.
    if (effects.capacity() == 0) effects.reserve(8);
    effects.push_back(std::move(e));
  }
  void add(Effect::Kind kind) { push(Effect{kind, {}, 0, ListPlacement::AtCaret, {}}); }
  void paste(std::u16string text) { push(Effect{Effect::Kind::Paste, std::move(text), 0, {}, {}}); }
  void moveLeft(std::int32_t count) { push(Effect{Effect::Kind::MoveLeft, {}, count, {}, {}}); }
  bool hasPaste() const;
};

// What came of a decision.
struct Outcome {
  bool refused = false;    // a paste was refused; what followed from it was left out
  std::size_t refusedAt = 0;  // the refused paste's place among the effects
  bool listShown = false;  // the list is shown now (a showing may be refused: the hold of its keys, a password field)
};

// The list's keys (Up, Down, Page Up, Page Down, Enter, Tab) held as hotkeys while it is shown.
// The hotkeys' side keeps the hold; the writer takes it before a showing (before the caret is
// asked for, so that no key can slip past a list about to be seen) and lets it go when the list
// goes.
class ListKeys {
 public:
  virtual ~ListKeys() = default;
  // False when the keys may not be held now (an input method composes): no list then.
  virtual bool holdListKeys() = 0;
  virtual void releaseListKeys() = 0;
};

class EditWriter {
 public:
  EditWriter(ClipboardInserter& clipboard, KeyboardPort& keyboard, KeyPoller& poller, CandidateList& list,
             DescriptionPopup& popup, WindowPort& windows, ShellPort& shell, const Options& options);
  template <class D>
  EditWriter(D& desktop, ClipboardInserter& clipboard, KeyPoller& poller, CandidateList& list, DescriptionPopup& popup,
             const Options& options)
      : EditWriter(clipboard, static_cast<KeyboardPort&>(desktop), poller, list, popup,
                   static_cast<WindowPort&>(desktop), static_cast<ShellPort&>(desktop), options) {}

  Outcome carryOut(const Decision& decision);
  void setListKeys(ListKeys* keys) { listKeys_ = keys; }
  // The list and its popup hidden, its keys let go: for what hides the list in the middle of
  // something else (a message box, shut-down).
  void hideList();

 private:
  // False when a paste was refused.
  bool run(const Effect& effect);

  ClipboardInserter& clipboard_;
  OwnKeys own_;
  CandidateList& list_;
  DescriptionPopup& popup_;
  WindowPort& windows_;
  ShellPort& shell_;
  const Options& options_;
  ListKeys* listKeys_ = nullptr;
};

}  // namespace tlw
