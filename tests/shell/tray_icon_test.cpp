#include <gtest/gtest.h>

#include "rig/parts.h"

namespace tlw {
namespace {

using test::ShellParts;

TEST(TrayIcon, IsAddedWithItsTipAndRemoved) {
  ShellParts p;
  p.tray.deleteTrayIcon();  // never added: nothing happens
  EXPECT_FALSE(p.desktop.trayIconPresent());
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  EXPECT_TRUE(p.desktop.trayIconPresent());
  EXPECT_EQ(p.desktop.trayTip(), u"Tagloomweaver");
  EXPECT_EQ(p.desktop.trayWindow(), p.desktop.mainWindow());
  p.tray.deleteTrayIcon();
  EXPECT_FALSE(p.desktop.trayIconPresent());
}

TEST(TrayIcon, ComesBackWhenTheShellRestarts) {
  ShellParts p;
  p.desktop.taskbarCreated();  // before start-up added one: still none
  EXPECT_FALSE(p.desktop.trayIconPresent());
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  p.desktop.taskbarCreated();
  EXPECT_TRUE(p.desktop.trayIconPresent());
  EXPECT_EQ(p.desktop.trayTip(), u"Tagloomweaver");
  p.tray.deleteTrayIcon();
  p.desktop.taskbarCreated();  // removed at shut-down: stays removed
  EXPECT_FALSE(p.desktop.trayIconPresent());
}

TEST(TrayIcon, OnlyTheRightButtonReleaseOpensTheMenu) {
  ShellParts p;
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  for (std::uint32_t m : {msg::LButtonUp, 0x0201u, 0x0203u, 0x0204u, 0x0206u, msg::MouseMove, 0u})
    p.desktop.trayEvent(m);
  EXPECT_TRUE(p.desktop.menus().empty());
  p.desktop.trayEvent(msg::RButtonUp);
  EXPECT_EQ(p.desktop.menus().size(), 1u);
}

TEST(TrayIcon, OpeningTheMenuAbandonsTheCompletion) {
  ShellParts p;
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  p.showListOfElements();
  ASSERT_TRUE(p.list.isVisible());
  ASSERT_TRUE(p.popup.isVisible());
  ASSERT_FALSE(p.desktop.hotkeys().empty());
  p.state.currentElement = 1;
  const auto editor = p.desktop.editor().handle();
  p.desktop.setCursorPos({1200, 1000});

  WindowHandle foregroundDuringMenu = WindowHandle::None;
  bool hiddenDuringMenu = false;
  p.desktop.answerNextMenuWith([&](const sim::MenuRecord&) {
    foregroundDuringMenu = p.desktop.foregroundWindow();
    hiddenDuringMenu = !p.desktop.isProgramWindowVisible(p.desktop.mainWindow()) &&
                       !p.desktop.isProgramWindowVisible(p.desktop.popupWindow());
    return 0;  // dismissed
  });
  p.desktop.trayEvent(msg::RButtonUp);

  ASSERT_EQ(p.desktop.menus().size(), 1u);
  const sim::MenuRecord& m = p.desktop.menus().front();
  EXPECT_EQ(m.owner, p.desktop.mainWindow());
  EXPECT_EQ(m.at, (Point{1200, 1000}));
  EXPECT_EQ(m.entries.size(), p.menuController.build().size());
  EXPECT_EQ(foregroundDuringMenu, p.desktop.mainWindow());
  EXPECT_TRUE(hiddenDuringMenu);
  // Closed without a choice: the list stays hidden, nothing typed is remembered, and the
  // navigation keys reach the editor again.
  EXPECT_FALSE(p.list.isVisible());
  EXPECT_FALSE(p.popup.isVisible());
  EXPECT_EQ(p.state.typedText, u"");
  EXPECT_EQ(p.state.currentElement, -1);
  EXPECT_FALSE(p.desktop.findHotkey(0, sim::vk::Return).has_value());
  EXPECT_FALSE(p.desktop.findHotkey(0, sim::vk::Down).has_value());
  EXPECT_EQ(p.desktop.foregroundWindow(), editor);
}

TEST(TrayIcon, TheChosenItemIsClicked) {
  ShellParts p;
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  p.desktop.answerNextMenuByCaption(u"Shift + Insert");
  p.desktop.trayEvent(msg::RButtonUp);
  EXPECT_TRUE((p.options.pasteMethod == PasteMethod::ShiftInsert));
  EXPECT_FALSE((p.options.pasteMethod == PasteMethod::CtrlV));
  p.desktop.answerNextMenuByCaption(u"終了");
  p.desktop.trayEvent(msg::RButtonUp);
  EXPECT_EQ(p.closeRequests, 1);
}

// "補完OFF" chosen from the menu flashes the window the user works in, not the program's own.
TEST(TrayIcon, SwitchingOffFromTheMenuFlashesTheEditorTitle) {
  ShellParts p;
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  p.desktop.answerNextMenuByCaption(u"補完OFF");
  p.desktop.trayEvent(msg::RButtonUp);
  EXPECT_TRUE(p.typing.completionOff());
  ASSERT_TRUE(p.desktop.advanceUntil([&] { return p.desktop.editor().title() != u"無題 - メモ帳"; }, 50));
  EXPECT_EQ(p.desktop.editor().title(), u"無題 - メモ帳   (補完OFF)");
}

// On Windows the click makes the task bar the foreground window before the program hears of it;
// the window the pointer came from is the one the user works in.
TEST(TrayIcon, TheForegroundGoesBackToTheUsersWindowNotTheTaskBar) {
  ShellParts p;
  p.tray.addTrayIcon(p.desktop.mainWindow(), u"Tagloomweaver");
  p.desktop.setTrayClickActivatesTaskbar(true);
  auto& other = p.desktop.addEditor(u"other");
  p.desktop.trayEvent(msg::MouseMove);  // over the icon while the first editor is in front
  p.desktop.userActivates(other.handle());
  p.desktop.trayEvent(msg::MouseMove);  // and again, later, from the other one
  p.desktop.trayEvent(0x0204);          // right button down: the task bar comes to the front
  p.desktop.trayEvent(msg::MouseMove);
  ASSERT_EQ(p.desktop.foregroundWindow(), sim::SimDesktop::kTaskbarWindow);
  p.desktop.answerNextMenuByCaption(u"補完OFF");
  p.desktop.trayEvent(msg::RButtonUp);
  EXPECT_EQ(p.desktop.foregroundWindow(), other.handle());
  p.desktop.advance(5);
  EXPECT_EQ(other.title(), u"other   (補完OFF)");
  EXPECT_EQ(p.desktop.editor().title(), u"無題 - メモ帳");
}

}  // namespace
}  // namespace tlw
