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
    locateAtPointer(listWidthTwips, listHeightTwips);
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
                           gui.focus != WindowHandle::None ? gui.focus : gui.caretWindow, gui.caret.height()};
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
    found = FoundCaret{Point{}, Point{screen.left, screen.top}, focus, screen.height()};
    return true;
  }
  const CaretAnswer automation = windows_.automationCaret(kSourceBoundMs, screen);
  if (automation == CaretAnswer::Found && onAMonitor(screen)) {
    found = FoundCaret{Point{}, Point{screen.left, screen.top}, focus, screen.height()};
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

PlacementArea CaretLocator::areaAround(Point p, std::int32_t lineTop, std::int32_t lineBottom) {
  const double fx = windows_.twipsPerPixelX();
  const double fy = windows_.twipsPerPixelY();
  const Rect work = windows_.monitorFromPoint(p).work;
  const std::int32_t left = pixelsToTwips(work.left, fx);
  const std::int32_t top = pixelsToTwips(work.top, fy);
  return PlacementArea{
      TwipsRect{left, top, pixelsToTwips(work.right, fx) - left, pixelsToTwips(work.bottom, fy) - top}, true,
      pixelsToTwips(lineTop, fy), pixelsToTwips(lineBottom, fy)};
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
  const std::int32_t left = pixelsToTwips(origin.x + caret.x + dX, windows_.twipsPerPixelX());
  const std::int32_t lineTop = origin.y + caret.y + dY;
  const std::int32_t below = pixelsToTwips(lineTop + kCaretGap, windows_.twipsPerPixelY());
  // With no room below, the list opens upwards, ending at the caret's top.
  const std::int32_t above = below - kAboveCaret - listHeightTwips;

  // The work area of the monitor the caret is on: a caret on a second monitor keeps the list
  // beside it, and the task bar stays uncovered.
  area_ = areaAround(lastPoint_, lineTop, lineTop + std::max(kCaretGap, found.height));
  const TwipsRect r = placeList(left, below, above, listWidthTwips, listHeightTwips, area_);
  listPosX = r.left;
  listPosY = r.top;
}

void CaretLocator::locateAtPointer(std::int32_t listWidthTwips, std::int32_t listHeightTwips) {
  Point pointer;
  if (!windows_.getCursorPos(pointer)) return;
  lastPoint_ = pointer;
  located_ = true;
  followMonitorDpi(pointer);
  const std::int32_t left = pixelsToTwips(pointer.x - kPointerOffsetX + dX, windows_.twipsPerPixelX());
  const std::int32_t spotTop = pointer.y + dY;
  const std::int32_t below = pixelsToTwips(spotTop + kPointerOffsetY, windows_.twipsPerPixelY());
  // The pointer's spot is kept clear as the caret's line is: with no room below, the list ends
  // at the pointer.
  area_ = areaAround(pointer, spotTop, spotTop + kPointerOffsetY);
  const TwipsRect r = placeList(left, below, area_.lineTop - listHeightTwips, listWidthTwips, listHeightTwips, area_);
  listPosX = r.left;
  listPosY = r.top;
}

PlacementArea CaretLocator::placementArea() const {
  if (located_) return area_;
  return PlacementArea{TwipsRect{0, 0, workAreaLimitX + kLimitMargin, workAreaLimitY + kLimitMargin}};
}

}  // namespace tlw
