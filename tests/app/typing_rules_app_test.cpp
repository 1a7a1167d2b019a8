// What counts as the typed text: shortcuts are not characters, a ">" closes only a name a "<"
// began, quotes the program writes are quotes, a line break ends the context, and with the
// CapsLock option names typed in capitals complete in capitals. The basic fixture's elements:
// !---->, !DOCTYPE html, a, abbr, address, b, br, div, input, p, table.
#include <functional>

#include "sim/scenario.h"

namespace tlw::sim {
namespace {

using Step = std::function<void(Scenario&)>;

Step typed(std::u16string text) {
  return [text](Scenario& s) { s.type(text); };
}
Step key(std::uint8_t vk) {
  return [vk](Scenario& s) { s.press(vk); };
}
Step chord(std::uint8_t modifier, std::uint8_t vk) {
  return [modifier, vk](Scenario& s) { s.chord({modifier}, vk); };
}
Step listShown(bool shown) {
  return [shown](Scenario& s) { EXPECT_EQ(s.listVisible(), shown) << "list shown"; };
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::u16string expected;  // the editor's text, "|" at the caret
};

void run(const Case& c, ScenarioOptions options = {}) {
  SCOPED_TRACE(c.name);
  Scenario s(options);
  for (const Step& step : c.steps) step(s);
  s.settle();
  EXPECT_EQ(s.textWithCaret(), c.expected);
}

TEST(TypingRulesApp, KeysWithCtrlOrAltAreShortcutsNotCharacters) {
  const Case cases[] = {
      // Shortcuts that leave the text as it was: the typed text stays, the list with it.
      {"Ctrl+B", {typed(u"<"), chord(vk::Control, 'B'), listShown(true), typed(u">")}, u"<>|"},
      {"Alt+B", {typed(u"<"), chord(vk::Menu, 'B'), listShown(true), typed(u">")}, u"<>|"},
      {"Ctrl+S in a name", {typed(u"<p"), chord(vk::Control, 'S'), typed(u">")}, u"<p>|</p>"},
      {"Ctrl+C in a name", {typed(u"<b"), chord(vk::Control, 'C'), typed(u">")}, u"<b>|</b>"},
      {"Ctrl+S after an attribute",
       {typed(u"<a href=\"x\""), chord(vk::Control, 'S'), typed(u">")},
       u"<a href=\"x\">|</a>"},
      // Shortcuts that change the text out of sight end the context as a click does.
      {"Ctrl+A, Backspace, Enter",
       {typed(u"abc <"), chord(vk::Control, 'A'), listShown(false), key(vk::Back), key(vk::Return)},
       u"\n|"},
      {"Ctrl+V of a name, then Enter",
       {[](Scenario& s) { s.desktop.userCopies(u"strong"); }, typed(u"<"), chord(vk::Control, 'V'), listShown(false),
        key(vk::Return)},
       u"<strong\n|"},
      {"Ctrl+X", {typed(u"<p"), chord(vk::Control, 'X'), listShown(false), typed(u">")}, u"<p>|"},
      {"Ctrl+Z", {typed(u"<di"), chord(vk::Control, 'Z'), listShown(false), typed(u">")}, u"<di>|"},
      {"Ctrl+Y", {typed(u"<di"), chord(vk::Control, 'Y'), listShown(false), typed(u">")}, u"<di>|"},
      {"Ctrl+Backspace", {typed(u"<di"), chord(vk::Control, vk::Back), listShown(false), typed(u">")}, u"<di>|"},
      {"Ctrl+Delete", {typed(u"<di"), chord(vk::Control, vk::Delete), listShown(false), typed(u">")}, u"<di>|"},
      {"Alt+Backspace", {typed(u"<di"), chord(vk::Menu, vk::Back), listShown(false), typed(u">")}, u"<di>|"},
      {"Ctrl+Shift+V is a paste too",
       {typed(u"<di"), [](Scenario& s) { s.chord({vk::Control, vk::Shift}, 'V'); }, listShown(false), typed(u">")},
       u"<di>|"},
  };
  for (const Case& c : cases) run(c);
}

TEST(TypingRulesApp, OnlyANameThatALessThanBeganIsClosed) {
  const Case cases[] = {
      {"selector on a new line", {typed(u"x\nul>li {")}, u"x\nul>li {|"},
      {"arrow after Tab", {typed(u"\ta>b")}, u"\ta>b|"},
      {"word after Enter", {typed(u"x\np>")}, u"x\np>|"},
      {"word at the start", {typed(u"p>")}, u"p>|"},
      {"after a space outside a tag", {typed(u"<p>x a>b")}, u"<p>x a>b|</p>"},
      {"after the < was deleted",
       {typed(u"<di"), key(vk::Back), key(vk::Back), key(vk::Back), listShown(false), typed(u"p>")},
       u"p>|"},
      {"after an unknown name and Enter", {typed(u"<xyz\np>")}, u"<xyz\np>|"},
      {"after a space in an unknown tag", {typed(u"<ab p>")}, u"<ab p>|"},
      {"after Tab in a name", {typed(u"<xy\tp>")}, u"<xy\tp>|"},
      // Still closed: a name typed after "<", also after "</" was taken back to "<".
      {"a typed name", {typed(u"<p>")}, u"<p>|</p>"},
      {"the / taken back", {typed(u"</"), key(vk::Back), typed(u"p>")}, u"<p>|</p>"},
      {"a start tag over two lines",
       {typed(u"<tab"), key(vk::Return), key(vk::Return), typed(u"border=\"1\">")},
       u"<table\nborder=\"1\">|</table>"},
  };
  for (const Case& c : cases) run(c);
}

TEST(TypingRulesApp, AGreaterThanBetweenQuotesIsPartOfTheValue) {
  const Case cases[] = {
      // The caret lands between the quotes of title="" written by the program.
      {"quotes the program wrote, End, >",
       {typed(u"<a t"), key(vk::Return), typed(u"a>b"), listShown(false), key(vk::End), typed(u">")},
       u"<a title=\"a>b\">|</a>"},
      {"Right steps over the closing quote",
       {typed(u"<a t"), key(vk::Return), typed(u"x"), key(vk::Right), typed(u">")},
       u"<a title=\"x\">|</a>"},
      {"quotes typed by hand", {typed(u"<a href=\"x>y\">")}, u"<a href=\"x>y\">|</a>"},
      {"single quotes typed by hand", {typed(u"<a href='x>y'>")}, u"<a href='x>y'>|</a>"},
      {"a space inside the value opens no list",
       {typed(u"<a t"), key(vk::Return), typed(u"x "), listShown(false), typed(u"y"), key(vk::End), typed(u">")},
       u"<a title=\"x y\">|</a>"},
  };
  for (const Case& c : cases) run(c);
}

TEST(TypingRulesApp, ALineBreakWithTheListOpenEndsTheContext) {
  const std::pair<const char*, std::u16string> choices[] = {
      {"BRCheck=0", u"<br>"}, {"BRCheck=1", u"<BR>"}, {"BRCheck=2", u"<br>\n"}, {"BRCheck=3", u"<BR>\n"},
      // No line-break text: Shift+Enter is the editor's own line break.
      {"BRCheck=4", u"\n"}};
  for (const auto& [ini, text] : choices) {
    ScenarioOptions options;
    options.ini = std::string("[Tagloomweaver]\r\n") + ini + "\r\n";
    Case c{ini,
           {typed(u"<d"), listShown(true), [](Scenario& s) { s.chord({vk::Shift}, vk::Return); },
            [](Scenario& s) {
              s.settle();
              EXPECT_FALSE(s.listVisible());
              EXPECT_FALSE(s.popupVisible());
            },
            key(vk::Return)},
           u"<d" + text + u"\n|"};
    run(c, options);
  }
}

TEST(TypingRulesApp, WithTheCapsLockOptionNamesTypedInCapitalsCompleteInCapitals) {
  ScenarioOptions on;
  on.ini = "[Tagloomweaver]\r\nCapsLock=1\r\n";
  // Caps Lock on the keyboard: the keys of "<p>" type "<P>", and those of "<P>" (with Shift) "<p>".
  const Step capsLock = key(vk::Capital);
  const Case cases[] = {
      {"<P>", {capsLock, typed(u"<p>")}, u"<P>|</P>"},
      {"<D lists the d names, the choice in capitals",
       {capsLock, typed(u"<d"),
        [](Scenario& s) { EXPECT_EQ(s.listRows(), (std::vector<std::u16string>{u"div"})); }, key(vk::Return),
        typed(u">")},
       u"<DIV>|</DIV>"},
      {"an attribute after a name in capitals",
       {capsLock, typed(u"<a "), key(vk::Return)},
       u"<A HREF=\"|\""},
      {"small letters typed with Shift stay small", {capsLock, typed(u"<P>")}, u"<p>|</p>"},
  };
  for (const Case& c : cases) run(c, on);
  // With the option off a name in capitals is no name, as before.
  run({"option off", {typed(u"<P>")}, u"<P>|"});
}

}  // namespace
}  // namespace tlw::sim
