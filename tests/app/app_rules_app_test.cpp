// Each application its own rule, in the whole program: an application switched off keeps its
// keys (no list, no closing, the hotkeys as its own keys, in typed order), a password field is
// never completed, and the rules come from the settings file and the tray menu.
#include <algorithm>
#include <functional>

#include "core/key_codes.h"
#include "core/text.h"
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

ScenarioOptions withIni(const std::string& ini, bool start = true) {
  ScenarioOptions o;
  o.ini = ini;
  o.start = start;
  return o;
}

// The first editor is notepad; a second one stands for WordPad.
SimEditor& addWordPad(Scenario& s) {
  SimEditor& w = s.desktop.addEditor(u"ドキュメント - WordPad");
  w.setProgramName(u"wordpad.exe");
  w.setWindowClassName(u"WordPadClass");
  w.setClassName(u"RICHEDIT50W");
  return w;
}

bool received(const SimEditor& e, std::uint8_t vk) {
  return std::any_of(e.received().begin(), e.received().end(),
                     [vk](const ReceivedKey& k) { return k.vk == vk && k.down; });
}

constexpr const char* kNotepadOff = "[Applications]\r\nnotepad.exe=off\r\n";

TEST(AppRulesApp, AnApplicationSwitchedOffInTheFileKeepsItsKeys) {
  Scenario s(withIni(kNotepadOff));
  SimEditor& notepad = s.editor();
  SimEditor& wordpad = addWordPad(s);
  // Notepad: no list, no closing; Shift+Enter, Alt+S and the Applications key are its own keys.
  s.type(u"<p>");
  EXPECT_FALSE(s.listVisible());
  s.desktop.pressKey(vk::Shift);
  s.press(vk::Return);
  s.desktop.releaseKey(vk::Shift);
  s.chord({vk::Menu}, 'S');
  EXPECT_FALSE(s.listVisible());
  s.press(vk::Apps);
  s.settle();
  EXPECT_EQ(notepad.textLf(), u"<p>\n");
  EXPECT_EQ(notepad.pasteCount(), 0);
  EXPECT_TRUE(received(notepad, 'S'));
  EXPECT_TRUE(received(notepad, vk::Apps));
  EXPECT_TRUE(s.desktop.hasLogLine("APP OFF notepad.exe Notepad"));

  // WordPad: completion as ever, Shift+Enter writes <br>.
  s.desktop.userActivates(wordpad.handle());
  s.type(u"<");
  EXPECT_TRUE(s.listVisible());
  s.press(vk::Escape);
  s.desktop.pressKey(vk::Shift);
  s.press(vk::Return);
  s.desktop.releaseKey(vk::Shift);
  s.settle();
  EXPECT_EQ(wordpad.textLf(), u"<<br>");
  // The on/off hotkey stays the program's in notepad.
  s.desktop.userActivates(notepad.handle());
  s.chord({vk::Control, vk::Shift}, 'Z');
  s.settle();
  EXPECT_TRUE(s.app->typing.completionOff());
}

// Keys at typist speed, the switch between two of them: each key counts for the application in
// front when it was typed; the hotkey in notepad arrives in its place among the keys around it.
TEST(AppRulesApp, TheRuleAppliesFromTheKeyAfterASwitchAndHotkeysKeepTheirPlace) {
  Scenario s(withIni(kNotepadOff, false));
  s.desktop.setTimerResolution(10);
  s.editor().setInputDelay(2);
  SimEditor& notepad = s.editor();
  ASSERT_TRUE(s.start());
  SimEditor& wordpad = addWordPad(s);
  wordpad.setInputDelay(2);
  // a, Shift+Enter, b within a few milliseconds, before the program is woken.
  s.desktop.pressKey('A');
  s.desktop.advance(3);
  s.desktop.releaseKey('A');
  s.desktop.pressKey(vk::Shift);
  s.desktop.advance(1);
  s.desktop.pressKey(vk::Return);
  s.desktop.advance(2);
  s.desktop.releaseKey(vk::Return);
  s.desktop.releaseKey(vk::Shift);
  s.desktop.pressKey('B');
  s.desktop.advance(2);
  s.desktop.releaseKey('B');
  s.settle();
  EXPECT_EQ(notepad.textLf(), u"a\nb");
  // The switch, then "<" at once: the list opens in WordPad; back in notepad "<" is plain.
  s.desktop.userActivates(wordpad.handle());
  s.type(u"<");
  EXPECT_TRUE(s.listVisible());
  s.desktop.userActivates(notepad.handle());
  s.type(u"<p>");
  EXPECT_FALSE(s.listVisible());
  s.settle();
  EXPECT_EQ(notepad.textLf(), u"a\nb<p>");
  EXPECT_EQ(wordpad.textLf(), u"<");

  // Unannounced switches (Wine says nothing of them), Shift+Enter the first key after each: the
  // hook notices the new window at the key, which waits until the hotkeys follow the switch.
  s.desktop.setWinEventsDelivered(false);
  s.press(vk::Escape);
  for (int round = 0; round < 2; ++round) {
    s.desktop.userActivates(wordpad.handle());
    s.desktop.pressKey(vk::Shift);
    s.press(vk::Return);
    s.desktop.releaseKey(vk::Shift);
    s.settle();
    s.desktop.userActivates(notepad.handle());
    s.desktop.pressKey(vk::Shift);
    s.press(vk::Return);
    s.desktop.releaseKey(vk::Shift);
    s.settle();
  }
  EXPECT_EQ(wordpad.textLf(), u"<<br><br>");
  EXPECT_EQ(notepad.textLf(), u"a\nb<p>\n\n");
}

TEST(AppRulesApp, RulesByWindowClassAndOwnPasteMethodsAndBadRules) {
  Scenario s(withIni("[Tagloomweaver]\r\nCloseTag=1\r\n[Applications]\r\nclass:ConsoleWindowClass=off\r\n"
                     "wordpad.exe=paste:1\r\nnotepad.exe=sometimes\r\nclass:=off\r\n"));
  EXPECT_TRUE(s.desktop.hasLogLine("APP RULE IGNORED: notepad.exe=sometimes"));
  EXPECT_TRUE(s.desktop.hasLogLine("APP RULE IGNORED: class:=off"));
  // The bad rule leaves notepad on.
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(s.text(), u"<b></b>");
  // A console by its class, whatever its program.
  SimEditor& console = s.desktop.addEditor(u"コマンド プロンプト");
  console.setProgramName(u"cmd.exe");
  console.setWindowClassName(u"ConsoleWindowClass");
  s.desktop.userActivates(console.handle());
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(console.textLf(), u"<b>");
  // WordPad pastes with Shift+Insert, notepad still with Ctrl+V.
  SimEditor& wordpad = addWordPad(s);
  s.desktop.userActivates(wordpad.handle());
  s.desktop.clearSentKeys();
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(wordpad.textLf(), u"<b></b>");
  auto sentDown = [&](std::uint8_t vk) {
    return std::any_of(s.desktop.sentKeys().begin(), s.desktop.sentKeys().end(),
                       [vk](const SentKey& k) { return k.vk == vk && k.down(); });
  };
  EXPECT_TRUE(sentDown(vk::Insert));
  EXPECT_FALSE(sentDown('V'));
  s.app->shutDown();
  const std::string ini = s.folder.read("tagloomweaver.ini");
  for (const char* line : {"class:ConsoleWindowClass=off\r\n", "wordpad.exe=paste:1\r\n",
                           "notepad.exe=sometimes\r\n", "class:=off\r\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
}

TEST(AppRulesApp, SwitchedOffFromTheMenuItStaysOffAfterARestartAndComesBackFromTheList) {
  Scenario s;
  const std::u16string title = s.editor().title();
  s.chooseTrayMenu(u"notepad.exe で使わない");
  ASSERT_TRUE(s.waitFor([&] { return s.editor().title() == title + u"   (notepad.exe では補完OFF)"; }, 500));
  EXPECT_EQ(s.trayMenuChecked(u"notepad.exe で使わない"), true);
  EXPECT_EQ(s.trayMenuChecked(u"notepad.exe"), true);  // in the list of those switched off
  // The tip says it while notepad is in front.
  s.desktop.trayEvent(msg::MouseMove);
  EXPECT_EQ(s.desktop.trayTip(), u"Tagloomweaver (notepad.exe では補完OFF)");
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.text(), u"<p>");

  ASSERT_TRUE(s.restart());
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(s.text(), u"<p><b>");
  // The on/off switch flashes that notepad stays off.
  s.chord({vk::Control, vk::Shift}, 'Z');
  ASSERT_TRUE(s.waitFor([&] { return s.editor().title().ends_with(u"(補完OFF、notepad.exe では補完OFF)"); }, 500));
  s.chord({vk::Control, vk::Shift}, 'Z');

  s.chooseTrayMenu(u"notepad.exe");
  s.desktop.trayEvent(msg::MouseMove);
  EXPECT_EQ(s.desktop.trayTip(), u"Tagloomweaver");
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(s.text(), u"<p><b><b></b>");
  EXPECT_EQ(s.trayMenuChecked(u"notepad.exe で使わない"), false);
  EXPECT_EQ(s.trayMenuChecked(u"(なし)"), false);
}

TEST(AppRulesApp, APasswordFieldGetsNoListNoPasteAndKeepsItsKeys) {
  Scenario s;
  s.editor().setPasswordFocus(true);
  s.type(u"<p");
  EXPECT_FALSE(s.listVisible());
  s.type(u">");
  s.desktop.pressKey(vk::Shift);
  s.press(vk::Return);
  s.desktop.releaseKey(vk::Shift);
  s.press(vk::Apps);
  s.settle();
  EXPECT_EQ(s.text(), u"<p>\n");
  EXPECT_EQ(s.editor().pasteCount(), 0);
  EXPECT_TRUE(s.desktop.hasLogLine("APP OFF notepad.exe Notepad password"));
  // The field next to it completes.
  s.editor().setPasswordFocus(false);
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(s.text(), u"<p>\n<b></b>");
}

// The application in front is asked once for its window, not at every key; its own paste
// method still goes with each paste.
TEST(AppRulesApp, TheApplicationIsAskedOnceWhileTheWindowStays) {
  Scenario s(withIni("[Applications]\r\nnotepad.exe=paste:1\r\n"));
  const int before = s.desktop.applicationQuestions();
  s.typeAndSettle(u"<p>one <b>two three");
  EXPECT_EQ(s.textWithCaret(), u"<p>one <b>two three|</b></p>");
  EXPECT_EQ(s.editor().pasteCount(), 2);
  EXPECT_EQ(s.desktop.applicationQuestions(), before + 1);
  EXPECT_TRUE(std::any_of(s.desktop.sentKeys().begin(), s.desktop.sentKeys().end(),
                          [](const SentKey& k) { return k.vk == vk::Insert && k.down(); }));
}

// What the kept answer depends on, changed between two keys: the very next key follows it.
TEST(AppRulesApp, EachChangeOfTheApplicationOrItsRuleCountsFromTheNextKey) {
  struct Case {
    const char* name;
    const char* ini;
    std::function<void(Scenario&)> change;
    bool listAfter;  // a "<" typed next shows the list
  };
  const Case cases[] = {
      {"switched off through the menu", "", [](Scenario& s) { s.chooseTrayMenu(u"notepad.exe で使わない"); }, false},
      {"switched back on through the menu", kNotepadOff, [](Scenario& s) { s.chooseTrayMenu(u"notepad.exe"); }, true},
      {"another window whose rule is off", "[Applications]\r\nwordpad.exe=off\r\n",
       [](Scenario& s) {
         s.desktop.setWinEventsDelivered(false);
         s.desktop.userActivates(addWordPad(s).handle());
       },
       false},
      {"the focus moved into a password field",
       "",
       [](Scenario& s) {
         s.editor().setPasswordFocus(true);
         s.desktop.userMovesFocus(s.editor().handle());
       },
       false},
      // A "show password" box turns the style off and on while the focus stays.
      {"the field's password style set where the focus stays", "",
       [](Scenario& s) { s.editor().setPasswordFocus(true); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(withIni(c.ini));
    s.typeAndSettle(u"<p>");
    c.change(s);
    s.type(u"<");
    EXPECT_EQ(s.listVisible(), c.listAfter);
  }
}

}  // namespace
}  // namespace tlw::sim

namespace tlw::sim {
namespace {

// A password field that only its caret source knows of (a browser's page): the list is refused
// where the source says so, and from then on the field is treated as any password field.
TEST(AppRulesApp, APasswordFieldToldByTheCaretSourceGetsNoListAndNoPaste) {
  for (SimEditor::CaretSource source : {SimEditor::CaretSource::Accessibility, SimEditor::CaretSource::Automation}) {
    SCOPED_TRACE(source == SimEditor::CaretSource::Accessibility ? "accessibility" : "automation");
    Scenario s;
    s.editor().setCaretSource(source);
    s.editor().setSourcePasswordFocus(true);
    bool listSeen = false;
    for (char16_t c : std::u16string(u"<p>")) {
      s.type(std::u16string(1, c));
      listSeen = listSeen || s.listVisible();
    }
    s.desktop.pressKey(vk::Shift);
    s.press(vk::Return);
    s.desktop.releaseKey(vk::Shift);
    s.settle();
    EXPECT_FALSE(listSeen);
    EXPECT_EQ(s.text(), u"<p>\n");
    EXPECT_EQ(s.editor().pasteCount(), 0);
    // Another control of the window: completion as ever.
    s.editor().setSourcePasswordFocus(false);
    s.desktop.userMovesFocus(s.editor().handle());
    s.typeAndSettle(u"<b>");
    EXPECT_EQ(s.text(), u"<p>\n<b></b>");
  }
}

}  // namespace
}  // namespace tlw::sim
