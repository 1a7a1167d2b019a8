// Where the list and its description go: inside the work area of one monitor, and off the line
// the user is typing on. Pure arithmetic in pixels.
#pragma once

#include "ui/layout.h"

namespace tlw {

struct PlacementArea {
  LayoutRect work;  // the work area of the monitor that holds the caret (or the pointer)
  // The caret's line (or the pointer's spot), which neither window may cover.
  bool hasLine = false;
  double lineTop = 0;
  double lineBottom = 0;
};

// A list of the given size: at (left, below) when it fits under the line, otherwise at
// (left, above); moved sideways and, when neither fits, up or down into the work area.
LayoutRect placeList(double left, double below, double above, double width, double height, const PlacementArea& area);

// The description box beside the list: right of it, then past it (below a list under the line,
// above a list over it), then left of it, then across the line from it; always inside the work
// area, and off the line wherever the box fits above or below it.
LayoutRect placePopup(const LayoutRect& list, double width, double height, const PlacementArea& area);

}  // namespace tlw
