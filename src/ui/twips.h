// Pixel/twip conversion with the display's real factors.
#pragma once

#include <cmath>
#include <cstdint>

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
};

}  // namespace tlw
