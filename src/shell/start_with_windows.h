// Start with Windows: the program's entry that the system runs when the user logs on (the
// current user's Run key on Windows). The entry itself is the option's store, so the menu's
// check mark is read from it at every opening.
#pragma once

#include "platform/desktop.h"

namespace tlw {

class StartWithWindows {
 public:
  explicit StartWithWindows(ShellPort& shell) : shell_(shell) {}
  // True when the entry starts this very program.
  bool isOn() { return shell_.startWithSystem(); }
  // Adds the entry when it is off, removes it when it is on. A failure shows at the next opening
  // of the menu, whose check mark is the entry's real state.
  void toggle() { shell_.startWithSystem(!isOn()); }

 private:
  ShellPort& shell_;
};

}  // namespace tlw
