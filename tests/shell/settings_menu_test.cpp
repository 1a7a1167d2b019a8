#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/text.h"
#include "rig/parts.h"

namespace tlw {
namespace {

using test::Parts;
using sim::mod::Shift;

// One line per entry: indentation for depth, then caption and marks.
void flatten(const std::vector<MenuEntry>& entries, int depth, std::vector<std::string>& out) {
  // Depth first, with a parent's line pushed before its children, so the position in out is the
  // position on screen and tests can index it. The marks are appended in a fixed order: a grey,
  // checked radio item ends in " (radio) [x] (grey)".
  for (const MenuEntry& e : entries) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    line += utf16ToUtf8(e.caption);
    if (!e.children.empty()) line += " >";
    if (e.radio) line += " (radio)";
    if (e.checked) line += " [x]";
    if (!e.enabled) line += " (grey)";
    if (!e.visible) line += " (hidden)";
    out.push_back(line);
    flatten(e.children, depth + 1, out);
  }
}

std::vector<std::string> shown(const SettingsMenuController& c) {
  std::vector<std::string> out;
  flatten(c.build(), 0, out);
  return out;
}

// A missing caption records a failure but does not stop the test: 0 comes back, the id that
// sub-menus and the separator carry.
int idOf(const SettingsMenuController& c, const std::u16string& caption) {
  auto id = sim::SimDesktop::findMenuId(c.build(), caption);
  EXPECT_TRUE(id.has_value()) << utf16ToUtf8(caption);
  return id.value_or(0);
}

void clickCaption(Parts& p, const std::u16string& caption) { p.menuController.click(idOf(p.menuController, caption)); }

TEST(SettingsMenu, ShowsEveryItemInOrderWithItsInitialMarks) {
  Parts p;
  const std::vector<std::string> expected = {
      "貼り付け方法 >",
      "  Controll + V (radio) [x]",
      "  Shift + Insert (radio)",
      "  Alt + E + P (radio)",
      "リスト表示位置 >",
      "  キャレット位置 (radio) [x]",
      "  マウスカーソル位置 (radio)",
      "ホットキー設定 >",
      "  スタイルシート",
      "  属性一覧",
      "  補完OnOff",
      "<br>の補完 >",
      "  <br> (radio) [x]",
      "  <BR> (radio)",
      "  <br> + 改行 (radio)",
      "  <BR> + 改行 (radio)",
      "  補完を行わない (radio)",
      "CapsLock",
      "タグを閉じる [x]",
      "挟み込み [x]",
      "全角の時は補完しない",
      "Windows の起動時に開始",
      "このアプリケーションで使わない (grey)",
      "使わないアプリケーション >",
      "  (なし) (grey)",
      "-",
      "補完OFF",
      "終了",
  };
  EXPECT_EQ(shown(p.menuController), expected);

  // Every item that does something has an id of its own; sub-menus and the separator have none.
  std::vector<int> ids;
  std::function<void(const std::vector<MenuEntry>&)> collect = [&](const std::vector<MenuEntry>& es) {
    for (const MenuEntry& e : es) {
      if (e.children.empty() && e.caption != u"-") {
        EXPECT_NE(e.id, 0) << utf16ToUtf8(e.caption);
        ids.push_back(e.id);
      } else {
        EXPECT_EQ(e.id, 0) << utf16ToUtf8(e.caption);
      }
      collect(e.children);
    }
  };
  collect(p.menuController.build());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(ids.size(), 22u);
}

TEST(SettingsMenu, ShowsTheMarksAsTheyAreNow) {
  Parts p;
  p.typing.setCompletionOff(true);
  p.options.wrapPaste = false;
  p.menuController.setWrapPasteAvailable(false);  // insert.dat failed
  const auto lines = shown(p.menuController);
  EXPECT_EQ(lines[19], "挟み込み (grey)");
  EXPECT_EQ(lines[26], "補完OFF [x]");
}

// The captions to click in turn and what must then be checked, paste method first and list
// position second.
struct GroupCase {
  std::vector<std::u16string> clicks;
  std::vector<std::u16string> checkedAfter;  // within the paste and list-position groups
};

// Found by GoogleTest through the argument's namespace; it names a failing case by its clicks
// instead of dumping the bytes of the struct.
void PrintTo(const GroupCase& c, std::ostream* os) {
  for (const auto& s : c.clicks) *os << utf16ToUtf8(s) << "; ";
}

class ChoiceGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ChoiceGroups, KeepExactlyOneItemChecked) {
  Parts p;
  for (const auto& caption : GetParam().clicks) clickCaption(p, caption);
  // The checked line break comes last and is cut off by the resize. Were fewer than two items
  // checked, the resize would pad with an empty caption and the comparison would still fail.
  std::vector<std::u16string> got = p.checkedMenuItems(true);
  // The line-break group is not part of these cases.
  got.resize(2);
  EXPECT_EQ(got, GetParam().checkedAfter);
}

// A group that is not clicked keeps its initial item, so each case also shows that a choice in one
// group leaves the other alone. The third case goes away from the default and back.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ChoiceGroups,
    ::testing::Values(GroupCase{{u"Shift + Insert", u"Shift + Insert"}, {u"Shift + Insert", u"キャレット位置"}},
                      GroupCase{{u"Alt + E + P"}, {u"Alt + E + P", u"キャレット位置"}},
                      GroupCase{{u"Alt + E + P", u"Controll + V"}, {u"Controll + V", u"キャレット位置"}},
                      GroupCase{{u"マウスカーソル位置"}, {u"Controll + V", u"マウスカーソル位置"}},
                      GroupCase{{u"マウスカーソル位置", u"Shift + Insert", u"キャレット位置"},
                                {u"Shift + Insert", u"キャレット位置"}}));

// Shift+Enter is held exactly while a line-break text is chosen.
TEST(SettingsMenu, LineBreakHotkeyFollowsTheChoice) {
  Parts p;
  p.hotkeys.setBRHotkey();  // start-up with "<br>"
  const auto registered = [&p] { return p.desktop.findHotkey(Shift, sim::vk::Return).has_value(); };
  // Sums references rather than counting atoms: a second registration without a matching release
  // shows up as 2, even though there is still one atom of that name.
  const auto brAtoms = [&p] {
    int n = 0;
    for (const auto& a : p.desktop.atoms()) n += a.name == "HOTKEY_BR" ? a.references : 0;
    return n;
  };
  ASSERT_TRUE(registered());

  struct Step {
    std::u16string click;
    bool registeredAfter;
    std::u16string text;
  };
  // Repeated choices are deliberate. Choosing no completion twice must not release the hotkey a
  // second time, and choosing "<br>" twice must not take a second reference.
  const Step steps[] = {
      {u"<BR>", true, u"<BR>"},
      {u"補完を行わない", false, u""},
      {u"補完を行わない", false, u""},
      {u"<BR> + 改行", true, u"<BR>\r\n"},
      {u"<br>", true, u"<br>"},
      {u"<br>", true, u"<br>"},
      {u"<br> + 改行", true, u"<br>\r\n"},
  };
  for (const Step& s : steps) {
    clickCaption(p, s.click);
    SCOPED_TRACE(utf16ToUtf8(s.click));
    EXPECT_EQ(registered(), s.registeredAfter);
    EXPECT_EQ(brAtoms(), s.registeredAfter ? 1 : 0);
    EXPECT_EQ(lineBreakText(p.options.lineBreak), s.text);
    // Paste method, list position and exactly one line break.
    EXPECT_EQ(p.checkedMenuItems(true).size(), 3u);
  }
  // findHotkey would be satisfied by several registrations, so they are counted here. The last
  // step chose a text, hence exactly one.
  int shiftReturn = 0;
  for (const auto& h : p.desktop.hotkeys()) shiftReturn += (h.modifiers == Shift && h.vk == sim::vk::Return) ? 1 : 0;
  EXPECT_EQ(shiftReturn, 1);
  // The streamed front() is evaluated only when the expectation fails, which means the list is not
  // empty.
  EXPECT_TRUE(p.desktop.faults().empty()) << p.desktop.faults().front();
}

// The Applications key is held for wrap paste exactly while "挟み込み" is checked.
TEST(SettingsMenu, WrapPasteHotkeyFollowsItsCheckMark) {
  Parts p;
  p.hotkeys.setHotkey();  // start-up, the option checked
  const auto registered = [&p] { return p.desktop.findHotkey(0, sim::vk::Apps).has_value(); };
  ASSERT_TRUE(registered());

  clickCaption(p, u"挟み込み");
  EXPECT_FALSE(p.options.wrapPaste);
  EXPECT_FALSE(registered());
  // Switching off must give back the atom as well as the key.
  EXPECT_FALSE(p.desktop.findAtom("HOTKEY_EXCHANGE").has_value());

  clickCaption(p, u"挟み込み");
  EXPECT_TRUE(p.options.wrapPaste);
  EXPECT_TRUE(registered());
  ASSERT_TRUE(p.desktop.findAtom("HOTKEY_EXCHANGE").has_value());
  EXPECT_EQ(p.desktop.findHotkey(0, sim::vk::Apps)->window, p.desktop.mainWindow());
  EXPECT_TRUE(p.desktop.faults().empty());
}

TEST(SettingsMenu, GreyedWrapPasteCannotBeSwitchedOn) {
  Parts p;
  p.options.wrapPaste = false;
  p.menuController.setWrapPasteAvailable(false);
  // Sent by id straight to the controller, so it is the controller itself that has to refuse, not
  // the menu display.
  p.menuController.click(kMnuTagInsert);
  EXPECT_FALSE(p.options.wrapPaste);
  EXPECT_FALSE(p.desktop.findHotkey(0, sim::vk::Apps).has_value());
}

TEST(SettingsMenu, OnOffOptionsTurnOver) {
  Parts p;
  clickCaption(p, u"CapsLock");
  EXPECT_TRUE(p.options.capsLock);
  EXPECT_TRUE(p.options.capsLock);
  clickCaption(p, u"CapsLock");
  EXPECT_FALSE(p.options.capsLock);
  EXPECT_FALSE(p.options.capsLock);

  // This option starts checked, so a single click clears it, while the other two start off.
  clickCaption(p, u"タグを閉じる");
  EXPECT_FALSE(p.options.closeTag);
  clickCaption(p, u"全角の時は補完しない");
  EXPECT_TRUE(p.options.fullWidthOff);
  clickCaption(p, u"全角の時は補完しない");
  EXPECT_FALSE(p.options.fullWidthOff);
}

TEST(SettingsMenu, CommandsReachTheirActions) {
  Parts p;
  std::vector<std::string> calls;
  p.menuController.setActions({[&](std::int16_t mode) { calls.push_back("dialog " + std::to_string(mode)); },
                               [&] { calls.push_back("onOff"); }, [&] { calls.push_back("end"); },
                               [] { return false; }, [&] { calls.push_back("start with Windows"); }, {}, {}});
  for (const char16_t* caption :
       {u"スタイルシート", u"属性一覧", u"補完OnOff", u"Windows の起動時に開始", u"補完OFF", u"終了"})
    clickCaption(p, caption);
  p.menuController.click(kMenuNone);  // dismissed: nothing
  p.menuController.click(9999);
  EXPECT_EQ(calls, (std::vector<std::string>{"dialog 1", "dialog 2", "dialog 3", "start with Windows", "onOff",
                                             "end"}));
}

}  // namespace
}  // namespace tlw
