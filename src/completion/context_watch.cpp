#include "completion/context_watch.h"

#include "core/text.h"
#include "keyboard/spells.h"

namespace tlw {

ContextWatch::ContextWatch(WindowPort& windows, Completion& typing, const CandidateList& list)
    : windows_(windows), typing_(typing), list_(list) {}

bool ContextWatch::endContext(const char* reason) {
  if (!typing_.hasContext()) return false;
  typing_.leaveContext();
  if (log_) log_(std::string("CONTEXT ENDED ") + reason);
  return true;
}

bool ContextWatch::checkForeground() {
  const FrontWindow front = windows_.front();
  const WindowHandle fg = front.window;
  // Nothing in front happens for a moment during a switch; it decides nothing. Nor does one of
  // the program's own windows: the list, the popup, the dialog, message boxes and menus.
  if (fg == WindowHandle::None || front.own) return false;
  const WindowHandle focus = front.focus;
  if (fg != window_) logFront();
  if (window_ == WindowHandle::None) {
    window_ = fg;
    focus_ = focus;
    return false;
  }
  // A focus the system did not tell decides nothing either.
  const bool otherWindow = fg != window_;
  const bool otherControl =
      !otherWindow && focus != WindowHandle::None && focus_ != WindowHandle::None && focus != focus_;
  if (!otherWindow && !otherControl) {
    if (focus_ == WindowHandle::None) focus_ = focus;
    return false;
  }
  window_ = fg;
  focus_ = focus;
  return endContext(otherWindow ? "foreground" : "focus");
}

void ContextWatch::logFront() {
  if (!log_) return;
  const FrontApplication app = windows_.frontApplication();
  log_("FRONT " + utf16ToUtf8(app.program) + " " + utf16ToUtf8(app.windowClass) +
       (app.passwordFocus ? " password" : ""));
}

bool ContextWatch::onMouseDown() { return endContext("mouse"); }

bool ContextWatch::isCaretJump(const std::u16string& spell, bool ctrl) const {
  if (spell == spell::Home) return true;
  // End alone with no list shown is how one steps over the closing quote the program wrote after
  // an attribute value, to close the tag with ">": it keeps the open element, as Down does.
  if (spell == spell::End) return ctrl || list_.isVisible();
  // While the list is shown, Page Up and Page Down are its hotkeys, unless Ctrl kept them from it.
  if (spell == spell::PageUp || spell == spell::PageDown) return ctrl || !list_.isVisible();
  if (spell == spell::ArrowLeft || spell == spell::ArrowRight || spell == spell::ArrowUp || spell == spell::ArrowDown)
    return ctrl;
  return false;
}

const char* ContextWatch::leavingReason(const std::u16string& spell, bool ctrl, bool keysInOrder) const {
  if (spell == spell::EditShortcut) return "shortcut";
  if (keysInOrder && spell == spell::Return && list_.isVisible()) return "line break";
  if (isCaretJump(spell, ctrl)) return "caret";
  return nullptr;
}

bool ContextWatch::mayWriteInto(WindowHandle target) const {
  return window_ == WindowHandle::None || target == window_;
}

}  // namespace tlw
