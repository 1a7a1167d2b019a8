// The user leaving a place: foreground switches, focus moves between controls, mouse clicks, and
// what the system tells the hooks about them.
#include <algorithm>

#include "sim/sim_desktop.h"

namespace tlw::sim {

namespace {
// Right and bottom edges lie outside, so of two windows side by side only one contains a point on
// the shared edge.
bool contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

// Gives the left edge of the character and the middle of its line, a point that indexAt() maps
// back to the same index. An index past the text counts as its end.
Point SimEditor::screenPointOf(std::size_t index) const {
  const std::size_t i = std::min(index, text_.size());
  const auto line = static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(i), u'\n'));
  const auto column = static_cast<int>(i - lineStart(i));
  const Rect r = focusRect();
  return {r.left + kMarginX + kCharWidth * column, r.top + kMarginY + kLineHeight * line + kLineHeight / 2};
}

std::size_t SimEditor::indexAt(Point screen) const {
  const Rect r = focusRect();
  const int line = std::max(0, (screen.y - r.top - kMarginY) / kLineHeight);
  std::size_t start = 0;
  for (int l = 0; l < line; ++l) {
    const std::size_t end = lineEnd(start);
    if (end == text_.size()) break;
    // Steps over the two characters of a line break. A click below the last line has already left
    // the loop and stays on that line.
    start = end + 2;
  }
  // Half a character is added so that the click goes to the nearer gap between characters; the
  // result is then cut at the line's end.
  const int column = std::max(0, (screen.x - r.left - kMarginX + kCharWidth / 2) / kCharWidth);
  return std::min(start + static_cast<std::size_t>(column), lineEnd(start));
}

void SimDesktop::queueHookEvent(const KeyEvent& e) {
  if (!hookRunning_ || hookDropped_) return;
  // Through the gate's queue, in its place among the keys; never held.
  if (!gate_.otherEvent(e)) return;
  // One wake message serves all events queued while it is out.
  if (!wakePosted_) {
    wakePosted_ = true;
    postMessage(kMainWindow, kKeyWakeMessage, 0, 0);
  }
}

void SimDesktop::reportWindowChange() {
  if (!winEventsDelivered_) return;
  KeyEvent e;
  e.kind = KeyEvent::Kind::WindowChanged;
  queueHookEvent(e);
  if (hookRunning_ && !hookDropped_) {
    hookForeground_ = foreground_;
    gate_.holdAfterWindowChange(now_);
  }
}

void SimDesktop::userActivates(WindowHandle window) {
  const bool changed = foreground_ != window;
  foreground_ = window;
  if (changed) reportWindowChange();
}

// Switches between the editor's two controls. The hooks hear of it only when the editor is in
// front.
void SimDesktop::userMovesFocus(WindowHandle window) {
  SimEditor& e = editor(window);
  e.focus_ = e.focus_ == e.firstControl_ ? e.secondControl_ : e.firstControl_;
  if (foreground_ == e.handle()) reportWindowChange();
}

void SimDesktop::userClicksAt(Point screen, std::uint8_t button) {
  const bool onProgram =
      (main_.visible && contains(main_.rect, screen)) || (popup_.visible && contains(popup_.rect, screen));
  if (onProgram) return;  // the list and the popup never take the foreground; the hook leaves them out
  KeyEvent e;
  e.vk = button;
  e.kind = KeyEvent::Kind::MouseDown;
  // Queued before the activation below, so the program reads the mouse press ahead of the window
  // change it causes.
  queueHookEvent(e);
  // The window in front is hit first, then the others.
  SimEditor* hit = nullptr;
  if (SimEditor* fg = foregroundEditor(); fg && contains(fg->rect(), screen)) hit = fg;
  for (std::size_t i = 0; i < editors_.size() && !hit; ++i) {
    if (!editors_[i]->destroyed_ && contains(editors_[i]->rect(), screen)) hit = editors_[i].get();
  }
  if (!hit) return;
  userActivates(hit->handle());
  // Any button brings the window to the front, but only the left one moves the caret.
  if (button == vk::LButton && contains(hit->focusRect(), screen)) hit->setCaret(hit->indexAt(screen));
}

void SimDesktop::userClicksText(WindowHandle window, std::size_t index) {
  userClicksAt(editor(window).screenPointOf(index), vk::LButton);
}

// Accepts the window or one of its controls and answers the control that has the focus; the
// program's own windows give None.
WindowHandle SimDesktop::getFocusOf(WindowHandle window) {
  if (programWindow(window)) return WindowHandle::None;
  for (auto& e : editors_) {
    if (!e->destroyed_ && (e->handle() == window || e->isControl(window))) return e->focusHandle();
  }
  return WindowHandle::None;
}

}  // namespace tlw::sim
