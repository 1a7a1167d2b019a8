// The entry that starts the program when the user logs on, as both desktops keep it: its name,
// what it holds (the program's full path in double quotes), and whether a stored one starts this
// very program. An entry left behind by a copy that has since moved does not count.
#pragma once

#include <optional>
#include <string>

namespace tlw::start_entry {

inline constexpr const char16_t* kName = u"Tagloomweaver";

inline std::u16string commandFor(const std::u16string& programPath) { return u"\"" + programPath + u"\""; }

// Paths compare without regard to the case of their letters, as Windows has them; an entry may
// hold the path with or without its quotes.
inline bool startsProgram(const std::optional<std::u16string>& entry, const std::u16string& programPath) {
  if (!entry || programPath.empty()) return false;
  std::u16string text = *entry;
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
  if (text.size() != programPath.size()) return false;
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  for (std::size_t i = 0; i < text.size(); ++i)
    if (fold(text[i]) != fold(programPath[i])) return false;
  return true;
}

}  // namespace tlw::start_entry
