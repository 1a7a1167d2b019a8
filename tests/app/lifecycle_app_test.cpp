// The program's life as a whole: what it leaves behind when it ends.
#include <filesystem>

#include "core/text.h"
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

TEST(LifecycleApp, EndingGivesBackEveryAtomAndHotkey) {
  Scenario s;
  s.type(u"<a");  // the list is open, with its navigation hotkeys
  ASSERT_TRUE(s.listVisible());
  ASSERT_FALSE(s.desktop.atoms().empty());
  s.chooseTrayMenu(u"終了");
  EXPECT_TRUE(s.desktop.quitCalled());
  EXPECT_TRUE(s.desktop.hotkeys().empty());
  // Global atoms outlive the process on Windows, so none may be left.
  std::string left;
  for (const auto& a : s.desktop.atoms()) left += " " + s.desktop.atomName(a.atom);
  EXPECT_TRUE(s.desktop.atoms().empty()) << left;
  EXPECT_TRUE(s.folder.exists("tagloomweaver.ini"));
}

TEST(LifecycleApp, SettingsThatCannotBeSavedAreReportedAndTheProgramStillEnds) {
  Scenario s;
  std::filesystem::create_directory(s.folder.file("tagloomweaver.ini"));
  s.desktop.clearMessageBoxes();
  s.chooseTrayMenu(u"終了");
  EXPECT_TRUE(s.desktop.quitCalled());
  ASSERT_EQ(s.desktop.messageBoxes().size(), 1u);
  EXPECT_EQ(s.desktop.messageBoxes()[0].text,
            u"設定を保存できませんでした。\r\n" + utf8ToUtf16(s.folder.file("tagloomweaver.ini").string()));
  EXPECT_EQ(s.desktop.messageBoxes()[0].title, u"Tagloomweaver");
  EXPECT_TRUE(s.desktop.hotkeys().empty());
}

}  // namespace
}  // namespace tlw::sim
