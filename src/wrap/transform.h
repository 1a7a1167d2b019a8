// The three text transformations of wrap paste, free of any desktop.
#pragma once

#include <string>

namespace tlw {

// Removes every "<...>" run. A ">" with no "<" before it is ordinary text and stays.
std::u16string removeTags(const std::u16string& text);

struct BeforeEndTag {
  std::u16string indent;        // inserted at the caret before "<" is typed
  std::u16string preCloseText;  // pasted in front of the next close text
};
// Prepares a selection to come back just before the end tag of an element the user types next.
BeforeEndTag prepareBeforeEndTag(const std::u16string& text);

// Wraps a selection in a row's opening and closing texts, keeping a multi-line block's indentation.
std::u16string wrapInRow(const std::u16string& text, const std::u16string& openText, const std::u16string& closeText);

}  // namespace tlw
