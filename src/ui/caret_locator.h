// Works out where the candidate list goes: at the foreign caret or at the mouse pointer.
#pragma once

#include <cstdint>

#include "platform/desktop.h"
#include "settings/options.h"
#include "ui/placement.h"

namespace tlw {

class CaretLocator {
 public:
  CaretLocator(WindowPort& windows, ShellPort& shell, const Options& options);
  // Any desktop that plays all these roles (the program's, or a test's).
  template <class D>
  CaretLocator(D& desktop, const Options& options)
      : CaretLocator(static_cast<WindowPort&>(desktop), static_cast<ShellPort&>(desktop), options) {}
  Language language() const { return options_.language; }

  // Measures the work area (tells the user when it cannot); sets dX, dY to 0.
  void measureWorkArea();
  // Updates listPosX / listPosY for a list window of the given size, or leaves them. The size is
  // taken at the DPI of the monitor the list goes to.
  void setCaretPosition(const SizeAtDpi& listSize);
  void setdX(std::int32_t X);
  void setdY(std::int32_t Y);
  std::int32_t getdX() const { return dX; }
  std::int32_t getdY() const { return dY; }
  // The work area and the line around the last located caret or pointer; before any, the
  // measured work area's size from the origin, with no line.
  PlacementArea placementArea() const;
  // The caret source that found the last caret said the focused control is a password field.
  // Kept until the next caret is found or the completion ends.
  bool inPasswordField() const { return password_; }
  void forgetPasswordField() { password_ = false; }

  // How long a caret source that asks the foreign application may take before it is skipped.
  static constexpr std::uint32_t kSourceBoundMs = kCaretSourceBoundMs;

  double listPosX = 0;        // pixels
  double listPosY = 0;        // pixels
  double workAreaLimitX = 0;  // pixels
  double workAreaLimitY = 0;  // pixels

 private:
  void locateAtCaret(const SizeAtDpi& listSize);
  void locateAtPointer(const SizeAtDpi& listSize);
  // The windows follow the DPI of the monitor holding the point from here on.
  void followMonitorDpi(Point p);
  // The work area of the monitor holding p, with the line from top to bottom kept clear.
  PlacementArea areaAround(Point p, std::int32_t lineTop, std::int32_t lineBottom);

  WindowPort& windows_;
  ShellPort& shell_;
  const Options& options_;
  std::int32_t dX = 0;
  std::int32_t dY = 0;
  // Caret or pointer, screen pixels, behind the last computed position.
  bool located_ = false;
  bool password_ = false;
  Point lastPoint_;
  PlacementArea area_;  // around lastPoint_
  Dpi measuredDpi_;      // the DPI the work-area limits were measured at
};

}  // namespace tlw
