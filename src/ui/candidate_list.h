// The candidate list window: filling, accepting, showing at the caret, the navigation hotkeys.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/state.h"
#include "output/clipboard_inserter.h"
#include "platform/desktop.h"
#include "settings/menu_model.h"
#include "ui/caret_locator.h"
#include "ui/description_popup.h"
#include "ui/twips.h"

namespace tlw {

class CandidateList {
 public:
  CandidateList(Desktop& desktop, CompletionState& state, const SettingsMenu& menu, DescriptionPopup& popup,
                CaretLocator& locator, ClipboardInserter& clipboard);

  void showList();
  void form_visible(bool flag);
  void forcedShowList();
  bool isVisible() const { return visible_; }

  void listMoveUp();
  void listMoveDown();
  void listMoveRollup();
  void listMoveRollDown();

  // Index in the active dictionary of the entry the selected row names (0 when none).
  std::int16_t getCorrespondIndex(std::int16_t tagIndex) const;
  std::u16string selectedRowText() const;
  const std::vector<std::u16string>& rows() const { return rows_; }

  // The user resized the window; keeps the list box filling it.
  void onResize();
  // Size in pixels, as the settings file stores it.
  void setSizePixels(std::int32_t width, std::int32_t height);
  Size sizePixels() const;
  TwipsRect bounds() const { return bounds_; }
  // Height of the list box (twips), which sets the page of Page Up and Page Down.
  std::int32_t listBoxHeight() const { return listBoxHeight_; }
  // Rows that Page Up / Page Down move by.
  std::int32_t pageSize() const;

  // Navigation hotkey ids, valid while the list is shown.
  std::uint16_t upHotkeyId = 0;
  std::uint16_t downHotkeyId = 0;
  std::uint16_t rollUpHotkeyId = 0;
  std::uint16_t rollDownHotkeyId = 0;
  std::uint16_t returnHotkeyId = 0;
  std::uint16_t tabHotkeyId = 0;

  // --- Leaving a completion ---
  // Told whenever the window is shown or hidden (the foreground watch runs only while shown).
  void setVisibilityListener(std::function<void(bool)> listener) { visibilityListener_ = std::move(listener); }
  // The navigation hotkeys released when the list last hid, with their keys: a hotkey message
  // still on its way for one of them belongs to a list that is gone, and its key is given back.
  struct ReleasedHotkey {
    std::uint16_t id = 0;
    std::uint8_t vk = 0;
  };
  const std::array<ReleasedHotkey, 6>& releasedHotkeys() const { return released_; }

  static constexpr std::int32_t kDesignWidth = 2085;   // twips
  static constexpr std::int32_t kDesignHeight = 2250;  // twips

 private:
  void moveTo(std::int32_t left, std::int32_t top);
  void pushGeometry();
  void fitListBox();
  int selectedIndex() const;
  void selectAndDescribe(int row);

  Desktop& desktop_;
  CompletionState& state_;
  const SettingsMenu& menu_;
  DescriptionPopup& popup_;
  CaretLocator& locator_;
  ClipboardInserter& clipboard_;
  std::vector<std::u16string> rows_;
  TwipsRect bounds_{0, 0, kDesignWidth, kDesignHeight};
  std::int32_t listBoxHeight_ = kDesignHeight;
  bool visible_ = false;
  bool geometryPushed_ = false;
  std::function<void(bool)> visibilityListener_;
  std::array<ReleasedHotkey, 6> released_{};
};

}  // namespace tlw
