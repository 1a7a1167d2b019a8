// Works out where the candidate list goes: at the foreign caret or at the mouse pointer.
#pragma once

#include <cstdint>

#include "platform/desktop.h"
#include "settings/menu_model.h"

namespace tlw {

class CaretLocator {
 public:
  CaretLocator(Desktop& desktop, const SettingsMenu& menu);

  // Measures the work area (shows "画面領域の取得に失敗しました" on failure); sets dX, dY to 0.
  void measureWorkArea();
  // Updates listPosX / listPosY for a list window of the given size (twips), or leaves them.
  void setCaretPosition(std::int32_t listWidthTwips, std::int32_t listHeightTwips);
  void setdX(std::int32_t X);
  void setdY(std::int32_t Y);
  std::int32_t getdX() const { return dX; }
  std::int32_t getdY() const { return dY; }
  std::int32_t listPosX = 0;  // twips
  std::int32_t listPosY = 0;  // twips
  std::int32_t workAreaLimitX = 0;  // twips
  std::int32_t workAreaLimitY = 0;  // twips

 private:
  Desktop& desktop_;
  const SettingsMenu& menu_;
  std::int32_t dX = 0;
  std::int32_t dY = 0;
};

}  // namespace tlw
