#include "completion/matching.h"

#include <gtest/gtest.h>

#include <array>

#include "core/text.h"
#include "ui/dictionary_fixture.h"

namespace tlw {
namespace {

using uitest::Entry;
using uitest::makeDictionary;
using Rows = std::vector<std::u16string>;

// The typing state with the dictionaries beside it, and the matching calls over the active one.
struct CompletionState : TypingState {
  // Indexed by the mode value, so completionMode must stay within 0 to 2; dict() does no range
  // check.
  std::array<TagDataList, 3> tagLists;
  const TagDataList& dict() const { return tagLists[static_cast<std::size_t>(completionMode)]; }
};
// The tlw:: prefix selects the function that takes the dictionary as an argument; the shorter
// wrappers exist so that the tests cannot pair a state with the wrong dictionary.
void fillCandidates(const CompletionState& s, ListingKind kind, Rows& out) { tlw::fillCandidates(s, s.dict(), kind, out); }
const std::u16string& firstRowDescription(const CompletionState& s, ListingKind kind, const std::u16string& row) {
  return tlw::firstRowDescription(s, s.dict(), kind, row);
}
const std::u16string& rowDescription(const CompletionState& s, const std::u16string& row) {
  return tlw::rowDescription(s, s.dict(), row);
}
// The state is not const because the rule may store exactMatchText even when it accepts nothing.
std::optional<std::int16_t> acceptanceRule(CompletionState& s, ListingKind kind, const Rows& rows) {
  return tlw::acceptanceRule(s, s.dict(), kind, rows);
}
// The dictionary is chosen before the call, so it is still the one that i points into when
// applying the acceptance changes completionMode.
void applyAcceptance(CompletionState& s, ListingKind kind, std::int16_t i) { tlw::applyAcceptance(s, s.dict(), kind, i); }

// a has no rows, abbr has a title row, address none and no close text, b has a close text.
CompletionState elementState() {
  CompletionState s;
  // The resulting indices are a 0, abbr 1, address 2 and b 3; later tests use them as
  // currentElement and savedElement values.
  s.tagLists[ModeElement] = makeDictionary({
      {u"a", u"anchor", u"</a>", {}},
      {u"abbr", u"abbreviation", u"</abbr>", {{u"title", u"full form"}}},
      {u"address", u"contact", u"", {}},
      {u"b", u"bold", u"</b>", {}},
  });
  return s;
}

// The listing kind comes from the state itself, so a test only sets the mode, the open element and
// the typed text.
Rows candidates(const CompletionState& s) {
  Rows out;
  fillCandidates(s, listingKind(s), out);
  return out;
}

TEST(Candidates, NamesFilteredByCaseSensitivePrefixInDictionaryOrder) {
  struct Case {
    std::u16string typed;
    ListingKind kind;
    Rows expected;
  };
  // Empty text selects the unfiltered listing, while anything typed, the sentinel included,
  // selects a prefix listing. A complete name is still a prefix of itself, so "abbr" lists abbr,
  // but one letter more lists nothing.
  const Case cases[] = {
      {u"", ListingKind::AllNames, {u"a", u"abbr", u"address", u"b"}},
      {u"a", ListingKind::NamesByPrefix, {u"a", u"abbr", u"address"}},
      {u"ab", ListingKind::NamesByPrefix, {u"abbr"}},
      {u"abbr", ListingKind::NamesByPrefix, {u"abbr"}},
      {u"abbrx", ListingKind::NamesByPrefix, {}},
      {u"A", ListingKind::NamesByPrefix, {}},
      {u"b", ListingKind::NamesByPrefix, {u"b"}},
      {kSentinel, ListingKind::NamesByPrefix, {}},
  };
  for (const Case& c : cases) {
    CompletionState s = elementState();
    s.typedText = c.typed;
    EXPECT_EQ(listingKind(s), c.kind) << utf16ToUtf8(c.typed);
    EXPECT_EQ(candidates(s), c.expected) << utf16ToUtf8(c.typed);
  }
}

TEST(Candidates, RowsOfTheOpenElementNeverIncludeTheHeadRow) {
  CompletionState s;
  // The style element has a row with its own name, so a head row slipping into the listing would
  // show up as a second "style".
  s.tagLists[ModeElement] = makeDictionary({
      {u"p", u"paragraph", u"</p>", {}},
      {u"style", u"style element", u"</style>", {{u"style", u"same name"}, {u"type", u"mime"}, {u"scoped", u""}}},
  });
  s.currentElement = 1;
  EXPECT_EQ(listingKind(s), ListingKind::AllRows);
  EXPECT_EQ(candidates(s), (Rows{u"style", u"type", u"scoped"}));
  s.typedText = u"s";
  EXPECT_EQ(listingKind(s), ListingKind::RowsByPrefix);
  EXPECT_EQ(candidates(s), (Rows{u"style", u"scoped"}));
  s.typedText = kSentinel;
  EXPECT_EQ(candidates(s), Rows{});
  s.currentElement = 0;  // an element without rows
  s.typedText.clear();
  EXPECT_EQ(candidates(s), Rows{});
}

TEST(Candidates, FillingReplacesTheOldSequence) {
  CompletionState s = elementState();
  // Leftover rows make appending visible: the result would then be stale, rows, b instead of b
  // alone.
  Rows out{u"stale", u"rows"};
  s.typedText = u"b";
  fillCandidates(s, listingKind(s), out);
  EXPECT_EQ(out, Rows{u"b"});
}

TEST(Candidates, ActiveDictionaryFollowsTheMode) {
  CompletionState s = elementState();
  // The element dictionary stays filled as well, so reading the wrong list would return its names
  // here.
  s.tagLists[ModeStyleSheet] = makeDictionary({{u"color", u"", u"", {}}, {u"margin", u"", u"", {}}});
  s.completionMode = ModeStyleSheet;
  EXPECT_EQ(candidates(s), (Rows{u"color", u"margin"}));
}

TEST(CorrespondIndex, DuplicatesMapToTheFirstAndRowsMayMapToTheHead) {
  const TagDataList dict = makeDictionary({
      {u"p", u"first p", u"", {}},
      {u"q", u"", u"", {}},
      {u"p", u"second p", u"", {}},
      {u"style", u"", u"", {{u"media", u""}, {u"style", u""}, {u"type", u""}}},
  });
  struct Case {
    std::int16_t tagIndex;
    std::u16string row;
    std::int16_t expected;
  };
  // A tagIndex of -1 searches the entry names; any other searches that entry's rows, with the head
  // as 0. In entry 3, media is 1, style 2 and type 3, yet "style" gives 0 because the head matches
  // first. Text that is not found gives 0 too, so callers cannot tell it from a match at the
  // start.
  const Case cases[] = {
      {-1, u"p", 0}, {-1, u"q", 1}, {-1, u"style", 3}, {-1, u"nothing", 0}, {-1, u"P", 0},
      {3, u"media", 1}, {3, u"type", 3}, {3, u"style", 0}, {3, u"absent", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(correspondIndex(dict, c.tagIndex, c.row), c.expected) << c.tagIndex << " " << utf16ToUtf8(c.row);

  CompletionState s;
  s.tagLists[ModeElement] = dict;
  s.typedText = u"p";
  Rows rows;
  // Both p entries are listed, but a description is looked up by the row's text, so the second row
  // also gets the first entry's description.
  fillCandidates(s, ListingKind::NamesByPrefix, rows);
  EXPECT_EQ(rows, (Rows{u"p", u"p"}));
  EXPECT_EQ(rowDescription(s, rows[1]), u"first p");
}

TEST(Description, FirstRowAndMovedRow) {
  CompletionState s = elementState();
  s.tagLists[ModeElement] = makeDictionary({
      {u"a", u"anchor", u"", {}},
      {u"style", u"style element", u"", {{u"style", u"row named like its element"}, {u"type", u"mime type"}}},
  });
  EXPECT_EQ(firstRowDescription(s, ListingKind::AllNames, u"a"), u"anchor");
  s.typedText = u"st";
  EXPECT_EQ(firstRowDescription(s, ListingKind::NamesByPrefix, u"style"), u"style element");
  s.currentElement = 1;
  s.typedText.clear();
  // All rows take row 1 as it is; a prefix listing looks the row up, which finds the head row.
  EXPECT_EQ(firstRowDescription(s, ListingKind::AllRows, u"style"), u"row named like its element");
  s.typedText = u"s";
  EXPECT_EQ(firstRowDescription(s, ListingKind::RowsByPrefix, u"style"), u"style element");
  EXPECT_EQ(rowDescription(s, u"type"), u"mime type");
  // Without an open element the same text is looked up among the names instead of the rows.
  s.currentElement = -1;
  EXPECT_EQ(rowDescription(s, u"style"), u"style element");
}

// Fills, runs the acceptance rule and applies it, as a showing of the list does.
bool showOnce(CompletionState& s) {
  // Taken once, before anything is applied: an acceptance changes the typed text and the open
  // element, from which the kind is derived.
  const ListingKind kind = listingKind(s);
  Rows rows;
  fillCandidates(s, kind, rows);
  const auto accepted = acceptanceRule(s, kind, rows);
  if (accepted) applyAcceptance(s, kind, *accepted);
  return accepted.has_value();
}

// Typing "a" lists a, abbr and address. The first row equals the text but longer names remain
// possible, so the first showing only remembers "a" in exactMatchText; the second finds it there
// and accepts.
TEST(Acceptance, ExactFirstRowWithLongerNamesNeedsASecondShowing) {
  CompletionState s = elementState();
  s.inTag = true;
  s.typedText = u"a";
  EXPECT_FALSE(showOnce(s));
  EXPECT_EQ(s.exactMatchText, u"a");
  EXPECT_EQ(s.typedText, u"a");
  EXPECT_EQ(s.currentElement, -1);
  EXPECT_TRUE(showOnce(s));
  // a has no rows but a close text: the element stays open with nothing typed.
  EXPECT_EQ(s.currentElement, 0);
  EXPECT_EQ(s.typedText, u"");
  EXPECT_EQ(s.exactMatchText, u"");
  EXPECT_TRUE(s.inTag);
}

TEST(Acceptance, PartialOrMissingMatchIsNotAccepted) {
  for (const std::u16string typed : {u"ab", u"A", u"abbrx"}) {
    CompletionState s = elementState();
    s.typedText = typed;
    // A remembered text that differs from the typed one shows that these showings leave it alone.
    // "ab" lists a row that is not equal to it; the other two list nothing, so the rule must also
    // cope with empty rows.
    s.exactMatchText = u"earlier";
    EXPECT_FALSE(showOnce(s)) << utf16ToUtf8(typed);
    EXPECT_EQ(s.exactMatchText, u"earlier");
    EXPECT_EQ(s.typedText, typed);
  }
}

TEST(Acceptance, SingleExactCandidateIsAcceptedAtOnce) {
  struct Case {
    std::u16string typed;
    std::int16_t element;
    std::u16string typedAfter;
    bool inTagAfter;
  };
  const Case cases[] = {
      {u"abbr", 1, kSentinel, true},  // has rows: the sentinel waits for a space
      {u"address", -1, u"", false},   // no rows, no close text: the tag is done
      {u"b", 3, u"", true},           // no rows, a close text: stays open
  };
  // No second showing is needed, as no other candidate competes. What happens next depends on
  // whether the entry has rows and, if not, on its close text.
  for (const Case& c : cases) {
    CompletionState s = elementState();
    s.inTag = true;
    s.typedText = c.typed;
    EXPECT_TRUE(showOnce(s)) << utf16ToUtf8(c.typed);
    EXPECT_EQ(s.currentElement, c.element) << utf16ToUtf8(c.typed);
    EXPECT_EQ(s.typedText, c.typedAfter) << utf16ToUtf8(c.typed);
    EXPECT_EQ(s.inTag, c.inTagAfter) << utf16ToUtf8(c.typed);
  }
}

TEST(Acceptance, OnlyTheFirstRowIsCompared) {
  CompletionState s;
  // With abbr placed before a, the exact match is the second row, so repeated showings neither
  // remember nor accept it.
  s.tagLists[ModeElement] = makeDictionary({{u"abbr", u"", u"", {}}, {u"a", u"", u"", {}}});
  s.typedText = u"a";
  EXPECT_FALSE(showOnce(s));
  EXPECT_FALSE(showOnce(s));
  EXPECT_EQ(s.exactMatchText, u"");
  EXPECT_EQ(s.typedText, u"a");
}

TEST(Acceptance, ChangedTextStartsTheCountAgain) {
  CompletionState s;
  // h1x keeps h1 from being the only candidate. The showing for "h" remembers "h"; the one for
  // "h1" finds a different text and replaces it, so only the third showing accepts, at index 1.
  s.tagLists[ModeElement] = makeDictionary({{u"h", u"", u"", {}}, {u"h1", u"", u"</h1>", {}}, {u"h1x", u"", u"", {}}});
  s.typedText = u"h";
  EXPECT_FALSE(showOnce(s));
  s.typedText = u"h1";
  EXPECT_FALSE(showOnce(s));
  EXPECT_EQ(s.exactMatchText, u"h1");
  EXPECT_TRUE(showOnce(s));
  EXPECT_EQ(s.currentElement, 1);
}

TEST(Acceptance, AttributeRowKeepsTheElementOpen) {
  CompletionState s = elementState();
  s.inTag = true;
  // With abbr open, "title" is matched against its rows. Accepting a row must leave currentElement
  // at the element and not store the row's position.
  s.currentElement = 1;
  s.typedText = u"title";
  EXPECT_TRUE(showOnce(s));
  EXPECT_EQ(s.typedText, kSentinel);
  EXPECT_EQ(s.currentElement, 1);
  EXPECT_EQ(s.completionMode, ModeElement);
  EXPECT_TRUE(s.inTag);
  // Typing behind the sentinel matches nothing.
  s.typedText += u"t";
  Rows rows;
  fillCandidates(s, listingKind(s), rows);
  EXPECT_TRUE(rows.empty());
}

CompletionState styleState() {
  CompletionState s = elementState();
  s.tagLists[ModeStyleSheet] = makeDictionary({
      {u"color", u"text colour", u"", {{u"red", u""}, {u"blue", u""}}},
      {u"zoom", u"scale", u"", {}},
  });
  s.completionMode = ModeStyleSheet;
  // savedElement points into the element dictionary, here at b, although the style-sheet
  // dictionary is active; color is 0 and zoom 1 in the latter.
  s.savedElement = 3;
  s.inTag = true;
  return s;
}

TEST(Acceptance, StyleSheetPropertyWithValuesAsksForTheValueList) {
  CompletionState s = styleState();
  // Cleared first, so that the true value expected below can only come from the acceptance.
  s.placeListAtCaret = false;
  s.typedText = u"color";
  EXPECT_TRUE(showOnce(s));
  EXPECT_EQ(s.currentElement, 0);
  // The text must be empty, not the sentinel, because the value list is an unfiltered listing of
  // the open property's rows.
  EXPECT_EQ(s.typedText, u"");
  EXPECT_TRUE(s.forcedListPending);
  EXPECT_TRUE(s.placeListAtCaret);
  EXPECT_EQ(s.completionMode, ModeStyleSheet);
  // The value list that the forced showing then fills.
  EXPECT_EQ(candidates(s), (Rows{u"red", u"blue"}));
}

TEST(Acceptance, StyleSheetPropertyWithoutValuesReturnsToTheElement) {
  // A saved value of -1 means that no element was parked; the return to element mode then also
  // ends inTag.
  for (const std::int16_t saved : {std::int16_t{3}, std::int16_t{-1}}) {
    CompletionState s = styleState();
    s.savedElement = saved;
    s.typedText = u"zoom";
    EXPECT_TRUE(showOnce(s));
    EXPECT_EQ(s.currentElement, saved);
    EXPECT_EQ(s.typedText, kSentinel);
    EXPECT_EQ(s.completionMode, ModeElement);
    EXPECT_FALSE(s.forcedListPending);
    EXPECT_EQ(s.inTag, saved != -1);
  }
}

TEST(Acceptance, StyleSheetValueReturnsToTheParkedElement) {
  for (const std::int16_t saved : {std::int16_t{3}, std::int16_t{-1}}) {
    CompletionState s = styleState();
    s.savedElement = saved;
    // The property color is open and blue is its row 2. That number would also be a valid element
    // index, so the checks insist on the parked value instead.
    s.currentElement = 0;
    s.typedText = u"blue";
    EXPECT_TRUE(showOnce(s));
    EXPECT_EQ(s.completionMode, ModeElement);
    EXPECT_EQ(s.currentElement, saved);
    EXPECT_EQ(s.typedText, kSentinel);
    EXPECT_EQ(s.inTag, saved != -1);
  }
}

TEST(Acceptance, AttributeDictionaryEntryReturnsToTheParkedElement) {
  CompletionState s = elementState();
  s.tagLists[ModeAttribute] = makeDictionary({{u"class", u"", u"", {}}, {u"id", u"", u"", {}}});
  s.completionMode = ModeAttribute;
  s.savedElement = 1;
  s.typedText = u"id";
  EXPECT_TRUE(showOnce(s));
  EXPECT_EQ(s.currentElement, 1);
  // The parked index is used up by the return. Unlike the style-sheet returns above, this one
  // leaves the typed text empty instead of setting the sentinel.
  EXPECT_EQ(s.savedElement, -1);
  EXPECT_EQ(s.completionMode, ModeElement);
  EXPECT_EQ(s.typedText, u"");
}

TEST(Acceptance, UnfilteredListingsNeverAccept) {
  CompletionState s;
  // The empty name equals the empty typed text and is the only candidate, so comparing texts alone
  // would accept it; the unfiltered kind is what prevents that.
  s.tagLists[ModeElement] = makeDictionary({{u"", u"", u"", {}}});
  EXPECT_FALSE(showOnce(s));
  EXPECT_EQ(s.exactMatchText, u"");
}

}  // namespace
}  // namespace tlw

namespace tlw {
namespace {

TEST(Candidates, WithLettersOfEitherCaseNamesTypedInCapitalsMatch) {
  CompletionState s = elementState();
  const struct {
    std::u16string typed;
    Rows significant, ignored;
  } cases[] = {
      {u"A", {}, {u"a", u"abbr", u"address"}},
      {u"AbB", {}, {u"abbr"}},
      {u"ab", {u"abbr"}, {u"abbr"}},
      {u"@", {}, {}},  // one below 'A': only letters fold
  };
  for (const auto& c : cases) {
    s.typedText = c.typed;
    Rows out;
    tlw::fillCandidates(s, s.dict(), ListingKind::NamesByPrefix, out, LetterCase::Significant);
    EXPECT_EQ(out, c.significant) << utf16ToUtf8(c.typed);
    tlw::fillCandidates(s, s.dict(), ListingKind::NamesByPrefix, out, LetterCase::Ignored);
    EXPECT_EQ(out, c.ignored) << utf16ToUtf8(c.typed);
  }
  // The whole name in capitals is accepted as the name.
  s.typedText = u"ABBR";
  Rows rows{u"abbr"};
  EXPECT_EQ(tlw::acceptanceRule(s, s.dict(), ListingKind::NamesByPrefix, rows, LetterCase::Ignored), std::int16_t{1});
  EXPECT_EQ(findElementNamed(s.dict(), u"B", LetterCase::Ignored), 3);
  EXPECT_EQ(findElementNamed(s.dict(), u"B", LetterCase::Significant), -1);
  EXPECT_EQ(toCapitals(u"</abbr> \"x\""), u"</ABBR> \"X\"");
}

}  // namespace
}  // namespace tlw
