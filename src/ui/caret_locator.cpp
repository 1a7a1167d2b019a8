#include "ui/caret_locator.h"

#include <algorithm>
#include <cstdlib>

#include "platform/guards.h"
#include "ui/twips.h"

namespace tlw {

namespace {
constexpr std::int32_t kLimitMargin = 200;        // twips
constexpr std::int32_t kFallbackLimitX = 800;     // twips
constexpr std::int32_t kFallbackLimitY = 600;     // twips
constexpr std::int32_t kCaretGap = 20;            // px below the caret's top
constexpr std::int32_t kTextEditorCorrection = 85;  // px: that editor reports its caret too high
constexpr std::int32_t kAboveCaret = 300;         // twips
constexpr std::int32_t kPointerOffsetX = 55;      // px
constexpr std::int32_t kPointerOffsetY = 10;      // px
constexpr std::int32_t kMaxCorrection = 50;       // px
constexpr std::size_t kClassNameChars = 127;      // a 128-character buffer with its NUL

// Class name as the 128-character buffer holds it, with every space removed.
std::u16string normalisedClassName(const std::u16string& raw) {
  std::u16string name = raw.substr(0, raw.find(u'\0'));
  if (name.size() > kClassNameChars) name.resize(kClassNameChars);
  name.erase(std::remove(name.begin(), name.end(), u' '), name.end());
  return name;
}
}  // namespace

CaretLocator::CaretLocator(WindowPort& windows, ShellPort& shell, const Options& options)
    : windows_(windows), shell_(shell), options_(options) {}

void CaretLocator::measureWorkArea() {
  dX = 0;
  dY = 0;
  Rect work;
  measuredDpi_ = windows_.currentDpi();
  if (windows_.getWorkArea(work)) {
    workAreaLimitX = pixelsToTwips(work.width(), windows_.twipsPerPixelX()) - kLimitMargin;
    workAreaLimitY = pixelsToTwips(work.height(), windows_.twipsPerPixelY()) - kLimitMargin;
    return;
  }
  shell_.messageBox(u"画面領域の取得に失敗しました", u"Tagloomweaver", MessageBoxIcon::Warning, MessageBoxButtons::Ok);
  workAreaLimitX = kFallbackLimitX;
  workAreaLimitY = kFallbackLimitY;
}

void CaretLocator::setdX(std::int32_t X) {
  if (std::abs(X) <= kMaxCorrection) dX = X;
}

void CaretLocator::setdY(std::int32_t Y) {
  if (std::abs(Y) <= kMaxCorrection) dY = Y;
}

void CaretLocator::setCaretPosition(std::int32_t listWidthTwips, std::int32_t listHeightTwips) {
  if (options_.listPosition == ListPosition::Caret) locateAtCaret(listWidthTwips, listHeightTwips);
  else
    locateAtPointer();
}

bool CaretLocator::onAMonitor(const Rect& r) {
  if (r.height() <= 0 || r.width() < 0 || (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)) return false;
  const Rect b = windows_.monitorFromPoint(Point{r.left, r.top}).bounds;
  return r.left >= b.left && r.left < b.right && r.top >= b.top && r.top < b.bottom;
}

// The last resort, as it always was: attach to the foreign thread and read its caret position.
bool CaretLocator::fromAttachedThread(std::uint32_t foreignThread, FoundCaret& found) {
  const std::uint32_t ownThread = windows_.getCurrentThreadId();
  Point caret;
  Rect rect;
  WindowHandle focus = WindowHandle::None;
  {
    // The caret and focus of another thread are visible only while attached to it.
    ThreadAttachment attachment(windows_, ownThread, foreignThread);
    if (attachment.attached()) {
      focus = windows_.getFocus();
      if (!windows_.getCaretPos(caret)) caret = Point{};
      if (!windows_.getWindowRect(focus, rect)) rect = Rect{};
    }
  }
  // A caret at the client origin is what windows without a caret report: keep the old place.
  if (caret.x == 0 && caret.y == 0) return false;
  found = FoundCaret{Point{rect.left, rect.top}, caret, focus};
  return true;
}

// The first source that gives a real rectangle on a monitor: the system caret, the accessibility
// caret, the UI Automation caret; then the attached thread's caret position.
bool CaretLocator::findCaret(FoundCaret& found) {
  const WindowHandle foreground = windows_.getForegroundWindow();
  const std::uint32_t foreignThread = windows_.getWindowThreadProcessId(foreground);

  GuiThreadCaret gui;
  const bool threadAnswered = windows_.getGuiThreadCaret(foreignThread, gui);
  if (threadAnswered && gui.caretWindow != WindowHandle::None) {
    // Client pixels added to the caret window's outer corner, as for the attached thread's caret.
    Rect window;
    if (windows_.getWindowRect(gui.caretWindow, window)) {
      const Rect onScreen{window.left + gui.caret.left, window.top + gui.caret.top, window.left + gui.caret.right,
                          window.top + gui.caret.bottom};
      if (onAMonitor(onScreen)) {
        found = FoundCaret{Point{window.left, window.top}, Point{gui.caret.left, gui.caret.top},
                           gui.focus != WindowHandle::None ? gui.focus : gui.caretWindow};
        return true;
      }
    }
  }

  // Our own windows would answer the questions below only after this thread is free again.
  if (foreignThread == windows_.getCurrentThreadId()) return fromAttachedThread(foreignThread, found);
  const WindowHandle focus = threadAnswered && gui.focus != WindowHandle::None ? gui.focus : foreground;
  Rect screen;
  const CaretAnswer accessible = windows_.accessibleCaret(focus, kSourceBoundMs, screen);
  if (accessible == CaretAnswer::Found && onAMonitor(screen)) {
    found = FoundCaret{Point{}, Point{screen.left, screen.top}, focus};
    return true;
  }
  const CaretAnswer automation = windows_.automationCaret(kSourceBoundMs, screen);
  if (automation == CaretAnswer::Found && onAMonitor(screen)) {
    found = FoundCaret{Point{}, Point{screen.left, screen.top}, focus};
    return true;
  }
  if (fromAttachedThread(foreignThread, found)) {
    return true;
  }
  return false;
}

void CaretLocator::followMonitorDpi(Point p) {
  const std::uint32_t dpi = windows_.monitorDpi(p);
  if (dpi != 0 && dpi != windows_.currentDpi()) windows_.useDpi(dpi);
}

void CaretLocator::locateAtCaret(std::int32_t listWidthTwips, std::int32_t listHeightTwips) {
  FoundCaret found;
  if (!findCaret(found)) return;
  Point caret = found.caret;
  const Point origin = found.origin;

  if (normalisedClassName(windows_.getClassName(found.classWindow)) == u"TextEditorWindow")
    caret.y += kTextEditorCorrection;

  lastPoint_ = Point{origin.x + caret.x, origin.y + caret.y};
  located_ = true;
  followMonitorDpi(lastPoint_);
  const double fx = windows_.twipsPerPixelX();
  const double fy = windows_.twipsPerPixelY();
  listPosX = pixelsToTwips(origin.x + caret.x + dX, fx);
  listPosY = pixelsToTwips(origin.y + caret.y + kCaretGap + dY, fy);

  // The edges are those of the monitor the caret is on, so a caret on a second monitor keeps
  // the list beside it; for the primary monitor at the origin this is the full screen.
  const MonitorInfo monitor = windows_.monitorFromPoint(lastPoint_);
  const std::int32_t rightEdge = pixelsToTwips(monitor.bounds.right, fx);
  const std::int32_t bottomEdge = pixelsToTwips(monitor.bounds.bottom, fy);
  if (listWidthTwips + listPosX > rightEdge) listPosX = rightEdge - listWidthTwips;
  // No room below: open upwards, ending at the caret's top.
  if (listHeightTwips + listPosY > bottomEdge) listPosY = listPosY - kAboveCaret - listHeightTwips;
}

void CaretLocator::locateAtPointer() {
  Point pointer;
  if (!windows_.getCursorPos(pointer)) return;
  followMonitorDpi(pointer);
  listPosX = pixelsToTwips(pointer.x - kPointerOffsetX + dX, windows_.twipsPerPixelX());
  listPosY = pixelsToTwips(pointer.y + kPointerOffsetY + dY, windows_.twipsPerPixelY());
  lastPoint_ = pointer;
  located_ = true;
}

PopupLimits CaretLocator::popupLimits() const {
  if (!located_) return {workAreaLimitX, workAreaLimitY};
  const MonitorInfo monitor = windows_.monitorFromPoint(lastPoint_);
  // The measured limits hold for the monitor at the origin while the DPI is the one they were
  // measured at; elsewhere, or at another DPI, they come from the monitor's work area.
  if (monitor.bounds.left == 0 && monitor.bounds.top == 0 && windows_.currentDpi() == measuredDpi_)
    return {workAreaLimitX, workAreaLimitY};
  return {pixelsToTwips(monitor.work.right, windows_.twipsPerPixelX()) - kLimitMargin,
          pixelsToTwips(monitor.work.bottom, windows_.twipsPerPixelY()) - kLimitMargin};
}

}  // namespace tlw
