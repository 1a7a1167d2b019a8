/*
 * Sizes the description box to its text and places it against the candidate list, keeping bounds
 * in twips until the window is moved. Call setText before form2_visible, since placement uses the
 * size measured from the caption. Hiding keeps both caption and bounds.
 */
#include "ui/description_popup.h"

#include "dictionary/data_files.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"

namespace tlw {

namespace {
constexpr std::int32_t kLabelPadding = 100;  // twips: the label sits at (50, 50) inside the box
constexpr std::int32_t kOverlap = 200;       // twips the far edge may pass the limit by
}  // namespace

DescriptionPopup::DescriptionPopup(WindowPort& windows, const CaretLocator& locator)
    : windows_(windows), locator_(locator) {}

void DescriptionPopup::setText(std::u16string& str) {
  str = makeLinefeed(str);
  caption_ = str;
  measure();
  pushGeometry();
}

void DescriptionPopup::measure() {
  const Size label = windows_.setPopupLabel(caption_);
  bounds_.width = pixelsToTwips(label.width, windows_.twipsPerPixelX()) + kLabelPadding;
  bounds_.height = pixelsToTwips(label.height, windows_.twipsPerPixelY()) + kLabelPadding;
}

void DescriptionPopup::form2_visible(bool flag) {
  if (!flag || caption_.empty()) {
    hide();
    return;
  }
  const TwipsRect list = listBounds();
  const PopupLimits limits = locator_.popupLimits();
  // Right of the list is tried first, then below, then left. A list at 1000, 2085 wide, with a box
  // 3270 wide gives 6155; a limit of at least that puts the box at 3085.
  if (list.left + list.width + bounds_.width - kOverlap <= limits.x) {
    bounds_.left = list.left + list.width;
    bounds_.top = list.top;
  } else if (list.top + list.height + bounds_.height - kOverlap <= limits.y) {
    bounds_.left = list.left;
    bounds_.top = list.top + list.height;
  } else {
    bounds_.left = list.left - bounds_.width;
    bounds_.top = list.top;
  }
  // Moved before it is shown, so a hidden box does not appear at its old place.
  pushGeometry();
  windows_.showProgramWindow(windows_.popupWindow(), true);
  visible_ = true;
}

void DescriptionPopup::hide() {
  windows_.showProgramWindow(windows_.popupWindow(), false);
  visible_ = false;
}

TwipsRect DescriptionPopup::listBounds() const {
  if (list_ != nullptr) return list_->bounds();
  // Without the list object, read the window itself.
  Rect r;
  // On failure the box is placed as if an empty list stood at the origin.
  if (!windows_.getProgramWindowRect(windows_.mainWindow(), r)) return {};
  return toTwips(r, windows_.twipsPerPixelX(), windows_.twipsPerPixelY());
}

void DescriptionPopup::pushGeometry() {
  windows_.moveProgramWindow(windows_.popupWindow(), toPixels(bounds_, windows_));
}

}  // namespace tlw
