// Candidate matching: which texts the list offers, how a row maps back to the dictionary, which
// description belongs to it, and when the typed text counts as a finished choice. Pure functions
// over the typing state and the active dictionary; nothing here touches a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "completion/typing_state.h"
#include "dictionary/tag_data.h"

namespace tlw {

enum class ListingKind : std::uint8_t { AllNames, NamesByPrefix, AllRows, RowsByPrefix };

// Chosen by currentElement (-1: names) and whether typedText is empty.
ListingKind listingKind(const TypingState& state);
inline bool isPrefixKind(ListingKind kind) {
  return kind == ListingKind::NamesByPrefix || kind == ListingKind::RowsByPrefix;
}

// How typed text is compared with the dictionaries' names: case significant, or (the CapsLock
// option, for people who type HTML in capitals) without regard to the case of ASCII letters.
enum class LetterCase : std::uint8_t { Significant, Ignored };

// name is at least as long as prefix and starts with it.
bool beginsWith(const std::u16string& name, const std::u16string& prefix,
                LetterCase letterCase = LetterCase::Significant);
bool sameName(const std::u16string& a, const std::u16string& b, LetterCase letterCase);
// The first element of dict named text; -1 when none.
std::int16_t findElementNamed(const TagDataList& dict, const std::u16string& text, LetterCase letterCase);
// ASCII letters in capitals, the rest as it is.
std::u16string toCapitals(std::u16string text);

// Replaces out with the candidate sequence for the state (keeps out's capacity).
void fillCandidates(const TypingState& state, const TagDataList& dict, ListingKind kind,
                    std::vector<std::u16string>& out, LetterCase letterCase = LetterCase::Significant);

// Index that a row text stands for: with tagIndex -1 the first element named rowText, otherwise
// the first row of element tagIndex (head row 0 included) named rowText; 0 when none matches.
std::int16_t correspondIndex(const TagDataList& dict, std::int16_t tagIndex, const std::u16string& rowText);

// Description of the row selected right after filling (the first candidate).
const std::u16string& firstRowDescription(const TypingState& state, const TagDataList& dict, ListingKind kind,
                                          const std::u16string& firstRow);
// Description of any selected row after a move through the list.
const std::u16string& rowDescription(const TypingState& state, const TagDataList& dict, const std::u16string& rowText);

// The acceptance rule over a freshly filled candidate sequence. Returns the accepted index, or
// nullopt; remembers the first exact match in exactMatchText so that a second showing accepts it.
std::optional<std::int16_t> acceptanceRule(TypingState& state, const TagDataList& dict, ListingKind kind,
                                           const std::vector<std::u16string>& candidates,
                                           LetterCase letterCase = LetterCase::Significant);

// What accepting index i of a prefix listing does to the state.
void applyAcceptance(TypingState& state, const TagDataList& dict, ListingKind kind, std::int16_t i);

}  // namespace tlw
