#include "ui/candidate_list.h"

#include "completion/typing_machine.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "ui/dictionary_fixture.h"
#include "ui/fake_desktop.h"
#include "keyboard/key_poller.h"
#include "hotkeys/hotkey_registry.h"
#include "keyboard/key_tables.h"
#include "output/synthetic_keys.h"
#include "sim/sim_desktop.h"

namespace tlw {
namespace {

using sim::SimDesktop;
using uitest::Entry;
using uitest::makeDictionary;
using Rows = std::vector<std::u16string>;

// Atom name and Windows virtual-key code of the navigation keys. The order is part of the check:
// the first test compares entry i with the i-th registered hotkey, so sorting or inserting here
// breaks it.
const std::vector<std::pair<std::string, std::uint32_t>> kNavigation = {
    {"HOTKEY_UP", 38},     {"HOTKEY_DOWN", 40},   {"HOTKEY_ROLLUP", 33},
    {"HOTKEY_ROLLDOWN", 34}, {"HOTKEY_RETURN", 13}, {"HOTKEY_TAB", 9},
};

// Tests refer to these entries by index and by prefix: 0 is a, 2 is address, 4 is br. "a" matches
// three names, "ab" one and "ax" none, while br has neither description nor rows and so serves the
// empty cases. The doubled backslash puts a literal backslash and n in the text, which the popup
// must decode.
TagDataList elements() {
  return makeDictionary({
      {u"a", u"anchor", u"</a>", {{u"href", u"target\\nof the link"}, {u"hreflang", u""}}},
      {u"abbr", u"abbreviation", u"</abbr>", {}},
      {u"address", u"contact", u"</address>", {}},
      {u"b", u"bold", u"</b>", {}},
      {u"br", u"", u"", {}},
  });
}

// The list and its companions on the simulated desktop, with the notepad-like editor in front.
template <typename D>
struct ListFixture : ::testing::Test {
  D desktop;
  KeyTables tables;
  ModifierFlags flags;
  Options options;
  Dictionaries dictionaries;
  KeyPoller poller{desktop, tables, flags, options};
  ClipboardInserter clipboard{desktop, poller, flags, options};
  SyntheticKeys keys{desktop, poller, clipboard, options};
  HotkeySettings hotkeySettings;
  CaretLocator locator{desktop, options};
  DescriptionPopup popup{desktop, locator};
  CandidateList list{desktop, popup, locator};
  Settings settings;
  // Holds the list's keys while it is shown, as in the program.
  HotkeyRegistry hotkeys{desktop, settings, list, poller, keys};
  TypingMachine machine{dictionaries, options, hotkeySettings};
  EditWriter writer{desktop, clipboard, poller, list, popup, options};
  Completion typing{machine, writer, list};
  TypingState& state = typing.stateForTests();

  ListFixture() {
    writer.setListKeys(&hotkeys);
    list.setVisibilityListener([this](bool shown) {
      if (!shown) hotkeys.releaseListKeys();
    });
    locator.measureWorkArea();
    dictionaries.tagLists[ModeElement] = elements();
  }
  // What the typing machine does before it asks for the list: "<" then letters.
  void typed(const std::u16string& text, bool listWasShown) {
    state.inTag = true;
    state.typedText = text;
    state.placeListAtCaret = !listWasShown;
    typing.showList();
  }
};

struct ListTest : ListFixture<SimDesktop> {
  SimDesktop& sim = desktop;
  sim::SimEditor& editor = sim.editor();

  // Applies to each test on this fixture: a fault the simulation recorded during the body, such as
  // releasing a hotkey that is not held, fails the test. It runs before the fixture's members are
  // destroyed, so their teardown is not covered.
  ~ListTest() override { EXPECT_EQ(sim.faults(), std::vector<std::string>{}); }

  // Keeps registration order, which the comparison with kNavigation relies on. Hotkeys that need a
  // modifier or belong to another window are left out.
  std::vector<sim::HotkeyRecord> navigationHotkeys() {
    std::vector<sim::HotkeyRecord> out;
    for (const auto& h : sim.hotkeys())
      if (h.window == SimDesktop::kMainWindow && h.modifiers == 0) out.push_back(h);
    return out;
  }
  // Sums references rather than counting names, so an atom added twice for the same key would give
  // 7 instead of 6.
  int navigationAtoms() {
    int n = 0;
    for (const auto& a : sim.atoms())
      if (a.name.rfind("HOTKEY_", 0) == 0) n += a.references;
    return n;
  }
  // The list's expected top-left (pixels) for the editor's caret now.
  Point caretPlace() {
    // The caret position is relative to the focus window, so the window's corner is added, and the
    // list goes 20 pixels lower to leave the typed line readable. The result follows the editor's
    // current text; call it after setText.
    const Point c = editor.caretClientPos();
    const Rect r = editor.focusRect();
    return {r.left + c.x, r.top + c.y + 20};
  }
  Rect listRect() { return sim.programWindowRect(SimDesktop::kMainWindow); }
  Rect popupRect() { return sim.programWindowRect(SimDesktop::kPopupWindow); }
};

TEST_F(ListTest, ShownAtTheCaretWithTheSixHotkeysRegisteredOnce) {
  editor.setText(u"<a");
  typed(u"a", false);
  ASSERT_TRUE(list.isVisible());
  EXPECT_TRUE(sim.isProgramWindowVisible(SimDesktop::kMainWindow));
  EXPECT_EQ(sim.listRows(), (Rows{u"a", u"abbr", u"address"}));
  EXPECT_EQ(sim.listSelection(), 0);
  EXPECT_EQ(state.exactMatchText, u"a");
  const Point at = caretPlace();
  EXPECT_EQ(listRect(), (Rect{at.x, at.y, at.x + 139, at.y + 150}));
  EXPECT_EQ(list.bounds(), (LayoutRect{double(at.x), double(at.y), 139, 150}));  // 2085 x 2250 twips

  const auto keys = navigationHotkeys();
  ASSERT_EQ(keys.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(keys[i].vk, kNavigation[i].second);
    // Registered under its atom, widened as a signed 16-bit number.
    EXPECT_EQ(sim.atomName(static_cast<std::uint16_t>(keys[i].id)), kNavigation[i].first);
  }
  EXPECT_EQ(navigationAtoms(), 6);

  // The popup describes the first row, right of the list.
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(sim.popupLabel(), u"anchor");
  EXPECT_EQ(popupRect().left, listRect().right);
  EXPECT_EQ(popupRect().top, listRect().top);
  EXPECT_EQ(sim.foregroundWindow(), editor.handle());

  // Showing again while shown registers nothing more.
  editor.setText(u"<ab");
  typed(u"ab", true);
  EXPECT_EQ(sim.listRows(), Rows{u"abbr"});
  EXPECT_EQ(navigationHotkeys().size(), 6u);
  EXPECT_EQ(navigationAtoms(), 6);
}

TEST_F(ListTest, RefilterOnTheSameLineStaysAndAnotherLineMovesIt) {
  editor.setText(u"<a");
  typed(u"a", false);
  const Rect first = listRect();
  editor.setText(u"<ad");
  typed(u"ad", true);
  EXPECT_EQ(listRect(), first) << "the caret moved right on the same line";

  editor.setText(u"<ad\nd");  // the editor wrapped the line
  // The caret is now on a lower line, so even a refilter with placeListAtCaret false has to move
  // the list.
  typed(u"add", true);
  const Point at = caretPlace();
  EXPECT_EQ(listRect().left, at.x);
  EXPECT_EQ(listRect().top, at.y);
  EXPECT_GT(listRect().top, first.top);
  EXPECT_EQ(popupRect().left, listRect().right) << "the popup follows the list";

  // A list shown afresh always goes to the caret, even on the same line.
  list.form_visible(false);
  editor.setText(u"<ad\nd  <ab");
  typed(u"ab", false);
  ASSERT_TRUE(list.isVisible());
  EXPECT_EQ(listRect().left, caretPlace().x);
}

TEST_F(ListTest, NoMatchHidesBothWindowsAndReleasesTheHotkeys) {
  editor.setText(u"<a");
  typed(u"a", false);
  ASSERT_EQ(navigationHotkeys().size(), 6u);
  // No name begins with "ax", so the showing turns into a hide that must also give back the six
  // hotkeys; otherwise the arrow keys and Return would stay captured while nothing is on screen.
  typed(u"ax", true);
  EXPECT_FALSE(list.isVisible());
  EXPECT_FALSE(sim.isProgramWindowVisible(SimDesktop::kMainWindow));
  EXPECT_FALSE(popup.isVisible());
  EXPECT_FALSE(sim.isProgramWindowVisible(SimDesktop::kPopupWindow));
  EXPECT_TRUE(navigationHotkeys().empty());
  EXPECT_EQ(navigationAtoms(), 0);
  // A miss keeps the typed text, unlike an acceptance, which replaces it with kSentinel.
  EXPECT_EQ(state.typedText, u"ax");
  // Hiding again does not touch hotkeys or atoms that are gone (faults are checked at the end).
  list.form_visible(false);
  EXPECT_TRUE(sim.messageBoxes().empty());
}

TEST_F(ListTest, SecondShowingOfAnExactNameAcceptsAndHides) {
  editor.setText(u"<a");
  typed(u"a", false);
  ASSERT_TRUE(list.isVisible());
  // The same exact name shown a second time counts as the choice: the list closes and
  // currentElement becomes 0, the index of a. The first showing had left that name in
  // exactMatchText.
  typed(u"a", true);
  EXPECT_FALSE(list.isVisible());
  EXPECT_FALSE(popup.isVisible());
  EXPECT_TRUE(navigationHotkeys().empty());
  EXPECT_EQ(state.currentElement, 0);
  EXPECT_EQ(state.typedText, kSentinel);

  // The space after it lists the element's rows, with the first row's decoded description.
  state.typedText.clear();
  // Acceptance closed the list, so the next showing is a fresh one and must be placed at the
  // caret. currentElement is still 0, which makes the listing that element's rows instead of
  // element names.
  state.placeListAtCaret = true;
  typing.showList();
  EXPECT_EQ(sim.listRows(), (Rows{u"href", u"hreflang"}));
  EXPECT_EQ(sim.popupLabel(), u"target\r\nof the link");
  EXPECT_TRUE(popup.isVisible());
}

TEST_F(ListTest, EmptyUnfilteredListingShowsTheErrorAndResets) {
  struct Case {
    std::int16_t mode;
    std::int16_t element;
    std::u16string secondLine;
  };
  // Two ways to get an empty listing with no filter text: a style-sheet mode whose dictionary was
  // never filled, and element 4, br, which has no rows. The expected second lines differ by one
  // particle, so they must not be merged into one string.
  const Case cases[] = {
      {ModeStyleSheet, -1, u"どういう条件でこのダイアログが出たのか、バグ報告お願いします。"},
      {ModeElement, 4, u"どういう条件でこのダイアログが出たのか、バグ報告をお願いします。"},
  };
  for (const Case& c : cases) {
    // Boxes accumulate in the simulation; without clearing, the second case would find two.
    sim.clearMessageBoxes();
    state.completionMode = c.mode;
    state.currentElement = c.element;
    // The starting values differ from what a reset gives, so the checks can tell a field that was
    // reset from one that was left alone: the two element indices go to -1, while mode, exact
    // match and inTag survive.
    state.savedElement = 2;
    state.typedText.clear();
    state.exactMatchText = u"kept";
    state.inTag = true;
    typing.showList();
    ASSERT_EQ(sim.messageBoxes().size(), 1u);
    const auto& box = sim.messageBoxes()[0];
    EXPECT_EQ(box.title, u"お願いします");
    EXPECT_EQ(box.text, u"エラーが起こりました。変数を初期化します。\r\n" + c.secondLine + u"\r\n               m(_ _)m");
    EXPECT_EQ(box.icon, MessageBoxIcon::Warning);
    EXPECT_EQ(box.buttons, MessageBoxButtons::Ok);
    EXPECT_EQ(state.currentElement, -1);
    EXPECT_EQ(state.savedElement, -1);
    EXPECT_EQ(state.completionMode, c.mode);
    EXPECT_EQ(state.exactMatchText, u"kept");
    EXPECT_TRUE(state.inTag);
    EXPECT_FALSE(list.isVisible());
  }
}

TEST_F(ListTest, AllNamesStayPutUnlessPlacedAtTheCaret) {
  editor.setText(u"<");
  state.placeListAtCaret = true;
  typing.showList();
  const Rect first = listRect();
  EXPECT_EQ(first.left, caretPlace().x);
  EXPECT_EQ(sim.listRows().size(), 5u);
  editor.setText(u"text\nmore\n<");
  // The caret is now two lines lower, yet the unfiltered listing stays where it was. A refilter
  // with typed letters would have followed the caret to the new line.
  state.placeListAtCaret = false;
  typing.showList();
  EXPECT_EQ(listRect(), first);
}

TEST_F(ListTest, NavigationWrapsStepsAndStopsAtPageEnds) {
  // Twenty rows are more than one page of 12, so paging can both land inside the list and run into
  // its ends.
  std::vector<Entry> many;
  for (int i = 0; i < 20; ++i) {
    const std::u16string n = u"e" + toDecimal(i);
    many.push_back({n, u"about " + n, u"", {}});
  }
  dictionaries.tagLists[ModeElement] = makeDictionary(many);
  editor.setText(u"<e");
  typed(u"e", false);
  ASSERT_EQ(sim.listRows().size(), 20u);
  ASSERT_EQ(list.pageSize(), 12);  // (2250 - 60) / 180

  // row is the selection expected after the move, counted from where the previous step ended, so
  // the steps cannot be reordered.
  struct Step {
    void (CandidateList::*move)();
    int row;
  };
  // Starting at row 0, single steps wrap: up gives 19, down gives 0. Pages do not wrap: from 1 a
  // page down gives 1 + 12 = 13, the next would be 25 and stops at 19, and a page up from 0 stays
  // at 0. The last step is 19 - 12 = 7.
  const Step steps[] = {
      {&CandidateList::listMoveUp, 19},      {&CandidateList::listMoveDown, 0},
      {&CandidateList::listMoveDown, 1},     {&CandidateList::listMoveRollDown, 13},
      {&CandidateList::listMoveRollDown, 19}, {&CandidateList::listMoveDown, 0},
      {&CandidateList::listMoveRollup, 0},   {&CandidateList::listMoveRollDown, 12},
      {&CandidateList::listMoveRollup, 0},   {&CandidateList::listMoveUp, 19},
      {&CandidateList::listMoveRollup, 7},
  };
  for (const Step& s : steps) {
    (list.*s.move)();
    EXPECT_EQ(sim.listSelection(), s.row);
    EXPECT_EQ(sim.popupLabel(), u"about e" + toDecimal(s.row));
  }
  EXPECT_EQ(list.selectedRowText(), u"e7");
  EXPECT_TRUE(sim.faults().empty());
}

TEST_F(ListTest, ShortListPagesByNothingButStillRefreshes) {
  editor.setText(u"<a");
  typed(u"a", false);
  list.setSizePixels(139, 15);  // 225 twips high
  // (225 - 60) / 180 is below one, so the page size truncates to 0.
  EXPECT_EQ(list.pageSize(), 0);
  sim.clickListRow(1);  // a click selects without describing
  EXPECT_EQ(sim.popupLabel(), u"anchor");
  // A page of 0 rows leaves the selection on row 1, but the move still describes it, which brings
  // the popup up to date after the click.
  list.listMoveRollDown();
  EXPECT_EQ(sim.listSelection(), 1);
  EXPECT_EQ(sim.popupLabel(), u"abbreviation");
  list.listMoveRollup();
  EXPECT_EQ(sim.listSelection(), 1);

  // Three rows and a page of 13: Page Down stops on the last row, Page Up on the first.
  list.setSizePixels(139, 160);  // 2400 twips: (2400 - 60) / 180 = 13
  EXPECT_EQ(list.pageSize(), 13);
  sim.clickListRow(0);
  list.listMoveRollDown();
  EXPECT_EQ(sim.listSelection(), 2);
  list.listMoveRollup();
  EXPECT_EQ(sim.listSelection(), 0);
}

TEST_F(ListTest, MovesDoNothingWhileHiddenAndKeepThePopupsVisibility) {
  editor.setText(u"<");
  state.placeListAtCaret = true;
  typing.showList();
  // br has no description: the popup stays shown, empty, padding only.
  list.listMoveUp();
  EXPECT_EQ(list.selectedRowText(), u"br");
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.caption(), u"");
  EXPECT_DOUBLE_EQ(popup.bounds().width, 100 / 15.0);  // 100 twips
  EXPECT_EQ(popupRect().width(), 7);
  popup.form2_visible(true);  // an empty caption hides it
  EXPECT_FALSE(popup.isVisible());
  list.listMoveUp();
  EXPECT_EQ(sim.popupLabel(), u"bold");
  EXPECT_FALSE(popup.isVisible()) << "a move never shows the popup";

  list.form_visible(false);
  const int before = sim.listSelection();
  list.listMoveDown();
  list.listMoveRollDown();
  EXPECT_EQ(sim.listSelection(), before);
}

TEST_F(ListTest, ResizeKeepsTheListBoxFillingTheWindow) {
  list.setSizePixels(147, 158);
  EXPECT_EQ(list.bounds().width, 147);
  EXPECT_EQ(list.bounds().height, 158);
  EXPECT_EQ(listRect().width(), 147);
  EXPECT_EQ(sim.listBoxRect(), (Rect{0, 0, (147 * 15 - 70 + 7) / 15, 158}));
  EXPECT_EQ(list.sizePixels(), (Size{147, 158}));

  sim.userResizesList(250, 330);
  list.onResize();
  EXPECT_EQ(list.bounds().width, 250);
  EXPECT_EQ(list.listBoxHeight(), 330);
  EXPECT_EQ(list.pageSize(), (330 * 15 - 60) / 180);
  EXPECT_EQ(sim.listBoxRect(), (Rect{0, 0, 245, 330}));  // 3750 - 70 twips is 245.3 px
  EXPECT_EQ(list.sizePixels(), (Size{250, 330}));
}

TEST_F(ListTest, SizeInPixelsRoundsHalvesToEven) {
  // The settings' pixels are those of the factors the size was read at; the user's resizing at
  // 10 twips per pixel makes a 1000 x 1000 twips window.
  auto sizeAfterResizeAt10 = [&](double settingsX, double settingsY) {
    // The order is the point: setSizePixels has to run under the settings' factors so that the
    // list keeps them, and the factor of 10 comes afterwards, for the resize alone. sizePixels
    // then divides by the kept factors, not by 10.
    sim.setTwipsPerPixel(settingsX, settingsY);
    list.setSizePixels(1, 1);
    sim.setTwipsPerPixel(10.0, 10.0);
    sim.userResizesList(100, 100);
    list.onResize();
    return list.sizePixels();
  };
  EXPECT_EQ(sizeAfterResizeAt10(10.0, 10.0), (Size{100, 100}));
  EXPECT_EQ(sizeAfterResizeAt10(20.0, 20.0 / 3.0), (Size{50, 150}));  // 1000 / 20 = 50; 1000 / 6.67 = 150
  // 1000 / 400 = 2.5 goes to 2 and 1000 / 80 = 12.5 goes to 12; rounding halves up would give 3
  // and 13.
  EXPECT_EQ(sizeAfterResizeAt10(400.0, 80.0), (Size{2, 12}));         // 2.5 and 12.5 pixels
}

TEST_F(ListTest, ForcedShowingWritesTheOpeningBracketWhenNothingIsOpen) {
  state.forcedListPending = true;
  typing.forcedShowList();
  EXPECT_FALSE(state.forcedListPending);
  EXPECT_EQ(editor.text(), u"<");
  EXPECT_TRUE(state.inTag);
  EXPECT_EQ(sim.listRows().size(), 5u);
  EXPECT_TRUE(list.isVisible());
}

TEST_F(ListTest, ForcedShowingListsTheModesNamesOrTheOpenPropertysValues) {
  dictionaries.tagLists[ModeStyleSheet] = makeDictionary({{u"color", u"", u"", {{u"red", u""}, {u"blue", u""}}}});
  dictionaries.tagLists[ModeAttribute] = makeDictionary({{u"class", u"", u"", {}}, {u"id", u"", u"", {}}});

  // Style sheet with the property accepted: its values, nothing written.
  state.completionMode = ModeStyleSheet;
  state.currentElement = 0;
  // Leftover filter text that matches neither value. The forced listing has to empty it, or no row
  // would be left.
  state.typedText = u"ignored";
  typing.forcedShowList();
  EXPECT_EQ(sim.listRows(), (Rows{u"red", u"blue"}));
  EXPECT_EQ(state.typedText, u"");

  // Attribute list over an open element: the element is parked.
  list.form_visible(false);
  state.completionMode = ModeAttribute;
  state.currentElement = 1;
  // Starts at -1 so that the parked index 1 can be seen arriving. With currentElement cleared, the
  // listing shows the attribute names instead of the rows of entry 1, which has none.
  state.savedElement = -1;
  typing.forcedShowList();
  EXPECT_EQ(state.savedElement, 1);
  EXPECT_EQ(state.currentElement, -1);
  EXPECT_EQ(sim.listRows(), (Rows{u"class", u"id"}));
  EXPECT_EQ(editor.text(), u"") << "only mode 0 with nothing open writes";
}

TEST_F(ListTest, ListOnASecondMonitorStaysThereWithItsPopup) {
  sim.setMonitors({{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}}});
  // The fixture's constructor measured the earlier monitor layout, so the work area has to be
  // taken again before the list is placed.
  locator.measureWorkArea();
  editor.setRect({1900, 200, 2600, 700});
  editor.setText(u"<a");
  typed(u"a", false);
  const Point at = caretPlace();
  EXPECT_EQ(listRect().left, at.x);
  EXPECT_EQ(listRect().top, at.y);
  EXPECT_EQ(popupRect().left, listRect().right);
  EXPECT_EQ(popupRect().top, listRect().top);
}

// The foreground goes back to the window that was in front, once per showing.
struct ForegroundTest : ListFixture<uitest::FakeDesktop> {};

TEST_F(ForegroundTest, HandedBackAfterEveryShowingButNotAfterAcceptance) {
  desktop.caret = {30, 10};
  typed(u"a", false);
  EXPECT_EQ(desktop.foregroundCalls, std::vector<WindowHandle>{uitest::FakeDesktop::kEditor});
  typed(u"ab", true);
  EXPECT_EQ(desktop.foregroundCalls.size(), 2u);
  // abbr is a complete name, so this call accepts it and hides the list; the foreground count
  // stays at 2.
  typed(u"abbr", true);  // accepted
  EXPECT_EQ(desktop.foregroundCalls.size(), 2u);
  EXPECT_FALSE(list.isVisible());
  // Six calls in total over two showings: the second found the keys already held.
  EXPECT_EQ(desktop.registerCalls, 6);
  EXPECT_TRUE(desktop.hotkeys.empty());
  EXPECT_TRUE(desktop.atoms.empty());
}


// What a showing does, in order: the navigation keys are held before the caret is asked for (the
// caret may wait for the editor's echo) and so before anything can be seen; the list is placed
// and shown before its description is measured; an unchanged listing is not filled in again.
struct OrderDesktop : uitest::FakeDesktop {
  std::vector<std::string> events;
  std::string keysHeld() { return std::to_string(hotkeys.size()) + " keys held"; }
  std::optional<FocusedCaret> focusedCaret() override {
    events.push_back("caret asked, " + keysHeld() + ", list " + (visible(kMain) ? "shown" : "hidden"));
    return FakeDesktop::focusedCaret();
  }
  void setListRows(const std::vector<std::u16string>& rows) override {
    events.push_back("rows " + std::to_string(rows.size()));
    FakeDesktop::setListRows(rows);
  }
  Size setPopupLabel(const std::u16string& text) override {
    events.push_back("label " + utf16ToUtf8(text));
    return FakeDesktop::setPopupLabel(text);
  }
  void showProgramWindow(WindowHandle w, bool v) override {
    if (v && w == kMain)
      events.push_back("list shown at " + std::to_string(rect(w).left) + "," + std::to_string(rect(w).top) + ", " +
                       keysHeld());
    if (v && w == kPopup) events.push_back("popup shown");
    FakeDesktop::showProgramWindow(w, v);
  }
};
struct ShowingOrderTest : ListFixture<OrderDesktop> {};

TEST_F(ShowingOrderTest, KeysBeforeTheCaretListBeforeItsDescriptionAndNoRefillOfTheSameRows) {
  desktop.caret = {30, 10};  // in the focus window at (100, 200): the list goes to (130, 230)
  typed(u"", false);         // every name, as after "<"
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"rows 5", "caret asked, 6 keys held, list hidden",
                                                      "list shown at 130,230, 6 keys held", "label anchor",
                                                      "popup shown"}));
  // Moves off the first row, so that the later check for selection 0 shows the reopened list
  // really resets it.
  list.listMoveDown();
  EXPECT_EQ(desktop.listSelection, 1);

  // Closed, then the same listing again: the list box keeps its rows, the selection is the first.
  list.hide();
  EXPECT_TRUE(desktop.hotkeys.empty());
  desktop.events.clear();
  desktop.caret = {40, 10};
  typed(u"", false);
  // No "rows" entry this time, since the box still holds the same five names. The caret moved 10
  // pixels right, hence 140.
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"caret asked, 6 keys held, list hidden",
                                                      "list shown at 140,230, 6 keys held", "label anchor",
                                                      "popup shown"}));
  EXPECT_EQ(desktop.listRows, (Rows{u"a", u"abbr", u"address", u"b", u"br"}));
  EXPECT_EQ(desktop.listSelection, 0);

  // Another listing while shown fills the box; the keys stay registered, once.
  desktop.events.clear();
  typed(u"ab", true);
  // No "list shown" entry either: the window is already visible, so just its rows and description
  // change.
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"rows 1", "caret asked, 6 keys held, list shown",
                                                      "label abbreviation", "popup shown"}));
  EXPECT_EQ(desktop.listRows, Rows{u"abbr"});
  // Six for each of the two showings that began hidden, and none for this refilter.
  EXPECT_EQ(desktop.registerCalls, 12);
}

}  // namespace
}  // namespace tlw
