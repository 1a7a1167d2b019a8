#include "ui/caret_locator.h"

#include <algorithm>
#include <cstdlib>

#include "ui/layout.h"

namespace tlw {

namespace {
constexpr std::int32_t kLimitMargin = 200;        // twips
constexpr std::int32_t kFallbackLimitX = 800;     // twips
constexpr std::int32_t kFallbackLimitY = 600;     // twips
constexpr std::int32_t kCaretGap = 20;            // px below the caret's top
constexpr std::int32_t kTextEditorCorrection = 85;  // px: that editor reports its caret too high
constexpr std::int32_t kAboveCaret = 300;         // twips: 20 px at 100 %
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
  const Dpi dpi = windows_.windowDpi();
  measuredDpi_ = dpi;
  if (const std::optional<MonitorInfo> primary = windows_.monitor()) {
    const Rect& work = primary->work;
    workAreaLimitX = work.width() - twipsAt(kLimitMargin, dpi.x);
    workAreaLimitY = work.height() - twipsAt(kLimitMargin, dpi.y);
    return;
  }
  shell_.askUser(text(Text::WorkAreaFailed, options_.language), u"Tagloomweaver", MessageBoxIcon::Warning, MessageBoxButtons::Ok);
  workAreaLimitX = twipsAt(kFallbackLimitX, dpi.x);
  workAreaLimitY = twipsAt(kFallbackLimitY, dpi.y);
}

void CaretLocator::setdX(std::int32_t X) {
  if (std::abs(X) <= kMaxCorrection) dX = X;
}

void CaretLocator::setdY(std::int32_t Y) {
  if (std::abs(Y) <= kMaxCorrection) dY = Y;
}

void CaretLocator::setCaretPosition(const SizeAtDpi& listSize) {
  if (options_.listPosition == ListPosition::Caret) locateAtCaret(listSize);
  else
    locateAtPointer(listSize);
}

void CaretLocator::followMonitorDpi(Point p) {
  const std::optional<MonitorInfo> monitor = windows_.monitor(p);
  if (monitor && monitor->dpi != 0 && monitor->dpi != windows_.windowDpi().x) windows_.windowDpi(monitor->dpi);
}

PlacementArea CaretLocator::areaAround(Point p, std::int32_t lineTop, std::int32_t lineBottom) {
  return PlacementArea{LayoutRect::of(windows_.monitor(p).value_or(MonitorInfo{}).work), true, double(lineTop), double(lineBottom)};
}

void CaretLocator::locateAtCaret(const SizeAtDpi& listSize) {
  const std::optional<FocusedCaret> found = windows_.focusedCaret();
  password_ = found && found->password;
  if (!found) return;
  Point caret = found->at;
  if (normalisedClassName(found->windowClass) == u"TextEditorWindow") caret.y += kTextEditorCorrection;

  lastPoint_ = caret;
  located_ = true;
  followMonitorDpi(lastPoint_);
  const Dpi dpi = windows_.windowDpi();
  const double width = listSize.widthAt(dpi);
  const double height = listSize.heightAt(dpi);
  const std::int32_t lineTop = caret.y + dY;
  const double below = lineTop + kCaretGap;
  // With no room below, the list opens upwards, ending at the caret's top (at 100 %).
  const double above = below - twipsAt(kAboveCaret, dpi.y) - height;

  // The work area of the monitor the caret is on: a caret on a second monitor keeps the list
  // beside it, and the task bar stays uncovered.
  area_ = areaAround(lastPoint_, lineTop, lineTop + std::max(kCaretGap, found->height));
  const LayoutRect r = placeList(caret.x + dX, below, above, width, height, area_);
  listPosX = r.left;
  listPosY = r.top;
}

void CaretLocator::locateAtPointer(const SizeAtDpi& listSize) {
  Point pointer;
  if (!windows_.pointerPosition(pointer)) return;
  lastPoint_ = pointer;
  located_ = true;
  followMonitorDpi(pointer);
  const Dpi dpi = windows_.windowDpi();
  const double width = listSize.widthAt(dpi);
  const double height = listSize.heightAt(dpi);
  const std::int32_t spotTop = pointer.y + dY;
  // The pointer's spot is kept clear as the caret's line is: with no room below, the list ends
  // at the pointer.
  area_ = areaAround(pointer, spotTop, spotTop + kPointerOffsetY);
  const LayoutRect r =
      placeList(pointer.x - kPointerOffsetX + dX, spotTop + kPointerOffsetY, area_.lineTop - height, width, height, area_);
  listPosX = r.left;
  listPosY = r.top;
}

PlacementArea CaretLocator::placementArea() const {
  if (located_) return area_;
  return PlacementArea{LayoutRect{0, 0, workAreaLimitX + twipsAt(kLimitMargin, measuredDpi_.x),
                                  workAreaLimitY + twipsAt(kLimitMargin, measuredDpi_.y)}};
}

}  // namespace tlw
