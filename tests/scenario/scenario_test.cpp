// The scenario fixture itself, on the whole program: start-up on a fixture, typing, restarts.
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

// The constructor has already run the start-up, so the checks read its results: no message box,
// and the default style-sheet hotkey Alt+S registered.
TEST(Scenario, StartsOnTheBasicFixture) {
  Scenario s;
  ASSERT_TRUE(s.started);
  EXPECT_TRUE(s.desktop.hasLogLine("READY"));
  EXPECT_TRUE(s.desktop.trayIconPresent());
  // Hotkey presses reach the program through its own window procedure; none is replaced.
  EXPECT_FALSE(s.desktop.windowProcReplaced(s.desktop.mainWindow()));
  EXPECT_TRUE(s.desktop.findHotkey(mod::Alt, 'S'));
  EXPECT_TRUE(s.desktop.messageBoxes().empty());
  EXPECT_FALSE(s.listVisible());
}

TEST(Scenario, TheBasicFixtureHoldsWhatItsSourcesSay) {
  Scenario s;
  ASSERT_TRUE(s.started);
  // getData takes element, row and column. Row 0 is the element itself and later rows its
  // attributes; column 0 is the name, 1 the description, 2 the closing text. getElementLength()
  // gives the last index, not the count: 2 below still allows index 2.
  const TagDataList& html = s.app->dictionaries.tagLists[ModeElement];
  ASSERT_EQ(html.getElementLength(), 10);
  EXPECT_EQ(html.getData(0, 0, 0), u"!---->");
  EXPECT_EQ(html.getData(0, 0, 2), u"\\n<!--\\n\\n-->");  // the comment template, undecoded
  EXPECT_EQ(html.getData(2, 0, 0), u"a");
  EXPECT_EQ(html.getData(2, 1, 0), u"href=\"\"");
  EXPECT_EQ(html.getData(2, 1, 1), u"リンク先のアドレス");
  EXPECT_EQ(html.getData(6, 0, 0), u"br");
  EXPECT_EQ(html.getAttributeLength(6), 0);
  EXPECT_EQ(html.getData(6, 0, 2), u"");
  EXPECT_EQ(html.getData(9, 0, 2), u"</p>");
  EXPECT_EQ(html.getData(8, 3, 0), u"disabled");
  const TagDataList& css = s.app->dictionaries.tagLists[ModeStyleSheet];
  ASSERT_EQ(css.getElementLength(), 2);
  EXPECT_EQ(css.getData(0, 0, 0), u"color: ;");
  EXPECT_EQ(css.getAttributeLength(0), 3);
  EXPECT_EQ(css.getAttributeLength(2), 0);
  const TagDataList& attributes = s.app->dictionaries.tagLists[ModeAttribute];
  ASSERT_EQ(attributes.getElementLength(), 2);
  EXPECT_EQ(attributes.getData(2, 0, 0), u"onclick=\"\"");
  // An ASSERT, because an EXPECT would let the test go on and index rows that are not there.
  ASSERT_EQ(s.app->insertData.rows.size(), 6u);
  EXPECT_EQ(s.app->insertData.rows[2].openText, u"<strong>");
  EXPECT_EQ(s.app->insertData.rows[2].leftCount, 9);
  EXPECT_EQ(s.app->insertData.rows[5].openText, u"<div>\r\n");
  EXPECT_EQ(s.app->insertData.rows[4].caption, u"段落");
}

TEST(Scenario, TypingAStartTagClosesItAndRestoresTheClipboard) {
  Scenario s;
  s.desktop.userCopies(u"mine");
  s.type(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
  // The user's own copy is expected back only once the program has settled, so the clipboard is
  // not checked before this.
  s.settle();
  EXPECT_EQ(s.clipboard(), u"mine");
  s.type(u"x");
  EXPECT_EQ(s.textWithCaret(), u"<p>x|</p>");
}

TEST(Scenario, AMissingDataFileEndsTheProgram) {
  Scenario s("no_css");
  EXPECT_FALSE(s.started);
  // Exactly one box must exist before its text is read by index.
  ASSERT_EQ(s.desktop.messageBoxes().size(), 1u);
  EXPECT_EQ(s.desktop.messageBoxes()[0].text, u"データファイルの読み込みに失敗しました");
  EXPECT_TRUE(s.desktop.quitCalled());
}

TEST(Scenario, RestartReadsWhatTheLastRunWrote) {
  Scenario s;
  ASSERT_TRUE(s.started);
  EXPECT_FALSE(s.folder.exists("tagloomweaver.ini"));  // written only at shut-down
  // The restart ends the first run, which writes the file, so the hotkey and typing checks below
  // run on settings read back from it.
  ASSERT_TRUE(s.restart());
  EXPECT_TRUE(s.folder.exists("tagloomweaver.ini"));
  EXPECT_TRUE(s.desktop.findHotkey(mod::Alt, 'S'));
  s.type(u"<b>");
  EXPECT_EQ(s.textWithCaret(), u"<b>|</b>");
}

}  // namespace
}  // namespace tlw::sim
