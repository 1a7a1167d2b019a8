/*
 * Checks the round trip of the settings: reading turns the lines of tagloomweaver.ini into
 * options, hotkeys, list size and list offsets, and writing turns the current state back into
 * lines. Most tests build a Parts with its own temporary folder, put a file there or leave it out,
 * call readSettings(), look at the parts, then call writeSettings() and look at the file. The file
 * and any change to the simulated display must be in place before readSettings(), since values are
 * judged there. An unusable value is replaced while reading, so the text stored back can differ
 * from the text read. The two tests of the file's location use SettingsFile directly on a desktop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>

#include "core/text.h"
#include "rig/parts.h"

namespace tlw {
namespace {

using test::iniEntries;
using test::iniKeyOrder;
using test::Parts;

TEST(SettingsFile, WithoutAFileReadsTheDefaultsAndWritesAllEighteenKeys) {
  Parts p;
  // Start from values the defaults must overwrite.
  p.options.pasteMethod = PasteMethod::AltEP;
  p.options.fullWidthOff = false;
  p.options.lineBreak = LineBreak::None;
  p.options.capsLock = true;
  p.readSettings();

  // Without the radioOnly argument the list holds the chosen item of each group and then the
  // switches that are on. CapsLock is off by default, so no caption for it is expected, and the
  // item for AltEP set above must have given way to the first paste method.
  EXPECT_EQ(p.checkedMenuItems(), (std::vector<std::u16string>{u"Controll + V", u"キャレット位置", u"<br>", u"タグを閉じる",
                                                          u"挟み込み", u"全角の時は補完しない"}));
  // Modifiers are the Windows hotkey bits: Alt 1, Ctrl 2, Shift 4, Win 8. So 1 with 83 is Alt+S, 1
  // with 65 is Alt+A, and 6 = 2 + 4 with 90 is Ctrl+Shift+Z.
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyModifiers, 1);
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyKey, 83);
  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyModifiers, 1);
  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyKey, 65);
  EXPECT_EQ(p.hotkeys.settings().onOffHotkeyModifiers, 6);
  EXPECT_EQ(p.hotkeys.settings().onOffHotkeyKey, 90);
  EXPECT_EQ(lineBreakText(p.options.lineBreak), u"<br>");
  EXPECT_FALSE(p.options.capsLock);
  EXPECT_EQ(p.list.sizePixels(), (Size{147, 158}));
  Rect r;
  // The main window has to take the list's size, so it is measured on the desktop as well as asked
  // of the list. The ASSERT keeps the test from comparing a rectangle that was never filled in.
  ASSERT_TRUE(p.desktop.getProgramWindowRect(p.desktop.mainWindow(), r));
  EXPECT_EQ(r.width(), 147);
  EXPECT_EQ(r.height(), 158);
  EXPECT_EQ(p.locator.getdX(), 0);
  EXPECT_EQ(p.locator.getdY(), 0);
  // Reading must not create the file; it appears only with the write below.
  EXPECT_FALSE(p.folder.exists("tagloomweaver.ini"));

  p.writeSettings();
  ASSERT_TRUE(p.folder.exists("tagloomweaver.ini"));
  const std::string text = p.ini();
  // rfind with position 0 can match only at the very start, so this says that the text begins with
  // the section header.
  EXPECT_EQ(text.rfind("[Tagloomweaver]", 0), 0u) << text;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"PasteMode", "0"},    {"ListPos", "0"},      {"CSSHotKey_0", "1"},   {"CSSHotKey_1", "83"},
      {"AttHotKey_0", "1"},  {"AttHotKey_1", "65"}, {"OnOffHotKey_0", "6"}, {"OnOffHotKey_1", "90"},
      {"BRCheck", "0"},      {"CapsLock", "0"},     {"CloseTag", "1"},      {"insert", "1"},
      {"emenSelect", "1"},   {"ListWidth", "147"},  {"ListHeight", "158"},  {"x_ListPosModify", "0"},
      {"y_ListPosModify", "0"}, {"Language", "ja"}};
  // Compares the order too: a missing, extra, repeated or moved key fails. iniEntries() skips
  // lines without "=", so the section header does not count as an entry.
  EXPECT_EQ(iniEntries(text), expected);
}

// One stored line, what reading it must set, and what writing stores back for that key.
struct StoredCase {
  const char* line;
  // Called after readSettings() and before anything is written, so it sees the values as the parts
  // took them from the file.
  std::function<bool(const Parts&)> afterRead;
  const char* key;
  // Differs from the value in line when reading replaced it: PasteMode=7 is stored back as 2.
  const char* storedBack;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StoredCase. Without it a failing case would be shown as raw bytes instead of its ini line.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.line; }

class StoredValue : public ::testing::TestWithParam<StoredCase> {};

// Runs once for each case, with a file that holds a single key. The other seventeen are absent, so
// they read as their defaults and the write has to add them.
TEST_P(StoredValue, IsAppliedAndStoredBack) {
  const StoredCase& c = GetParam();
  Parts p;
  p.folder.write("tagloomweaver.ini", std::string("[Tagloomweaver]\r\n") + c.line + "\r\n");
  p.readSettings();
  EXPECT_TRUE(c.afterRead(p)) << c.line;
  p.writeSettings();
  EXPECT_EQ(p.iniValue(c.key), c.storedBack) << c.line;
  // The stored line is replaced in place, the others added: every key once.
  std::vector<std::string> keys;
  for (const auto& [k, v] : iniEntries(p.ini())) keys.push_back(k);
  std::vector<std::string> all = iniKeyOrder();
  // Both lists are sorted because the stored line keeps its place at the top while the rest
  // follow: with Language=en that key comes first, though iniKeyOrder() has it last. Duplicates
  // stay in the list, so a key written twice still fails.
  std::sort(keys.begin(), keys.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(keys, all);
}

// Builds a check that exactly these radio items are ticked, in menu order: paste method, list
// position, line break. Switches are left out, so a case need not list them. The items are
// captured by copy because the check is called long after this function has returned.
const auto onlyChecked = [](std::vector<std::u16string> items) {
  return [items](const Parts& p) { return p.checkedMenuItems(true) == items; };
};

// What becomes of an odd value depends on the key. PasteMode=7 ends at 2 and ListPos=3 at 1, the
// highest choice, but unreadable text gives the default 0. BRCheck goes to 4, no completion, from
// 9 and from -1 alike. For CapsLock, insert and emenSelect the nonzero values tried here mean on,
// while CloseTag=2 means off. An offset is kept up to 50 and becomes 0 at 60 or -51. Hotkey
// modifiers are kept from 0 to 15, where 15 = 1 + 2 + 4 + 8 is every modifier at once.
INSTANTIATE_TEST_SUITE_P(
    Keys, StoredValue,
    ::testing::Values(
        StoredCase{"PasteMode=7", onlyChecked({u"Alt + E + P", u"キャレット位置", u"<br>"}), "PasteMode", "2"},
        StoredCase{"PasteMode=1", onlyChecked({u"Shift + Insert", u"キャレット位置", u"<br>"}), "PasteMode", "1"},
        StoredCase{"PasteMode=oops", onlyChecked({u"Controll + V", u"キャレット位置", u"<br>"}), "PasteMode", "0"},
        StoredCase{"ListPos=3", onlyChecked({u"Controll + V", u"マウスカーソル位置", u"<br>"}), "ListPos", "1"},
        StoredCase{"BRCheck=4",
                   [](const Parts& p) {
                     // The check from onlyChecked() is called at once and joined with a second
                     // condition: the menu shows the choice, but only lineBreakText() shows that
                     // nothing would be inserted for it.
                     return onlyChecked({u"Controll + V", u"キャレット位置", u"補完を行わない"})(p) &&
                            lineBreakText(p.options.lineBreak).empty();
                   },
                   "BRCheck", "4"},
        StoredCase{"BRCheck=9", [](const Parts& p) { return (p.options.lineBreak == LineBreak::None) && lineBreakText(p.options.lineBreak).empty(); },
                   "BRCheck", "4"},
        StoredCase{"BRCheck=-1", [](const Parts& p) { return (p.options.lineBreak == LineBreak::None) && lineBreakText(p.options.lineBreak).empty(); },
                   "BRCheck", "4"},
        StoredCase{"BRCheck=1",
                   [](const Parts& p) {
                     // Values 0 and 1 differ only in the case of the tag, so the comparison has to
                     // be case-sensitive in both the caption and the text.
                     return onlyChecked({u"Controll + V", u"キャレット位置", u"<BR>"})(p) && lineBreakText(p.options.lineBreak) == u"<BR>";
                   },
                   "BRCheck", "1"},
        StoredCase{"BRCheck=2",
                   [](const Parts& p) { return (p.options.lineBreak == LineBreak::LowerCrlf) && lineBreakText(p.options.lineBreak) == u"<br>\r\n"; },
                   "BRCheck", "2"},
        StoredCase{"BRCheck=3",
                   [](const Parts& p) { return (p.options.lineBreak == LineBreak::UpperCrlf) && lineBreakText(p.options.lineBreak) == u"<BR>\r\n"; },
                   "BRCheck", "3"},
        StoredCase{"CapsLock=1", [](const Parts& p) { return p.options.capsLock && p.options.capsLock; },
                   "CapsLock", "1"},
        StoredCase{"CapsLock=-3", [](const Parts& p) { return p.options.capsLock && p.options.capsLock; },
                   "CapsLock", "1"},
        StoredCase{"Language=en", [](const Parts& p) { return p.options.language == Language::English; }, "Language",
                   "en"},
        StoredCase{" Language = EN ", [](const Parts& p) { return p.options.language == Language::English; },
                   "Language", "en"},
        // A language the program has not: the language of the user's Windows (Japanese here).
        StoredCase{"Language=fr", [](const Parts& p) { return p.options.language == Language::Japanese; }, "Language",
                   "ja"},
        StoredCase{"CloseTag=2", [](const Parts& p) { return !p.options.closeTag; }, "CloseTag", "0"},
        StoredCase{"CloseTag=0", [](const Parts& p) { return !p.options.closeTag; }, "CloseTag", "0"},
        StoredCase{"insert=2", [](const Parts& p) { return p.options.wrapPaste; }, "insert", "1"},
        StoredCase{"insert=0", [](const Parts& p) { return !p.options.wrapPaste; }, "insert", "0"},
        StoredCase{"emenSelect=0", [](const Parts& p) { return !p.options.fullWidthOff; }, "emenSelect", "0"},
        StoredCase{"emenSelect=5", [](const Parts& p) { return p.options.fullWidthOff; }, "emenSelect", "1"},
        StoredCase{"x_ListPosModify=-20", [](const Parts& p) { return p.locator.getdX() == -20; }, "x_ListPosModify",
                   "-20"},
        StoredCase{"x_ListPosModify=60", [](const Parts& p) { return p.locator.getdX() == 0; }, "x_ListPosModify",
                   "0"},
        StoredCase{"y_ListPosModify=50", [](const Parts& p) { return p.locator.getdY() == 50; }, "y_ListPosModify",
                   "50"},
        StoredCase{"y_ListPosModify=-51", [](const Parts& p) { return p.locator.getdY() == 0; }, "y_ListPosModify",
                   "0"},
        StoredCase{"CSSHotKey_0=15", [](const Parts& p) { return p.hotkeys.settings().cssHotkeyModifiers == 15; }, "CSSHotKey_0",
                   "15"},
        // A hotkey Windows cannot register falls back to the key's default.
        StoredCase{"CSSHotKey_1=254", [](const Parts& p) { return p.hotkeys.settings().cssHotkeyKey == 254; }, "CSSHotKey_1",
                   "254"},
        StoredCase{"CSSHotKey_1=-3", [](const Parts& p) { return p.hotkeys.settings().cssHotkeyKey == 83; }, "CSSHotKey_1", "83"},
        StoredCase{"CSSHotKey_1=0", [](const Parts& p) { return p.hotkeys.settings().cssHotkeyKey == 83; }, "CSSHotKey_1", "83"},
        StoredCase{"CSSHotKey_1=70000", [](const Parts& p) { return p.hotkeys.settings().cssHotkeyKey == 83; }, "CSSHotKey_1",
                   "83"},
        StoredCase{"AttHotKey_1=-40000", [](const Parts& p) { return p.hotkeys.settings().attributeHotkeyKey == 65; },
                   "AttHotKey_1", "65"},
        StoredCase{"AttHotKey_1=255", [](const Parts& p) { return p.hotkeys.settings().attributeHotkeyKey == 65; }, "AttHotKey_1",
                   "65"},
        StoredCase{"OnOffHotKey_1=70000", [](const Parts& p) { return p.hotkeys.settings().onOffHotkeyKey == 90; },
                   "OnOffHotKey_1", "90"},
        StoredCase{"AttHotKey_0=-2", [](const Parts& p) { return p.hotkeys.settings().attributeHotkeyModifiers == 1; },
                   "AttHotKey_0", "1"},
        StoredCase{"OnOffHotKey_0=16", [](const Parts& p) { return p.hotkeys.settings().onOffHotkeyModifiers == 6; },
                   "OnOffHotKey_0", "6"},
        StoredCase{"OnOffHotKey_0=0", [](const Parts& p) { return p.hotkeys.settings().onOffHotkeyModifiers == 0; },
                   "OnOffHotKey_0", "0"},
        StoredCase{"ListWidth=300", [](const Parts& p) { return p.list.sizePixels() == Size{300, 158}; },
                   "ListWidth", "300"},
        // Sizes must fit between a usable minimum and the work area (1280 x 984 here).
        StoredCase{"ListWidth=-100", [](const Parts& p) { return p.list.sizePixels() == Size{147, 158}; },
                   "ListWidth", "147"},
        StoredCase{"ListHeight=100000", [](const Parts& p) { return p.list.sizePixels() == Size{147, 158}; },
                   "ListHeight", "158"},
        StoredCase{"ListWidth=39", [](const Parts& p) { return p.list.sizePixels() == Size{147, 158}; }, "ListWidth",
                   "147"},
        StoredCase{"ListWidth=40", [](const Parts& p) { return p.list.sizePixels() == Size{40, 158}; }, "ListWidth",
                   "40"},
        StoredCase{"ListWidth=1280", [](const Parts& p) { return p.list.sizePixels() == Size{1280, 158}; },
                   "ListWidth", "1280"},
        StoredCase{"ListWidth=1281", [](const Parts& p) { return p.list.sizePixels() == Size{147, 158}; },
                   "ListWidth", "147"},
        StoredCase{"ListHeight=984", [](const Parts& p) { return p.list.sizePixels() == Size{147, 984}; },
                   "ListHeight", "984"},
        StoredCase{"ListHeight=985", [](const Parts& p) { return p.list.sizePixels() == Size{147, 158}; },
                   "ListHeight", "158"},
        StoredCase{"ListHeight=0", [](const Parts& p) { return p.list.sizePixels() == Size{147, 158}; }, "ListHeight",
                   "158"}));

// Both sizes are bad at once, -100 below the minimum of 40 and 100000 above the work area's 984,
// and each falls back to its own default. Beyond the single cases above, this also measures the
// real window.
TEST(SettingsFile, ImpossibleSizesGiveAUsableWindowAndAreNotStoredBack) {
  Parts p;
  p.folder.write("tagloomweaver.ini", "[Tagloomweaver]\r\nListWidth=-100\r\nListHeight=100000\r\n");
  p.readSettings();
  Rect r;
  ASSERT_TRUE(p.desktop.getProgramWindowRect(p.desktop.mainWindow(), r));
  EXPECT_EQ(r.width(), 147);
  EXPECT_EQ(r.height(), 158);
  p.writeSettings();
  EXPECT_EQ(p.iniValue("ListWidth"), "147");
  EXPECT_EQ(p.iniValue("ListHeight"), "158");
}

// Width and height are judged separately: 250 lies between 40 and 1280 and is kept, while 2000
// exceeds 984 and is stored as the default 158.
TEST(SettingsFile, AListResizedBeyondTheWorkAreaIsStoredAsTheDefault) {
  Parts p;
  p.readSettings();
  p.desktop.userResizesList(250, 2000);
  // Called by hand here; in Parts the same call answers a ListResized action.
  p.list.onResize();
  p.writeSettings();
  EXPECT_EQ(p.iniValue("ListWidth"), "250");
  EXPECT_EQ(p.iniValue("ListHeight"), "158");
}

TEST(SettingsFile, WithoutAWorkAreaOnlyTheMinimumAndAGenerousLimitApply) {
  Parts p;
  // Must come before readSettings(), where the sizes are judged. With the usual work area a width
  // of 2000 would be refused for exceeding 1280; here it stands, while the height of 10 is still
  // under the minimum of 40 and becomes 158.
  p.desktop.setWorkAreaFails(true);
  p.folder.write("tagloomweaver.ini", "[Tagloomweaver]\r\nListWidth=2000\r\nListHeight=10\r\n");
  p.readSettings();
  EXPECT_EQ(p.list.sizePixels(), (Size{2000, 158}));
}

TEST(SettingsFile, AFailedWriteIsNotTakenForSuccess) {
  Parts p;
  p.readSettings();
  // A folder where the file should be: no write can succeed, whoever runs the test.
  std::filesystem::create_directory(p.folder.file("tagloomweaver.ini"));
  // writeSettings() joins the results of the rules and of the keys, so a failure of either one
  // gives false.
  EXPECT_FALSE(p.writeSettings());
  // The folder is empty, so remove() can delete it. The write that follows shows that an earlier
  // failure does not block later ones and that the values are still there to be stored.
  std::filesystem::remove(p.folder.file("tagloomweaver.ini"));
  EXPECT_TRUE(p.writeSettings());
  EXPECT_EQ(p.iniValue("PasteMode"), "0");
}

// The plain case beside the oversized one: 250 and 180 are both within the limits, so both are
// stored unchanged.
TEST(SettingsFile, ResizedListIsStoredBack) {
  Parts p;
  p.readSettings();
  p.desktop.userResizesList(250, 180);
  p.list.onResize();  // what the program does on the resize event
  p.writeSettings();
  EXPECT_EQ(p.iniValue("ListWidth"), "250");
  EXPECT_EQ(p.iniValue("ListHeight"), "180");
}

TEST(SettingsFile, SizesFollowTheDisplayFactor) {
  Parts p;
  // There are 1440 twips to an inch, and 1440 / 12 = 120. The file holds pixels, so 201 must come
  // back as 201: that is 2412 twips at this factor, and a 15 used by mistake on the way back would
  // make it 160.
  p.desktop.setTwipsPerPixel(12, 12);  // 120 dpi
  p.folder.write("tagloomweaver.ini", "[Tagloomweaver]\r\nListWidth=201\r\nListHeight=99\r\n");
  p.readSettings();
  EXPECT_EQ(p.list.bounds().width, 201);
  EXPECT_EQ(p.list.bounds().height, 99);
  EXPECT_EQ(p.desktop.programWindowRect(sim::SimDesktop::kMainWindow).width(), 201);
  p.writeSettings();
  EXPECT_EQ(p.iniValue("ListWidth"), "201");
  EXPECT_EQ(p.iniValue("ListHeight"), "99");
}

TEST(SettingsFile, OtherSectionsAndKeysAreLeftAlone) {
  Parts p;
  // The foreign section comes first and has the same key with another value, so a reader that
  // ignored sections would take 1 and not 2.
  p.folder.write("tagloomweaver.ini",
                 "[Other]\r\nPasteMode=1\r\n[Tagloomweaver]\r\nComment=7\r\nPasteMode=2\r\n");
  p.readSettings();
  EXPECT_TRUE((p.options.pasteMethod == PasteMethod::AltEP));  // from our section, not the other one
  p.options.pasteMethod = PasteMethod::ShiftInsert;
  p.writeSettings();
  const std::string text = p.ini();
  // The search text spans the header and the key, which shows that the line is unchanged and still
  // in its own section. Comment=7 is a key the program does not know inside its own section, and
  // it has to survive the rewrite too.
  EXPECT_NE(text.find("[Other]\r\nPasteMode=1"), std::string::npos) << text;
  EXPECT_NE(text.find("Comment=7"), std::string::npos) << text;
  EXPECT_EQ(p.iniValue("PasteMode"), "1");
}

TEST(SettingsFile, LivesInTheDesktopsSettingsFolderNotBesideTheProgram) {
  test::TempFolder program, settings;
  sim::SimDesktop d(program.path());
  d.setSettingsFolder(settings.path());
  // The two files disagree on purpose, so the answer tells which one was read. Passing Japanese to
  // readLanguage() below also rules out that the argument simply came back.
  program.write("tagloomweaver.ini", "[Tagloomweaver]\r\nLanguage=ja\r\n");
  settings.write("tagloomweaver.ini", "[Tagloomweaver]\r\nLanguage=en\r\n");
  SettingsFile file(d);
  EXPECT_EQ(file.iniPath(), utf8ToUtf16(settings.path() + "/tagloomweaver.ini"));
  EXPECT_EQ(file.readLanguage(Language::Japanese), Language::English);
}

TEST(SettingsFile, PathGetsOneSeparator) {
  test::TempFolder f;
  sim::SimDesktop plain(f.path());
  sim::SimDesktop trailing(f.path() + "/");
  // With no settings folder set, the file lies in the program folder, and a path that already ends
  // in a slash must not get a second one. The loop takes pointers so that the desktops themselves
  // are used and not copies.
  for (sim::SimDesktop* d : {&plain, &trailing}) {
    SettingsFile file(*d);
    EXPECT_EQ(file.iniPath(), utf8ToUtf16(f.path() + "/tagloomweaver.ini"));
  }
}

}  // namespace

// The list's size and the locator's offsets follow the settings after start-up too.
TEST(SettingsFile, TheListAndTheOffsetsFollowLaterChanges) {
  for (const double twipsPerPixel : {15.0, 12.0}) {  // 96 and 120 dpi
    // Adds the factor to any failure message, since both rounds run the same lines.
    SCOPED_TRACE(twipsPerPixel);
    Parts p;
    p.desktop.setTwipsPerPixel(twipsPerPixel, twipsPerPixel);
    p.readSettings();
    // Nothing but the settings object is told of the new size. The list and the window learn of it
    // through followSettings(), which Parts connects when it is built.
    p.settings.setListSize({221, 97});
    EXPECT_EQ(p.list.sizePixels(), (Size{221, 97}));
    EXPECT_EQ(p.desktop.programWindowRect(sim::SimDesktop::kMainWindow).width(), 221);
    EXPECT_EQ(p.desktop.programWindowRect(sim::SimDesktop::kMainWindow).height(), 97);
  }
  Parts p;
  p.readSettings();
  p.settings.setListOffsets(12, -7);
  EXPECT_EQ(p.locator.getdX(), 12);
  EXPECT_EQ(p.locator.getdY(), -7);
  // Beyond the locator's limit an offset is not taken, and the settings keep the one it holds.
  p.settings.setListOffsets(51, 3);
  EXPECT_EQ(p.locator.getdX(), 12);
  EXPECT_EQ(p.locator.getdY(), 3);
  // The refused 51 must not linger in the options, or the write below would store it. This differs
  // from reading a file, where an offset out of range becomes 0: here the last good value stays.
  EXPECT_EQ(p.settings.options().listOffsetX, 12);
  EXPECT_EQ(p.settings.options().listOffsetY, 3);
  p.writeSettings();
  EXPECT_EQ(p.iniValue("x_ListPosModify"), "12");
  EXPECT_EQ(p.iniValue("y_ListPosModify"), "3");
}
}  // namespace tlw
