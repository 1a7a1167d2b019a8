#include <gtest/gtest.h>

#include "rig/parts.h"

namespace tlw {
namespace {

using test::Parts;

const std::u16string kItem = u"Windows の起動時に開始";

// Opens the tray menu, answers it with caption (or dismisses it), and returns whether the item
// was shown checked at that opening.
bool openMenu(Parts& p, const std::u16string& choose = u"") {
  if (choose.empty()) {
    p.desktop.answerNextMenuWith([](const sim::MenuRecord&) { return 0; });
  } else {
    p.desktop.answerNextMenuByCaption(choose);
  }
  p.desktop.trayEvent(msg::RButtonUp);
  for (const MenuEntry& e : p.desktop.menus().back().entries)
    if (e.caption == kItem) return e.checked;
  ADD_FAILURE() << "no start-with-Windows item in the menu";
  return false;
}

std::u16string quoted(const std::u16string& path) { return u"\"" + path + u"\""; }

TEST(StartWithWindows, AClickAddsTheQuotedPathAndASecondRemovesIt) {
  Parts p;
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  p.desktop.setProgramPath(u"C:\\Tools\\Tag loom\\tagloomweaver.exe");
  EXPECT_FALSE(openMenu(p, kItem));
  ASSERT_EQ(p.desktop.runEntries().count(u"Tagloomweaver"), 1u);
  EXPECT_EQ(p.desktop.runEntries().at(u"Tagloomweaver"), u"\"C:\\Tools\\Tag loom\\tagloomweaver.exe\"");
  EXPECT_TRUE(openMenu(p, kItem));
  EXPECT_TRUE(p.desktop.runEntries().empty());
  EXPECT_FALSE(openMenu(p));
}

TEST(StartWithWindows, TheCheckMarkIsTheRunKeyAtEveryOpening) {
  Parts p;
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  const std::u16string path = u"C:\\Tools\\tagloomweaver.exe";
  p.desktop.setProgramPath(path);
  EXPECT_FALSE(openMenu(p));
  p.desktop.putRunEntry(u"Tagloomweaver", quoted(path));  // set by another copy, or by hand
  EXPECT_TRUE(openMenu(p));
  p.desktop.putRunEntry(u"Tagloomweaver", quoted(u"c:\\tools\\TAGLOOMWEAVER.EXE"));  // paths ignore case
  EXPECT_TRUE(openMenu(p));
  p.desktop.putRunEntry(u"Tagloomweaver", path);  // without the quotes
  EXPECT_TRUE(openMenu(p));
  // The exe moved: the entry starts a file that is no longer this program.
  p.desktop.setProgramPath(u"D:\\Elsewhere\\tagloomweaver.exe");
  EXPECT_FALSE(openMenu(p));
  // A click then makes the entry start the exe where it is now.
  openMenu(p, kItem);
  EXPECT_EQ(p.desktop.runEntries().at(u"Tagloomweaver"), u"\"D:\\Elsewhere\\tagloomweaver.exe\"");
  EXPECT_TRUE(openMenu(p));
}

TEST(StartWithWindows, ARunKeyThatCannotBeWrittenStaysUnchecked) {
  Parts p;
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  p.desktop.setRunKeyFails(true);
  openMenu(p, kItem);
  EXPECT_TRUE(p.desktop.runEntries().empty());
  EXPECT_FALSE(openMenu(p));
}

}  // namespace
}  // namespace tlw
