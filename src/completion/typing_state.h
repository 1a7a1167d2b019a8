// What the typing machine knows about the text being typed. The typing machine is its only
// writer; matching reads it and works out acceptances on it.
#pragma once

#include <cstdint>
#include <string>

#include "dictionary/dictionaries.h"
#include "output/edit_writer.h"

namespace tlw {

// Put into typedText after some acceptances: matches nothing until it is cleared.
inline const std::u16string kSentinel(35, u'*');

struct TypingState {
  std::u16string typedText;
  std::int16_t currentElement = -1;
  std::int16_t savedElement = -1;  // the element parked during style-sheet or attribute completion
  std::u16string exactMatchText;
  std::int16_t completionMode = ModeElement;
  bool forcedListPending = false;
  bool inTag = false;
  bool placeListAtCaret = true;
  std::u16string preClosePasteData;
  // typedText is an element name that a "<" (typed, or written by the program) began in this
  // context; only such a name is closed by ">".
  bool nameBegun = false;
  // The quote character the caret is inside, in a start tag or a style attribute (0: none). A
  // ">" there is part of the value.
  char16_t quote = 0;
  // With the CapsLock option: the last letter was typed as a capital, so what is written is in
  // capitals too.
  bool capitals = false;
  // What the list shows: its rows, the row selected, whether it is shown.
  ListView list;
};

}  // namespace tlw
