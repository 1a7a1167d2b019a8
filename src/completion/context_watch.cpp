#include "completion/context_watch.h"

namespace tlw {

namespace {
// What Esc leaves in the typed text: it matches nothing until the next "<".
const std::u16string kEscLeftover = u"Esc";
}  // namespace

ContextWatch::ContextWatch(Desktop& desktop, CompletionState& state, CandidateList& list, DescriptionPopup& popup)
    : desktop_(desktop), state_(state), list_(list), popup_(popup) {}

bool ContextWatch::isOwnWindow(WindowHandle window) {
  // The list, the popup, the dialog, message boxes and menus all belong to the program's thread.
  return desktop_.getWindowThreadProcessId(window) == desktop_.getCurrentThreadId();
}

bool ContextWatch::hasContext() const {
  return list_.isVisible() || popup_.isVisible() || state_.inTag || state_.currentElement != -1 ||
         state_.savedElement != -1 || state_.completionMode != ModeElement || !state_.preClosePasteData.empty() ||
         state_.forcedListPending || (!state_.typedText.empty() && state_.typedText != kEscLeftover);
}

bool ContextWatch::endContext(const char* reason) {
  if (!hasContext()) return false;
  state_.preClosePasteData.clear();
  state_.exactMatchText.clear();
  state_.forcedListPending = false;
  list_.form_visible(false);
  popup_.form2_visible(false);
  state_.typedText = kEscLeftover;
  state_.currentElement = -1;
  state_.savedElement = -1;
  state_.completionMode = ModeElement;
  state_.inTag = false;
  state_.placeListAtCaret = true;
  desktop_.log(std::string("CONTEXT ENDED ") + reason);
  return true;
}

bool ContextWatch::checkForeground() {
  const WindowHandle fg = desktop_.getForegroundWindow();
  // Nothing in front happens for a moment during a switch; it decides nothing.
  if (fg == WindowHandle::None || isOwnWindow(fg)) return false;
  const WindowHandle focus = desktop_.getFocusOf(fg);
  if (window_ == WindowHandle::None) {
    window_ = fg;
    focus_ = focus;
    return false;
  }
  // A focus the system did not tell decides nothing either.
  const bool otherWindow = fg != window_;
  const bool otherControl = !otherWindow && focus != WindowHandle::None && focus_ != WindowHandle::None && focus != focus_;
  if (!otherWindow && !otherControl) {
    if (focus_ == WindowHandle::None) focus_ = focus;
    return false;
  }
  window_ = fg;
  focus_ = focus;
  return endContext(otherWindow ? "foreground" : "focus");
}

bool ContextWatch::onMouseDown() { return endContext("mouse"); }

bool ContextWatch::isCaretJump(const std::u16string& spell, bool ctrl) const {
  if (spell == u"home") return true;
  // End alone with no list shown is how one steps over the closing quote the program wrote after
  // an attribute value, to close the tag with ">": it keeps the open element, as Down does.
  if (spell == u"end") return ctrl || list_.isVisible();
  // While the list is shown, Page Up and Page Down are its hotkeys, unless Ctrl kept them from it.
  if (spell == u"pageup" || spell == u"pagedown") return ctrl || !list_.isVisible();
  if (spell == u"←" || spell == u"→" || spell == u"↑" || spell == u"↓") return ctrl;
  return false;
}

bool ContextWatch::mayWriteInto(WindowHandle target) const {
  return window_ == WindowHandle::None || target == window_;
}

}  // namespace tlw
