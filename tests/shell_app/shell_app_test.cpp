// The tray, the on/off switch, the hotkey dialog and the settings file in the whole program.
#include <algorithm>
#include <sstream>

#include "sim/scenario.h"

namespace tlw::sim {
namespace {

const std::vector<std::string> kKeys = {"PasteMode",     "ListPos",       "CSSHotKey_0", "CSSHotKey_1", "AttHotKey_0",
                                        "AttHotKey_1",   "OnOffHotKey_0", "OnOffHotKey_1", "BRCheck",   "CapsLock",
                                        "CloseTag",      "insert",        "emenSelect",  "ListWidth",   "ListHeight",
                                        "x_ListPosModify", "y_ListPosModify", "Language"};

// Splits settings text into key and value pairs in file order. Lines without "=", such as the
// section header, are skipped.
std::vector<std::pair<std::string, std::string>> entries(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline stops at the line feed and leaves the carriage return, which would otherwise become
    // part of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    // Splits at the first "=", so a value may itself contain one.
    if (eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return out;
}

std::vector<std::string> keysOf(const std::string& text) {
  std::vector<std::string> keys;
  for (const auto& e : entries(text)) keys.push_back(e.first);
  return keys;
}

// The first match wins. A missing key gives a text of its own, so it is not mistaken for an empty
// value.
std::string value(const std::string& text, const std::string& key) {
  for (const auto& [k, v] : entries(text))
    if (k == key) return v;
  return "<missing>";
}

// Puts the section header before lines; each line has to bring its own CR LF.
ScenarioOptions withIni(const std::string& lines, const std::string& fixture = "basic") {
  ScenarioOptions o;
  o.fixture = fixture;
  o.ini = "[Tagloomweaver]\r\n" + lines;
  return o;
}

TEST(ShellApp, ACloseRequestWritesTheSettingsAndRemovesTheIcon) {
  ScenarioOptions o;
  // The constructor would start the program at once, and the settings file has to be removed
  // before that.
  o.start = false;
  Scenario s(o);
  s.folder.remove("tagloomweaver.ini");
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.desktop.trayIconPresent());
  s.chooseTrayMenu(u"Shift + Insert");
  s.chooseTrayMenu(u"<BR> + 改行");
  s.desktop.requestClose();

  EXPECT_FALSE(s.app->running());
  EXPECT_TRUE(s.desktop.quitCalled());
  EXPECT_FALSE(s.desktop.trayIconPresent());
  // The window must have its own procedure back once the program is gone.
  EXPECT_FALSE(s.desktop.windowProcReplaced(s.desktop.mainWindow()));
  const std::string ini = s.folder.read("tagloomweaver.ini");
  EXPECT_EQ(keysOf(ini), kKeys);
  EXPECT_EQ(value(ini, "PasteMode"), "1");
  // Choices are stored by position from 0: "<BR> + 改行" is the fourth line-break item, hence 3.
  EXPECT_EQ(value(ini, "BRCheck"), "3");
  // Untouched here, so this is the default: the Windows modifier bits for Control (2) and Shift
  // (4) added together.
  EXPECT_EQ(value(ini, "OnOffHotKey_0"), "6");
}

TEST(ShellApp, EndFromTheMenuDoesTheSame) {
  Scenario s;
  s.desktop.userResizesList(250, 170);
  s.chooseTrayMenu(u"タグを閉じる");
  s.chooseTrayMenu(u"終了");
  EXPECT_FALSE(s.app->running());
  EXPECT_FALSE(s.desktop.trayIconPresent());
  EXPECT_TRUE(s.desktop.hasLogLine("ENDED"));
  const std::string ini = s.folder.read("tagloomweaver.ini");
  EXPECT_EQ(keysOf(ini).size(), 18u);
  EXPECT_EQ(value(ini, "CloseTag"), "0");
  EXPECT_EQ(value(ini, "ListWidth"), "250");
  EXPECT_EQ(value(ini, "ListHeight"), "170");
  // The line-break hotkey went with the program; nothing is left registered under its atom.
  EXPECT_FALSE(s.desktop.findAtom("HOTKEY_BR").has_value());
}

TEST(ShellApp, StoredOptionsTakeEffectAtStartUp) {
  // BRCheck 4 is the fifth item, no completion. PasteMode 7 is outside the three methods and is
  // written back as 2.
  Scenario none(withIni("BRCheck=4\r\nCapsLock=1\r\nPasteMode=7\r\n"));
  ASSERT_TRUE(none.started);
  EXPECT_FALSE(none.desktop.findHotkey(mod::Shift, vk::Return).has_value());
  EXPECT_EQ(none.trayMenuChecked(u"補完を行わない"), true);
  EXPECT_EQ(none.trayMenuChecked(u"CapsLock"), true);
  // The file is written at shut-down, so it is read only after this.
  none.app->shutDown();
  const std::string ini = none.folder.read("tagloomweaver.ini");
  EXPECT_EQ(value(ini, "BRCheck"), "4");
  EXPECT_EQ(value(ini, "CapsLock"), "1");
  EXPECT_EQ(value(ini, "PasteMode"), "2");

  Scenario upper(withIni("BRCheck=1\r\n"));
  EXPECT_TRUE(upper.desktop.findHotkey(mod::Shift, vk::Return).has_value());
  // Shift is held by hand around the Return key, so that the chord goes through the registered
  // hotkey as real keys would.
  upper.desktop.pressKey(vk::Shift);
  upper.press(vk::Return);
  upper.desktop.releaseKey(vk::Shift);
  // The text arrives by a paste, which needs time to finish.
  upper.settle();
  EXPECT_EQ(upper.text(), u"<BR>");
}

TEST(ShellApp, TheOnOffHotkeyFlashesTheTitleAndShutDownPutsItBack) {
  Scenario s;
  // Taken before the switch, since the title cannot be read unmarked during the flash.
  const std::u16string title = s.editor().title();
  s.chord({vk::Control, vk::Shift}, 'Z');
  ASSERT_TRUE(s.waitFor([&] { return s.editor().title() == title + u"   (補完OFF)"; }, 500));
  // Off: "<" brings up no list.
  s.type(u"<");
  EXPECT_FALSE(s.listVisible());
  // Closing comes while the title is still marked, so shut-down has to put it back itself.
  s.desktop.requestClose();
  EXPECT_EQ(s.editor().title(), title);
  // Longer than the flash, to show that no timer touches the title afterwards.
  s.advance(3000);
  EXPECT_EQ(s.editor().title(), title);
}

TEST(ShellApp, SwitchedOffFromTheMenuTheEditorShowsIt) {
  Scenario s;
  const std::u16string title = s.editor().title();
  s.chooseTrayMenu(u"補完OFF");
  ASSERT_TRUE(s.waitFor([&] { return s.editor().title() == title + u"   (補完OFF)"; }, 500));
  // The flash lasts two seconds; the limit leaves some room.
  ASSERT_TRUE(s.waitFor([&] { return s.editor().title() == title; }, 2500));
  // Off: typing is not completed.
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.text(), u"<p>");
}

TEST(ShellApp, TheHotkeyDialogChangesAKeyThatTheNextRunKeeps) {
  Scenario s;
  s.chooseTrayMenu(u"属性一覧");
  ASSERT_TRUE(s.desktop.isHotkeyDialogOpen());
  EXPECT_EQ(s.desktop.dialogLabel(), u"属性一覧表示のホットキー");
  // Box 2 stands for Alt, as the registered key below shows.
  s.desktop.setDialogCheck(2, true);
  const auto& rows = s.desktop.dialogView().comboRows;
  // Looks the row up by its text, so the test does not depend on the order of the keys in the
  // list.
  const auto f5 = std::find(rows.begin(), rows.end(), u"F5");
  ASSERT_NE(f5, rows.end());
  s.desktop.setDialogComboSelection(static_cast<int>(f5 - rows.begin()));
  // Has to be queued before the click, because the message box is answered while the click is
  // being handled.
  s.desktop.answerNextMessageBox(MessageBoxResult::Yes);
  s.desktop.clickDialog(1);
  EXPECT_FALSE(s.desktop.isHotkeyDialogOpen());
  // 116 is the Windows virtual-key code of F5.
  EXPECT_TRUE(s.desktop.findHotkey(mod::Alt, 116).has_value());

  // Shuts the program down, which writes the file, and starts a new copy that reads it. The hotkey
  // found afterwards therefore comes from the file.
  ASSERT_TRUE(s.restart());
  const std::string ini = s.folder.read("tagloomweaver.ini");
  EXPECT_EQ(value(ini, "AttHotKey_0"), "1");
  EXPECT_EQ(value(ini, "AttHotKey_1"), "116");
  EXPECT_TRUE(s.desktop.findHotkey(mod::Alt, 116).has_value());
  // The new key replaces the old one instead of being added beside it.
  EXPECT_FALSE(s.desktop.findHotkey(mod::Alt, 'A').has_value());
}

TEST(ShellApp, ShutDownClosesAnOpenDialog) {
  Scenario s;
  s.chooseTrayMenu(u"スタイルシート");
  ASSERT_TRUE(s.desktop.isHotkeyDialogOpen());
  // The program ends from the menu while the dialog is still open.
  s.chooseTrayMenu(u"終了");
  EXPECT_FALSE(s.desktop.isHotkeyDialogOpen());
}

TEST(ShellApp, TheIconComesBackAfterTheShellRestarts) {
  Scenario s;
  s.desktop.taskbarCreated();
  EXPECT_TRUE(s.desktop.trayIconPresent());
  EXPECT_EQ(s.desktop.trayTip(), u"Tagloomweaver");
  // Shows that the icon added again still opens a working menu.
  s.chooseTrayMenu(u"CapsLock");
  EXPECT_EQ(s.trayMenuChecked(u"CapsLock"), true);
}

TEST(ShellApp, ASecondCopyIsRefused) {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  // Must be set before start-up, which is where the check is made, hence the delayed start.
  s.desktop.setAnotherInstanceRunning(true);
  EXPECT_FALSE(s.start());
  // Asserted, since the next line reads the first box.
  ASSERT_EQ(s.desktop.messageBoxes().size(), 1u);
  EXPECT_EQ(s.desktop.messageBoxes()[0].title, u"Tagloomweaver");
  EXPECT_FALSE(s.desktop.trayIconPresent());
  EXPECT_TRUE(s.desktop.hotkeys().empty());
  EXPECT_TRUE(s.desktop.quitCalled());
}

TEST(ShellApp, ADataFileFaultStillWritesWhatWasRead) {
  Scenario s(withIni("PasteMode=1\r\nx_ListPosModify=-20\r\n", "no_css"));
  EXPECT_FALSE(s.started);
  EXPECT_FALSE(s.desktop.trayIconPresent());
  const std::string ini = s.folder.read("tagloomweaver.ini");
  EXPECT_EQ(keysOf(ini).size(), 18u);
  EXPECT_EQ(value(ini, "PasteMode"), "1");
  EXPECT_EQ(value(ini, "x_ListPosModify"), "-20");
}

}  // namespace
}  // namespace tlw::sim
