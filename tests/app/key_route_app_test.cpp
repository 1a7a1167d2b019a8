// Where a key goes, as the route answers for one key with the list of "<a" shown: on to the typing
// machine, not for us (and why), or out of the completion's place; and what the answer left of the
// completion.
#include <functional>

#include "keyboard/spells.h"
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

constexpr std::uint32_t kHigh = 0x3000;

struct RouteCase {
  const char* name;
  std::function<void(Scenario&)> before;  // what changed since "<a" was typed
  std::u16string spell;
  bool ctrl;
  KeyGoes goes;
  const char* why;  // nullptr: none
  bool completionLeft;
};

const RouteCase kCases[] = {
    {"a letter goes to typing", {}, u"b", false, KeyGoes::ToTyping, nullptr, false},
    {"in another window a letter goes to typing, the old completion left", [](Scenario& s) {
       // Untold by the system, and asked before the list's timer asks.
       s.desktop.setWinEventsDelivered(false);
       s.desktop.userActivates(s.desktop.addEditor(u"WordPad").handle());
     }, u"b", false, KeyGoes::ToTyping, nullptr, true},
    {"Home jumps the caret", {}, tlw::spell::Home, false, KeyGoes::LeftContext, "caret", true},
    {"Ctrl with an arrow jumps the caret", {}, tlw::spell::ArrowLeft, true, KeyGoes::LeftContext, "caret", true},
    {"a plain arrow stays", {}, tlw::spell::ArrowLeft, false, KeyGoes::ToTyping, nullptr, false},
    {"a shortcut changed the text", {}, tlw::spell::EditShortcut, false, KeyGoes::LeftContext, "shortcut", true},
    {"Enter the editor got with the list shown", {}, tlw::spell::Return, false, KeyGoes::LeftContext, "line break", true},
    {"a click", {}, tlw::spell::MouseDown, false, KeyGoes::Noted, "mouse", true},
    {"a window above the program's level", [](Scenario& s) {
       // A process keeps its level for its life: the window that runs above is another one.
       s.desktop.setWinEventsDelivered(false);
       SimEditor& admin = s.desktop.addEditor(u"管理者: メモ帳");
       s.desktop.setIntegrityLevel(admin.handle(), kHigh);
       s.desktop.userActivates(admin.handle());
     }, u"b", false, KeyGoes::NotForUs, "elevated", true},
    {"an application switched off", [](Scenario& s) { s.chooseTrayMenu(u"notepad.exe で使わない"); }, u"b", false,
     KeyGoes::NotForUs, "application", true},
    {"a password field", [](Scenario& s) { s.editor().setPasswordFocus(true); }, u"b", false, KeyGoes::NotForUs,
     "application", true},
};

TEST(KeyRouteApp, OneAnswerPerKey) {
  for (const RouteCase& c : kCases) {
    Scenario s;
    s.type(u"<a");
    ASSERT_TRUE(s.listVisible()) << c.name;
    if (c.before) c.before(s);
    const KeyWay way = s.app->route.where(c.spell, c.ctrl, true, false);
    EXPECT_EQ(way.goes, c.goes) << c.name;
    EXPECT_EQ(way.why == nullptr ? std::string("none") : std::string(way.why),
              c.why == nullptr ? std::string("none") : std::string(c.why))
        << c.name;
    EXPECT_EQ(!s.app->typing.hasContext(), c.completionLeft) << c.name;
    EXPECT_EQ(s.listVisible(), !c.completionLeft) << c.name;
  }
}

}  // namespace
}  // namespace tlw::sim
