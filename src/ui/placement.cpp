#include "ui/placement.h"

#include <algorithm>

namespace tlw {

namespace {

// pos moved so that [pos, pos + size) lies within [lo, hi); the low end wins when it cannot.
double clampSpan(double pos, double size, double lo, double hi) {
  if (pos + size > hi) pos = hi - size;
  return std::max(pos, lo);
}

double right(const LayoutRect& r) { return r.right(); }
double bottom(const LayoutRect& r) { return r.bottom(); }

struct Band {
  double top;
  double bottom;
  double size() const { return bottom - top; }
};

}  // namespace

LayoutRect placeList(double left, double below, double above, double width, double height, const PlacementArea& area) {
  const LayoutRect& work = area.work;
  LayoutRect r{clampSpan(left, width, work.left, right(work)), below, width, height};
  if (below + height > bottom(work)) {
    if (above >= work.top) {
      r.top = above;
    } else {
      // No room on either side of the line: the side with more room, as far from it as it goes.
      const double lineTop = area.hasLine ? area.lineTop : above + height;
      const double lineBottom = area.hasLine ? area.lineBottom : below;
      r.top = bottom(work) - lineBottom >= lineTop - work.top ? bottom(work) - height : work.top;
    }
  }
  // A line outside the work area (a caret under the task bar) still leaves the list inside it.
  r.top = clampSpan(r.top, height, work.top, bottom(work));
  return r;
}

LayoutRect placePopup(const LayoutRect& list, double width, double height, const PlacementArea& area) {
  const LayoutRect& work = area.work;
  // The room on the list's side of the line.
  const bool listBelow = !area.hasLine || list.top >= area.lineTop;
  Band room{work.top, bottom(work)};
  if (area.hasLine) {
    if (listBelow) room.top = std::max(room.top, area.lineBottom);
    else
      room.bottom = std::min(room.bottom, area.lineTop);
  }
  const bool fitsBeside = height <= room.size();
  const double besideTop = clampSpan(list.top, height, room.top, room.bottom);

  // Right of the list, tops aligned where the room allows.
  if (fitsBeside && right(list) + width <= right(work)) return {right(list), besideTop, width, height};
  // Past the list, away from the line.
  if (width <= work.width) {
    const double left = clampSpan(list.left, width, work.left, right(work));
    if (listBelow && bottom(list) + height <= room.bottom) return {left, bottom(list), width, height};
    if (!listBelow && list.top - height >= room.top) return {left, list.top - height, width, height};
  }
  // Left of the list.
  if (fitsBeside && list.left - width >= work.left) return {list.left - width, besideTop, width, height};

  // Nowhere beside the list: across the line from it, or else over the list; inside the work area.
  if (area.hasLine) {
    const Band across = listBelow ? Band{work.top, std::min(bottom(work), area.lineTop)}
                                  : Band{std::max(work.top, area.lineBottom), bottom(work)};
    if (height <= across.size() && width <= work.width)
      return {clampSpan(list.left, width, work.left, right(work)), listBelow ? across.bottom - height : across.top,
              width, height};
  }
  LayoutRect r{clampSpan(right(list), width, work.left, right(work)), besideTop, width, height};
  if (!fitsBeside) r.top = clampSpan(list.top, height, work.top, bottom(work));
  return r;
}

}  // namespace tlw
