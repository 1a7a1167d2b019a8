// A completion ends where the user leaves it: another window, another control, a click, a key that
// jumps the caret. Afterwards the list and its hotkeys are gone, the keys that follow do what they
// do in the editor, and a navigation key that was already on its way as a hotkey is handed on.
// The basic fixture: "<a" lists a, abbr, address; "<table" is taken at once (one name matches).
#include <algorithm>

#include "sim/scenario.h"

namespace tlw::sim {
namespace {

bool navigationHotkeysHeld(Scenario& s) {
  for (std::uint8_t key : {vk::Up, vk::Down, vk::Prior, vk::Next, vk::Return, vk::Tab}) {
    if (s.desktop.findHotkey(0, key)) return true;
  }
  return false;
}

// The program sent a press and a release of the key (a key handed on).
bool sentPressOf(Scenario& s, std::uint8_t key) {
  const auto& sent = s.desktop.sentKeys();
  for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
    if (sent[i].vk == key && sent[i].down() && sent[i + 1].vk == key && !sent[i + 1].down()) return true;
  }
  return false;
}

// "<a" typed after text, the list open.
void openList(Scenario& s, const std::u16string& before = u"hello world ") {
  s.editor().setText(before);
  s.type(u"<a");
  ASSERT_TRUE(s.listVisible());
  ASSERT_TRUE(navigationHotkeysHeld(s));
}

void expectEnded(Scenario& s) {
  EXPECT_FALSE(s.listVisible());
  EXPECT_FALSE(s.popupVisible());
  EXPECT_FALSE(navigationHotkeysHeld(s));
  EXPECT_EQ(s.app->typing.state().typedText, u"Esc");
  EXPECT_EQ(s.app->typing.state().currentElement, -1);
  EXPECT_FALSE(s.app->typing.state().inTag);
}

// Completion works again at the caret of the editor in front.
void expectCompletionAfterwards(Scenario& s, SimEditor& e) {
  const std::u16string before = e.textWithCaret();
  const std::size_t caret = before.find(u'|');
  s.typeAndSettle(u"<p>");
  std::u16string want = before;
  want.replace(caret, 1, u"<p>|</p>");
  EXPECT_EQ(e.textWithCaret(), want);
}

struct Delivery {
  const char* name;
  bool winEvents;
  std::uint64_t hiddenWithinMs;  // the system's word is taken at once; the timer asks within its interval
};
void PrintTo(const Delivery& p, std::ostream* os) { *os << p.name; }

class ForegroundSwitch : public ::testing::TestWithParam<Delivery> {};

TEST_P(ForegroundSwitch, TheListHidesAndTheKeysGoToTheNewWindow) {
  Scenario s;
  s.desktop.setWinEventsDelivered(GetParam().winEvents);
  openList(s);
  SimEditor& other = s.desktop.addEditor(u"ドキュメント - WordPad");
  s.desktop.userActivates(other.handle());
  EXPECT_TRUE(s.waitFor([&] { return !s.listVisible(); }, GetParam().hiddenWithinMs));
  expectEnded(s);
  s.press(vk::Down);
  s.press(vk::Return);
  s.type(u"x");
  EXPECT_EQ(other.textLf(), u"\nx");
  EXPECT_EQ(s.text(), u"hello world <a");
  expectCompletionAfterwards(s, other);
}

INSTANTIATE_TEST_SUITE_P(Delivery, ForegroundSwitch,
                         ::testing::Values(Delivery{"WinEvents", true, 3},
                                           Delivery{"TimerOnly", false, KeyRoute::kWatchIntervalMs + 5}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OnItsWay {
  const char* name;
  std::uint8_t key;
  const char16_t* afterX;  // the other window's text once "x" follows the key
};
void PrintTo(const OnItsWay& p, std::ostream* os) { *os << p.name; }

class HotkeyOnItsWay : public ::testing::TestWithParam<OnItsWay> {};

TEST_P(HotkeyOnItsWay, IsHandedOnToTheNewWindowInTypedOrder) {
  Scenario s;
  s.desktop.setWinEventsDelivered(false);
  openList(s);
  SimEditor& other = s.desktop.addEditor(u"ドキュメント - WordPad");
  other.setText(u"one\ntwo");
  other.setCaret(0);
  s.desktop.userActivates(other.handle());
  // At once, before anything asked where the user is: the key is still a hotkey of the list.
  // The hook notices the new window at the key and holds it behind the change, so by the time
  // the program takes it the list is gone and the key is the user's own, never a hotkey.
  ASSERT_TRUE(navigationHotkeysHeld(s));
  s.press(GetParam().key);
  EXPECT_FALSE(sentPressOf(s, GetParam().key)) << "the key became a hotkey and was sent on";
  EXPECT_TRUE(std::any_of(other.received().begin(), other.received().end(), [&](const ReceivedKey& k) {
    return k.vk == GetParam().key && k.down && !k.synthetic;
  })) << "WordPad did not get the user's key";
  EXPECT_FALSE(s.listVisible());
  EXPECT_FALSE(navigationHotkeysHeld(s));
  s.type(u"x");
  EXPECT_EQ(other.textWithCaret(), GetParam().afterX);
  EXPECT_EQ(s.text(), u"hello world <a");
}

INSTANTIATE_TEST_SUITE_P(Keys, HotkeyOnItsWay,
                         ::testing::Values(OnItsWay{"Down", vk::Down, u"one\nx|two"},
                                           OnItsWay{"Enter", vk::Return, u"\nx|one\ntwo"},
                                           OnItsWay{"Tab", vk::Tab, u"\tx|one\ntwo"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LateListKey {
  const char* name;
  int id;
  std::uint8_t key;
  bool extended;  // sent as a key of the keyboard's second block
  const char16_t* textWithCaret;
};
void PrintTo(const LateListKey& p, std::ostream* os) { *os << p.name; }

class ListKeyAfterTheList : public ::testing::TestWithParam<LateListKey> {};

// The message of a list key that was pressed while the list was shown comes after a letter that
// left no name closed it: the key goes on to the editor as the key it is, after the letter.
TEST_P(ListKeyAfterTheList, GoesOnToTheEditorAsItsOwnKey) {
  Scenario s;
  openList(s, u"one\nhello world ");
  s.type(u"x");
  ASSERT_FALSE(s.listVisible());
  s.app->onHotkey(GetParam().id, GetParam().key);
  s.settle();
  ASSERT_TRUE(sentPressOf(s, GetParam().key)) << "the hotkey's key was not sent on";
  for (const SentKey& k : s.desktop.sentKeys()) {
    if (k.vk != GetParam().key) continue;
    EXPECT_EQ((k.flags & keyflag::ExtendedKey) != 0, GetParam().extended);
  }
  EXPECT_EQ(s.textWithCaret(), GetParam().textWithCaret);
  EXPECT_FALSE(s.listVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ListKeyAfterTheList,
    ::testing::Values(LateListKey{"Tab", hotkey::ListTab, vk::Tab, false, u"one\nhello world <ax\t|"},
                      LateListKey{"Enter", hotkey::ListEnter, vk::Return, false, u"one\nhello world <ax\n|"},
                      LateListKey{"Up", hotkey::ListUp, vk::Up, true, u"one|\nhello world <ax"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContextApp, FocusInAnotherControlOfTheSameWindowEndsIt) {
  Scenario s;
  s.desktop.setWinEventsDelivered(false);
  openList(s);
  s.desktop.userMovesFocus(s.editor().handle());
  EXPECT_TRUE(s.waitFor([&] { return !s.listVisible(); }, KeyRoute::kWatchIntervalMs + 5));
  expectEnded(s);
  s.press(vk::Return);
  EXPECT_EQ(s.text(), u"hello world <a\n");
}

TEST(ContextApp, AClickInTheTextEndsItAndTheKeysActAtTheClickedPlace) {
  Scenario s;
  openList(s);
  s.desktop.userClicksText(s.editor().handle(), 0);
  EXPECT_TRUE(s.waitFor([&] { return !s.listVisible(); }, 3));
  expectEnded(s);
  s.press(vk::Down);
  s.press(vk::Return);
  EXPECT_EQ(s.textWithCaret(), u"\n|hello world <a");
  expectCompletionAfterwards(s, s.editor());
}

TEST(ContextApp, AClickInAnotherWindowEndsIt) {
  Scenario s;
  s.desktop.setWinEventsDelivered(false);
  openList(s);
  SimEditor& other = s.desktop.addEditor();
  other.setRect({800, 100, 1200, 500});
  s.desktop.userClicksText(other.handle(), 0);
  EXPECT_TRUE(s.waitFor([&] { return !s.listVisible(); }, 3));
  s.press(vk::Return);
  EXPECT_EQ(other.textLf(), u"\n");
  EXPECT_EQ(s.text(), u"hello world <a");
}

TEST(ContextApp, ClicksOnTheListAndThePopupLeaveItOpen) {
  Scenario s;
  openList(s);
  for (WindowHandle w : {s.desktop.mainWindow(), s.desktop.popupWindow()}) {
    const Rect r = s.desktop.programWindowRect(w);
    s.desktop.userClicksAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    s.advance(100);
    EXPECT_TRUE(s.listVisible());
  }
  s.press(vk::Down);
  s.press(vk::Return);
  s.settle();
  EXPECT_EQ(s.text(), u"hello world <abbr");
}

struct CaretKey {
  const char* name;
  std::uint8_t key;
  bool ctrl;
  const char16_t* afterEnter;  // the text with the caret once Enter follows
};
void PrintTo(const CaretKey& p, std::ostream* os) { *os << p.name; }

class CaretKeyWithListShown : public ::testing::TestWithParam<CaretKey> {};

TEST_P(CaretKeyWithListShown, EndsItAndEnterBreaksTheLineWhereTheCaretWent) {
  Scenario s;
  openList(s);
  if (GetParam().ctrl) {
    s.chord({vk::Control}, GetParam().key);
  } else {
    s.press(GetParam().key);
  }
  expectEnded(s);
  s.press(vk::Return);
  EXPECT_EQ(s.textWithCaret(), GetParam().afterEnter);
}

INSTANTIATE_TEST_SUITE_P(Keys, CaretKeyWithListShown,
                         ::testing::Values(CaretKey{"Home", vk::Home, false, u"\n|hello world <a"},
                                           CaretKey{"End", vk::End, false, u"hello world <a\n|"},
                                           CaretKey{"CtrlLeft", vk::Left, true, u"hello world \n|<a"},
                                           CaretKey{"CtrlUp", vk::Up, true, u"hello world <a\n|"},
                                           CaretKey{"CtrlPageDown", vk::Next, true, u"hello world <a\n|"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContextApp, KeysTheListUsesKeepTheirMeaningWhileItIsShown) {
  Scenario s;
  openList(s);
  s.press(vk::Next);  // Page Down: to the last row
  s.press(vk::Up);
  EXPECT_TRUE(s.listVisible());
  EXPECT_EQ(s.listSelection(), 1);
  s.press(vk::Left);  // the Left arrow joins the typed text, which then matches nothing
  EXPECT_FALSE(s.listVisible());
  EXPECT_TRUE(s.app->typing.state().inTag);
}

struct HiddenListKey {
  const char* name;
  std::uint8_t key;
  const char16_t* afterClose;  // the text once ">" follows
};
void PrintTo(const HiddenListKey& p, std::ostream* os) { *os << p.name; }

class KeyWithTheStartTagOpen : public ::testing::TestWithParam<HiddenListKey> {};

TEST_P(KeyWithTheStartTagOpen, JumpsEndTheTagButOneStepKeepsIt) {
  Scenario s;
  s.type(u"<table");
  ASSERT_FALSE(s.listVisible());
  ASSERT_NE(s.app->typing.state().currentElement, -1);
  s.press(GetParam().key);
  s.typeAndSettle(u">");
  EXPECT_EQ(s.text(), GetParam().afterClose);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyWithTheStartTagOpen,
                         ::testing::Values(HiddenListKey{"PageDown", vk::Next, u"<table>"},
                                           HiddenListKey{"PageUp", vk::Prior, u"<table>"},
                                           HiddenListKey{"Home", vk::Home, u"><table"},
                                           HiddenListKey{"Down", vk::Down, u"<table></table>"},
                                           HiddenListKey{"End", vk::End, u"<table></table>"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContextApp, TheCloseStepWritesNothingIntoAnotherWindow) {
  Scenario s;
  s.type(u"<table");
  ASSERT_NE(s.app->typing.state().currentElement, -1);
  SimEditor& other = s.desktop.addEditor();
  s.desktop.userActivates(other.handle());
  s.typeAndSettle(u">");
  EXPECT_EQ(other.textLf(), u">");
  EXPECT_EQ(s.text(), u"<table");
  EXPECT_EQ(other.pasteCount(), 0);
}

TEST(ContextApp, ADoubleClickOnTheListAfterTheUserLeftPastesNothing) {
  Scenario s;
  s.desktop.setWinEventsDelivered(false);
  openList(s);
  SimEditor& other = s.desktop.addEditor();
  s.desktop.userActivates(other.handle());
  s.desktop.doubleClickListRow(1);
  s.settle();
  EXPECT_EQ(other.textLf(), u"");
  EXPECT_EQ(s.text(), u"hello world <a");
  expectEnded(s);
}

TEST(ContextApp, APasteIsRefusedWhenTheForegroundIsNotTheCompletionsWindow) {
  Scenario s;
  s.desktop.userCopies(u"user's");
  s.type(u"<a");
  SimEditor& other = s.desktop.addEditor();
  s.desktop.userActivates(other.handle());
  s.desktop.clearSentKeys();
  // Straight into the insertion, as a step that was under way when the user left would be.
  EXPECT_FALSE(s.app->clipboard.clipInsert(u"bbr"));
  s.settle();
  EXPECT_EQ(other.textLf(), u"");
  EXPECT_TRUE(s.desktop.sentKeys().empty());
  EXPECT_EQ(s.clipboard(), u"user's");
}

TEST(ContextApp, TheForegroundTimerRunsOnlyWhileTheListIsShown) {
  Scenario s;
  const int timer = s.app->contextTimerId();
  EXPECT_FALSE(s.desktop.timerEnabled(timer));
  s.type(u"<a");
  EXPECT_TRUE(s.desktop.timerEnabled(timer));
  s.press(vk::Escape);
  EXPECT_FALSE(s.desktop.timerEnabled(timer));
  s.type(u"<a");
  s.desktop.userActivates(s.desktop.addEditor().handle());
  s.advance(100);
  EXPECT_FALSE(s.desktop.timerEnabled(timer));
}

TEST(ContextApp, TheProgramsOwnWindowsInFrontDoNotCount) {
  Scenario s;
  openList(s);
  // As while a menu of the program is open: its window has the foreground for a while.
  ASSERT_TRUE(s.desktop.bringToFront(s.desktop.popupWindow()));
  s.advance(3 * KeyRoute::kWatchIntervalMs);
  EXPECT_TRUE(s.listVisible());
  s.desktop.userActivates(s.editor().handle());
  s.press(vk::Return);
  s.settle();
  EXPECT_EQ(s.text(), u"hello world <a");
  EXPECT_FALSE(s.listVisible());
  EXPECT_NE(s.app->typing.state().currentElement, -1);  // "a" was chosen: its start tag is open
}

TEST(ContextApp, AClosedTagLeavesNothingToEnd) {
  Scenario s;
  s.typeAndSettle(u"<p>");
  SimEditor& other = s.desktop.addEditor();
  s.desktop.userActivates(other.handle());
  s.typeAndSettle(u"<b>");
  EXPECT_EQ(other.textWithCaret(), u"<b>|</b>");
  for (const std::string& line : s.desktop.logLines()) EXPECT_EQ(line.find("CONTEXT ENDED"), std::string::npos) << line;
}

TEST(ContextApp, TheApplicationInFrontIsToldAtEachSwitch) {
  Scenario s;
  s.typeAndSettle(u"<p>");
  SimEditor& other = s.desktop.addEditor();
  other.setProgramName(u"login.exe");
  other.setWindowClassName(u"LoginForm");
  other.setPasswordFocus(true);
  s.desktop.userActivates(other.handle());
  s.typeAndSettle(u"x");
  s.desktop.userActivates(s.editor().handle());
  s.typeAndSettle(u"y");
  std::vector<std::string> fronts;
  for (const std::string& line : s.desktop.logLines())
    if (line.rfind("FRONT ", 0) == 0) fronts.push_back(line);
  EXPECT_EQ(fronts, (std::vector<std::string>{"FRONT notepad.exe Notepad", "FRONT login.exe LoginForm password",
                                              "FRONT notepad.exe Notepad"}));
}

}  // namespace
}  // namespace tlw::sim
