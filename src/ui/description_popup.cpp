#include "ui/description_popup.h"

#include "dictionary/data_files.h"
#include "ui/candidate_list.h"
#include "ui/caret_locator.h"
#include "ui/placement.h"

namespace tlw {

namespace {
constexpr std::int32_t kLabelPadding = 100;  // twips: the label sits at (50, 50) inside the box
}  // namespace

DescriptionPopup::DescriptionPopup(WindowPort& windows, const CaretLocator& locator)
    : windows_(windows), locator_(locator) {
  const Dpi dpi = windows_.windowDpi();
  bounds_ = {0, 0, twipsAt(kDesignWidth, dpi.x), twipsAt(kDesignHeight, dpi.y)};
}

void DescriptionPopup::setText(std::u16string& str) {
  str = makeLinefeed(str);
  caption_ = str;
  measure();
  // Shown, the box is placed again for its new size: a wider text must not leave the screen.
  if (visible_) place();
  pushGeometry();
}

void DescriptionPopup::measure() {
  const Size label = windows_.showPopup(PopupWindowView{}.withText(caption_));
  const Dpi dpi = windows_.windowDpi();
  bounds_.width = label.width + twipsAt(kLabelPadding, dpi.x);
  bounds_.height = label.height + twipsAt(kLabelPadding, dpi.y);
}

void DescriptionPopup::form2_visible(bool flag) {
  if (!flag || caption_.empty()) {
    hide();
    return;
  }
  place();
  pushGeometry();
  windows_.showPopup(PopupWindowView{}.withVisible(true));
  visible_ = true;
}

void DescriptionPopup::place() {
  const LayoutRect r = placePopup(listBounds(), bounds_.width, bounds_.height, locator_.placementArea());
  bounds_.left = r.left;
  bounds_.top = r.top;
}

void DescriptionPopup::hide() {
  windows_.showPopup(PopupWindowView{}.withVisible(false));
  visible_ = false;
}

LayoutRect DescriptionPopup::listBounds() const {
  if (list_ != nullptr) return list_->bounds();
  // Without the list object, read the window itself.
  const std::optional<Rect> place = windows_.showList({}).place;
  if (!place) return {};
  return LayoutRect::of(*place);
}

void DescriptionPopup::pushGeometry() { windows_.showPopup(PopupWindowView{}.withPlace(windowRect(bounds_))); }

}  // namespace tlw
