#include "ui/caret_locator.h"

#include <gtest/gtest.h>

#include "fake_desktop.h"

namespace tlw {
namespace {

using uitest::FakeDesktop;

// The design size of the list window at 100 % (2085 x 2250 twips), far from every edge in the
// default caret place. The fake desktop is at 96 DPI unless a test changes it.
constexpr std::int32_t kW = 139;
constexpr std::int32_t kH = 150;

struct LocatorTest : ::testing::Test {
  FakeDesktop desktop;
  Options options;
  CaretLocator locator{desktop, options};

  void locate() { locator.setCaretPosition(SizeAtDpi{kW, kH, Dpi{96, 96}}); }
};

TEST_F(LocatorTest, CaretPositionIsTheFocusRectanglePlusTheCaret) {
  struct Case {
    std::u16string className;
    std::int32_t x;
    std::int32_t y;
  };
  const Case cases[] = {
      {u"Edit", 103, 220},
      {u"TextEditorWindow", 103, (200 + 85 + 20)},
      {u"Text Editor Window ", 103, (200 + 85 + 20)},  // spaces do not count
      {std::u16string(u"TextEditorWindow\0junk", 21), 103, (200 + 85 + 20)},
      {u"texteditorwindow", 103, 220},  // case counts
      {u"TextEditorWindow2", 103, 220},
  };
  for (const Case& c : cases) {
    desktop.className = c.className;
    locator.listPosX = locator.listPosY = 0;
    locate();
    EXPECT_EQ(locator.listPosX, c.x);
    EXPECT_EQ(locator.listPosY, c.y);
    EXPECT_EQ(desktop.attached, 0) << "the input attachment is undone";
  }
}

TEST_F(LocatorTest, NoCaretKeepsThePreviousPosition) {
  locate();
  const std::int32_t x = locator.listPosX, y = locator.listPosY;
  desktop.caret = {0, 0};
  desktop.focusRect = {700, 700, 900, 900};
  locate();
  EXPECT_EQ(locator.listPosX, x);
  EXPECT_EQ(locator.listPosY, y);

  desktop.caret = {40, 40};
  desktop.attachFails = true;
  locate();
  EXPECT_EQ(locator.listPosX, x);
  EXPECT_EQ(locator.listPosY, y);
}

TEST_F(LocatorTest, ListIsKeptInsideTheWorkAreaEdges) {
  // Right: the list's right edge meets the screen's (1280 px).
  desktop.focusRect = {1200, 200, 1280, 400};
  desktop.caret = {50, 10};
  locate();
  EXPECT_EQ(locator.listPosX, 1280 - kW);
  EXPECT_EQ(locator.listPosY, (200 + 10 + 20));
  // Exactly touching the edge is still inside.
  desktop.focusRect = {0, 200, 100, 400};
  desktop.caret = {1280 - kW, 10};
  locate();
  EXPECT_EQ(locator.listPosX, 1280 - kW);
  // Left: a window partly off the screen's left side.
  desktop.focusRect = {-200, 200, 300, 400};
  desktop.caret = {150, 10};
  locate();
  EXPECT_EQ(locator.listPosX, 0);

  // Bottom: the list opens upwards and ends 20 px (300 twips) above the point, at the caret's top.
  desktop.focusRect = {100, 900, 600, 1024};
  desktop.caret = {3, 50};
  locate();
  EXPECT_EQ(locator.listPosX, 103);
  EXPECT_EQ(locator.listPosY, (900 + 50 + 20) - 20 - kH);
  EXPECT_EQ(locator.listPosY + kH, (900 + 50));
  // The bottom is the work area's (984 px), not the screen's: this list would end at 1000 px.
  desktop.focusRect = {100, 800, 600, 1000};
  desktop.caret = {3, 30};
  locate();
  EXPECT_EQ(locator.listPosY + kH, (800 + 30));
}

TEST_F(LocatorTest, CorrectionsWithinFiftyPixelsAreApplied) {
  locator.setdX(-50);
  locator.setdY(50);
  EXPECT_EQ(locator.getdX(), -50);
  EXPECT_EQ(locator.getdY(), 50);
  locator.setdX(51);
  locator.setdY(-51);
  EXPECT_EQ(locator.getdX(), -50);
  EXPECT_EQ(locator.getdY(), 50);
  locate();
  EXPECT_EQ(locator.listPosX, (103 - 50));
  EXPECT_EQ(locator.listPosY, (220 + 50));

  locator.setdX(7);
  locator.setdY(-7);
  options.listPosition = ListPosition::Cursor;
  locate();
  EXPECT_EQ(locator.listPosX, (500 - 55 + 7));
  EXPECT_EQ(locator.listPosY, (400 + 10 - 7));
}

TEST_F(LocatorTest, MousePointerModeKeepsTheListInsideTheWorkArea) {
  options.listPosition = ListPosition::Cursor;
  struct Case {
    Point pointer;
    std::int32_t x, y;  // pixels
  };
  const Case cases[] = {
      {{500, 400}, (500 - 55), (400 + 10)},
      // Near the bottom (the work area ends at 984 px): the list ends at the pointer.
      {{500, 950}, (500 - 55), 950 - kH},
      // Over the task bar in the bottom-right corner: it ends where the work area does.
      {{1279, 1023}, 1280 - kW, 984 - kH},
      {{20, 5}, 0, (5 + 10)},
  };
  for (const Case& c : cases) {
    desktop.cursor = c.pointer;
    locate();
    EXPECT_EQ(locator.listPosX, c.x) << c.pointer.x << "," << c.pointer.y;
    EXPECT_EQ(locator.listPosY, c.y) << c.pointer.x << "," << c.pointer.y;
  }
  // The pointer's spot is the line that the description keeps off.
  const PlacementArea a = locator.placementArea();
  EXPECT_EQ(a.lineTop, 5);
  EXPECT_EQ(a.lineBottom, 15);
}

TEST_F(LocatorTest, AtAnyScaleTheCaretsPixelIsTheListsCorner) {
  desktop.tppX = 7.5;  // 192 and 120 DPI: no pixel is rounded through another unit
  desktop.tppY = 12.0;
  locate();
  EXPECT_EQ(locator.listPosX, 103);
  EXPECT_EQ(locator.listPosY, 220);
}

TEST_F(LocatorTest, WorkAreaLimitsAndTheirFallback) {
  desktop.workArea = {0, 0, 1280, 984};
  locator.setdX(20);
  locator.measureWorkArea();
  // 200 twips less than the work area: 13.3 px at 100 %.
  EXPECT_DOUBLE_EQ(locator.workAreaLimitX, 1280 - 200 / 15.0);
  EXPECT_DOUBLE_EQ(locator.workAreaLimitY, 984 - 200 / 15.0);
  EXPECT_EQ(locator.getdX(), 0);
  EXPECT_TRUE(desktop.boxes.empty());

  // Only the work area's size counts, not where it starts.
  desktop.workArea = {60, 30, 1280, 1024};
  locator.measureWorkArea();
  EXPECT_DOUBLE_EQ(locator.workAreaLimitX, 1220 - 200 / 15.0);
  EXPECT_DOUBLE_EQ(locator.workAreaLimitY, 994 - 200 / 15.0);

  desktop.workAreaFails = true;
  locator.measureWorkArea();
  EXPECT_DOUBLE_EQ(locator.workAreaLimitX, 800 / 15.0);  // 800 x 600 twips
  EXPECT_DOUBLE_EQ(locator.workAreaLimitY, 600 / 15.0);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, u"画面領域の取得に失敗しました");
  EXPECT_EQ(desktop.boxes[0].title, u"Tagloomweaver");
  EXPECT_EQ(desktop.boxes[0].icon, MessageBoxIcon::Warning);
  EXPECT_EQ(desktop.boxes[0].buttons, MessageBoxButtons::Ok);
}

// Primary 1280 x 1024 at the origin, a second monitor to its right and a third above it.
struct MultiMonitorTest : LocatorTest {
  MultiMonitorTest() {
    desktop.monitors = {
        {{0, 0, 1280, 1024}, {0, 0, 1280, 984}},
        {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}},
        {{0, -1080, 1920, 0}, {0, -1080, 1920, -40}},
    };
    locator.measureWorkArea();
  }
};

TEST_F(MultiMonitorTest, CaretOnTheMonitorBesideStaysBesideTheCaret) {
  desktop.focusRect = {1800, 300, 2400, 700};
  desktop.caret = {100, 16};
  locate();
  EXPECT_EQ(locator.listPosX, 1900);
  EXPECT_EQ(locator.listPosY, (300 + 16 + 20));
  // That monitor's own right edge still holds the list in.
  desktop.focusRect = {3000, 300, 3200, 700};
  desktop.caret = {150, 16};
  locate();
  EXPECT_EQ(locator.listPosX, 3200 - kW);
  // Its work area ends at 1040 px, lower than the primary's (984 px): this list ends exactly on
  // it, so it stays below the caret although it would cross the primary's bottom.
  desktop.focusRect = {1800, 850, 2400, 1080};
  desktop.caret = {100, 20};
  locate();
  EXPECT_EQ(locator.listPosY, (850 + 20 + 20));
  EXPECT_EQ(locator.listPosY + kH, 1040);
  desktop.caret = {100, 21};
  locate();
  EXPECT_EQ(locator.listPosY, (850 + 21 + 20) - 20 - kH);
}

TEST_F(MultiMonitorTest, CaretOnTheMonitorAboveUsesItsBottomEdge) {
  desktop.focusRect = {100, -900, 600, -400};
  desktop.caret = {3, 100};
  locate();
  EXPECT_EQ(locator.listPosX, 103);
  EXPECT_EQ(locator.listPosY, (-900 + 100 + 20));
  // Near that monitor's bottom the list opens upwards instead of spilling onto the primary.
  desktop.focusRect = {100, -300, 600, -10};
  desktop.caret = {3, 200};
  locate();
  EXPECT_EQ(locator.listPosY, (-300 + 200 + 20) - 20 - kH);
}

TEST_F(MultiMonitorTest, ThePlacementAreaIsTheCaretMonitorsWorkAreaAroundItsLine) {
  // Before any caret: the measured work area's size, from the origin, with no line.
  EXPECT_EQ(locator.placementArea().work, (LayoutRect{0, 0, 1280, 984}));
  EXPECT_FALSE(locator.placementArea().hasLine);
  struct Case {
    const char* where;
    Rect focus;
    Point caret;
    LayoutRect work;
    std::int32_t lineTop;  // px; the line is 20 px high
  };
  const Case cases[] = {
      {"primary", {100, 200, 600, 500}, {3, 16}, {0, 0, 1280, 984}, 216},
      {"beside", {1800, 300, 2400, 700}, {100, 16}, {1280, 0, 1920, 1040}, 316},
      {"above", {100, -900, 600, -400}, {3, 100}, {0, -1080, 1920, 1040}, -800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    desktop.focusRect = c.focus;
    desktop.caret = c.caret;
    locate();
    const PlacementArea a = locator.placementArea();
    EXPECT_EQ(a.work, c.work);
    EXPECT_TRUE(a.hasLine);
    EXPECT_EQ(a.lineTop, c.lineTop);
    EXPECT_EQ(a.lineBottom, (c.lineTop + 20));
  }
  // A caret that is not found leaves the list, and so the area, where they were.
  desktop.caret = {0, 0};
  desktop.focusRect = {1800, 300, 2400, 700};
  locate();
  EXPECT_EQ(locator.placementArea().work, cases[2].work);

  // A system caret taller than 20 px widens the line to its height.
  desktop.guiAnswers = true;
  desktop.gui = GuiThreadCaret{FakeDesktop::kEditorFocus, FakeDesktop::kEditorFocus, {10, 10, 12, 46}};
  desktop.focusRect = {100, 200, 600, 500};
  locate();
  EXPECT_EQ(locator.placementArea().lineTop, 210);
  EXPECT_EQ(locator.placementArea().lineBottom, 246);
}

}  // namespace
}  // namespace tlw

namespace tlw {
namespace {

// The sources before the attached thread's caret: each counts only with a real rectangle on a
// monitor; the first that has one decides, and each waiting source is given the bound.
TEST_F(LocatorTest, ASourceCountsOnlyWithARealRectangleOnAMonitor) {
  struct Case {
    const char* what;
    bool guiAnswers;
    Rect guiCaret;  // client pixels of the focus window at (100, 200)
    CaretAnswer accessible;
    Rect accessibleRect;  // screen pixels
    CaretAnswer automation;
    Rect automationRect;
    Point list;  // expected listPos; (103, 220) is the attached thread's caret
    std::vector<std::string> asked;
  };
  const Rect none{};
  const Case cases[] = {
      {"system caret, honestly at the client origin",
       true,
       {0, 0, 1, 16},
       CaretAnswer::Found,
       {700, 50, 701, 66},
       CaretAnswer::NoCaret,
       none,
       {100, 220},
       {"system"}},
      {"system caret without height, then accessibility",
       true,
       {5, 5, 6, 5},
       CaretAnswer::Found,
       {700, 50, 701, 66},
       CaretAnswer::NoCaret,
       none,
       {700, 70},
       {"system", "accessibility"}},
      {"accessibility off every monitor, then automation",
       false,
       none,
       CaretAnswer::Found,
       {-4000, -4000, -3999, -3984},
       CaretAnswer::Found,
       {640, 480, 641, 496},
       {640, 500},
       {"system", "accessibility", "automation"}},
      {"an all-zero answer is no caret",
       false,
       none,
       CaretAnswer::Found,
       none,
       CaretAnswer::Found,
       {300, 40, 300, 56},
       {300, 60},
       {"system", "accessibility", "automation"}},
      {"timed out and busy sources fall through to the attached thread",
       false,
       none,
       CaretAnswer::TimedOut,
       {700, 50, 701, 66},
       CaretAnswer::Busy,
       {640, 480, 641, 496},
       {103, 220},
       {"system", "accessibility", "automation"}},
  };
  for (const Case& c : cases) {
    desktop.sourcesAsked.clear();
    desktop.timeouts.clear();
    desktop.guiAnswers = c.guiAnswers;
    desktop.gui = GuiThreadCaret{FakeDesktop::kEditorFocus,
                                 c.guiAnswers ? FakeDesktop::kEditorFocus : WindowHandle::None, c.guiCaret};
    desktop.accessible = c.accessible;
    desktop.accessibleRect = c.accessibleRect;
    desktop.automation = c.automation;
    desktop.automationRect = c.automationRect;
    locate();
    EXPECT_EQ(locator.listPosX, c.list.x) << c.what;
    EXPECT_EQ(locator.listPosY, c.list.y) << c.what;
    EXPECT_EQ(desktop.sourcesAsked, c.asked) << c.what;
    for (std::uint32_t t : desktop.timeouts) EXPECT_EQ(t, CaretLocator::kSourceBoundMs) << c.what;
    EXPECT_EQ(desktop.attached, 0) << c.what;
  }
}

TEST_F(LocatorTest, TheTextEditorCorrectionHoldsForEverySource) {
  desktop.className = u"TextEditorWindow";
  desktop.guiAnswers = true;
  desktop.gui = GuiThreadCaret{FakeDesktop::kEditorFocus, WindowHandle::None, {}};
  desktop.accessible = CaretAnswer::Found;
  desktop.accessibleRect = {400, 300, 401, 316};
  locate();
  EXPECT_EQ(locator.listPosX, 400);
  EXPECT_EQ(locator.listPosY, (300 + 85 + 20));
}

}  // namespace
}  // namespace tlw
