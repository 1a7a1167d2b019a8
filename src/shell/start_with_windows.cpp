#include "shell/start_with_windows.h"

namespace tlw {

namespace {

std::u16string unquoted(std::u16string text) {
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
  return text;
}

// Windows paths compare without regard to the case of their letters.
bool samePath(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

}  // namespace

StartWithWindows::StartWithWindows(ShellPort& shell) : desktop_(shell) {}

std::u16string StartWithWindows::command() {
  std::u16string quoted(1, u'"');
  quoted.append(desktop_.programPath()).push_back(u'"');
  return quoted;
}

bool StartWithWindows::isOn() {
  const std::optional<std::u16string> entry = desktop_.readRunEntry(kRunEntryName);
  const std::u16string path = desktop_.programPath();
  return entry && !path.empty() && samePath(unquoted(*entry), path);
}

void StartWithWindows::toggle() {
  // A failure shows at the next opening of the menu, whose check mark is the key's real state.
  if (isOn()) {
    desktop_.deleteRunEntry(kRunEntryName);
  } else if (!desktop_.programPath().empty()) {
    desktop_.writeRunEntry(kRunEntryName, command());
  }
}

}  // namespace tlw
