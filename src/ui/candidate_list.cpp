#include "ui/candidate_list.h"

#include <cmath>

#include "completion/matching.h"

namespace tlw {

namespace {
constexpr std::int32_t kListBoxInset = 70;  // twips the list box is narrower than the window
constexpr std::int32_t kPageBorder = 60;    // twips of the list box that hold no row
constexpr std::int32_t kRowHeight = 180;    // twips counted per row of a page

struct NavigationKey {
  const char* atom;
  std::uint16_t CandidateList::*id;
  std::uint32_t vk;
};
constexpr NavigationKey kNavigationKeys[] = {
    {"HOTKEY_UP", &CandidateList::upHotkeyId, 38},
    {"HOTKEY_DOWN", &CandidateList::downHotkeyId, 40},
    {"HOTKEY_ROLLUP", &CandidateList::rollUpHotkeyId, 33},
    {"HOTKEY_ROLLDOWN", &CandidateList::rollDownHotkeyId, 34},
    {"HOTKEY_RETURN", &CandidateList::returnHotkeyId, 13},
    {"HOTKEY_TAB", &CandidateList::tabHotkeyId, 9},
};

const std::u16string kErrorTitle = u"お願いします";
const std::u16string kErrorFirst = u"エラーが起こりました。変数を初期化します。";
const std::u16string kErrorNames = u"どういう条件でこのダイアログが出たのか、バグ報告お願いします。";
const std::u16string kErrorRows = u"どういう条件でこのダイアログが出たのか、バグ報告をお願いします。";
const std::u16string kErrorLast = u"               m(_ _)m";
}  // namespace

CandidateList::CandidateList(Desktop& desktop, CompletionState& state, const SettingsMenu& menu,
                             DescriptionPopup& popup, CaretLocator& locator, ClipboardInserter& clipboard)
    : desktop_(desktop), state_(state), menu_(menu), popup_(popup), locator_(locator), clipboard_(clipboard) {
  popup_.attachList(*this);
}

void CandidateList::showList() {
  const WindowHandle foreign = desktop_.getForegroundWindow();
  const ListingKind kind = listingKind(state_);
  fillCandidates(state_, kind, rows_);
  desktop_.setListRows(rows_);

  if (rows_.empty()) {
    if (isPrefixKind(kind)) {
      form_visible(false);
      popup_.form2_visible(false);
      return;
    }
    // An unfiltered listing is empty only when the data or the state is broken.
    const std::u16string& second = kind == ListingKind::AllNames ? kErrorNames : kErrorRows;
    desktop_.messageBox(kErrorFirst + u"\r\n" + second + u"\r\n" + kErrorLast, kErrorTitle, MessageBoxIcon::Warning,
                        MessageBoxButtons::Ok);
    state_.typedText.clear();
    state_.currentElement = -1;
    state_.savedElement = -1;
    return;
  }

  desktop_.setListSelection(0);
  if (const auto accepted = acceptanceRule(state_, kind, rows_)) {
    form_visible(false);
    popup_.form2_visible(false);
    applyAcceptance(state_, kind, *accepted);
    return;
  }

  std::u16string description = firstRowDescription(state_, kind, rows_.front());
  popup_.setText(description);

  if (!isPrefixKind(kind)) {
    if (state_.placeListAtCaret) {
      locator_.setCaretPosition(bounds_.width, bounds_.height);
      moveTo(locator_.listPosX, locator_.listPosY);
    }
  } else {
    locator_.setCaretPosition(bounds_.width, bounds_.height);
    // While the list stays open it follows the caret only onto another line.
    if (state_.placeListAtCaret || bounds_.top != locator_.listPosY) moveTo(locator_.listPosX, locator_.listPosY);
  }

  form_visible(true);
  popup_.form2_visible(true);
  desktop_.setForegroundWindow(foreign);
}

void CandidateList::form_visible(bool flag) {
  const WindowHandle main = desktop_.mainWindow();
  if (flag) {
    if (visible_) return;
    for (const NavigationKey& key : kNavigationKeys) this->*key.id = desktop_.globalAddAtom(key.atom);
    for (const NavigationKey& key : kNavigationKeys) desktop_.registerHotKey(main, this->*key.id, 0, key.vk);
    if (!geometryPushed_) pushGeometry();
    desktop_.showProgramWindow(main, true);
    visible_ = true;
    return;
  }
  if (!visible_) {
    // Hidden as far as the list knows; make sure the window agrees. No hotkeys are held.
    if (desktop_.isProgramWindowVisible(main)) desktop_.showProgramWindow(main, false);
    return;
  }
  desktop_.showProgramWindow(main, false);
  visible_ = false;
  for (const NavigationKey& key : kNavigationKeys) desktop_.unregisterHotKey(main, this->*key.id);
  for (const NavigationKey& key : kNavigationKeys) {
    desktop_.globalDeleteAtom(this->*key.id);
    this->*key.id = 0;
  }
}

void CandidateList::forcedShowList() {
  state_.forcedListPending = false;
  if (state_.currentElement != -1) {
    if (state_.completionMode == ModeAttribute) {
      state_.savedElement = state_.currentElement;
      state_.currentElement = -1;
    }
    state_.typedText.clear();
  } else if (!state_.typedText.empty() || state_.completionMode != ModeElement) {
    state_.typedText.clear();
  } else {
    // Nothing typed yet: open the tag in the editor so that what follows is an element name.
    if (!clipboard_.clipInsert(u"<")) return;
    state_.inTag = true;
  }
  showList();
}

int CandidateList::selectedIndex() const {
  const int row = desktop_.getListSelection();
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return -1;
  return row;
}

std::u16string CandidateList::selectedRowText() const {
  const int row = selectedIndex();
  return row < 0 ? std::u16string() : rows_[static_cast<std::size_t>(row)];
}

std::int16_t CandidateList::getCorrespondIndex(std::int16_t tagIndex) const {
  const int row = selectedIndex();
  static const std::u16string kNone;
  const std::u16string& text = row < 0 ? kNone : rows_[static_cast<std::size_t>(row)];
  return correspondIndex(state_.activeDictionary(), tagIndex, text);
}

std::int32_t CandidateList::pageSize() const {
  const std::int32_t p = (listBoxHeight_ - kPageBorder) / kRowHeight;
  return p < 0 ? 0 : p;
}

void CandidateList::selectAndDescribe(int row) {
  desktop_.setListSelection(row);
  std::u16string description = rowDescription(state_, rows_[static_cast<std::size_t>(row)]);
  popup_.setText(description);
}

void CandidateList::listMoveUp() {
  if (!visible_ || rows_.empty()) return;
  const int n = static_cast<int>(rows_.size());
  const int i = selectedIndex() < 0 ? 0 : selectedIndex();
  selectAndDescribe(i == 0 ? n - 1 : i - 1);
}

void CandidateList::listMoveDown() {
  if (!visible_ || rows_.empty()) return;
  const int n = static_cast<int>(rows_.size());
  const int i = selectedIndex() < 0 ? 0 : selectedIndex();
  selectAndDescribe(i == n - 1 ? 0 : i + 1);
}

void CandidateList::listMoveRollup() {
  if (!visible_ || rows_.empty()) return;
  const int i = selectedIndex() < 0 ? 0 : selectedIndex();
  const int p = pageSize();
  selectAndDescribe(i - p < 0 ? 0 : i - p);
}

void CandidateList::listMoveRollDown() {
  if (!visible_ || rows_.empty()) return;
  const int n = static_cast<int>(rows_.size());
  const int i = selectedIndex() < 0 ? 0 : selectedIndex();
  const int p = pageSize();
  selectAndDescribe(i + p > n - 1 ? n - 1 : i + p);
}

void CandidateList::onResize() {
  Rect r;
  if (desktop_.getProgramWindowRect(desktop_.mainWindow(), r))
    bounds_ = toTwips(r, desktop_.twipsPerPixelX(), desktop_.twipsPerPixelY());
  fitListBox();
}

void CandidateList::setSizePixels(std::int32_t width, std::int32_t height) {
  bounds_.width = pixelsToTwips(width, desktop_.twipsPerPixelX());
  bounds_.height = pixelsToTwips(height, desktop_.twipsPerPixelY());
  pushGeometry();
  fitListBox();
}

Size CandidateList::sizePixels() const {
  // Halves go to the even pixel, as the settings file expects.
  return {static_cast<std::int32_t>(std::nearbyint(bounds_.width / desktop_.twipsPerPixelX())),
          static_cast<std::int32_t>(std::nearbyint(bounds_.height / desktop_.twipsPerPixelY()))};
}

void CandidateList::moveTo(std::int32_t left, std::int32_t top) {
  bounds_.left = left;
  bounds_.top = top;
  pushGeometry();
}

void CandidateList::pushGeometry() {
  desktop_.moveProgramWindow(desktop_.mainWindow(), toPixels(bounds_, desktop_));
  geometryPushed_ = true;
}

void CandidateList::fitListBox() {
  listBoxHeight_ = bounds_.height;
  const double fx = desktop_.twipsPerPixelX();
  const double fy = desktop_.twipsPerPixelY();
  desktop_.resizeListBox(Rect{0, 0, twipsToPixels(bounds_.width - kListBoxInset, fx), twipsToPixels(bounds_.height, fy)});
}

}  // namespace tlw
