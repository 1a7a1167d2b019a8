#include "completion/typing_machine.h"

#include <algorithm>
#include <memory>

#include "completion/matching.h"
#include "dictionary/data_files.h"
#include "keyboard/spells.h"

namespace tlw {

namespace {

// The close text of the comment entry, stored with its escapes: line break, "<!--", two line
// breaks, "-->".
const std::u16string kCommentTemplate = u"\\n<!--\\n\\n-->";
const std::u16string kCommentEntry = u"!---->";
const std::u16string kStyleEntry = u"style=\"\"";
const std::u16string kStyleEntryUpper = u"STYLE=\"\"";
const std::u16string kClosedStyleEntry = u"style=\"\">";
const std::u16string kClosedStyleEntryUpper = u"STYLE=\"\">";
const std::u16string kQuotePair = u"\"\"";

bool endsWith(const std::u16string& text, const std::u16string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool isOneOf(const std::u16string& s, std::initializer_list<const char16_t*> words) {
  return std::any_of(words.begin(), words.end(), [&s](const char16_t* w) { return s == w; });
}

std::int16_t leftCount(std::size_t n) {
  return static_cast<std::int16_t>(std::min<std::size_t>(n, INT16_MAX));
}

}  // namespace

TypingMachine::TypingMachine(const Dictionaries& dictionaries, const Options& options, const HotkeySettings& hotkeys)
    : dictionaries_(dictionaries), options_(options), hotkeys_(hotkeys) {}

TypingDecision TypingMachine::take() {
  TypingDecision d = std::move(out_);
  out_ = TypingDecision{};
  return d;
}

void TypingMachine::listReports(int selection, bool shown) {
  state_.list.selection = selection;
  state_.list.shown = shown;
}


void TypingMachine::carriedOut(const TypingDecision& decision, const Outcome& outcome) {
  if (outcome.refused) {
    for (const auto& [at, state] : decision.stateIfRefused) {
      if (at != outcome.refusedAt) continue;
      state_ = state;
      break;
    }
  }
  state_.list.shown = outcome.listShown;
}

TypingDecision TypingMachine::showList() {
  fillAndShowList();
  return take();
}

void TypingMachine::fillAndShowList() {
  const ListingKind kind = listingKind(state_);
  const TagDataList& dict = activeDictionary();
  std::unique_ptr<ListRows> fresh;
  if (!rowsPool_->spare.empty()) {
    fresh = std::move(rowsPool_->spare.back());
    rowsPool_->spare.pop_back();
  } else {
    fresh = std::make_unique<ListRows>();
  }
  fillCandidates(state_, dict, kind, *fresh, letterCase());
  // The rows go out with the decision and stay shared with the list until a later listing
  // replaces them; then their vector comes back here. A vector of a thousand names allocated and
  // freed at every key would cost more than filling it.
  std::weak_ptr<RowsPool> pool = rowsPool_;
  std::shared_ptr<const ListRows> listed(fresh.release(), [pool](const ListRows* rows) {
    std::unique_ptr<ListRows> owned(const_cast<ListRows*>(rows));
    if (const std::shared_ptr<RowsPool> p = pool.lock(); p && p->spare.size() < 2) p->spare.push_back(std::move(owned));
  });
  state_.list.rows = listed;
  out_.push(Effect{Effect::Kind::SetRows, {}, 0, {}, listed});
  const std::vector<std::u16string>& rows = *listed;

  if (rows.empty()) {
    if (isPrefixKind(kind)) {
      hideListAndPopup();
      return;
    }
    // An unfiltered listing is empty only when the data or the state is broken.
    out_.push(Effect{Effect::Kind::EmptyListingError, {}, kind == ListingKind::AllNames ? 1 : 0, {}, {}});
    state_.typedText.clear();
    state_.currentElement = -1;
    state_.savedElement = -1;
    return;
  }

  add(Effect::Kind::SelectFirstRow);
  state_.list.selection = 0;
  if (const auto accepted = acceptanceRule(state_, dict, kind, rows, letterCase())) {
    hideListAndPopup();
    applyAcceptance(state_, dict, kind, *accepted);
    return;
  }

  ListPlacement placement = ListPlacement::AtCaret;
  if (!state_.placeListAtCaret) placement = isPrefixKind(kind) ? ListPlacement::FollowLine : ListPlacement::Stay;
  out_.push(
      Effect{Effect::Kind::ShowList, firstRowDescription(state_, dict, kind, rows.front()), 0, placement, {}});
  state_.list.shown = true;
  state_.list.popupShown = true;
}

TypingDecision TypingMachine::forcedShowList() {
  forcedList();
  return take();
}

void TypingMachine::forcedList() {
  state_.forcedListPending = false;
  if (state_.currentElement != -1) {
    if (state_.completionMode == ModeAttribute) {
      state_.savedElement = state_.currentElement;
      state_.currentElement = -1;
    }
    state_.typedText.clear();
  } else if (!state_.typedText.empty() || state_.completionMode != ModeElement) {
    state_.typedText.clear();
  } else {
    // Nothing typed yet: open the tag in the editor so that what follows is an element name.
    // Refused, nothing follows.
    const TypingState refused = state_;
    std::u16string bracket = u"<";
    paste(bracket, &refused);
    state_.inTag = true;
    state_.nameBegun = true;
  }
  fillAndShowList();
}

TypingDecision TypingMachine::showModeList(std::int16_t modeIndex) {
  toMode(modeIndex);
  forcedList();
  return take();
}

TypingDecision TypingMachine::abandonContext() {
  abandon();
  return take();
}

void TypingMachine::abandon() {
  hideListAndPopup();
  state_.typedText.clear();
  state_.currentElement = -1;
  state_.nameBegun = false;
  state_.quote = 0;
}

bool TypingMachine::hasContext() const {
  return state_.list.shown || state_.inTag || state_.currentElement != -1 || state_.savedElement != -1 ||
         state_.completionMode != ModeElement || !state_.preClosePasteData.empty() || state_.forcedListPending ||
         (!state_.typedText.empty() && state_.typedText != spell::Esc);
}

TypingDecision TypingMachine::leaveContext() {
  hideListAndPopup();
  state_.preClosePasteData.clear();
  state_.exactMatchText.clear();
  state_.forcedListPending = false;
  // What Esc leaves in the typed text: it matches nothing until the next "<".
  state_.typedText = spell::Esc;
  state_.currentElement = -1;
  state_.savedElement = -1;
  state_.completionMode = ModeElement;
  state_.inTag = false;
  state_.placeListAtCaret = true;
  state_.nameBegun = false;
  state_.quote = 0;
  return take();
}

TypingDecision TypingMachine::setCompletionOff(bool off) {
  if (off) abandon();
  completionOff_ = off;
  return take();
}

TypingDecision TypingMachine::hideList() {
  hideListAndPopup();
  return take();
}

TypingDecision TypingMachine::listKey(std::uint8_t vk) {
  if (!state_.list.shown) out_.push(Effect{Effect::Kind::GiveBack, {}, vk, ListPlacement::AtCaret, {}});
  return take();
}

const std::u16string& TypingMachine::rowDescription(const std::u16string& rowText) {
  return tlw::rowDescription(state_, activeDictionary(), rowText);
}

std::int16_t TypingMachine::selectedElement() const {
  return correspondIndex(activeDictionary(), -1, state_.list.selectedRow());
}

TypingDecision TypingMachine::checkSpell(const std::u16string& pushedSpell) {
  // A copy: the caller may hand in a field that the steps below change.
  std::u16string s = pushedSpell;
  if (!state_.list.shown) {
    // With no list to move, the arrows only tell that the caret left the typed text.
    if (s == spell::ArrowUp) s = spell::Up;
    else if (s == spell::ArrowDown) s = spell::Down;
    else if (s == spell::ArrowRight) s = spell::Right;
    else if (s == spell::ArrowLeft) s = spell::Left;
  }
  if (options_.capsLock && s.size() == 1) {
    if (s[0] >= u'A' && s[0] <= u'Z') state_.capitals = true;
    if (s[0] >= u'a' && s[0] <= u'z') state_.capitals = false;
  }
  followQuotes(s);

  if (s == spell::Esc) {
    state_.preClosePasteData.clear();
    state_.exactMatchText.clear();
    hideListAndPopup();
    // The first Esc abandons what was typed, the next one the context. What an earlier Esc left
    // in the typed text counts as nothing typed, or a second Esc could never get that far.
    const bool nothingTyped = state_.typedText.empty() || state_.typedText == spell::Esc;
    state_.typedText.clear();
    endName();
    if (state_.completionMode != ModeElement) {
      state_.inTag = false;
      if (nothingTyped) returnToElementMode();
    } else if (nothingTyped) {
      state_.currentElement = -1;
      state_.inTag = false;
    }
    // Falls through: the list is hidden now, so "Esc" joins the typed text and blocks matching.
  }

  // Between quotes a ">" is part of the attribute's value.
  if (s == spell::Greater && state_.quote == 0) {
    closeStep();
    return take();
  }

  if (!state_.list.shown) {
    listHiddenSpell(s);
  } else {
    listShownSpell(s);
  }
  return take();
}

void TypingMachine::listHiddenSpell(const std::u16string& s) {
  state_.placeListAtCaret = true;
  if (isOneOf(s, {spell::Up, spell::Down, spell::BackTab, spell::PageUp, spell::PageDown, spell::Return, spell::Home,
                  spell::End, spell::Tab})) {
    state_.typedText.clear();
    endName();
  } else if (s == spell::Right || s == spell::Left) {
    // The caret moved inside the word: what follows can no longer be matched.
    state_.typedText += u'*';
  } else if (s == spell::Less) {
    if (state_.completionMode == ModeElement) {
      state_.typedText.clear();
      state_.currentElement = -1;
      // A new name starts fresh: an exact match left from an abandoned name must not accept
      // the first candidate of this one at its first showing.
      state_.exactMatchText.clear();
      state_.capitals = false;
      if (!completionOff_) {
        state_.inTag = true;
        state_.nameBegun = true;
        fillAndShowList();
      }
    } else {
      state_.typedText += u'<';
      fillAndShowList();
    }
  } else if (s == spell::Backspace) {
    if (!state_.typedText.empty()) {
      state_.typedText.pop_back();
      // Back to an empty text in the start tag of an element without attributes there is
      // nothing to list; asking would only bring up the list's error box.
      const bool nothingToList = state_.completionMode == ModeElement && state_.typedText.empty() &&
                                 state_.currentElement != -1 &&
                                 dictionaries_[ModeElement].getAttributeLength(state_.currentElement) <= 0;
      if ((state_.completionMode != ModeElement || state_.inTag) && !nothingToList) fillAndShowList();
    } else if (state_.completionMode != ModeElement) {
      // Backspacing out of style-sheet or attribute completion ends it the way Esc does, so a
      // property index never stays behind in element completion.
      returnToElementMode();
    } else if (state_.nameBegun) {
      // The "<" itself is gone: what follows is plain text.
      endName();
      state_.inTag = false;
    }
  } else if (s == spell::Space) {
    if (state_.completionMode != ModeElement || state_.quote != 0) {
      // Inside a value the space is part of it; no attribute list opens there.
      state_.typedText += u' ';
    } else {
      // Outside a value a space ends the name, if one was being typed.
      endName();
      if (state_.currentElement != -1) {
        if (dictionaries_[ModeElement].getAttributeLength(state_.currentElement) > 0) {
          state_.typedText.clear();
          fillAndShowList();
        }
      } else if (state_.inTag) {
        state_.typedText.clear();
      }
    }
  } else {
    state_.typedText += s;
  }
}

void TypingMachine::listShownSpell(const std::u16string& s) {
  state_.placeListAtCaret = false;
  // The navigation hotkeys move the list; the poller's copy of those keys means nothing here.
  if (isOneOf(s, {spell::ArrowUp, spell::ArrowDown, spell::PageUp, spell::PageDown, spell::Tab, spell::Return})) return;
  if (s == spell::Decide) {
    decideStep();
    return;
  }
  if (s == spell::Backspace) {
    if (state_.typedText.empty()) {
      hideListAndPopup();
      state_.inTag = false;
      endName();
      if (state_.completionMode == ModeAttribute) {
        state_.completionMode = ModeElement;
        state_.currentElement = -1;
        state_.savedElement = -1;
      }
      return;
    }
    state_.typedText.pop_back();
    state_.exactMatchText.clear();
    fillAndShowList();
    return;
  }
  if (s == spell::Slash && state_.typedText.empty() && state_.completionMode == ModeElement &&
      state_.currentElement == -1) {
    // "</": an end tag, for which nothing is offered.
    state_.inTag = false;
    hideListAndPopup();
    state_.typedText = spell::Slash;
    return;
  }
  if (s == u" " && state_.completionMode == ModeElement && state_.currentElement == -1 && state_.inTag &&
      !state_.typedText.empty() && state_.typedText == state_.exactMatchText) {
    // A space ends the name. The list shows that exact name first while longer names begin
    // with it too; appended, the space would hide the list with no element taken, and the tag
    // typed on by hand would never be closed. So the element is taken as a second showing
    // takes it, and the space then does what it does in a start tag.
    const TagDataList& dict = dictionaries_[ModeElement];
    const std::int16_t e = findElementNamed(dict, state_.typedText, letterCase());
    if (e != -1) {
      hideListAndPopup();
      applyAcceptance(state_, dict, ListingKind::NamesByPrefix, e);
      listHiddenSpell(s);
      return;
    }
  }
  state_.typedText += s;
  fillAndShowList();
}

TypingDecision TypingMachine::setMode(std::int16_t modeIndex) {
  toMode(modeIndex);
  return take();
}

void TypingMachine::toMode(std::int16_t modeIndex) {
  if (modeIndex == ModeStyleSheet || modeIndex == ModeAttribute) {
    if (state_.completionMode == ModeElement) {
      endName();
      // Park what is open, also "nothing": an element parked long ago must not come back.
      state_.savedElement = state_.currentElement;
      if (state_.currentElement != -1) {
        state_.currentElement = -1;
        state_.typedText.clear();
      }
    } else if (state_.completionMode == ModeStyleSheet && modeIndex == ModeAttribute) {
      // A property open in style-sheet completion is not an element: it must not be parked,
      // or the end of attribute completion would open it as one. The parked element stays.
      state_.currentElement = -1;
    }
    // The hotkey's letter is down: the poll must not take it for typing.
    out_.push(Effect{Effect::Kind::SeenAsDown, {},
                                  modeIndex == ModeStyleSheet ? hotkeys_.cssHotkeyKey : hotkeys_.attributeHotkeyKey, {}, {}});
    state_.completionMode = modeIndex;
  } else if (modeIndex == ModeElement && state_.completionMode != ModeElement) {
    returnToElementMode();
  }
}

void TypingMachine::returnToElementMode() {
  state_.currentElement = state_.savedElement;
  state_.savedElement = -1;
  state_.completionMode = ModeElement;
}

void TypingMachine::hideListAndPopup() {
  // Nothing shown, nothing to hide: most keys typed outside a list end here.
  if (state_.list.shown || state_.list.popupShown) add(Effect::Kind::HideList);
  state_.list.shown = false;
  state_.list.popupShown = false;
}

void TypingMachine::hidePopupOnly() {
  add(Effect::Kind::HidePopup);
  state_.list.popupShown = false;
}

void TypingMachine::followQuotes(const std::u16string& s) {
  const bool inStartTag = state_.currentElement != -1 || state_.inTag;
  if (state_.completionMode == ModeElement && !inStartTag) state_.quote = 0;
  if (state_.quote != 0) {
    // The closing quote typed; or the caret stepped over the one the program wrote, or went
    // elsewhere; or a new tag begins.
    if ((s.size() == 1 && s[0] == state_.quote) || s == spell::Right || s == spell::ArrowRight || s == spell::End ||
        s == spell::Up || s == spell::Down || (s == spell::Less && state_.completionMode == ModeElement))
      state_.quote = 0;
    return;
  }
  if (state_.completionMode == ModeElement && inStartTag && (s == u"\"" || s == u"'")) state_.quote = s[0];
}

std::u16string TypingMachine::inTypedCase(std::u16string text) const {
  return options_.capsLock && state_.capitals ? toCapitals(std::move(text)) : text;
}

std::u16string TypingMachine::closeText(std::int16_t element) const {
  return dictionaries_[ModeElement].getData(element, 0, 2);
}

void TypingMachine::paste(std::u16string& out, const TypingState* ifRefused) {
  if (out.empty()) return;
  if (ifRefused != nullptr) out_.stateIfRefused.emplace_back(out_.effects.size(), *ifRefused);
  out_.paste(std::move(out));
  out.clear();
}

void TypingMachine::pasteAndMoveLeft(std::u16string& out, std::size_t lefts, const TypingState* ifRefused) {
  paste(out, ifRefused);
  out_.moveLeft(leftCount(lefts));
}

void TypingMachine::closeStep() {
  std::u16string out;
  state_.inTag = false;
  if (!state_.preClosePasteData.empty() && state_.completionMode == ModeElement) {
    out.swap(state_.preClosePasteData);
  }

  if (state_.currentElement != -1 || state_.completionMode != ModeElement) {
    if (state_.completionMode == ModeAttribute) {
      // ">" inside an attribute list is just typed; the tag is not ended here.
      state_.savedElement = -1;
      state_.currentElement = -1;
      state_.typedText += u'>';
      return;
    }
    if (state_.completionMode == ModeStyleSheet) {
      state_.currentElement = state_.savedElement;
      state_.completionMode = ModeElement;
    }
    state_.savedElement = -1;
    std::u16string r;
    if (state_.currentElement != -1 && options_.closeTag) r = closeText(state_.currentElement);
    if (r == kCommentTemplate) {
      out += makeLinefeed(r);
      // Back over "-->" and one line break: onto the empty line inside the comment.
      pasteAndMoveLeft(out, 4);
    } else if (!r.empty()) {
      out += inTypedCase(r);
      pasteAndMoveLeft(out, r.size());
    }
    state_.typedText.clear();
  } else {
    // The name was typed in full without being chosen from the list. Only a name that a "<"
    // began is one: a word after Enter, Tab or a space, or after the "<" went, is plain text
    // (a selector such as "ul>li", an arrow "a>b").
    if (!completionOff_ && options_.closeTag && state_.nameBegun) {
      // The remembered exact match counts only for the text it matched: typed on past it, or
      // after an Esc, the list no longer stands for what is in the tag.
      if (!state_.exactMatchText.empty() && state_.exactMatchText == state_.typedText) {
        std::u16string r = closeText(selectedElement());
        if (!r.empty()) {
          out += inTypedCase(r);
          pasteAndMoveLeft(out, r.size());
        }
      } else if (!state_.typedText.empty()) {
        const std::int16_t e = findElementNamed(dictionaries_[ModeElement], state_.typedText, letterCase());
        if (e != -1) {
          std::u16string r = closeText(e);
          out += inTypedCase(r);
          pasteAndMoveLeft(out, r.size());
        }
      }
    }
    state_.typedText.clear();
    endName();
    state_.exactMatchText.clear();
    state_.savedElement = -1;
  }

  state_.currentElement = -1;
  // Refused, the close text takes no caret moves with it; the list goes all the same.
  if (out_.hasPaste()) out_.ifRefused.push_back(Effect{Effect::Kind::HideList, {}, 0, {}, {}});
  hideListAndPopup();
  // A pre-close text with no close text behind it.
  paste(out);
}

void TypingMachine::closingInsertion(std::u16string& out, std::int16_t k, bool honourCloseTagOption,
                                     const TypingState* ifRefused) {
  std::u16string r;
  if (state_.completionMode == ModeElement) {
    if (!state_.preClosePasteData.empty()) {
      out += state_.preClosePasteData;
      state_.preClosePasteData.clear();
    }
    if (!honourCloseTagOption || options_.closeTag) {
      std::int16_t element = state_.currentElement != -1 ? state_.currentElement : selectedElement();
      r = closeText(element);
    }
  }
  out += inTypedCase(r);
  if (ifRefused == nullptr) {
    pasteAndMoveLeft(out, r.size() + static_cast<std::size_t>(k));
    return;
  }
  // The state to take when refused is the caller's, with the pre-close text taken as it is here.
  TypingState refused = *ifRefused;
  refused.preClosePasteData = state_.preClosePasteData;
  pasteAndMoveLeft(out, r.size() + static_cast<std::size_t>(k), &refused);
}

void TypingMachine::decideStep() {
  std::u16string row = state_.list.selectedRow();
  // The list goes first; its popup stays until the step has settled what follows.
  add(Effect::Kind::HideListWindow);
  state_.list.shown = false;

  std::u16string rest;
  if (state_.typedText.size() < row.size()) rest = row.substr(state_.typedText.size());
  rest = inTypedCase(makeLinefeed(rest));
  state_.typedText = row;
  std::u16string out = rest;
  // Where the caret ends up in element completion is settled below; in a style attribute it
  // stays between the attribute's quotes.
  if (state_.completionMode == ModeElement) state_.quote = 0;

  // After an ending that closes the tag: back to idle element typing.
  auto finishClosed = [](TypingState& st) {
    st.inTag = false;
    st.savedElement = -1;
    st.currentElement = -1;
    st.exactMatchText.clear();
    st.typedText.clear();
    st.quote = 0;
    st.nameBegun = false;
  };
  const Effect hideList{Effect::Kind::HideList, {}, 0, {}, {}};
  const Effect hidePopup{Effect::Kind::HidePopup, {}, 0, {}, {}};

  if (row == kCommentEntry) {
    // Back over "-->": the caret lands inside the comment. The pre-close text follows only a
    // paste that arrived; refused, it stays for the next close.
    const std::size_t firstPaste = out_.effects.size();
    const bool pastes = !out.empty();
    pasteAndMoveLeft(out, 3);
    const std::u16string pre = state_.preClosePasteData;
    if (!state_.preClosePasteData.empty()) {
      std::u16string text;
      text.swap(state_.preClosePasteData);
      paste(text);
    }
    state_.inTag = false;
    state_.typedText.clear();
    state_.exactMatchText.clear();
    state_.savedElement = -1;
    endName();
    hideListAndPopup();
    if (pastes) {
      TypingState refused = state_;
      refused.preClosePasteData = pre;
      out_.stateIfRefused.emplace_back(firstPaste, std::move(refused));
    }
    out_.ifRefused.push_back(hideList);
    return;
  }

  // Refused, the list is not shown again and the state stays as it is here.
  TypingState refused = state_;
  refused.list.shown = false;
  if (row == kStyleEntry || row == kStyleEntryUpper) {
    pasteAndMoveLeft(out, 1, &refused);
    // Only an element is parked; in the other modes the element parked earlier stays parked.
    if (state_.completionMode == ModeElement) state_.savedElement = state_.currentElement;
    state_.completionMode = ModeStyleSheet;
    state_.placeListAtCaret = true;
    state_.currentElement = -1;
    state_.exactMatchText.clear();
    state_.typedText.clear();
    state_.quote = u'"';
  } else if (endsWith(rest, kQuotePair)) {
    // The caret goes between the quotes the program wrote: they count as typed ones.
    pasteAndMoveLeft(out, 1, &refused);
    state_.quote = u'"';
  } else if (endsWith(rest, u")") && row.find(u'(') != std::u16string::npos) {
    // A function value such as rgb() or var(--): its arguments go between the parentheses.
    pasteAndMoveLeft(out, 1, &refused);
  } else if (endsWith(rest, u":;")) {
    pasteAndMoveLeft(out, 1, &refused);
  } else if (endsWith(rest, u": ;")) {
    pasteAndMoveLeft(out, 1, &refused);
  } else if (endsWith(rest, u":\">")) {
    closingInsertion(out, 2, false);
    finishClosed(state_);
    hidePopupOnly();
    out_.ifRefused.push_back(hidePopup);
    return;
  } else if (endsWith(rest, u"\"\">")) {
    // Refused, the tag counts as closed all the same.
    finishClosed(refused);
    closingInsertion(out, 2, false, &refused);
    if (row == kClosedStyleEntry || row == kClosedStyleEntryUpper) {
      state_.completionMode = ModeStyleSheet;
      state_.placeListAtCaret = true;
      state_.savedElement = -1;
      state_.currentElement = -1;
      state_.exactMatchText.clear();
      state_.typedText.clear();
      state_.quote = u'"';
      out_.ifRefused.push_back(hidePopup);
      fillAndShowList();
      return;
    } else {
      finishClosed(state_);
      hidePopupOnly();
      out_.ifRefused.push_back(hidePopup);
      return;
    }
  } else if (endsWith(rest, u">")) {
    closingInsertion(out, 0, true);
    finishClosed(state_);
    hidePopupOnly();
    out_.ifRefused.push_back(hidePopup);
    return;
  } else {
    paste(out, &refused);
  }

  // The list opens again only for text that arrived.
  out_.ifRefused.push_back(hideList);
  fillAndShowList();
}

Completion::Completion(TypingMachine& machine, EditWriter& writer, CandidateList& list)
    : machine_(machine), writer_(writer), list_(list) {
  list_.setOwner(&machine_);
}

Completion::~Completion() { list_.setOwner(nullptr); }

void Completion::report() {
  // A hidden list takes no clicks and no moves: its selection is the one last reported.
  if (list_.isVisible()) {
    machine_.listReports(list_.selection(), true);
  } else {
    machine_.listReportsHidden();
  }
}

bool Completion::listKey(std::uint8_t vk) {
  report();
  const TypingDecision decision = machine_.listKey(vk);
  if (decision.effects.empty()) return false;
  machine_.carriedOut(decision, writer_.carryOut(decision));
  return true;
}

bool Completion::hasContext() {
  report();
  return machine_.hasContext();
}

}  // namespace tlw
