// Windows refuses synthetic keys to a window whose process runs at a higher integrity level than
// this program (an application run as administrator). Completion there would show the list and
// then write nothing, so it is not attempted, and the user is told once per window.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/desktop.h"
#include "settings/options.h"

namespace tlw {

class ElevatedWindows {
 public:
  ElevatedWindows(Desktop& desktop, const Options& options);

  // True when the foreground window takes no keys from the program: its process runs above the
  // program's level, or it refused keys before. Tells the user (once per window).
  bool foregroundRefuses();
  // True when the desktop refused keys sent since the last call: the foreground window is then
  // remembered as refusing, and the user is told (once per window).
  bool keysWereRefused();

 private:
  bool isAbove(WindowHandle window);
  void tell(WindowHandle window);

  Desktop& desktop_;
  const Options& options_;
  std::set<WindowHandle> refusing_;
  std::set<WindowHandle> told_;
};

}  // namespace tlw
