#include "ui/placement.h"

#include <algorithm>

namespace tlw {

namespace {

// pos moved so that [pos, pos + size) lies within [lo, hi); the low end wins when it cannot.
std::int32_t clampSpan(std::int32_t pos, std::int32_t size, std::int32_t lo, std::int32_t hi) {
  if (pos + size > hi) pos = hi - size;
  return std::max(pos, lo);
}

std::int32_t right(const TwipsRect& r) { return r.left + r.width; }
std::int32_t bottom(const TwipsRect& r) { return r.top + r.height; }

struct Band {
  std::int32_t top;
  std::int32_t bottom;
  std::int32_t size() const { return bottom - top; }
};

}  // namespace

TwipsRect placeList(std::int32_t left, std::int32_t below, std::int32_t above, std::int32_t width,
                    std::int32_t height, const PlacementArea& area) {
  const TwipsRect& work = area.work;
  TwipsRect r{clampSpan(left, width, work.left, right(work)), below, width, height};
  if (below + height > bottom(work)) {
    if (above >= work.top) {
      r.top = above;
    } else {
      // No room on either side of the line: the side with more room, as far from it as it goes.
      const std::int32_t lineTop = area.hasLine ? area.lineTop : above + height;
      const std::int32_t lineBottom = area.hasLine ? area.lineBottom : below;
      r.top = bottom(work) - lineBottom >= lineTop - work.top ? bottom(work) - height : work.top;
    }
  }
  // A line outside the work area (a caret under the task bar) still leaves the list inside it.
  r.top = clampSpan(r.top, height, work.top, bottom(work));
  return r;
}

TwipsRect placePopup(const TwipsRect& list, std::int32_t width, std::int32_t height, const PlacementArea& area) {
  const TwipsRect& work = area.work;
  // The room on the list's side of the line.
  const bool listBelow = !area.hasLine || list.top >= area.lineTop;
  Band room{work.top, bottom(work)};
  if (area.hasLine) {
    if (listBelow) room.top = std::max(room.top, area.lineBottom);
    else
      room.bottom = std::min(room.bottom, area.lineTop);
  }
  const bool fitsBeside = height <= room.size();
  const std::int32_t besideTop = clampSpan(list.top, height, room.top, room.bottom);

  // Right of the list, tops aligned where the room allows.
  if (fitsBeside && right(list) + width <= right(work)) return {right(list), besideTop, width, height};
  // Past the list, away from the line.
  if (width <= work.width) {
    const std::int32_t left = clampSpan(list.left, width, work.left, right(work));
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
  TwipsRect r{clampSpan(right(list), width, work.left, right(work)), besideTop, width, height};
  if (!fitsBeside) r.top = clampSpan(list.top, height, work.top, bottom(work));
  return r;
}

}  // namespace tlw
