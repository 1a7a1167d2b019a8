#include "completion/matching.h"

namespace tlw {

namespace {
constexpr std::int16_t kName = 0;
constexpr std::int16_t kAccount = 1;
constexpr std::int16_t kOther = 2;
}  // namespace

ListingKind listingKind(const TypingState& state) {
  if (state.currentElement == -1) return state.typedText.empty() ? ListingKind::AllNames : ListingKind::NamesByPrefix;
  return state.typedText.empty() ? ListingKind::AllRows : ListingKind::RowsByPrefix;
}

namespace {
char16_t smallLetter(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool sameStart(const std::u16string& name, const std::u16string& prefix, LetterCase letterCase) {
  if (letterCase == LetterCase::Significant) return name.compare(0, prefix.size(), prefix) == 0;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (smallLetter(name[i]) != smallLetter(prefix[i])) return false;
  return true;
}
}  // namespace

bool beginsWith(const std::u16string& name, const std::u16string& prefix, LetterCase letterCase) {
  return name.size() >= prefix.size() && sameStart(name, prefix, letterCase);
}

bool sameName(const std::u16string& a, const std::u16string& b, LetterCase letterCase) {
  return a.size() == b.size() && sameStart(a, b, letterCase);
}

std::int16_t findElementNamed(const TagDataList& dict, const std::u16string& text, LetterCase letterCase) {
  const std::int16_t last = dict.getElementLength();
  for (std::int16_t e = 0; e <= last; ++e)
    if (sameName(dict.data(e, 0, kName), text, letterCase)) return e;
  return -1;
}

std::u16string toCapitals(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

void fillCandidates(const TypingState& state, const TagDataList& dict, ListingKind kind,
                    std::vector<std::u16string>& out, LetterCase letterCase) {
  out.clear();
  const std::u16string& typed = state.typedText;
  switch (kind) {
    case ListingKind::AllNames:
    case ListingKind::NamesByPrefix: {
      const bool all = kind == ListingKind::AllNames;
      const std::int16_t last = dict.getElementLength();
      for (std::int16_t e = 0; e <= last; ++e) {
        const std::u16string& name = dict.data(e, 0, kName);
        if (all || beginsWith(name, typed, letterCase)) out.push_back(name);
      }
      break;
    }
    case ListingKind::AllRows:
    case ListingKind::RowsByPrefix: {
      const bool all = kind == ListingKind::AllRows;
      const std::int16_t e = state.currentElement;
      const std::int16_t last = dict.getAttributeLength(e);
      for (std::int16_t r = 1; r <= last; ++r) {
        const std::u16string& name = dict.data(e, r, kName);
        if (all || beginsWith(name, typed, letterCase)) out.push_back(name);
      }
      break;
    }
  }
}

// The first equal name wins, so a later duplicate cannot be reached by its text. 0 is also a real
// index: a caller cannot tell a miss from a match there.
std::int16_t correspondIndex(const TagDataList& dict, std::int16_t tagIndex, const std::u16string& rowText) {
  if (tagIndex == -1) {
    const std::int16_t last = dict.getElementLength();
    for (std::int16_t e = 0; e <= last; ++e)
      if (dict.data(e, 0, kName) == rowText) return e;
    return 0;
  }
  const std::int16_t last = dict.getAttributeLength(tagIndex);
  for (std::int16_t r = 0; r <= last; ++r)
    if (dict.data(tagIndex, r, kName) == rowText) return r;
  return 0;
}

const std::u16string& firstRowDescription(const TypingState& state, const TagDataList& dict, ListingKind kind,
                                          const std::u16string& firstRow) {
  switch (kind) {
    case ListingKind::AllNames:
      return dict.data(0, 0, kAccount);
    case ListingKind::NamesByPrefix:
      return dict.data(correspondIndex(dict, -1, firstRow), 0, kAccount);
    case ListingKind::AllRows:
      // Row 1 itself, even when its name repeats the head row's.
      return dict.data(state.currentElement, 1, kAccount);
    case ListingKind::RowsByPrefix:
      break;
  }
  return dict.data(state.currentElement, correspondIndex(dict, state.currentElement, firstRow), kAccount);
}

const std::u16string& rowDescription(const TypingState& state, const TagDataList& dict, const std::u16string& rowText) {
  if (state.currentElement == -1) return dict.data(correspondIndex(dict, -1, rowText), 0, kAccount);
  return dict.data(state.currentElement, correspondIndex(dict, state.currentElement, rowText), kAccount);
}

std::optional<std::int16_t> acceptanceRule(TypingState& state, const TagDataList& dict, ListingKind kind,
                                           const std::vector<std::u16string>& candidates,
                                           LetterCase letterCase) {
  if (!isPrefixKind(kind) || candidates.empty()) return std::nullopt;
  const bool names = kind == ListingKind::NamesByPrefix;
  const std::int16_t tagIndex = names ? std::int16_t{-1} : state.currentElement;
  const std::int16_t i = correspondIndex(dict, tagIndex, candidates.front());
  const std::u16string& n = names ? dict.data(i, 0, kName) : dict.data(state.currentElement, i, kName);
  if (!sameName(n, state.typedText, letterCase)) return std::nullopt;
  if (candidates.size() == 1) return i;
  if (state.typedText == state.exactMatchText) return i;
  // Longer names still begin with it: wait for a second showing of the same text.
  state.exactMatchText = state.typedText;
  return std::nullopt;
}

void applyAcceptance(TypingState& state, const TagDataList& dict, ListingKind kind, std::int16_t i) {
  if (kind == ListingKind::NamesByPrefix) {
    const std::int16_t mode = state.completionMode;
    const bool hasRows = dict.getAttributeLength(i) > 0;
    if (mode != ModeAttribute) state.currentElement = i;
    // The name is decided: what is typed next is no longer it.
    if (mode == ModeElement) state.nameBegun = false;
    state.typedText.clear();
    state.exactMatchText.clear();
    if (mode == ModeElement) {
      if (hasRows) {
        state.typedText = kSentinel;
      } else if (dict.data(i, 0, kOther).empty()) {
        // No attributes and no close text: the tag is complete as typed.
        state.inTag = false;
        state.currentElement = -1;
      }
    } else if (mode == ModeStyleSheet) {
      if (hasRows) {
        // The property's values are listed on the next tick.
        state.placeListAtCaret = true;
        state.forcedListPending = true;
      } else {
        state.currentElement = state.savedElement;
        state.typedText = kSentinel;
        state.completionMode = ModeElement;
        if (state.currentElement == -1) state.inTag = false;
      }
    } else {
      state.currentElement = state.savedElement;
      state.savedElement = -1;
      state.completionMode = ModeElement;
    }
    return;
  }
  if (kind == ListingKind::RowsByPrefix) {
    state.typedText = kSentinel;
    state.exactMatchText.clear();
    if (state.completionMode == ModeStyleSheet) {
      state.currentElement = state.savedElement;
      state.completionMode = ModeElement;
      if (state.currentElement == -1) state.inTag = false;
    }
  }
}

}  // namespace tlw
