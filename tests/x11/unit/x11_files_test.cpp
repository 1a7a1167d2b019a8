// The X11 desktop's files: where the settings file and the autostart entry go, the language of
// the locale, the settings file's format as the Windows program reads and writes it.
#include "platform/x11/x11_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace tlw::x11 {
namespace {

// Checks the file helpers mostly as functions from strings to strings, and only the last test
// touches the disk. The helpers that depend on the environment take it as a lookup function, which
// envOf builds from a map, so no case depends on the variables of the process running the tests.
// The lookup holds its own copy of the map and so may outlive the argument. A name not in the map
// gives nullopt, which keeps an unset variable apart from one set to an empty string.
Environment envOf(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(X11Files, SettingsAndAutostartFollowTheXdgConfigHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string settings;
    std::string autostart;
  };
  // With neither variable set, both folders come back as empty strings, not as a path starting at
  // the root.
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, "/home/u/.config/tagloomweaver", "/home/u/.config/autostart"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/tagloomweaver", "/cfg/autostart"},
      // An empty or relative value is to be ignored, as the base directory rules say.
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}}, "/home/u/.config/tagloomweaver", "/home/u/.config/autostart"},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "rel/cfg"}}, "/home/u/.config/tagloomweaver", "/home/u/.config/autostart"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settingsFolder(envOf(c.env)), c.settings);
    EXPECT_EQ(autostartFolder(envOf(c.env)), c.autostart);
  }
}

TEST(X11Files, LanguageComesFromTheLocaleVariablesInGettextOrder) {
  struct Case {
    std::map<std::string, std::string> env;
    Language expected;
  };
  // LC_ALL outranks LC_MESSAGES, which outranks LANG. LANGUAGE is a list in order of preference,
  // so "en_GB:ja" stops at English although Japanese follows.
  const Case cases[] = {
      {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
      {{{"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "de_DE.UTF-8"}}, Language::English},
      {{}, Language::English},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::Japanese},
      {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "C"}}, Language::English},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, Language::Japanese},
      {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en_GB:ja"}}, Language::English},
      // Under the C locale gettext ignores LANGUAGE.
      {{{"LC_ALL", "C"}, {"LANGUAGE", "ja"}}, Language::English},
  };
  for (const Case& c : cases) EXPECT_EQ(localeLanguage(envOf(c.env)), c.expected);
}

TEST(X11Files, ProfileValuesAreReadAsTheWindowsProgramWritesThem) {
  // PasteMethod stands in two sections with different values, so a reader that ignored section
  // headers would fail one of the lookups.
  const std::string file = "\xEF\xBB\xBF[Settings]\r\nPasteMethod = 2\r\nblank=\r\n; note=1\r\n[Other]\r\nPasteMethod=9\r\n";
  // Section and key match without regard to case, and the spaces around the equals sign are
  // dropped.
  EXPECT_EQ(readProfileValue(file, "settings", "pastemethod"), "2");
  EXPECT_EQ(readProfileValue(file, "Other", "PasteMethod"), "9");
  // An empty value reads the same as a missing key.
  EXPECT_EQ(readProfileValue(file, "Settings", "blank"), std::nullopt);
  EXPECT_EQ(readProfileValue(file, "Settings", "note"), std::nullopt);
  EXPECT_EQ(readProfileValue(file, "Missing", "PasteMethod"), std::nullopt);
}

TEST(X11Files, ProfileWritesReplaceOrAddInTheirSectionAndKeepTheRest) {
  std::string file = withProfileValue("", "Settings", "A", "1");
  EXPECT_EQ(file, "[Settings]\r\nA=1\r\n");
  // B goes right after A=1, before the blank line, so the gap between the sections stays.
  file = withProfileValue(file + "\r\n[Applications]\r\nx=off\r\n", "Settings", "B", "2");
  EXPECT_EQ(file, "[Settings]\r\nA=1\r\nB=2\r\n\r\n[Applications]\r\nx=off\r\n");
  // The match ignores case but the line takes the caller's spelling: A=1 becomes a=3 in its old
  // place.
  file = withProfileValue(file, "settings", "a", "3");
  EXPECT_EQ(file, "[Settings]\r\na=3\r\nB=2\r\n\r\n[Applications]\r\nx=off\r\n");
  // A byte-order mark stays in front.
  EXPECT_EQ(withProfileValue("\xEF\xBB\xBF[S]\r\n", "S", "k", "v"), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
}

TEST(X11Files, AutostartEntryGivesBackTheCommandUnlessSwitchedOff) {
  const std::string command = "\"/opt/tag loom/tagloomweaver\" --x 100%";
  const std::string entry = autostartEntry(command);
  // A percent sign starts a field code in Exec, so a literal one is doubled here and halved again
  // on reading.
  EXPECT_NE(entry.find("Exec=\"/opt/tag loom/tagloomweaver\" --x 100%%\n"), std::string::npos);
  EXPECT_EQ(autostartCommand(entry), command);
  // The added line counts only because the entry ends with a newline and its group is still open.
  EXPECT_EQ(autostartCommand(entry + "Hidden=true\n"), std::nullopt);
  EXPECT_EQ(autostartCommand("[Desktop Entry]\nExec=a\nX-GNOME-Autostart-enabled=false\n"), std::nullopt);
  EXPECT_EQ(autostartCommand("[Other]\nExec=a\n"), std::nullopt);
}

TEST(X11Files, WholeFileWritesMakeTheFoldersAndReplaceTheFile) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tlw_x11_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears what an earlier run may have left, so the first write has to create both a and b.
  std::filesystem::remove_all(dir);
  const std::string path = (dir / "a" / "b" / "tagloomweaver.ini").string();
  ASSERT_TRUE(writeWholeFile(path, "one"));
  ASSERT_TRUE(writeWholeFile(path, "two"));
  EXPECT_EQ(readWholeFile(path), "two");
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // A missing file gives nullopt, distinct from an empty file's text.
  EXPECT_EQ(readWholeFile((dir / "missing").string()), std::nullopt);
  // A folder where a file is cannot be made.
  EXPECT_FALSE(writeWholeFile(path + "/x.ini", "three"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tlw::x11
