// A completion (the typed text, the open element, the list with its hotkeys, the description)
// belongs to the window, the control and the caret place where it was typed. ContextWatch notices
// when the user leaves them and ends the completion the way Esc does, so that no list, hotkey or
// pending close text follows the user somewhere else.
//
// Ways out: another window in the foreground, the focus in another control of the same window
// (both asked at every key, every hotkey and on a timer while the list is shown, since not every
// system reports them), a mouse button pressed anywhere but on the list or the popup, and a key
// that jumps the caret away (isCaretJump) or a shortcut that changes the text out of sight.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "completion/typing_machine.h"
#include "platform/desktop.h"
#include "ui/candidate_list.h"

namespace tlw {

class ContextWatch {
 public:
  ContextWatch(WindowPort& windows, Completion& typing, const CandidateList& list);
  // Told why, each time a completion ends here.
  void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

  // Asks the foreground window and its focus. When the user is in another window or another
  // control than before, the completion ends there and the new place is remembered. The
  // program's own windows (list, popup, menus, boxes) do not count. True when a completion ended.
  bool checkForeground();
  // A mouse button went down outside the list and the popup: the caret may be anywhere now.
  bool onMouseDown();
  // Ends the completion as Esc does; false when there was none. reason goes to the log.
  bool endContext(const char* reason);

  // Keys that jump the caret away from what is typed: Home; End while the list is shown or with
  // Ctrl; Page Up and Page Down unless the list took them; any arrow with Ctrl. Plain arrows keep
  // their own meaning (Left and Right mark the typed text, Up and Down step through the list or
  // start a new word) since they move one step, and so does End alone with no list shown: it is
  // how one steps over the closing quote of an attribute value to close the tag.
  bool isCaretJump(const std::u16string& spell, bool ctrl) const;
  // Why a key ends the completion: a caret jump ("caret"), a shortcut that changed the text
  // where the program cannot follow it ("shortcut"), or a line break the editor got ("line
  // break"). nullptr when the key leaves it as it is. keysInOrder: the keys come from the hook,
  // where Enter with the list shown is the list's unless a modifier kept it from the list (then
  // the editor took it, as Shift+Enter with no line-break text); polled keys cannot tell that.
  const char* leavingReason(const std::u16string& spell, bool ctrl, bool keysInOrder = false) const;
  // A line break (Shift+Enter) ends what was typed before it, the list with it.
  void onLineBreak() { endContext("line break"); }

  // A paste goes only into the window the completion was typed in.
  bool mayWriteInto(WindowHandle target) const;

  // How often the foreground is asked while the list is shown, since no key may come.
  static constexpr std::uint32_t kWatchIntervalMs = 50;

 private:
  // The application now in front, for the log.
  void logFront();

  WindowPort& windows_;
  Completion& typing_;
  const CandidateList& list_;
  WindowHandle window_ = WindowHandle::None;
  WindowHandle focus_ = WindowHandle::None;
  std::function<void(const std::string&)> log_;
};

}  // namespace tlw
