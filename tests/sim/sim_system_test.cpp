// The simulated system services: timers, clipboard, profile files, atoms, menus, message boxes,
// screen, program windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "settings/settings_file.h"
#include "sim/sim_desktop.h"

namespace tlw::sim {
namespace {

class CountingTimer : public TimerCallback {
 public:
  void onTimer(int id) override {
    times.push_back(desktop->now());
    if (reenter) desktop->letMessagesRun();
    if (onFire) onFire(id);
  }
  SimDesktop* desktop = nullptr;
  bool reenter = false;
  std::function<void(int)> onFire;
  std::vector<std::uint64_t> times;
};

TEST(SimTimers, IntervalSemantics) {
  SimDesktop d;
  CountingTimer t;
  t.desktop = &d;
  int id = d.createTimer(&t);
  EXPECT_FALSE(d.timerEnabled(id));
  d.advance(10);
  EXPECT_TRUE(t.times.empty());  // created disabled

  std::uint64_t start = d.now();
  d.runTimer(id, 300, true);
  d.advance(650);
  EXPECT_EQ(t.times, (std::vector<std::uint64_t>{start + 300, start + 600}));

  // Changing the interval restarts the period; the same settings again do not.
  d.runTimer(id, 100, true);
  std::uint64_t changed = d.now();
  d.advance(50);
  d.runTimer(id, 100, true);
  d.advance(60);
  EXPECT_EQ(t.times.back(), changed + 100);
  d.runTimer(id, 100, false);
  d.advance(500);
  EXPECT_EQ(t.times.size(), 3u);
  d.runTimer(id, 0, true);  // interval 0 never fires
  d.advance(50);
  EXPECT_EQ(t.times.size(), 3u);
  EXPECT_EQ(d.timerFireCount(id), 3);
}

TEST(SimTimers, ARunningTimerIsNotEnteredAgain) {
  SimDesktop d;
  CountingTimer fast, other;
  fast.desktop = other.desktop = &d;
  fast.reenter = true;
  int depth = 0, maxDepth = 0;
  fast.onFire = [&](int) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    d.advance(3);  // time passes inside the handler, like a long wait
    --depth;
  };
  int a = d.createTimer(&fast);
  int b = d.createTimer(&other);
  d.runTimer(a, 1, true);
  d.runTimer(b, 2, true);
  d.advance(20);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_GT(other.times.size(), 5u);  // the other timer still runs meanwhile
}

TEST(SimTimers, ResolutionAndModalLoops) {
  SimDesktop d;
  CountingTimer t;
  t.desktop = &d;
  int id = d.createTimer(&t);
  d.setTimerResolution(16);
  std::uint64_t start = d.now();
  d.runTimer(id, 1, true);
  d.advance(50);
  EXPECT_EQ(t.times, (std::vector<std::uint64_t>{start + 16, start + 32, start + 48}));

  // Timers keep running while a message box is open.
  d.setModalLoopMs(100);
  bool insideBox = false;
  t.onFire = [&](int) { insideBox = insideBox || d.inModalLoop(); };
  std::uint64_t before = d.now();
  d.askUser(u"x", u"T", MessageBoxIcon::None, MessageBoxButtons::Ok);
  EXPECT_EQ(d.now(), before + 100);
  EXPECT_TRUE(insideBox);
  EXPECT_FALSE(d.inModalLoop());
}

TEST(SimClipboard, FormatsOwnershipAndSequence) {
  SimDesktop d;
  std::uint32_t seq = d.getClipboardSequenceNumber();
  d.userCopies(u"user text");
  EXPECT_EQ(d.getClipboardSequenceNumber(), seq + 1);

  std::uint32_t html = d.registerClipboardFormat(u"HTML Format");
  EXPECT_GE(html, 0xC000u);
  EXPECT_EQ(d.registerClipboardFormat(u"HTML Format"), html);
  EXPECT_NE(d.registerClipboardFormat(u"Rich Text Format"), html);

  d.putClipboard(html, "<b>x</b>", false);
  d.setUnkeepableFormat(cf::Bitmap);
  ASSERT_TRUE(d.openClipboard());
  EXPECT_EQ(d.enumClipboardFormats(), (std::vector<std::uint32_t>{clipfmt::UnicodeText, html, cf::Bitmap, clipfmt::Text}));
  EXPECT_EQ(d.getClipboardData(html), std::string("<b>x</b>"));
  EXPECT_FALSE(d.getClipboardData(cf::Bitmap));  // present but cannot be copied
  EXPECT_FALSE(d.clipboardFormatKeepable(cf::Bitmap));
  EXPECT_TRUE(d.clipboardFormatKeepable(html));
  EXPECT_FALSE(d.getClipboardData(cf::Dib));     // absent
  EXPECT_EQ(d.getClipboardData(clipfmt::Text), std::string("user text") + '\0');  // converted by the system

  std::uint32_t before = d.getClipboardSequenceNumber();
  EXPECT_TRUE(d.emptyClipboard());
  EXPECT_TRUE(d.setClipboardData(clipfmt::Text, toCp932(u"全角") + '\0'));
  EXPECT_EQ(d.getClipboardSequenceNumber(), before + 2);
  EXPECT_TRUE(d.closeClipboard());
  EXPECT_EQ(d.clipboardText(), u"全角");
  EXPECT_TRUE(d.faults().empty());

  // Calls on a closed clipboard fail and are recorded as faults.
  EXPECT_FALSE(d.setClipboardData(clipfmt::Text, "x"));
  EXPECT_FALSE(d.closeClipboard());
  EXPECT_EQ(d.faults().size(), 2u);

  d.holdClipboardOpen(true);
  EXPECT_FALSE(d.openClipboard());
  d.holdClipboardOpen(false);
  EXPECT_TRUE(d.openClipboard());
}

TEST(SimClipboard, CodePage932Conversions) {
  EXPECT_EQ(toCp932(u"aあ"), std::string("a\x82\xA0"));
  // The second byte, 0x5C, must be taken together with the lead byte 0x95. Read singly it would
  // come out as a backslash.
  EXPECT_EQ(fromCp932("\x95\x5C\x8E\xA6"), u"表示");  // a trail byte that is a backslash
  EXPECT_EQ(toCp932(u"é€"), "??");                   // no such characters in the code page
  // A lead byte with nothing after it cannot be converted and becomes the katakana middle dot.
  EXPECT_EQ(fromCp932(std::string("\x82", 1)), u"\u30FB");
  SimDesktop d;
  EXPECT_EQ(d.ansiToUnicode("\x83\x5E\x83\x4F"), u"タグ");
}

class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("tlw_sim_profile_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    path = (dir / "settings.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
  std::string read() {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int get(const std::string& section, const std::string& key, int def = -99) {
    return settingsInt(desktop.readSetting(utf8ToUtf16(path), section, key), def);
  }
  bool put(const std::string& section, const std::string& key, const std::string& value) {
    return desktop.writeSetting(utf8ToUtf16(path), section, key, value);
  }
  std::filesystem::path dir;
  std::string path;
  SimDesktop desktop;
};

TEST_F(ProfileFile, ReadsIntegersLikeWindows) {
  EXPECT_EQ(get("S", "k"), -99);  // no file
  // The key "top" stands above every header and "key" only in Other, so neither can be found in
  // Main.
  write("top=1\r\n[Other]\r\nkey=5\r\n[Main]\r\n"
        "plain=42\r\nhex=0x1F\r\nSigned = -7\r\nplus=+3\r\nsuffix=12abc\r\nword=abc\r\nblank=\r\nspaced=   8  \r\n"
        "; note=1\r\n");
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"plain", 42}, {"hex", 31}, {"signed", -7}, {"PLUS", 3},  {"suffix", 12},  {"word", 0},
               {"blank", -99}, {"spaced", 8}, {"note", -99}, {"missing", -99}, {"top", -99}};
  // The section is asked for as "main" although the file says "[Main]", so every case also checks
  // that section names ignore case.
  for (const Case& c : cases) EXPECT_EQ(get("main", c.key), c.expected) << c.key;
  EXPECT_EQ(get("Other", "key"), 5);
  EXPECT_EQ(get("Absent", "key", 17), 17);
}

TEST_F(ProfileFile, WritesInPlaceAndAddsWhatIsMissing) {
  EXPECT_TRUE(put("Main", "a", "1"));  // creates the file
  EXPECT_EQ(read(), "[Main]\r\na=1\r\n");
  write("; kept\r\n[Main]\r\nA=1\r\nb=2\r\n\r\n[Next]\r\nc=3\r\n");
  EXPECT_TRUE(put("MAIN", "a", "10"));
  EXPECT_TRUE(put("Main", "new", "4"));
  EXPECT_TRUE(put("Third", "d", "5"));
  EXPECT_EQ(read(), "; kept\r\n[Main]\r\na=10\r\nb=2\r\nnew=4\r\n\r\n[Next]\r\nc=3\r\n[Third]\r\nd=5\r\n");
  EXPECT_EQ(get("Main", "A"), 10);
  EXPECT_FALSE(desktop.writeSetting(utf8ToUtf16((dir / "no" / "x.ini").string()), "S", "k", "v"));
}

TEST(SimSystem, AtomsCountReferences) {
  SimDesktop d;
  std::uint16_t up = d.globalAddAtom("HOTKEY_UP");
  EXPECT_GE(up, 0xC000);
  // This adds a second reference to the same atom, which is why one deletion below leaves it
  // findable and the second removes it.
  EXPECT_EQ(d.globalAddAtom("hotkey_up"), up);  // names ignore case
  std::uint16_t down = d.globalAddAtom("HOTKEY_DOWN");
  EXPECT_NE(down, up);
  d.globalDeleteAtom(up);
  EXPECT_EQ(d.findAtom("HOTKEY_UP"), up);
  d.globalDeleteAtom(up);
  EXPECT_FALSE(d.findAtom("HOTKEY_UP"));
  EXPECT_EQ(d.atoms().size(), 1u);
  EXPECT_TRUE(d.faults().empty());
  // The atom is already gone, so this deletion is recorded as a fault.
  d.globalDeleteAtom(up);
  EXPECT_EQ(d.faults().size(), 1u);
}

TEST(SimSystem, MenusAndMessageBoxesAreScripted) {
  SimDesktop d;
  std::vector<MenuEntry> menu = {
      {1, u"設定", false, true, true, false, {}},
      {0, u"貼り付け方法", false, true, true, false, {{11, u"Shift + Insert", false, true, true, true, {}}}},
      {2, u"無効", false, false, true, false, {}},
      {3, u"終了", false, true, true, false, {}},
  };
  EXPECT_EQ(d.showMenu(d.mainWindow(), menu, {5, 6}), 0);  // dismissed
  d.answerNextMenuByCaption(u"Shift + Insert");
  EXPECT_EQ(d.showMenu(d.mainWindow(), menu, {5, 6}), 11);
  d.answerNextMenu(3);
  EXPECT_EQ(d.showMenu(d.mainWindow(), menu, {5, 6}), 3);
  d.answerNextMenuByCaption(u"無効");
  EXPECT_THROW(d.showMenu(d.mainWindow(), menu, {}), std::logic_error);
  bool ranWhileOpen = false;
  d.answerNextMenuWith([&](const MenuRecord& open) {
    ranWhileOpen = open.entries.size() == 4;
    return 1;
  });
  EXPECT_EQ(d.showMenu(d.mainWindow(), menu, {}), 1);
  EXPECT_TRUE(ranWhileOpen);
  ASSERT_EQ(d.menus().size(), 4u);
  EXPECT_EQ(d.menus()[0].at, (Point{5, 6}));
  EXPECT_EQ(SimDesktop::findMenuId(menu, u"Shift + Insert"), 11);

  EXPECT_EQ(d.askUser(u"a", u"T", MessageBoxIcon::Warning, MessageBoxButtons::Ok), MessageBoxResult::Ok);
  EXPECT_EQ(d.askUser(u"b", u"T", MessageBoxIcon::None, MessageBoxButtons::YesNo), MessageBoxResult::Yes);
  d.answerNextMessageBox(MessageBoxResult::No);
  EXPECT_EQ(d.askUser(u"c", u"T", MessageBoxIcon::None, MessageBoxButtons::YesNo), MessageBoxResult::No);
  ASSERT_EQ(d.messageBoxes().size(), 3u);
  EXPECT_EQ(d.messageBoxes()[0].icon, MessageBoxIcon::Warning);
  EXPECT_EQ(d.messageBoxes()[2].answer, MessageBoxResult::No);
}

TEST(SimSystem, TrayClicksCanActivateTheTaskbar) {
  SimDesktop d;
  ASSERT_TRUE(d.addTrayIcon(d.mainWindow(), u"tip"));
  EXPECT_FALSE(d.addTrayIcon(d.mainWindow(), u"tip"));  // already there
  WindowHandle editor = d.editor().handle();
  d.trayEvent(msg::RButtonUp);
  EXPECT_EQ(d.foregroundWindow(), editor);
  d.setTrayClickActivatesTaskbar(true);
  d.trayEvent(msg::MouseMove);
  EXPECT_EQ(d.foregroundWindow(), editor);  // moving over the icon activates nothing
  d.trayEvent(msg::RButtonUp);
  EXPECT_EQ(d.foregroundWindow(), SimDesktop::kTaskbarWindow);
  d.typeText(u"a");
  EXPECT_EQ(d.editor().text(), u"");  // the task bar takes no text
  d.taskbarCreated();
  EXPECT_FALSE(d.trayIconPresent());  // a new shell has forgotten the icon
  EXPECT_THROW(d.trayEvent(msg::RButtonUp), std::logic_error);
}

TEST(SimSystem, ScreenAndProgramWindows) {
  SimDesktop d;
  Rect work;
  ASSERT_TRUE(d.getWorkArea(work));
  EXPECT_EQ(work, (Rect{0, 0, 1280, 984}));
  EXPECT_EQ(d.screenSize(), (Size{1280, 1024}));
  d.setMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}}});
  EXPECT_EQ(d.monitorAt({2000, 500}).bounds.left, 1280);
  EXPECT_EQ(d.monitorAt({5000, -40}).bounds.left, 1280);  // nearest
  EXPECT_EQ(d.monitorAt({-10, 10}).bounds.left, 0);
  d.setWorkAreaFails(true);
  EXPECT_FALSE(d.getWorkArea(work));

  WindowHandle fg = d.foregroundWindow();
  d.showProgramWindow(d.mainWindow(), true);
  EXPECT_TRUE(d.isProgramWindowVisible(d.mainWindow()));
  EXPECT_EQ(d.foregroundWindow(), fg);  // showing never activates
  d.setListRows({u"a", u"abbr"});
  EXPECT_EQ(d.getListSelection(), -1);
  d.setListSelection(1);
  d.setListSelection(2);  // out of range: refused and recorded
  EXPECT_EQ(d.getListSelection(), 1);
  EXPECT_EQ(d.faults().size(), 1u);
  EXPECT_EQ(d.setPopupLabel(u"abc\r\nde"), (Size{21, 30}));
  EXPECT_THROW(d.clickPopup(), std::logic_error);  // hidden
}

TEST(SimSystem, ProgramFolderAndFiles) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "tlw_sim_files_日本";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.dat", std::ios::binary) << "x\r\ny";
  SimDesktop d(dir.string());
  std::u16string folder = d.programFolder();
  EXPECT_EQ(d.fileContent(folder + d.pathSeparator() + u"a.dat"), std::string("x\r\ny"));
  EXPECT_FALSE(d.fileContent(folder + u"/missing.dat"));
  EXPECT_FALSE(d.fileContent(folder));  // a folder is not a file
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(d.acquireSingleInstance());
  d.setAnotherInstanceRunning(true);
  EXPECT_FALSE(d.acquireSingleInstance());
}

}  // namespace
}  // namespace tlw::sim
