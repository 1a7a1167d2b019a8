// The candidate list window: a view. It shows the rows it is given, keeps the selection, places
// itself at the caret, and reports the row chosen. What the rows are, what choosing one means,
// which box an empty listing brings up, where the foreground goes and which keys are held while
// it is shown are decided elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "ui/caret_locator.h"
#include "ui/description_popup.h"
#include "ui/layout.h"

namespace tlw {

// What the list asks of the side that fills it.
class ListOwner {
 public:
  virtual ~ListOwner() = default;
  // Description of a row the user moved to.
  virtual const std::u16string& rowDescription(const std::u16string& rowText) = 0;
};

// Where a showing puts the list.
enum class ListPlacement : std::uint8_t {
  Stay,        // where it is
  AtCaret,     // at the caret
  FollowLine,  // at the caret only when the caret is on another line
};

class CandidateList {
 public:
  CandidateList(WindowPort& windows, DescriptionPopup& popup, CaretLocator& locator);
  // Any desktop that plays all these roles (the program's, or a test's).
  template <class D>
  CandidateList(D& desktop, DescriptionPopup& popup, CaretLocator& locator)
      : CandidateList(static_cast<WindowPort&>(desktop), popup, locator) {}
  void setOwner(ListOwner* owner) { owner_ = owner; }

  // Takes the rows into the list box.
  void setRows(std::shared_ptr<const std::vector<std::u16string>> rows);
  void selectFirstRow();
  // Shows the list (and the popup with description); false when the showing was refused: its
  // keys are not held (keysHeld false), or the caret is in a password field.
  bool show(std::u16string description, ListPlacement placement, bool keysHeld = true);
  // Hides the list and the popup.
  void hide();

  void form_visible(bool flag);
  void forcedShowList();
  bool isVisible() const { return visible_; }

  void listMoveUp();
  void listMoveDown();
  void listMoveRollup();
  void listMoveRollDown();

  std::u16string selectedRowText() const;
  // The selected row (-1: none), as the user left it.
  int selection() const { return selectedIndex(); }
  const std::vector<std::u16string>& rows() const { return rows_ ? *rows_ : noRows_; }

  // The user resized the window; keeps the list box filling it, then tells the new size (pixels,
  // as the settings keep it) to the listener.
  void onResize();
  void setResizeListener(std::function<void(Size)> listener) { resizeListener_ = std::move(listener); }
  // Size in pixels, as the settings file stores it: pixels of the DPI the windows follow when it
  // is set (the settings' DPI), whatever monitor the list has been on since.
  void setSizePixels(std::int32_t width, std::int32_t height);
  // The settings' size changed: taken as pixels of the settings' DPI. The list's own resize told
  // back leaves its size as it was taken, at that monitor's DPI, so that no pixel moves.
  void takeSettingsSize(Size pixels);
  Size sizePixels() const;
  // The window's place and size, pixels at the DPI the windows follow now.
  LayoutRect bounds() const;
  // Height of the list box (pixels), which sets the page of Page Up and Page Down.
  double listBoxHeight() const { return listBoxHeight_; }
  // Rows that Page Up / Page Down move by.
  std::int32_t pageSize() const;

  // --- Leaving a completion ---
  // Told whenever the window is shown or hidden (the foreground watch runs only while shown).
  void setVisibilityListener(std::function<void(bool)> listener) { visibilityListener_ = std::move(listener); }

  static constexpr std::int32_t kDesignWidth = 2085;   // twips: 139 px at 100 %
  static constexpr std::int32_t kDesignHeight = 2250;  // twips: 150 px at 100 %

 private:
  void moveTo(double left, double top);
  void pushGeometry();
  void fitListBox();
  int selectedIndex() const;
  void selectAndDescribe(int row);

  WindowPort& windows_;
  DescriptionPopup& popup_;
  CaretLocator& locator_;
  ListOwner* owner_ = nullptr;
  std::shared_ptr<const std::vector<std::u16string>> rows_;
  static inline const std::vector<std::u16string> noRows_{};
  // The window's place, pixels; its size, at the DPI it was taken at (the design's twips are
  // pixels at 1,440 DPI).
  double left_ = 0;
  double top_ = 0;
  SizeAtDpi size_{kDesignWidth, kDesignHeight, Dpi{1440, 1440}};
  double listBoxHeight_ = 0;
  Dpi listBoxDpi_;  // the DPI listBoxHeight_ is of
  bool visible_ = false;
  bool rowsInBox_ = false;  // the list box holds rows_
  bool geometryPushed_ = false;
  std::function<void(bool)> visibilityListener_;
  std::function<void(Size)> resizeListener_;
  // The DPI the list box was last fitted at; a showing at another DPI lays the windows out again.
  Dpi layoutDpi_{0, 0};
  // The DPI of the settings' pixels: the one the size was read at.
  Dpi settingsDpi_;
};

}  // namespace tlw
