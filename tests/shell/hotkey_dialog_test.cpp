#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "core/text.h"
#include "rig/parts.h"

namespace tlw {
namespace {

using test::ShellParts;

// Finds a row by its text, so tests do not depend on positions in the list. ADD_FAILURE is used
// because the ASSERT macros cannot stand in a function that returns a value; the -1 that follows
// also means "no row selected" to the dialog.
int rowOf(const std::u16string& text) {
  const auto& rows = hotkeyDialogRows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].text == text) return static_cast<int>(i);
  ADD_FAILURE() << "no row " << utf16ToUtf8(text);
  return -1;
}

struct DialogParts : ShellParts {
  // Registers the default hotkeys first, so that a test can see an old combination disappear and a
  // new one take its place.
  DialogParts() { hotkeys.setHotkey(); }
};

TEST(HotkeyDialog, RowsCarryTheirKeys) {
  const auto& rows = hotkeyDialogRows();
  // This must stop the test when it fails, as the checks below use fixed indices up to 73.
  ASSERT_EQ(rows.size(), 74u);
  std::set<int> keys;
  for (const auto& r : rows) keys.insert(r.key);
  EXPECT_EQ(keys.size(), 74u);  // no key offered twice
  struct Expect {
    std::size_t index;
    std::u16string text;
    int key;
  };
  // Samples the edges of each run of rows. The F keys, for instance, go from row 50 with code 112
  // to row 65 with code 127, one code per row.
  for (const Expect& e : {Expect{0, u"A", 65}, Expect{25, u"Z", 90}, Expect{26, u"スペース", 32},
                          Expect{27, u"アプリケーションキー", 93}, Expect{36, u"\\", 220},
                          Expect{39, u"\\(バックスラッシュ)", 226}, Expect{40, u"0", 48}, Expect{49, u"9", 57},
                          Expect{50, u"F1", 112}, Expect{65, u"F16", 127}, Expect{66, u"Insert", 45},
                          Expect{68, u"変換", 28}, Expect{72, u"Caps Lock", 240},
                          Expect{73, u"カタカナ/ひらがな/ローマ字 ", 242}}) {
    EXPECT_EQ(rows[e.index].text, e.text) << e.index;
    EXPECT_EQ(rows[e.index].key, e.key) << e.index;
  }
}

TEST(HotkeyDialog, OpensWithItsControlsAndTheModeCaption) {
  DialogParts p;
  p.dialog.open(2);
  ASSERT_TRUE(p.desktop.isHotkeyDialogOpen());
  const HotkeyDialogView& v = p.desktop.dialogView();
  EXPECT_EQ(v.caption, u"Tagloomweaver");
  EXPECT_EQ(v.label, u"ホットキー変更");
  EXPECT_EQ(v.checkLabels, (std::vector<std::u16string>{u"Shift", u"Controll", u"Alt", u"Windows"}));
  // Asserted because the loop below uses the same index on the dialog's own row list.
  ASSERT_EQ(v.comboRows.size(), 74u);
  for (std::size_t i = 0; i < v.comboRows.size(); ++i) EXPECT_EQ(v.comboRows[i], hotkeyDialogRows()[i].text);
  EXPECT_EQ(v.comboSelection, 0);
  EXPECT_EQ(v.changeLabel, u"変更");
  EXPECT_EQ(v.cancelLabel, u"キャンセル");
  // The view starts with a general label, and the caption of the mode then takes its place on the
  // open dialog.
  EXPECT_EQ(p.desktop.dialogLabel(), u"属性一覧表示のホットキー");
  EXPECT_EQ(p.dialog.changeMode(), 2);
}

TEST(HotkeyDialog, ModeCaptions) {
  DialogParts p;
  p.dialog.open(1);
  EXPECT_EQ(p.desktop.dialogLabel(), u"スタイルシート表示のホットキー");
  // Changing the mode relabels the dialog while it is open, without opening it again.
  p.dialog.setChangeMode(3);
  EXPECT_EQ(p.desktop.dialogLabel(), u"補完OnOffのホットキー");
  p.dialog.setChangeMode(7);  // no caption of its own: the last one stays
  EXPECT_EQ(p.desktop.dialogLabel(), u"補完OnOffのホットキー");
  EXPECT_EQ(p.dialog.changeMode(), 7);
}

TEST(HotkeyDialog, AltF5ForTheAttributeList) {
  DialogParts p;
  p.dialog.open(2);
  // Boxes are numbered as their labels are listed: 0 Shift, 1 Control, 2 Alt, 3 Windows. This is
  // not the order of their mask values.
  p.desktop.setDialogCheck(2, true);  // Alt
  p.desktop.setDialogComboSelection(rowOf(u"F5"));
  p.desktop.answerNextMessageBox(MessageBoxResult::Yes);
  // Button 1 is the change button and button 2 is cancel.
  p.desktop.clickDialog(1);

  ASSERT_EQ(p.desktop.messageBoxes().size(), 1u);
  const sim::MessageBoxRecord& box = p.desktop.messageBoxes()[0];
  EXPECT_EQ(box.text, u"ホットキーを変更してよろしいですか？");
  EXPECT_EQ(box.title, u"Tagloomweaver");
  EXPECT_EQ(box.icon, MessageBoxIcon::None);
  EXPECT_EQ(box.buttons, MessageBoxButtons::YesNo);

  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyModifiers, 1);
  // F1 is 112, so F5 is 116.
  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyKey, 116);
  EXPECT_TRUE(p.desktop.findHotkey(1, 116).has_value());
  // The former Alt+A must be released, or both combinations would stay registered.
  EXPECT_FALSE(p.desktop.findHotkey(1, 'A').has_value());
  EXPECT_FALSE(p.desktop.isHotkeyDialogOpen());
}

// Shift adds 4, Control 2, Alt 1 and Windows 8, so boxes 0 and 1 give 6 and all four give 15. No
// box at all is accepted too and registers the bare key with mask 0.
TEST(HotkeyDialog, MaskAddsEveryCheckedBox) {
  struct Case {
    std::vector<int> boxes;
    std::int32_t mask;
  };
  for (const Case& c : {Case{{}, 0}, Case{{0}, 4}, Case{{1}, 2}, Case{{3}, 8}, Case{{0, 1}, 6}, Case{{0, 1, 2, 3}, 15}}) {
    DialogParts p;
    p.dialog.open(1);
    for (int b : c.boxes) p.desktop.setDialogCheck(b, true);
    p.desktop.answerNextMessageBox(MessageBoxResult::Yes);
    p.desktop.clickDialog(1);
    EXPECT_EQ(p.hotkeys.settings().cssHotkeyModifiers, c.mask);
    EXPECT_EQ(p.hotkeys.settings().cssHotkeyKey, 65);  // row "A", selected from the start
    EXPECT_TRUE(p.desktop.findHotkey(static_cast<std::uint32_t>(c.mask), 65).has_value());
  }
}

TEST(HotkeyDialog, OnOffKeyIsChangedForMode3) {
  DialogParts p;
  p.dialog.open(3);
  p.desktop.setDialogCheck(1, true);
  p.desktop.setDialogComboSelection(rowOf(u"変換"));
  p.desktop.answerNextMessageBox(MessageBoxResult::Yes);
  p.desktop.clickDialog(1);
  EXPECT_EQ(p.hotkeys.settings().onOffHotkeyModifiers, 2);
  EXPECT_EQ(p.hotkeys.settings().onOffHotkeyKey, 28);
}

// Answering No changes neither the settings nor the input in the dialog. The second click
// therefore needs only a new answer and applies the same choice, Shift (4) with Z (90).
TEST(HotkeyDialog, AnsweringNoKeepsTheDialogAndAsksAgain) {
  DialogParts p;
  p.dialog.open(1);
  p.desktop.setDialogCheck(0, true);
  p.desktop.setDialogComboSelection(rowOf(u"Z"));
  p.desktop.answerNextMessageBox(MessageBoxResult::No);
  p.desktop.clickDialog(1);
  EXPECT_TRUE(p.desktop.isHotkeyDialogOpen());
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyModifiers, 1);
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyKey, 83);

  p.desktop.answerNextMessageBox(MessageBoxResult::Yes);
  p.desktop.clickDialog(1);
  EXPECT_EQ(p.desktop.messageBoxes().size(), 2u);
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyModifiers, 4);
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyKey, 90);
  EXPECT_FALSE(p.desktop.isHotkeyDialogOpen());
}

TEST(HotkeyDialog, EditedTextThatNamesNoRowRegistersNothing) {
  DialogParts p;
  p.dialog.open(2);
  // -1 stands for text typed into the combo box that matches no row.
  p.desktop.setDialogComboSelection(-1);
  const auto before = p.desktop.hotkeys().size();
  p.desktop.clickDialog(1);
  // The refusal comes before any confirmation, so there is one box with just an OK button and no
  // answer has to be queued.
  ASSERT_EQ(p.desktop.messageBoxes().size(), 1u);
  EXPECT_EQ(p.desktop.messageBoxes()[0].text, u"キーを一覧から選んでください。");
  EXPECT_EQ(p.desktop.messageBoxes()[0].buttons, MessageBoxButtons::Ok);
  EXPECT_TRUE(p.desktop.isHotkeyDialogOpen());
  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyKey, 65);
  EXPECT_EQ(p.desktop.hotkeys().size(), before);

  // Picking a row afterwards works as usual.
  p.desktop.setDialogComboSelection(rowOf(u"@"));
  p.desktop.answerNextMessageBox(MessageBoxResult::Yes);
  p.desktop.clickDialog(1);
  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyKey, 192);
}

TEST(HotkeyDialog, WithoutAModeItFailsAndCloses) {
  DialogParts p;
  p.dialog.open(0);
  p.desktop.answerNextMessageBox(MessageBoxResult::Yes);
  p.desktop.clickDialog(1);
  // The confirmation is still asked without a valid mode, so the failure message is the second
  // box.
  ASSERT_EQ(p.desktop.messageBoxes().size(), 2u);
  const sim::MessageBoxRecord& box = p.desktop.messageBoxes()[1];
  EXPECT_EQ(box.text, u"失敗しました");
  EXPECT_EQ(box.title, u"Tagloomweaver");
  EXPECT_EQ(box.icon, MessageBoxIcon::Warning);
  EXPECT_EQ(box.buttons, MessageBoxButtons::Ok);
  EXPECT_FALSE(p.desktop.isHotkeyDialogOpen());
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyKey, 83);
  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyKey, 65);
  EXPECT_EQ(p.hotkeys.settings().onOffHotkeyKey, 90);
}

TEST(HotkeyDialog, CancelClosesWithoutAChange) {
  DialogParts p;
  p.dialog.open(1);
  p.desktop.setDialogCheck(3, true);
  p.desktop.clickDialog(2);
  EXPECT_FALSE(p.desktop.isHotkeyDialogOpen());
  EXPECT_TRUE(p.desktop.messageBoxes().empty());
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyModifiers, 1);
  // Opened again, it starts afresh.
  p.dialog.open(1);
  EXPECT_FALSE(p.desktop.readHotkeyDialog()->checks[3]);
  EXPECT_EQ(p.desktop.readHotkeyDialog()->comboSelection, 0);
}

TEST(HotkeyDialog, OpeningAgainKeepsTheSettingsAndChangesOnlyTheMode) {
  DialogParts p;
  p.dialog.open(1);
  p.desktop.setDialogCheck(1, true);
  p.desktop.setDialogComboSelection(rowOf(u"F12"));
  p.menuController.click(kMnuHotkeyAttribute);
  EXPECT_TRUE(p.desktop.isHotkeyDialogOpen());
  EXPECT_EQ(p.dialog.changeMode(), 2);
  EXPECT_EQ(p.desktop.dialogLabel(), u"属性一覧表示のホットキー");
  EXPECT_TRUE(p.desktop.readHotkeyDialog()->checks[1]);
  EXPECT_EQ(p.desktop.readHotkeyDialog()->comboSelection, rowOf(u"F12"));

  p.desktop.answerNextMessageBox(MessageBoxResult::Yes);
  p.desktop.clickDialog(1);
  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyModifiers, 2);
  EXPECT_EQ(p.hotkeys.settings().attributeHotkeyKey, 123);
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyKey, 83);
}

// A desktop whose message box runs something of the program while it is up, as a modal box lets
// the tray menu and timers run.
struct BusyBoxDesktop : sim::SimDesktop {
  using sim::SimDesktop::SimDesktop;
  std::function<void()> whileBoxIsUp;
  MessageBoxResult askUser(const std::u16string& text, const std::u16string& title, MessageBoxIcon icon,
                              MessageBoxButtons buttons) override {
    if (whileBoxIsUp) std::exchange(whileBoxIsUp, nullptr)();
    return sim::SimDesktop::askUser(text, title, icon, buttons);
  }
};

TEST(HotkeyDialog, ClosedWhileTheConfirmationIsUpChangesNothing) {
  test::ShellPartsOn<BusyBoxDesktop> p;
  // DialogParts does this in its constructor, but this test needs its own desktop type and so has
  // to register the hotkeys itself.
  p.hotkeys.setHotkey();
  p.dialog.open(1);
  p.desktop.setDialogCheck(1, true);
  p.desktop.whileBoxIsUp = [&p] { p.dialog.close(); };  // what shut-down does
  // The Yes arrives after the dialog has closed, so it must count for nothing: Alt+S stays in the
  // settings and on the desktop.
  p.desktop.answerNextMessageBox(MessageBoxResult::Yes);
  p.desktop.clickDialog(1);
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyModifiers, 1);
  EXPECT_EQ(p.hotkeys.settings().cssHotkeyKey, 83);
  EXPECT_TRUE(p.desktop.findHotkey(1, 'S').has_value());
  EXPECT_EQ(p.desktop.messageBoxes().size(), 1u);  // no failure message either
}

}  // namespace
}  // namespace tlw
