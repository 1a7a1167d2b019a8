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
  if (const std::optional<MonitorInfo> primary = windows_.monitor()) {
    const Rect& work = primary->work;
    workAreaLimitX = pixelsToTwips(work.width(), twipsPerPixelX(windows_)) - kLimitMargin;
    workAreaLimitY = pixelsToTwips(work.height(), twipsPerPixelY(windows_)) - kLimitMargin;
    return;
  }
  shell_.askUser(text(Text::WorkAreaFailed, options_.language), u"Tagloomweaver", MessageBoxIcon::Warning, MessageBoxButtons::Ok);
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

void CaretLocator::followMonitorDpi(Point p) {
  const std::optional<MonitorInfo> monitor = windows_.monitor(p);
  if (monitor && monitor->dpi != 0 && monitor->dpi != windows_.windowDpi().x) windows_.windowDpi(monitor->dpi);
}

PlacementArea CaretLocator::areaAround(Point p, std::int32_t lineTop, std::int32_t lineBottom) {
  const double fx = twipsPerPixelX(windows_);
  const double fy = twipsPerPixelY(windows_);
  const Rect work = windows_.monitor(p).value_or(MonitorInfo{}).work;
  const std::int32_t left = pixelsToTwips(work.left, fx);
  const std::int32_t top = pixelsToTwips(work.top, fy);
  return PlacementArea{
      TwipsRect{left, top, pixelsToTwips(work.right, fx) - left, pixelsToTwips(work.bottom, fy) - top}, true,
      pixelsToTwips(lineTop, fy), pixelsToTwips(lineBottom, fy)};
}

void CaretLocator::locateAtCaret(std::int32_t listWidthTwips, std::int32_t listHeightTwips) {
  const std::optional<FocusedCaret> found = windows_.focusedCaret();
  password_ = found && found->password;
  if (!found) return;
  Point caret = found->at;
  if (normalisedClassName(found->windowClass) == u"TextEditorWindow") caret.y += kTextEditorCorrection;

  lastPoint_ = caret;
  located_ = true;
  followMonitorDpi(lastPoint_);
  const std::int32_t left = pixelsToTwips(caret.x + dX, twipsPerPixelX(windows_));
  const std::int32_t lineTop = caret.y + dY;
  const std::int32_t below = pixelsToTwips(lineTop + kCaretGap, twipsPerPixelY(windows_));
  // With no room below, the list opens upwards, ending at the caret's top.
  const std::int32_t above = below - kAboveCaret - listHeightTwips;

  // The work area of the monitor the caret is on: a caret on a second monitor keeps the list
  // beside it, and the task bar stays uncovered.
  area_ = areaAround(lastPoint_, lineTop, lineTop + std::max(kCaretGap, found->height));
  const TwipsRect r = placeList(left, below, above, listWidthTwips, listHeightTwips, area_);
  listPosX = r.left;
  listPosY = r.top;
}

void CaretLocator::locateAtPointer(std::int32_t listWidthTwips, std::int32_t listHeightTwips) {
  Point pointer;
  if (!windows_.pointerPosition(pointer)) return;
  lastPoint_ = pointer;
  located_ = true;
  followMonitorDpi(pointer);
  const std::int32_t left = pixelsToTwips(pointer.x - kPointerOffsetX + dX, twipsPerPixelX(windows_));
  const std::int32_t spotTop = pointer.y + dY;
  const std::int32_t below = pixelsToTwips(spotTop + kPointerOffsetY, twipsPerPixelY(windows_));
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
