// The program's life as a whole: what it leaves behind when it ends.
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

}  // namespace
}  // namespace tlw::sim
