// Where the list and its description box go at the edges and corners of the work area, on one
// monitor and on two, at the caret and at the mouse pointer, with the shipped descriptions.
#include <string>

#include "sim/scenario.h"

namespace tlw::sim {
namespace {

// The primary with a task bar along its bottom, and a taller monitor to its right.
const std::vector<MonitorInfo> kMonitors = {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}},
                                            {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}}};

Rect workAt(Point p) {
  for (const MonitorInfo& m : kMonitors)
    if (p.x >= m.bounds.left && p.x < m.bounds.right && p.y >= m.bounds.top && p.y < m.bounds.bottom) return m.work;
  return kMonitors.front().work;
}
bool inside(const Rect& r, const Rect& work) {
  return r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom;
}
bool overLine(const Rect& r, int top, int bottom) { return r.top < bottom && r.bottom > top; }
std::string show(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(PlacementApp, ListAndDescriptionStayInsideTheWorkAreaAndOffTheLine) {
  struct Case {
    const char* where;
    Rect editor;   // the editor's window; its caret stands a little inside its top-left corner
    bool pointer;  // "マウスカーソル位置": at the mouse pointer
    Point cursor;
  };
  const Case cases[] = {
      {"the right edge", {1150, 200, 1700, 600}, false, {}},
      {"the bottom-right corner", {1150, 900, 1700, 1300}, false, {}},
      // The list would fit above the screen's bottom (1024 px), not above the task bar (984 px).
      {"above the task bar", {300, 770, 900, 1300}, false, {}},
      {"the second monitor's right edge", {3100, 300, 3600, 700}, false, {}},
      {"the second monitor's bottom-right corner", {3100, 960, 3600, 1300}, false, {}},
      {"pointer in the middle", {100, 100, 900, 700}, true, {640, 500}},
      {"pointer near the bottom", {100, 100, 900, 700}, true, {640, 1000}},
      {"pointer in the bottom-right corner", {100, 100, 900, 700}, true, {1279, 1023}},
      {"pointer at the second monitor's corner", {100, 100, 900, 700}, true, {3195, 1075}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ScenarioOptions o;
    o.fixture = (std::filesystem::path(TLW_SOURCE_DIR) / "data").string();
    Scenario s(o);
    s.desktop.setMonitors(kMonitors);
    s.editor().setRect(c.editor);
    if (c.pointer) {
      s.chooseTrayMenu(u"マウスカーソル位置");
      s.desktop.setCursorPos(c.cursor);
    }
    s.type(u"<");
    ASSERT_TRUE(s.listVisible());
    // What is kept clear: the caret's line, or the pointer's spot.
    const Point caret = s.editor().caretScreenPos();
    const Point at = c.pointer ? c.cursor : caret;
    const int clearTop = at.y;
    const int clearBottom = at.y + (c.pointer ? 10 : SimEditor::kLineHeight);
    const Rect work = workAt(at);
    // The first rows and a long way down, through descriptions of every width.
    for (int step = 0; step < 12; ++step) {
      const Rect list = s.desktop.programWindowRect(SimDesktop::kMainWindow);
      const Rect box = s.desktop.programWindowRect(SimDesktop::kPopupWindow);
      ASSERT_TRUE(s.popupVisible()) << step;
      EXPECT_TRUE(inside(list, work)) << step << ": list " << show(list) << " in " << show(work);
      EXPECT_TRUE(inside(box, work)) << step << ": box " << show(box) << " in " << show(work);
      EXPECT_FALSE(overLine(list, clearTop, clearBottom)) << step << ": list " << show(list);
      EXPECT_FALSE(overLine(box, clearTop, clearBottom)) << step << ": box " << show(box) << " line " << clearTop;
      for (int i = 0; i < 7; ++i) s.press(vk::Down);
    }
  }
}

// A resize on a monitor of another scale is told to the settings in the primary's pixels and
// comes back to the list as its change: the list keeps the size the user gave it. 250 px at 150 %
// are 166.7 px of 100 %, stored as 167, which would be 250.5 px and so 251 px if taken back.
TEST(PlacementApp, AResizeToldToTheSettingsMovesNoPixel) {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  s.desktop.setMonitors(kMonitors);
  s.desktop.setMonitorDpis({96, 144});
  s.start();
  s.editor().setRect({1400, 100, 2400, 900});
  s.type(u"<");
  ASSERT_TRUE(s.listVisible());
  s.desktop.userResizesList(250, 100);
  EXPECT_EQ(s.app->settings.options().listSize, (Size{167, 67}));
  const Rect list = s.desktop.programWindowRect(SimDesktop::kMainWindow);
  EXPECT_EQ(list.width(), 250);
  EXPECT_EQ(list.height(), 100);
}

}  // namespace
}  // namespace tlw::sim
