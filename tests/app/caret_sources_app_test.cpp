// Where the list opens, whichever way the application tells its caret: the system caret, an
// accessibility caret object, the UI Automation text pattern, or not at all; an application that
// does not answer; and monitors at other scales.
#include "sim/scenario.h"
#include "ui/caret_locator.h"

namespace tlw::sim {
namespace {

using Source = SimEditor::CaretSource;
using Queries = std::vector<std::string>;

constexpr std::uint32_t kBound = CaretLocator::kSourceBoundMs;

Rect listRect(Scenario& s) { return s.desktop.programWindowRect(SimDesktop::kMainWindow); }
Point listCorner(Scenario& s) { return {listRect(s).left, listRect(s).top}; }
// Where the list belongs for the editor's caret now: 20 px below the caret's top.
Point belowCaret(Scenario& s) {
  const Point c = s.editor().caretScreenPos();
  return {c.x, c.y + 20};
}

// Opens the list with "<" and closes it again with Esc; the caret sources asked on the way.
Queries openList(Scenario& s) {
  s.desktop.clearCaretQueries();
  s.type(u"<");
  EXPECT_TRUE(s.listVisible());
  return s.desktop.caretQueries();
}
void closeList(Scenario& s) {
  s.press(vk::Escape);
  ASSERT_FALSE(s.listVisible());
}

TEST(CaretSourcesApp, TheFirstSourceThatKnowsTheCaretPlacesTheList) {
  struct Case {
    Source source;
    Queries asked;  // in order; none after the one that answered
    const char* what;
  };
  const Case cases[] = {
      {Source::System, {"system"}, "system caret"},
      {Source::Accessibility, {"system", "accessibility"}, "accessibility caret"},
      {Source::Automation, {"system", "accessibility", "automation"}, "automation caret"},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.editor().setText(u"<p>one\ntwo three");
    s.editor().setCaretSource(c.source);
    EXPECT_EQ(openList(s), c.asked) << c.what;
    EXPECT_EQ(listCorner(s), belowCaret(s)) << c.what;
    EXPECT_EQ(s.desktop.caretWaitMs(), 0u) << "answers at once cost nothing";
    // Typing on follows the caret onto the next line with the same source.
    closeList(s);
    s.type(u"\n");
    openList(s);
    EXPECT_EQ(listCorner(s), belowCaret(s)) << c.what;
  }
}

TEST(CaretSourcesApp, WhereNoSourceKnowsTheCaretTheListStaysWhereItLastWas) {
  Scenario s;
  s.editor().setText(u"abc");
  openList(s);
  const Point first = listCorner(s);
  closeList(s);
  s.editor().setCaretSource(Source::None);
  s.type(u"\n\n");
  EXPECT_EQ(openList(s), (Queries{"system", "accessibility", "automation", "caretpos"}));
  EXPECT_EQ(listCorner(s), first);
  // And typing completes as ever.
  s.type(u"p>");
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"abc<\n\n<p>|</p>");  // the first "<" stayed in the text
}

TEST(CaretSourcesApp, AHungApplicationCostsOneShowingTheBoundAndTheNextNothing) {
  Scenario s;
  s.editor().setText(u"x");
  openList(s);  // with its system caret, before it hangs
  const Point before = listCorner(s);
  closeList(s);
  s.editor().setCaretSource(Source::Automation);
  s.editor().setCaretAnswerDelay(SimEditor::kHangs);

  openList(s);
  EXPECT_EQ(s.desktop.caretWaitMs(), 2u * kBound) << "each source that waits is given the bound once";
  EXPECT_EQ(listCorner(s), before);
  closeList(s);
  openList(s);
  EXPECT_EQ(s.desktop.caretWaitMs(), 2u * kBound) << "the questions still out are not asked again";
  EXPECT_EQ(listCorner(s), before);
  s.type(u"p>");
  s.settle();
  EXPECT_EQ(s.textWithCaret(), u"x<<<p>|</p>");  // each "<" that opened the list stays
}

TEST(CaretSourcesApp, ASlowAnswerIsDroppedAndTheSourceAskedAgainOnceItCame) {
  Scenario s;
  s.editor().setText(u"x");
  openList(s);
  const Point before = listCorner(s);
  closeList(s);
  s.editor().setCaretSource(Source::Accessibility);
  s.editor().setCaretAnswerDelay(3 * kBound);
  openList(s);
  EXPECT_EQ(s.desktop.caretWaitMs(), 2u * kBound);  // accessibility, then automation
  EXPECT_EQ(listCorner(s), before);
  s.advance(4 * kBound);  // the late answers come: the list does not move
  EXPECT_EQ(listCorner(s), before);
  closeList(s);
  // Quick again: the accessibility caret places the list.
  s.editor().setCaretAnswerDelay(5);
  openList(s);
  EXPECT_EQ(listCorner(s), belowCaret(s));
  EXPECT_EQ(s.desktop.caretWaitMs(), 2u * kBound + 5u);
}

TEST(CaretSourcesApp, AnAnswerWithinTheBoundIsWaitedFor) {
  Scenario s;
  s.editor().setText(u"abc");
  s.editor().setCaretSource(Source::Accessibility);
  s.editor().setCaretAnswerDelay(kBound);
  openList(s);
  EXPECT_EQ(listCorner(s), belowCaret(s));
  EXPECT_EQ(s.desktop.caretWaitMs(), kBound);
}

// Two monitors side by side; the editor on the second, whose scale the case sets.
struct DpiCase {
  std::uint32_t dpi;
  Size list;  // the list window's pixels: 147 x 158 at 100 %
  int rowHeight;
};

TEST(CaretSourcesApp, OnAMonitorAtAnotherScaleTheListKeepsItsPhysicalSizeAndRows) {
  const DpiCase cases[] = {{96, {147, 158}, 16}, {144, {221, 237}, 24}, {192, {294, 316}, 32}};
  for (const DpiCase& c : cases) {
    Scenario s;
    s.desktop.setMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1200}, {1280, 0, 3200, 1160}}});
    s.desktop.setMonitorDpis({96, c.dpi});
    s.editor().setRect({1400, 100, 2400, 900});
    s.editor().setText(u"<div>");
    s.editor().setCaretSource(Source::Accessibility);
    openList(s);
    const Rect r = listRect(s);
    EXPECT_EQ(Point(r.left, r.top), belowCaret(s)) << c.dpi;
    EXPECT_EQ((Size{r.width(), r.height()}), c.list) << c.dpi;
    EXPECT_EQ(s.desktop.listRowHeight(), c.rowHeight) << c.dpi;
    EXPECT_EQ(s.desktop.listRowsShown(), 9) << c.dpi << ": the same rows at every scale";
    // The description box beside it grew with the font: at 100 % it is the box's own size.
    ASSERT_TRUE(s.popupVisible());
    const Rect p = s.desktop.programWindowRect(SimDesktop::kPopupWindow);
    EXPECT_EQ(p.left, r.right) << c.dpi;
    EXPECT_NEAR(p.width() * 96.0 / c.dpi, s.app->popup.bounds().width * 96.0 / c.dpi, 1.0) << c.dpi;

    // Back on the first monitor: 100 % again.
    closeList(s);
    s.editor().setRect({100, 100, 900, 700});
    openList(s);
    EXPECT_EQ((Size{listRect(s).width(), listRect(s).height()}), (Size{147, 158})) << c.dpi;
    EXPECT_EQ(s.desktop.listRowsShown(), 9) << c.dpi;
  }
}

TEST(CaretSourcesApp, TheSettingsKeepTheListSizeOf100PercentAfterAnotherScale) {
  Scenario s;
  s.desktop.setMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1200}, {1280, 0, 3200, 1160}}});
  s.desktop.setMonitorDpis({96, 192});
  s.editor().setRect({1400, 100, 2400, 900});
  openList(s);
  ASSERT_EQ(listRect(s).width(), 294);
  closeList(s);
  s.restart();
  const std::string ini = s.folder.read("tagloomweaver.ini");
  EXPECT_NE(ini.find("ListWidth=147"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ListHeight=158"), std::string::npos) << ini;
}

TEST(CaretSourcesApp, InMouseModeTheListFollowsTheScaleOfThePointersMonitor) {
  Scenario s;
  s.desktop.setMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1200}, {1280, 0, 3200, 1160}}});
  s.desktop.setMonitorDpis({96, 144});
  s.chooseTrayMenu(u"マウスカーソル位置");
  s.desktop.setCursorPos({2000, 500});
  openList(s);
  EXPECT_EQ(listCorner(s), (Point{2000 - 55, 500 + 10}));
  EXPECT_EQ(listRect(s).width(), 221);
}

}  // namespace
}  // namespace tlw::sim
