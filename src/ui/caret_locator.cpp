#include "ui/caret_locator.h"

#include <algorithm>
#include <cstdlib>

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
  shell_.askUser(u"画面領域の取得に失敗しました", u"Tagloomweaver", MessageBoxIcon::Warning, MessageBoxButtons::Ok);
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

void CaretLocator::followMonitorDpi(Point p) {
  const std::uint32_t dpi = windows_.monitorDpi(p);
  if (dpi != 0 && dpi != windows_.currentDpi()) windows_.useDpi(dpi);
}

void CaretLocator::locateAtCaret(std::int32_t listWidthTwips, std::int32_t listHeightTwips) {
  const std::optional<FocusedCaret> found = windows_.focusedCaret();
  if (!found) return;
  Point caret = found->at;
  if (normalisedClassName(found->windowClass) == u"TextEditorWindow") caret.y += kTextEditorCorrection;

  lastPoint_ = caret;
  located_ = true;
  followMonitorDpi(lastPoint_);
  const double fx = windows_.twipsPerPixelX();
  const double fy = windows_.twipsPerPixelY();
  listPosX = pixelsToTwips(caret.x + dX, fx);
  listPosY = pixelsToTwips(caret.y + kCaretGap + dY, fy);

  // The edges are those of the monitor the caret is on, so a caret on a second monitor keeps
  // the list beside it; for the primary monitor at the origin this is the full screen.
  const MonitorInfo monitor = windows_.monitorAt(lastPoint_);
  const std::int32_t rightEdge = pixelsToTwips(monitor.bounds.right, fx);
  const std::int32_t bottomEdge = pixelsToTwips(monitor.bounds.bottom, fy);
  if (listWidthTwips + listPosX > rightEdge) listPosX = rightEdge - listWidthTwips;
  // No room below: open upwards, ending at the caret's top.
  if (listHeightTwips + listPosY > bottomEdge) listPosY = listPosY - kAboveCaret - listHeightTwips;
}

void CaretLocator::locateAtPointer() {
  Point pointer;
  if (!windows_.pointerPosition(pointer)) return;
  followMonitorDpi(pointer);
  listPosX = pixelsToTwips(pointer.x - kPointerOffsetX + dX, windows_.twipsPerPixelX());
  listPosY = pixelsToTwips(pointer.y + kPointerOffsetY + dY, windows_.twipsPerPixelY());
  lastPoint_ = pointer;
  located_ = true;
}

PopupLimits CaretLocator::popupLimits() const {
  if (!located_) return {workAreaLimitX, workAreaLimitY};
  const MonitorInfo monitor = windows_.monitorAt(lastPoint_);
  // The measured limits hold for the monitor at the origin while the DPI is the one they were
  // measured at; elsewhere, or at another DPI, they come from the monitor's work area.
  if (monitor.bounds.left == 0 && monitor.bounds.top == 0 && windows_.currentDpi() == measuredDpi_)
    return {workAreaLimitX, workAreaLimitY};
  return {pixelsToTwips(monitor.work.right, windows_.twipsPerPixelX()) - kLimitMargin,
          pixelsToTwips(monitor.work.bottom, windows_.twipsPerPixelY()) - kLimitMargin};
}

}  // namespace tlw
