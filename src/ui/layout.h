// The program's two windows are laid out in pixels of the monitor they are on. A place or a size
// may fall between pixels: the windows' own lengths are given in twips (1/1440 inch, as they were
// first drawn), and a size kept at one DPI becomes a fraction at another. Fractions are kept until
// a window gets its place, and rounded then, once.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/desktop.h"

namespace tlw {

// A length of the windows' design, in twips, as pixels at a DPI.
inline double twipsAt(std::int32_t twips, double dpi) { return twips * dpi / 1440.0; }

// Pixels to whole pixels, halves away from zero. A sum of fractions can land a hair beside the
// half it stands for; within a millionth of a pixel it counts as that half.
inline std::int32_t wholePixels(double pixels) {
  const double snapped = std::round(pixels * 2.0);
  const double v = std::fabs(pixels * 2.0 - snapped) < 2e-6 ? snapped / 2.0 : pixels;
  return static_cast<std::int32_t>(std::lround(v));
}

// A window's place and size, pixels (fractions kept).
struct LayoutRect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  static LayoutRect of(const Rect& r) { return {double(r.left), double(r.top), double(r.width()), double(r.height())}; }
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// The window's rectangle in whole pixels; the size is rounded on its own, so that it does not
// vary with the place.
inline Rect windowRect(const LayoutRect& r) {
  const std::int32_t left = wholePixels(r.left);
  const std::int32_t top = wholePixels(r.top);
  return {left, top, left + wholePixels(r.width), top + wholePixels(r.height)};
}

// A size in pixels of the DPI it was taken at: the settings' size at the DPI they were read at, the
// user's resizing at the DPI of the monitor it happened on. At another DPI it keeps its inches.
struct SizeAtDpi {
  double width = 0;
  double height = 0;
  Dpi dpi;
  double widthAt(const Dpi& d) const { return width * d.x / dpi.x; }
  double heightAt(const Dpi& d) const { return height * d.y / dpi.y; }
};

}  // namespace tlw
