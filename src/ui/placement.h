// Where the list and its description go: inside the work area of one monitor, and off the line
// the user is typing on. Pure arithmetic in twips.
#pragma once

#include <cstdint>

#include "ui/twips.h"

namespace tlw {

struct PlacementArea {
  TwipsRect work;  // the work area of the monitor that holds the caret (or the pointer)
  // The caret's line (or the pointer's spot), which neither window may cover.
  bool hasLine = false;
  std::int32_t lineTop = 0;
  std::int32_t lineBottom = 0;
};

// A list of the given size: at (left, below) when it fits under the line, otherwise at
// (left, above); moved sideways and, when neither fits, up or down into the work area.
TwipsRect placeList(std::int32_t left, std::int32_t below, std::int32_t above, std::int32_t width,
                    std::int32_t height, const PlacementArea& area);

// The description box beside the list: right of it, then past it (below a list under the line,
// above a list over it), then left of it, then across the line from it; always inside the work
// area, and off the line wherever the box fits above or below it.
TwipsRect placePopup(const TwipsRect& list, std::int32_t width, std::int32_t height, const PlacementArea& area);

}  // namespace tlw
