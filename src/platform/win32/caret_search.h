// How the Win32 desktop answers "where is the caret of the focused text": the first of Windows'
// caret sources that gives a real rectangle on a monitor. Free of <windows.h> and written against
// any desktop D that offers the sources by their Windows names, so the simulated desktop answers
// by this very search and the order, the bounds and the fallbacks are tested natively.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop.h"

namespace tlw {

// What a caret source that may have to wait on the foreign application answered.
enum class CaretAnswer {
  Found,     // the rectangle is filled in
  NoCaret,   // the source answered, but knows no caret (or is not available here)
  TimedOut,  // no answer within the bound: the source is skipped for this showing
  Busy,      // an earlier question to this source is still unanswered: skipped without waiting
};

// The system caret of a thread, as GetGUIThreadInfo reports it.
struct GuiThreadCaret {
  WindowHandle focus = WindowHandle::None;        // the thread's focus window
  WindowHandle caretWindow = WindowHandle::None;  // None: the thread shows no caret
  Rect caret;                                     // client pixels of caretWindow
};

// Our input thread attached to a foreign one for the life of the object, when attaching succeeded.
template <class D>
class ThreadAttachment {
 public:
  ThreadAttachment(D& desktop, std::uint32_t ownThread, std::uint32_t foreignThread)
      : desktop_(desktop),
        ownThread_(ownThread),
        foreignThread_(foreignThread),
        attached_(desktop.attachThreadInput(ownThread, foreignThread, true)) {}
  ~ThreadAttachment() {
    if (attached_) desktop_.attachThreadInput(ownThread_, foreignThread_, false);
  }
  ThreadAttachment(const ThreadAttachment&) = delete;
  ThreadAttachment& operator=(const ThreadAttachment&) = delete;

  bool attached() const { return attached_; }

 private:
  D& desktop_;
  std::uint32_t ownThread_;
  std::uint32_t foreignThread_;
  bool attached_;
};

namespace caret_search {

struct Found {
  Point at;
  WindowHandle classWindow = WindowHandle::None;
  std::int32_t height = 0;  // pixels; 0 where the source gives only a point
  bool password = false;    // the source says the focused control is a password field
};

template <class D>
bool onAMonitor(D& d, const Rect& r) {
  if (r.height() <= 0 || r.width() < 0 || (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)) return false;
  const Rect b = d.monitorAt(Point{r.left, r.top}).bounds;
  return r.left >= b.left && r.left < b.right && r.top >= b.top && r.top < b.bottom;
}

// The last resort, as it always was: attach to the foreign thread and read its caret position.
template <class D>
bool fromAttachedThread(D& d, std::uint32_t foreignThread, Found& found) {
  const std::uint32_t ownThread = d.getCurrentThreadId();
  Point caret;
  Rect rect;
  WindowHandle focus = WindowHandle::None;
  {
    // The caret and focus of another thread are visible only while attached to it.
    ThreadAttachment<D> attachment(d, ownThread, foreignThread);
    if (attachment.attached()) {
      focus = d.getFocus();
      if (!d.getCaretPos(caret)) caret = Point{};
      if (!d.getWindowRect(focus, rect)) rect = Rect{};
    }
  }
  // A caret at the client origin is what windows without a caret report: keep the old place.
  if (caret.x == 0 && caret.y == 0) return false;
  found = Found{Point{rect.left + caret.x, rect.top + caret.y}, focus};
  return true;
}

// The system caret, the accessibility caret, the UI Automation caret; then the attached
// thread's caret position.
template <class D>
bool find(D& d, Found& found) {
  const WindowHandle foreground = d.foregroundWindow();
  const std::uint32_t foreignThread = d.getWindowThreadProcessId(foreground);

  GuiThreadCaret gui;
  const bool threadAnswered = d.getGuiThreadCaret(foreignThread, gui);
  if (threadAnswered && gui.caretWindow != WindowHandle::None) {
    // Client pixels added to the caret window's outer corner, as for the attached thread's caret.
    Rect window;
    if (d.getWindowRect(gui.caretWindow, window)) {
      const Rect onScreen{window.left + gui.caret.left, window.top + gui.caret.top, window.left + gui.caret.right,
                          window.top + gui.caret.bottom};
      if (onAMonitor(d, onScreen)) {
        found = Found{Point{onScreen.left, onScreen.top}, gui.focus != WindowHandle::None ? gui.focus : gui.caretWindow,
                      onScreen.height()};
        return true;
      }
    }
  }

  // Our own windows would answer the questions below only after this thread is free again.
  if (foreignThread == d.getCurrentThreadId()) return fromAttachedThread(d, foreignThread, found);
  const WindowHandle focus = threadAnswered && gui.focus != WindowHandle::None ? gui.focus : foreground;
  Rect screen;
  bool password = false;
  const CaretAnswer accessible = d.accessibleCaret(focus, kCaretSourceBoundMs, screen, password);
  if (accessible == CaretAnswer::Found && onAMonitor(d, screen)) {
    found = Found{Point{screen.left, screen.top}, focus, screen.height(), password};
    return true;
  }
  password = false;
  const CaretAnswer automation = d.automationCaret(kCaretSourceBoundMs, screen, password);
  if (automation == CaretAnswer::Found && onAMonitor(d, screen)) {
    found = Found{Point{screen.left, screen.top}, focus, screen.height(), password};
    return true;
  }
  return fromAttachedThread(d, foreignThread, found);
}

}  // namespace caret_search

template <class D>
std::optional<FocusedCaret> findFocusedCaret(D& d) {
  caret_search::Found found;
  if (!caret_search::find(d, found)) return std::nullopt;
  return FocusedCaret{found.at, d.windowClassOf(found.classWindow), found.height, found.password};
}

}  // namespace tlw
