#include "ui/placement.h"

#include <gtest/gtest.h>

namespace tlw {
namespace {

// A 1280 x 1024 screen whose task bar takes the bottom 40, in units of a fifteenth (the placement
// is the same arithmetic in any unit; a fifteenth of a pixel is a twip at 100 %).
constexpr std::int32_t kTpp = 15;
const LayoutRect kWork{0, 0, 1280 * kTpp, 984 * kTpp};
constexpr std::int32_t kListW = 2085;
constexpr std::int32_t kListH = 2250;

double right(const LayoutRect& r) { return r.right(); }
double bottom(const LayoutRect& r) { return r.bottom(); }

bool inside(const LayoutRect& r, const LayoutRect& work) {
  return r.left >= work.left && r.top >= work.top && right(r) <= right(work) && bottom(r) <= bottom(work);
}
bool coversLine(const LayoutRect& r, const PlacementArea& a) { return r.top < a.lineBottom && bottom(r) > a.lineTop; }

// The caret's line from y to y + 20 px, the list placed for it as the locator does.
PlacementArea lineAt(std::int32_t yPx, const LayoutRect& work = kWork) {
  return PlacementArea{work, true, double(yPx * kTpp), double((yPx + 20) * kTpp)};
}
LayoutRect listFor(std::int32_t xPx, const PlacementArea& a, std::int32_t w = kListW, std::int32_t h = kListH) {
  return placeList(xPx * kTpp, a.lineBottom, a.lineBottom - 300 - h, w, h, a);
}

TEST(Placement, TheListStaysInsideTheWorkAreaBesideTheLine) {
  struct Case {
    const char* where;
    std::int32_t x, y;  // caret, px
    LayoutRect work;
    LayoutRect list;
  };
  const LayoutRect second{1280 * kTpp, 0, 1920 * kTpp, 1040 * kTpp};
  const Case cases[] = {
      {"room below", 100, 200, kWork, {100 * kTpp, 220 * kTpp, kListW, kListH}},
      {"right edge", 1250, 200, kWork, {1280 * kTpp - kListW, 220 * kTpp, kListW, kListH}},
      {"left of the work area", -30, 200, kWork, {0, 220 * kTpp, kListW, kListH}},
      // Fits the screen (1024 px) but not the work area (984 px): it opens upwards.
      {"above the task bar", 100, 830, kWork, {100 * kTpp, 830 * kTpp - kListH, kListW, kListH}},
      {"bottom-right corner", 1270, 970, kWork, {1280 * kTpp - kListW, 970 * kTpp - kListH, kListW, kListH}},
      {"a caret above the work area", 100, -50, kWork, {100 * kTpp, 0, kListW, kListH}},
      {"second monitor, its left edge", 1270, 300, second, {1280 * kTpp, 320 * kTpp, kListW, kListH}},
      {"second monitor, its right edge", 3190, 300, second, {3200 * kTpp - kListW, 320 * kTpp, kListW, kListH}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const PlacementArea a = lineAt(c.y, c.work);
    const LayoutRect list = listFor(c.x, a);
    EXPECT_EQ(list, c.list);
    EXPECT_TRUE(inside(list, c.work));
  }

  // Taller than the room on either side of the line: the larger side, as far from the line as it goes.
  const std::int32_t tall = 600 * kTpp;
  EXPECT_EQ(listFor(100, lineAt(550), kListW, tall).top, 0);
  EXPECT_EQ(bottom(listFor(100, lineAt(380), kListW, tall)), bottom(kWork));
}

TEST(Placement, TheDescriptionGoesRightThenPastThenLeftOfTheList) {
  const std::int32_t w = 233 * kTpp;  // the box that ended at 1,374 px on a 1,280 px screen
  const std::int32_t h = 40 * kTpp;
  struct Case {
    const char* where;
    std::int32_t x, y;  // caret, px
    std::int32_t popupH;
    std::int32_t left, top;  // expected, twips
  };
  const std::int32_t rightList = 1280 * kTpp - kListW;
  const Case cases[] = {
      {"right of the list", 100, 200, h, 100 * kTpp + kListW, 220 * kTpp},
      // No room right: below the list, moved left until its right side meets the work area's.
      {"right edge: below, inside the screen", 1250, 200, h, 1280 * kTpp - w, 220 * kTpp + kListH},
      // The list opened upwards: the box goes above it, not over the line below it.
      {"bottom-right corner: above the list", 1270, 970, h, 1280 * kTpp - w, 970 * kTpp - kListH - h},
      // No room above the list either: left of it, raised so that it ends at the line.
      {"corner, a tall box: left, ending at the line", 1270, 900, 800 * kTpp, rightList - w, 100 * kTpp},
      // Right of a list over the line, the box taller than the list: raised, not over the line.
      {"right of a list over the line, raised", 100, 900, 200 * kTpp, 100 * kTpp + kListW, 700 * kTpp},
      // Below the line there is no room for it at all: above the line, across from the list.
      {"across the line", 100, 600, 420 * kTpp, 100 * kTpp, 180 * kTpp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const PlacementArea a = lineAt(c.y);
    const LayoutRect list = listFor(c.x, a);
    const LayoutRect box = placePopup(list, w, c.popupH, a);
    EXPECT_EQ(box.left, c.left);
    EXPECT_EQ(box.top, c.top);
    EXPECT_TRUE(inside(box, kWork));
    EXPECT_FALSE(coversLine(box, a));
  }
}

TEST(Placement, NoCaretPlaceEverPutsEitherWindowOffTheWorkAreaOrTheBoxOverTheLine) {
  // Every caret place on a grid, on a primary work area with the task bar on the left and on a
  // monitor left of it, for small, wide and tall boxes.
  const LayoutRect works[] = {{60 * kTpp, 0, 1220 * kTpp, 1024 * kTpp}, {-1920 * kTpp, -200 * kTpp, 1920 * kTpp, 1040 * kTpp}};
  const std::pair<std::int32_t, std::int32_t> boxes[] = {{50 * kTpp, 20 * kTpp}, {600 * kTpp, 60 * kTpp}, {200 * kTpp, 400 * kTpp}};
  int placed = 0;
  for (const LayoutRect& work : works) {
    for (std::int32_t y = work.top / kTpp - 30; y <= bottom(work) / kTpp + 10; y += 7) {
      for (std::int32_t x = work.left / kTpp - 30; x <= right(work) / kTpp + 10; x += 13) {
        const PlacementArea a = lineAt(y, work);
        const LayoutRect list = listFor(x, a);
        ASSERT_TRUE(inside(list, work)) << x << "," << y;
        for (const auto& [w, h] : boxes) {
          const LayoutRect box = placePopup(list, w, h, a);
          ASSERT_TRUE(inside(box, work)) << x << "," << y << " box " << w << "x" << h;
          // Where the line itself lies inside the work area, the box keeps off it.
          if (a.lineTop >= work.top && a.lineBottom <= bottom(work)) {
            ASSERT_FALSE(coversLine(box, a)) << x << "," << y << " box " << w << "x" << h;
          }
          ++placed;
        }
      }
    }
  }
  EXPECT_GT(placed, 10000);
}

TEST(Placement, WithoutALineTheBoxOnlyStaysInsideTheWorkArea) {
  const PlacementArea a{kWork};
  const LayoutRect list{1280 * kTpp - kListW, 984 * kTpp - kListH, kListW, kListH};
  const LayoutRect box = placePopup(list, 100 * kTpp, 30 * kTpp, a);
  EXPECT_EQ(box.left, list.left - 100 * kTpp) << "no room right or below: left of the list";
  EXPECT_EQ(box.top, list.top);
}

}  // namespace
}  // namespace tlw
