// Start with Windows: the program's entry in the current user's Run key. The key itself is
// the option's store, so the menu's check mark is read from it at every opening: an entry left
// behind by a copy of the program that has since moved does not count.
#pragma once

#include <string>

#include "platform/desktop.h"

namespace tlw {

inline constexpr const char16_t* kRunEntryName = u"Tagloomweaver";

class StartWithWindows {
 public:
  explicit StartWithWindows(ShellPort& shell);
  // What the Run key must hold to start this exe: its full path in double quotes.
  std::u16string command();
  // True when the Run key starts this very exe.
  bool isOn();
  // Adds the entry when it is off, removes it when it is on.
  void toggle();

 private:
  ShellPort& desktop_;
};

}  // namespace tlw
