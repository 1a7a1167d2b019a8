#include "ui/candidate_list.h"

#include <cmath>
#include <iterator>

#include "core/key_codes.h"

namespace tlw {

namespace {
constexpr std::int32_t kListBoxInset = 70;  // twips the list box is narrower than the window
constexpr std::int32_t kPageBorder = 60;    // twips of the list box that hold no row: 4 px at 100 %
constexpr std::int32_t kRowHeight = 180;    // twips counted per row of a page: 12 px at 100 %

}  // namespace

CandidateList::CandidateList(WindowPort& windows, DescriptionPopup& popup, CaretLocator& locator)
    : windows_(windows), popup_(popup), locator_(locator) {
  popup_.attachList(*this);
  layoutDpi_ = windows_.windowDpi();
  settingsDpi_ = layoutDpi_;
  listBoxDpi_ = layoutDpi_;
  listBoxHeight_ = size_.heightAt(layoutDpi_);
}

LayoutRect CandidateList::bounds() const {
  const Dpi dpi = windows_.windowDpi();
  return {left_, top_, size_.widthAt(dpi), size_.heightAt(dpi)};
}

void CandidateList::setRows(std::shared_ptr<const std::vector<std::u16string>> rows) {
  if (!rows) rows = std::make_shared<const std::vector<std::u16string>>();
  // The list box already holds these rows (the same listing again): filling it anew would only
  // cost time before the list can show.
  const bool same = rowsInBox_ && rows_ && (rows_ == rows || *rows_ == *rows);
  rows_ = std::move(rows);
  if (same) return;
  windows_.showList(ListWindowView{}.withRows(*rows_));
  rowsInBox_ = true;
}

void CandidateList::selectFirstRow() { windows_.showList(ListWindowView{}.withSelection(0)); }

bool CandidateList::show(std::u16string description, ListPlacement placement, bool keysHeld) {
  // The keys are held before this (asking for the caret may wait for the editor to echo the
  // typed key, and that wait is where holding them costs nothing), so before the list can be
  // seen. When they may not be held, the showing below is refused.
  if (placement != ListPlacement::Stay) {
    locator_.setCaretPosition(size_);
    // A password field that only its caret source knows of: no list there.
    if (locator_.inPasswordField()) {
      hide();
      return false;
    }
    // Following the caret, the list moves only onto another line.
    if (placement == ListPlacement::AtCaret || top_ != locator_.listPosY) moveTo(locator_.listPosX, locator_.listPosY);
  }
  // On a monitor at another DPI the list keeps its inches in other pixels, and the fonts have changed.
  if (windows_.windowDpi() != layoutDpi_) {
    pushGeometry();
    fitListBox();  // the popup's text is measured below, at the new DPI
  }

  // The list first, the description after it: the box is placed against the list anyway, and
  // measuring its text need not hold the list back. Nothing in between lets a message run.
  if (keysHeld) form_visible(true);
  if (!visible_) {
    popup_.form2_visible(false);
    return false;
  }
  popup_.setText(description);
  popup_.form2_visible(true);
  return true;
}

void CandidateList::hide() {
  form_visible(false);
  popup_.form2_visible(false);
}

void CandidateList::form_visible(bool flag) {
  if (flag) {
    if (visible_) return;
    if (!geometryPushed_) pushGeometry();
    windows_.showList(ListWindowView{}.withVisible(true));
    visible_ = true;
    if (visibilityListener_) visibilityListener_(true);
    return;
  }
  if (!visible_) {
    // Hidden as far as the list knows; make sure the window agrees (hiding a hidden window does
    // nothing). No hotkeys are held.
    windows_.showList(ListWindowView{}.withVisible(false));
    return;
  }
  windows_.showList(ListWindowView{}.withVisible(false));
  visible_ = false;
  if (visibilityListener_) visibilityListener_(false);
}

int CandidateList::selectedIndex() const {
  const int row = windows_.showList({}).selection;
  if (row < 0 || static_cast<std::size_t>(row) >= rows().size()) return -1;
  return row;
}

std::u16string CandidateList::selectedRowText() const {
  const int row = selectedIndex();
  return row < 0 ? std::u16string() : rows()[static_cast<std::size_t>(row)];
}

std::int32_t CandidateList::pageSize() const {
  // The rows of a page are counted in lengths of the design, whatever the font's row height.
  const double rows = (listBoxHeight_ - twipsAt(kPageBorder, listBoxDpi_.y)) / twipsAt(kRowHeight, listBoxDpi_.y);
  // A whole number of rows computed a hair below itself is still that number.
  const double whole = std::round(rows);
  const double p = std::fabs(rows - whole) < 1e-9 ? whole : std::trunc(rows);
  return p < 0 ? 0 : static_cast<std::int32_t>(p);
}

void CandidateList::selectAndDescribe(int row) {
  windows_.showList(ListWindowView{}.withSelection(row));
  if (owner_ == nullptr) return;
  std::u16string description = owner_->rowDescription(rows()[static_cast<std::size_t>(row)]);
  popup_.setText(description);
}

void CandidateList::listMoveUp() {
  if (!visible_ || rows().empty()) return;
  const int n = static_cast<int>(rows().size());
  const int i = selectedIndex() < 0 ? 0 : selectedIndex();
  selectAndDescribe(i == 0 ? n - 1 : i - 1);
}

void CandidateList::listMoveDown() {
  if (!visible_ || rows().empty()) return;
  const int n = static_cast<int>(rows().size());
  const int i = selectedIndex() < 0 ? 0 : selectedIndex();
  selectAndDescribe(i == n - 1 ? 0 : i + 1);
}

void CandidateList::listMoveRollup() {
  if (!visible_ || rows().empty()) return;
  const int i = selectedIndex() < 0 ? 0 : selectedIndex();
  const int p = pageSize();
  selectAndDescribe(i - p < 0 ? 0 : i - p);
}

void CandidateList::listMoveRollDown() {
  if (!visible_ || rows().empty()) return;
  const int n = static_cast<int>(rows().size());
  const int i = selectedIndex() < 0 ? 0 : selectedIndex();
  const int p = pageSize();
  selectAndDescribe(i + p > n - 1 ? n - 1 : i + p);
}

void CandidateList::onResize() {
  if (const std::optional<Rect> place = windows_.showList({}).place) {
    left_ = place->left;
    top_ = place->top;
    size_ = SizeAtDpi{double(place->width()), double(place->height()), windows_.windowDpi()};
  }
  fitListBox();
  if (resizeListener_) resizeListener_(sizePixels());
}

void CandidateList::setSizePixels(std::int32_t width, std::int32_t height) {
  settingsDpi_ = windows_.windowDpi();
  size_ = SizeAtDpi{double(width), double(height), settingsDpi_};
  pushGeometry();
  fitListBox();
}

void CandidateList::takeSettingsSize(Size pixels) {
  if (pixels == sizePixels()) return;
  size_ = SizeAtDpi{double(pixels.width), double(pixels.height), settingsDpi_};
  pushGeometry();
  fitListBox();
}

Size CandidateList::sizePixels() const {
  // Halves go to the even pixel, as the settings file expects. A sum of fractions a hair beside
  // a half counts as that half.
  const auto stored = [](double pixels) {
    const double half = std::round(pixels * 2.0) / 2.0;
    return static_cast<std::int32_t>(std::nearbyint(std::fabs(pixels - half) < 1e-6 ? half : pixels));
  };
  return {stored(size_.widthAt(settingsDpi_)), stored(size_.heightAt(settingsDpi_))};
}

void CandidateList::moveTo(double left, double top) {
  left_ = left;
  top_ = top;
  pushGeometry();
}

void CandidateList::pushGeometry() {
  windows_.showList(ListWindowView{}.withPlace(windowRect(bounds())));
  geometryPushed_ = true;
}

void CandidateList::fitListBox() {
  const LayoutRect b = bounds();
  layoutDpi_ = windows_.windowDpi();
  listBoxHeight_ = b.height;
  listBoxDpi_ = layoutDpi_;
  windows_.showList(ListWindowView{}.withBox(
      Rect{0, 0, wholePixels(b.width - twipsAt(kListBoxInset, layoutDpi_.x)), wholePixels(b.height)}));
}

}  // namespace tlw
