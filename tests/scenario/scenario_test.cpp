// The scenario fixture itself, on the whole program: start-up on a fixture, typing, restarts.
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

TEST(Scenario, StartsOnTheBasicFixture) {
  Scenario s;
  ASSERT_TRUE(s.started);
  EXPECT_TRUE(s.desktop.hasLogLine("READY"));
  EXPECT_TRUE(s.desktop.trayIconPresent());
  EXPECT_TRUE(s.desktop.windowProcReplaced(s.desktop.mainWindow()));
  EXPECT_TRUE(s.desktop.findHotkey(mod::Alt, 'S'));
  EXPECT_TRUE(s.desktop.messageBoxes().empty());
  EXPECT_FALSE(s.listVisible());
}

TEST(Scenario, TypingAStartTagClosesItAndRestoresTheClipboard) {
  Scenario s;
  s.desktop.userCopies(u"mine");
  s.type(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
  s.settle();
  EXPECT_EQ(s.clipboard(), u"mine");
  s.type(u"x");
  EXPECT_EQ(s.textWithCaret(), u"<p>x|</p>");
}

TEST(Scenario, AMissingDataFileEndsTheProgram) {
  Scenario s("no_css");
  EXPECT_FALSE(s.started);
  ASSERT_EQ(s.desktop.messageBoxes().size(), 1u);
  EXPECT_EQ(s.desktop.messageBoxes()[0].text, u"データファイルの読み込みに失敗しました");
  EXPECT_TRUE(s.desktop.quitCalled());
}

TEST(Scenario, RestartReadsWhatTheLastRunWrote) {
  Scenario s;
  ASSERT_TRUE(s.started);
  EXPECT_FALSE(s.folder.exists("tagloomweaver.ini"));  // written only at shut-down
  ASSERT_TRUE(s.restart());
  EXPECT_TRUE(s.folder.exists("tagloomweaver.ini"));
  EXPECT_TRUE(s.desktop.findHotkey(mod::Alt, 'S'));
  s.type(u"<b>");
  EXPECT_EQ(s.textWithCaret(), u"<b>|</b>");
}

}  // namespace
}  // namespace tlw::sim
