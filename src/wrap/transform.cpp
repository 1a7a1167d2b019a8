#include "wrap/transform.h"

#include <cstddef>

namespace tlw {

namespace {

const std::u16string kCrLf = u"\r\n";

// Every CR LF followed by one more tab, and a tab in front: one level deeper.
std::u16string indentWithTab(const std::u16string& text) {
  std::u16string out = u"\t";
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out.push_back(u'\n');
      out.push_back(u'\t');
      ++i;
    }
  }
  return out;
}

std::size_t leadingRun(const std::u16string& text, char16_t c, std::size_t limit) {
  std::size_t n = 0;
  while (n < text.size() && n < limit && text[n] == c) ++n;
  return n;
}

}  // namespace

std::u16string removeTags(const std::u16string& text) {
  // One pass: each "<" up to the next ">" after it is dropped; a "<" with no ">" after it ends
  // the removal and the rest is kept as it is.
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lt = text.find(u'<', pos);
    if (lt == std::u16string::npos) break;
    std::size_t gt = text.find(u'>', lt + 1);
    if (gt == std::u16string::npos) break;
    out.append(text, pos, lt - pos);
    pos = gt + 1;
  }
  out.append(text, pos, std::u16string::npos);
  return out;
}

BeforeEndTag prepareBeforeEndTag(const std::u16string& text) {
  BeforeEndTag result;
  result.preCloseText = text;
  std::size_t crlf = text.find(kCrLf);
  if (crlf == std::u16string::npos || crlf + 2 >= text.size()) return result;
  char16_t c = text[crlf + 2];
  if (c != u' ' && c != u'\t') return result;
  result.indent.assign(leadingRun(text, c, text.size()), c);
  std::u16string body = c == u'\t' ? indentWithTab(text) : text;
  result.preCloseText = kCrLf + body + kCrLf + result.indent;
  return result;
}

std::u16string wrapInRow(const std::u16string& text, const std::u16string& openText, const std::u16string& closeText) {
  if (text.find(kCrLf) != std::u16string::npos && !text.empty() && (text[0] == u' ' || text[0] == u'\t')) {
    char16_t c = text[0];
    std::u16string indent(leadingRun(text, c, 200), c);
    std::u16string body = c == u'\t' ? indentWithTab(text) : text;
    return indent + openText + kCrLf + body + kCrLf + indent + closeText;
  }
  return openText + text + closeText;
}

}  // namespace tlw
