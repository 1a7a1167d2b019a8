// The completion rules on the decision alone: spells go into the typing machine, and what it
// decides comes out (the text it would write, the caret moves, what the list shows). No desktop,
// no list window, no clipboard: every decision is taken as carried out in full, unless the case
// says the last paste was refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "completion/typing_machine.h"
#include "core/text.h"

namespace tlw {
namespace {

using Rows = std::vector<std::u16string>;

struct Entry {
  std::u16string name;
  std::u16string close;
  Rows rows;
};

TagDataList dictionary(const std::vector<Entry>& entries) {
  TagDataList dict;
  for (const Entry& e : entries) {
    dict.addNewElement(e.name, u"about " + e.name, e.close);
    for (const std::u16string& row : e.rows) dict.addNewTag(dict.getElementLength(), row, u"about " + row, u"");
  }
  return dict;
}

Dictionaries smallDictionaries() {
  Dictionaries d;
  d.tagLists[ModeElement] = dictionary({
      {u"a", u"</a>", {u"href=\"\"", u"style=\"\"", u"target=\"_blank\""}},
      {u"abbr", u"</abbr>", {u"title=\"\""}},
      {u"br", u"", {}},
      {u"p", u"</p>", {u"class=\"\"", u"style=\"\">"}},
      {u"!---->", u"", {}},
      {u"comment", u"\\n<!--\\n\\n-->", {}},
      {u"pre", u"</pre>", {}},
  });
  d.tagLists[ModeStyleSheet] = dictionary({
      {u"color:;", u"", {u"red", u"blue"}},
      {u"margin: ;", u"", {}},
  });
  d.tagLists[ModeAttribute] = dictionary({{u"id=\"\"", u"", {}}, {u"class=\"\"", u"", {}}});
  return d;
}

std::uint8_t listKeyOf(const std::u16string& name) {
  if (name == u"Up") return 38;
  if (name == u"Down") return 40;
  if (name == u"PageUp") return 33;
  if (name == u"PageDown") return 34;
  if (name == u"Enter") return 13;
  return 9;  // Tab
}

// What one decision asks for.
struct Edit {
  Edit(std::u16string w = {}, int l = 0, std::vector<std::int32_t> down = {}, std::vector<std::int32_t> back = {})
      : written(std::move(w)), lefts(l), seenAsDown(std::move(down)), givenBack(std::move(back)) {}
  std::u16string written;  // the pastes, in order
  int lefts;               // caret moves back
  std::vector<std::int32_t> seenAsDown;
  std::vector<std::int32_t> givenBack;  // list keys sent on to the window in front
};

Edit editOf(const Decision& d) {
  Edit e;
  for (const Effect& x : d.effects) {
    if (x.kind == Effect::Kind::Paste) e.written += x.text;
    if (x.kind == Effect::Kind::MoveLeft) e.lefts += x.count;
    if (x.kind == Effect::Kind::SeenAsDown) e.seenAsDown.push_back(x.count);
    if (x.kind == Effect::Kind::GiveBack) e.givenBack.push_back(x.count);
  }
  return e;
}

// Whether the list is shown after the decision, carried out in full.
bool shownAfter(const Decision& d, bool before) {
  for (const Effect& x : d.effects) {
    if (x.kind == Effect::Kind::ShowList) before = true;
    if (x.kind == Effect::Kind::HideList || x.kind == Effect::Kind::HideListWindow) before = false;
  }
  return before;
}

struct Machine {
  Dictionaries dictionaries = smallDictionaries();
  Options options;
  HotkeySettings hotkeys;
  TypingMachine machine{dictionaries, options, hotkeys};

  // Spells, hotkeys and moves as the program hands them on: "#css" and "#att" are the mode
  // hotkeys, "#down" the list's Down, "#off" completion switched off, "#leave" the user leaving;
  // "@Down", "@Enter" ... a list key whose hotkey message comes now.
  TypingDecision step(const std::u16string& s) {
    if (s.rfind(u"@", 0) == 0) return machine.listKey(listKeyOf(s.substr(1)));
    if (s == u"#down") {
      const TypingState& st = machine.state();
      machine.listReports(st.list.selection + 1, st.list.shown);
      return {};
    }
    if (machine.forcedListPending() && s.rfind(u"#", 0) != 0) take(machine.forcedShowList());
    if (s == u"#tick") return machine.forcedShowList();
    if (s == u"#css") return machine.showModeList(ModeStyleSheet);
    if (s == u"#att") return machine.showModeList(ModeAttribute);
    if (s == u"#off") return machine.setCompletionOff(true);
    if (s == u"#leave") return machine.leaveContext();
    return machine.checkSpell(s);
  }
  void take(const TypingDecision& d) {
    machine.carriedOut(d, Outcome{false, 0, shownAfter(d, machine.state().list.shown)});
  }
};

struct Case {
  const char* name;
  std::vector<std::u16string> spells;  // the last one's decision is the one looked at
  Edit edit;
  Rows rows;  // what the list holds afterwards
  int selection;
  bool shown;
  // Options
  bool closeTag = true;
  bool capsLock = false;
};

std::string describe(const Edit& e) {
  std::string keys;
  for (std::int32_t k : e.seenAsDown) keys += std::to_string(k) + " ";
  std::string back;
  for (std::int32_t k : e.givenBack) back += std::to_string(k) + " ";
  return "written \"" + utf16ToUtf8(e.written) + "\", " + std::to_string(e.lefts) + " lefts, down " + keys + ", back " +
         back;
}

const std::u16string kAll[] = {u"a", u"abbr", u"br", u"p", u"!---->", u"comment", u"pre"};
const Rows kAllNames(std::begin(kAll), std::end(kAll));

const Case kCases[] = {
    // Element lists.
    {"less-than lists every name", {u"<"}, {}, kAllNames, 0, true},
    {"letters narrow the names", {u"<", u"a"}, {}, {u"a", u"abbr"}, 0, true},
    {"no name left hides the list", {u"<", u"x"}, {}, {}, 0, false},
    {"decide writes the rest; a second showing of the name stays", {u"<", u"decide"}, {u"a"}, {u"a", u"abbr"}, 0, true},
    {"decide writes the rest of a name it accepts", {u"<", u"a", u"b", u"decide"}, {u"br"}, {u"abbr"}, 0, false},
    {"the accepted element's attributes come at the next tick", {u"<", u"a", u"b", u"decide", u"#tick"}, {},
     {u"title=\"\""}, 0, true},
    {"a moved selection is the one decided", {u"<", u"a", u"#down", u"decide"}, {u"bbr"}, {u"abbr"}, 0, false},
    // Tag closing.
    {"greater-than closes the typed name", {u"<", u"p", u">"}, {u"</p>", 4}, {u"p", u"pre"}, 0, false},
    {"greater-than closes the moved-to exact name", {u"<", u"p", u"#down", u">"}, {u"</pre>", 6}, {u"p", u"pre"}, 1, false},
    {"an element without close text writes nothing", {u"<", u"b", u"r", u">"}, {}, {u"br"}, 0, false},
    {"the close-tag option off writes nothing", {u"<", u"p", u">"}, {}, {u"p", u"pre"}, 0, false, false},
    {"a word no less-than began is not closed", {u"p", u">"}, {}, {}, -1, false},
    {"with Caps Lock the close text follows the capitals", {u"<", u"P", u">"}, {u"</P>", 4}, {u"p", u"pre"}, 0, false, true, true},
    // Attribute lists and quotes.
    {"a space after the name lists its attributes", {u"<", u"a", u" "}, {}, {u"href=\"\"", u"style=\"\"", u"target=\"_blank\""}, 0, true},
    {"an attribute's quote pair takes the caret between them", {u"<", u"a", u" ", u"decide"}, {u"href=\"\"", 1},
     {u"href=\"\""}, 0, false},
    {"greater-than between quotes is part of the value", {u"<", u"a", u" ", u"decide", u">"}, {}, {u"href=\"\""}, 0,
     false},
    {"the closing quote ends the value: greater-than closes", {u"<", u"a", u" ", u"decide", u"\"", u">"}, {u"</a>", 4},
     {u"href=\"\""}, 0, false},
    {"a typed quote opens a value", {u"<", u"a", u" ", u"x", u"=", u"'", u">"}, {}, {}, 0, false},
    {"an ending with quotes and bracket closes the tag", {u"<", u"p", u" ", u"#down", u"decide"}, {u"style=\"\"></p>", 6},
     {u"color:;", u"margin: ;"}, 0, true},
    {"the attribute hotkey lists the attributes", {u"<", u"a", u" ", u"#att"}, {{}, 0, {65}}, {u"id=\"\"", u"class=\"\""}, 0, true},
    // Style-sheet lists.
    {"the style-sheet hotkey lists the properties", {u"#css"}, {{}, 0, {83}}, {u"color:;", u"margin: ;"}, 0, true},
    {"a property with values goes between colon and semicolon", {u"#css", u"c", u"decide"}, {u"olor:;", 1}, {u"color:;"}, 0, false},
    {"its values come with the next key", {u"#css", u"c", u"decide", u"r"}, {}, {u"red"}, 0, true},
    {"colon space semicolon", {u"#css", u"m", u"decide"}, {u"argin: ;", 1}, {u"margin: ;"}, 0, false},
    // The line-break rule: a close text's escaped line breaks are written as line breaks, and the
    // comment puts the caret on its empty line.
    {"the comment lands on its empty line", {u"<", u"c", u"o", u"m", u"m", u"e", u"n", u"t", u">"},
     {u"\r\n<!--\r\n\r\n-->", 4}, {u"comment"}, 0, false},
    {"the comment entry goes back over its end", {u"<", u"!", u"decide"}, {u"---->", 3}, {u"!---->"}, 0, false},
    // Esc and leaving.
    {"Esc hides the list", {u"<", u"a", u"Esc"}, {}, {u"a", u"abbr"}, 0, false},
    {"after Esc letters open nothing", {u"<", u"a", u"Esc", u"b"}, {}, {u"a", u"abbr"}, 0, false},
    {"after Esc a new less-than lists again", {u"<", u"a", u"Esc", u"<"}, {}, kAllNames, 0, true},
    {"after Esc greater-than closes nothing", {u"<", u"p", u"Esc", u">"}, {}, {u"p", u"pre"}, 0, false},
    {"leaving hides the list", {u"<", u"a", u"#leave"}, {}, {u"a", u"abbr"}, 0, false},
    // Off.
    {"completion off opens no list", {u"#off", u"<", u"a"}, {}, {}, -1, false},
    {"completion off closes nothing", {u"#off", u"<", u"p", u">"}, {}, {}, -1, false},
    {"switching off hides the list", {u"<", u"a", u"#off"}, {}, {u"a", u"abbr"}, 0, false},
    // A list key whose hotkey message comes now: the list's while it is shown, given back once it
    // is gone (a key typed before it closed the list, the user left, Esc), whatever the key.
    {"a list key with the list shown is the list's", {u"<", u"a", u"@Enter"}, {}, {u"a", u"abbr"}, 0, true},
    {"a list key behind the key that closed the tag goes back", {u"<", u"p", u">", u"@Down"}, {{}, 0, {}, {40}},
     {u"p", u"pre"}, 0, false},
    {"a list key behind a letter that left no name goes back", {u"<", u"x", u"@Enter"}, {{}, 0, {}, {13}}, {}, 0,
     false},
    {"a list key after the user left goes back", {u"<", u"a", u"#leave", u"@Tab"}, {{}, 0, {}, {9}}, {u"a", u"abbr"},
     0, false},
    {"a list key after Esc goes back", {u"<", u"a", u"Esc", u"@PageUp"}, {{}, 0, {}, {33}}, {u"a", u"abbr"}, 0, false},
    {"a list key after a decide goes back", {u"<", u"a", u"b", u"decide", u"@PageDown"}, {{}, 0, {}, {34}},
     {u"abbr"}, 0, false},
};

TEST(DecisionTable, SpellsInEditAndListOut) {
  for (const Case& c : kCases) {
    Machine m;
    m.options.closeTag = c.closeTag;
    m.options.capsLock = c.capsLock;
    TypingDecision last;
    for (const std::u16string& s : c.spells) {
      last = m.step(s);
      m.take(last);
    }
    const Edit got = editOf(last);
    EXPECT_EQ(describe(got), describe(c.edit)) << c.name;
    const ListView& list = m.machine.state().list;
    EXPECT_EQ(list.rowList(), c.rows) << c.name;
    EXPECT_EQ(list.selection, c.selection) << c.name;
    EXPECT_EQ(list.shown, c.shown) << c.name;
  }
}

// The order within a decision is the order on the screen: the list goes before the close text is
// written, or after, exactly as the step says, and the caret moves follow their paste.
TEST(DecisionTable, EffectsComeInTheirOrder) {
  using K = Effect::Kind;
  auto kinds = [](const Decision& d) {
    std::vector<K> out;
    for (const Effect& e : d.effects) out.push_back(e.kind);
    return out;
  };
  Machine m;
  for (const char16_t* s : {u"<", u"p"}) m.take(m.step(s));
  EXPECT_EQ(kinds(m.step(u">")), (std::vector<K>{K::Paste, K::MoveLeft, K::HideList}));

  Machine d;
  d.take(d.step(u"<"));
  EXPECT_EQ(kinds(d.step(u"decide")),
            (std::vector<K>{K::HideListWindow, K::Paste, K::SetRows, K::SelectFirstRow, K::ShowList}));

  // Nothing shown, nothing to hide: a key with no list and no description decides nothing.
  Machine esc;
  for (const char16_t* s : {u"<", u"p", u"Esc"}) esc.take(esc.step(s));
  EXPECT_EQ(kinds(esc.step(u">")), std::vector<K>{});
  // The description left beside a list that a decide hid goes with the next hiding.
  Machine popup;
  for (const char16_t* s : {u"#css", u"c", u"decide"}) popup.take(popup.step(s));
  ASSERT_FALSE(popup.machine.state().list.shown);
  EXPECT_EQ(kinds(popup.step(u"Esc")), std::vector<K>{K::HideList});
}

// A refused paste: what would have followed from the text does not happen, in the list or in the
// state.
TEST(DecisionTable, ARefusedPasteLeavesWhatFollowsFromIt) {
  auto refuseFirstPaste = [](Machine& m, const TypingDecision& d, bool shownBefore) {
    std::size_t at = 0;
    while (at < d.effects.size() && d.effects[at].kind != Effect::Kind::Paste) ++at;
    ASSERT_LT(at, d.effects.size());
    // What the writer runs in place of the rest.
    bool shown = shownBefore;
    for (std::size_t i = 0; i < at; ++i)
      if (d.effects[i].kind == Effect::Kind::HideList || d.effects[i].kind == Effect::Kind::HideListWindow) shown = false;
    for (const Effect& e : d.ifRefused)
      if (e.kind == Effect::Kind::HideList) shown = false;
    m.machine.carriedOut(d, Outcome{true, at, shown});
  };

  // The attribute's quotes did not arrive: the caret is in no value, and the list stays hidden.
  Machine quote;
  for (const char16_t* s : {u"<", u"a", u" "}) quote.take(quote.step(s));
  refuseFirstPaste(quote, quote.step(u"decide"), true);
  EXPECT_FALSE(quote.machine.state().list.shown);
  EXPECT_EQ(quote.machine.state().quote, 0);

  // The style entry did not arrive: no style-sheet completion.
  Machine style;
  for (const char16_t* s : {u"<", u"a", u" ", u"#down"}) style.take(style.step(s));
  refuseFirstPaste(style, style.step(u"decide"), true);
  EXPECT_EQ(style.machine.state().completionMode, ModeElement);
  EXPECT_FALSE(style.machine.state().list.shown);

  // The "<" of a forced list did not arrive: no tag is open and no list shows.
  Machine forced;
  forced.machine.setMode(ModeElement);
  refuseFirstPaste(forced, forced.machine.forcedShowList(), false);
  EXPECT_FALSE(forced.machine.state().inTag);
  EXPECT_FALSE(forced.machine.state().list.shown);

  // The close text did not arrive: the list goes all the same.
  Machine close;
  for (const char16_t* s : {u"<", u"p"}) close.take(close.step(s));
  const TypingDecision d = close.step(u">");
  EXPECT_EQ(d.ifRefused.size(), 1u);
  refuseFirstPaste(close, d, true);
  EXPECT_FALSE(close.machine.state().list.shown);
}

}  // namespace
}  // namespace tlw
