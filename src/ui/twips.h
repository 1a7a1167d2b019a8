// Pixel/twip conversion with the display's real factors.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/desktop.h"

namespace tlw {

inline std::int32_t pixelsToTwips(double pixels, double twipsPerPixel) {
  return static_cast<std::int32_t>(std::lround(pixels * twipsPerPixel));
}

inline std::int32_t twipsToPixels(double twips, double twipsPerPixel) {
  return static_cast<std::int32_t>(std::lround(twips / twipsPerPixel));
}

// A program window's place and size in twips.
struct TwipsRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// The window rectangle in pixels; the size is converted on its own so that it does not vary
// with the position.
inline Rect toPixels(const TwipsRect& r, double twipsPerPixelX, double twipsPerPixelY) {
  const std::int32_t left = twipsToPixels(r.left, twipsPerPixelX);
  const std::int32_t top = twipsToPixels(r.top, twipsPerPixelY);
  return {left, top, left + twipsToPixels(r.width, twipsPerPixelX), top + twipsToPixels(r.height, twipsPerPixelY)};
}

// Twips per pixel at the DPI the program's windows follow (1440 twips to the inch).
inline double twipsPerPixelX(WindowPort& windows) { return 1440.0 / windows.windowDpi().x; }
inline double twipsPerPixelY(WindowPort& windows) { return 1440.0 / windows.windowDpi().y; }

inline Rect toPixels(const TwipsRect& r, WindowPort& desktop) {
  return toPixels(r, twipsPerPixelX(desktop), twipsPerPixelY(desktop));
}

inline TwipsRect toTwips(const Rect& r, double twipsPerPixelX, double twipsPerPixelY) {
  return {pixelsToTwips(r.left, twipsPerPixelX), pixelsToTwips(r.top, twipsPerPixelY),
          pixelsToTwips(r.width(), twipsPerPixelX), pixelsToTwips(r.height(), twipsPerPixelY)};
}

}  // namespace tlw
