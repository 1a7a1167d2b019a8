#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "sim/scenario.h"

namespace tlw {
namespace {

using sim::Scenario;
using sim::ScenarioOptions;

bool hasJapanese(std::u16string_view s) {
  for (char16_t c : s)
    if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  return false;
}

void collect(const std::vector<MenuEntry>& entries, std::vector<std::u16string>& out) {
  for (const MenuEntry& e : entries) {
    out.push_back(e.caption);
    collect(e.children, out);
  }
}

// Every caption of the tray menu as it opens now.
std::vector<std::u16string> trayMenu(Scenario& s) {
  s.desktop.answerNextMenu(0);
  s.desktop.trayEvent(msg::RButtonUp);
  std::vector<std::u16string> out;
  if (!s.desktop.menus().empty()) collect(s.desktop.menus().back().entries, out);
  return out;
}

std::string japaneseIn(const std::vector<std::u16string>& texts) {
  std::string found;
  for (const std::u16string& t : texts)
    if (hasJapanese(t)) found += " [" + utf16ToUtf8(t) + "]";
  return found;
}

TEST(Language, AFirstStartOnAnEnglishWindowsSpeaksEnglishAndKeepsIt) {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  s.folder.remove("tagloomweaver.ini");
  s.desktop.uiLanguage = Language::English;
  ASSERT_TRUE(s.start());
  const std::vector<std::u16string> menu = trayMenu(s);
  ASSERT_GT(menu.size(), 20u);
  EXPECT_EQ(japaneseIn(menu), "");
  EXPECT_NE(std::find(menu.begin(), menu.end(), u"Exit"), menu.end());
  EXPECT_FALSE(hasJapanese(s.desktop.trayTip())) << utf16ToUtf8(s.desktop.trayTip());

  // The hotkey dialog, its rows and its messages.
  s.chooseTrayMenu(u"Style sheet");
  std::vector<std::u16string> dialog = {s.desktop.dialogView().caption, s.desktop.dialogLabel(),
                                        s.desktop.dialogView().changeLabel, s.desktop.dialogView().cancelLabel};
  dialog.insert(dialog.end(), s.desktop.dialogView().checkLabels.begin(), s.desktop.dialogView().checkLabels.end());
  dialog.insert(dialog.end(), s.desktop.dialogView().comboRows.begin(), s.desktop.dialogView().comboRows.end());
  EXPECT_EQ(japaneseIn(dialog), "");
  EXPECT_EQ(s.desktop.dialogLabel(), u"Hotkey for the style sheet list");
  s.desktop.setDialogComboSelection(-1);
  s.desktop.clickDialog(1);
  ASSERT_FALSE(s.desktop.messageBoxes().empty());
  EXPECT_EQ(s.desktop.messageBoxes().back().text, u"Choose a key from the list.");
  s.desktop.clickDialog(2);

  // Completion off and on: the flashed status.
  s.chooseTrayMenu(u"Completion OFF");
  EXPECT_EQ(s.app->titleFlash.statusText(), u"Completion OFF");

  s.chooseTrayMenu(u"Exit");
  EXPECT_NE(s.folder.read("tagloomweaver.ini").find("Language=en"), std::string::npos);
  // The next start keeps it, whatever the Windows language is now.
  s.desktop.uiLanguage = Language::Japanese;
  ASSERT_TRUE(s.restart());
  EXPECT_EQ(japaneseIn(trayMenu(s)), "");
}

TEST(Language, AFileFromBeforeTheSettingKeepsJapaneseOnAJapaneseWindows) {
  ScenarioOptions o;
  o.ini = "[Tagloomweaver]\r\nPasteMode=1\r\n";
  Scenario s(o);
  const std::vector<std::u16string> menu = trayMenu(s);
  EXPECT_NE(std::find(menu.begin(), menu.end(), u"終了"), menu.end());
  EXPECT_EQ(s.app->options.language, Language::Japanese);
}

TEST(Language, TheMenuRowSwitchesAtOnceAndBack) {
  Scenario s;
  s.chooseTrayMenu(u"English");
  EXPECT_EQ(s.app->options.language, Language::English);
  EXPECT_EQ(japaneseIn(trayMenu(s)), "");
  // The dialog opened after the switch speaks the new language.
  s.chooseTrayMenu(u"Attribute list");
  EXPECT_EQ(s.desktop.dialogLabel(), u"Hotkey for the attribute list");
  s.desktop.clickDialog(2);
  s.chooseTrayMenu(u"Japanese");
  EXPECT_EQ(s.app->options.language, Language::Japanese);
  const std::vector<std::u16string> menu = trayMenu(s);
  EXPECT_NE(std::find(menu.begin(), menu.end(), u"終了"), menu.end());
}

// The basic set's HTML.dat with its first entry described in English, as a user might keep an
// own copy in en: UTF-8 after a byte-order mark, CR LF line ends.
std::string englishHtml() {
  std::ifstream in(std::filesystem::path(TLW_SOURCE_DIR) / "tests/fixtures/sources/basic/HTML.dat", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  const std::string ja = "コメント。ブラウザには表示されない注記を書く";
  const std::size_t at = text.find(ja);
  if (at != std::string::npos) text.replace(at, ja.size(), "A comment, kept by the user");
  std::string out = "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(Language, TheDescriptionsComeFromTheSetOfTheLanguageAndTheUsersFileStaysAsItIs) {
  ScenarioOptions o;
  o.start = false;
  Scenario s(o);
  const std::filesystem::path en = std::filesystem::path(s.folder.path()) / "en";
  std::filesystem::create_directory(en);
  const std::string own = englishHtml();
  std::ofstream(en / "HTML.dat", std::ios::binary) << own;
  for (const char* name : {"CSS.dat", "Attribute.dat", "insert.dat"})
    std::filesystem::copy_file(std::filesystem::path(s.folder.path()) / name, en / name);
  s.desktop.uiLanguage = Language::English;
  ASSERT_TRUE(s.start());

  s.type(u"<");
  ASSERT_TRUE(s.waitFor([&] { return s.popupVisible(); }));
  EXPECT_EQ(s.desktop.popupLabel(), u"A comment, kept by the user");

  // Switched from the menu: the next listing describes in Japanese.
  s.chooseTrayMenu(u"Japanese");
  EXPECT_FALSE(s.listVisible());
  s.type(u"<");
  ASSERT_TRUE(s.waitFor([&] { return s.popupVisible(); }));
  EXPECT_EQ(s.desktop.popupLabel(), u"コメント。ブラウザには表示されない注記を書く");

  s.chooseTrayMenu(u"終了");
  std::ifstream back(en / "HTML.dat", std::ios::binary);
  std::stringstream kept;
  kept << back.rdbuf();
  EXPECT_EQ(kept.str(), own);
}

}  // namespace
}  // namespace tlw
