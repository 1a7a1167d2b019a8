// The simulated foreign editor: editing keys, paste methods, menu mode, copying, input delay.
#include <gtest/gtest.h>

#include "sim/sim_desktop.h"

namespace tlw::sim {
namespace {

void send(SimDesktop& d, std::uint8_t key, bool down, std::uint32_t extraFlags = 0) {
  d.keybdEvent(key, 0, (down ? 0 : keyflag::KeyUp) | extraFlags);
}
void sendTap(SimDesktop& d, std::uint8_t key) {
  send(d, key, true);
  send(d, key, false);
}

TEST(SimEditor, EditingKeysActLikeAnEditControl) {
  SimDesktop d;
  SimEditor& e = d.editor();
  d.typeText(u"ab\ncd");
  EXPECT_EQ(e.text(), u"ab\r\ncd");
  EXPECT_EQ(e.caretLine(), 1);
  EXPECT_EQ(e.caretClientPos(), (Point{SimEditor::kMarginX + 2 * 8, SimEditor::kMarginY + 16}));

  d.tap(vk::Home);
  d.tap(vk::Left);  // over the line break in one step
  EXPECT_EQ(e.caret(), 2u);
  d.tap(vk::Right);
  d.tap(vk::Right);
  EXPECT_EQ(e.caret(), 5u);
  d.tap(vk::Up);
  EXPECT_EQ(e.caret(), 1u);  // same column on the line above
  d.tap(vk::End);
  d.tap(vk::Delete);  // the line break goes as a whole
  EXPECT_EQ(e.text(), u"abcd");
  d.tap(vk::Back);
  EXPECT_EQ(e.textWithCaret(), u"a|cd");

  // Shift extends; a typed character replaces the selection; Left collapses a selection.
  d.pressKey(vk::Shift);
  d.tap(vk::Right);
  d.tap(vk::Right);
  d.releaseKey(vk::Shift);
  EXPECT_EQ(e.selectedText(), u"cd");
  EXPECT_EQ(e.textWithCaret(), u"a[cd]|");
  d.typeText(u"X");
  EXPECT_EQ(e.textWithCaret(), u"aX|");
  e.select(0, 2);
  d.tap(vk::Left);
  EXPECT_EQ(e.caret(), 0u);
  EXPECT_FALSE(e.hasSelection());
  d.typeText(u"\t");
  EXPECT_EQ(e.text(), u"\taX");
}

TEST(SimEditor, EveryPasteMethodPastesTheClipboard) {
  struct Method {
    const char* name;
    std::function<void(SimDesktop&)> keys;
  } methods[] = {
      {"Ctrl+V",
       [](SimDesktop& d) {
         send(d, vk::Control, true);
         sendTap(d, 'V');
         send(d, vk::Control, false);
       }},
      {"Shift+Insert extended",
       [](SimDesktop& d) {
         send(d, vk::Shift, true, keyflag::ExtendedKey);
         send(d, vk::Insert, true, keyflag::ExtendedKey);
         send(d, vk::Shift, false, keyflag::ExtendedKey);
         send(d, vk::Insert, false, keyflag::ExtendedKey);
       }},
      {"Alt, E, P",
       [](SimDesktop& d) {
         sendTap(d, vk::Menu);
         sendTap(d, 'E');
         sendTap(d, 'P');
       }},
      {"Ctrl+V with Shift held by the user",
       [](SimDesktop& d) {
         d.pressKey(vk::Shift);
         send(d, vk::Control, true);
         sendTap(d, 'V');
         send(d, vk::Control, false);
         d.releaseKey(vk::Shift);
       }},
  };
  for (const Method& m : methods) {
    SimDesktop d;
    d.editor().setText(u"[]");
    d.editor().setCaret(1);
    d.userCopies(u"<p>日本");
    m.keys(d);
    EXPECT_EQ(d.editor().text(), u"[<p>日本]") << m.name;
    EXPECT_EQ(d.editor().pasteCount(), 1) << m.name;
    EXPECT_FALSE(d.editor().inMenuMode()) << m.name;
  }
}

TEST(SimEditor, PasteFallsBackToAnsiTextAndFailsWhileTheClipboardIsHeld) {
  SimDesktop d;
  d.putClipboard(clipfmt::Text, toCp932(u"表示\r\n") + std::string(1, '\0'));
  d.chord({vk::Control}, 'V');
  EXPECT_EQ(d.editor().text(), u"表示\r\n");

  d.holdClipboardOpen(true);
  d.chord({vk::Control}, 'V');
  EXPECT_EQ(d.editor().text(), u"表示\r\n");
  EXPECT_EQ(d.editor().pasteCount(), 2);
}

TEST(SimEditor, AltAloneOpensTheMenuBar) {
  SimDesktop d;
  SimEditor& e = d.editor();
  d.userCopies(u"P");

  // Alt alone: following characters go to the menu; Esc leaves it.
  d.tap(vk::Menu);
  EXPECT_TRUE(e.inMenuMode());
  d.typeText(u"ab");
  EXPECT_EQ(e.text(), u"");
  EXPECT_EQ(e.menuSwallowed(), u"ab");
  d.tap(vk::Escape);
  EXPECT_FALSE(e.inMenuMode());
  d.typeText(u"c");
  EXPECT_EQ(e.text(), u"c");

  // Any other key event while Alt is down cancels the activation (a Ctrl tap, vk 0xFF).
  for (std::uint8_t other : {vk::Control, vk::Packet}) {
    send(d, vk::Menu, true);
    sendTap(d, other);
    send(d, vk::Menu, false);
    EXPECT_FALSE(e.inMenuMode()) << int(other);
  }

  // Alt alone twice toggles the menu bar off again.
  d.tap(vk::Menu);
  d.tap(vk::Menu);
  EXPECT_FALSE(e.inMenuMode());

  // With a menu left open by the user, the program's Alt closes it and E, P are typed.
  d.tap(vk::Menu);
  sendTap(d, vk::Menu);
  sendTap(d, 'E');
  sendTap(d, 'P');
  EXPECT_EQ(e.text(), u"cep");
  EXPECT_EQ(e.pasteCount(), 0);
}

TEST(SimEditor, CopyAndSelectAll) {
  SimDesktop d;
  SimEditor& e = d.editor();
  e.setText(u"one\ntwo");
  std::uint32_t seq = d.clipboardSequence();
  d.chord({vk::Control}, 'C');  // nothing selected: nothing copied
  EXPECT_EQ(d.clipboardSequence(), seq);
  EXPECT_FALSE(d.clipboardText());

  d.chord({vk::Control}, 'A');
  d.chord({vk::Control}, 'C');
  EXPECT_EQ(d.clipboardText(), u"one\r\ntwo");
  EXPECT_EQ(d.clipboardFormats(), (std::vector<std::uint32_t>{clipfmt::UnicodeText, clipfmt::Text}));
  d.chord({vk::Control}, 'X');
  EXPECT_EQ(e.text(), u"");
}

TEST(SimEditor, InputDelayHandlesEventsLaterInOrder) {
  SimDesktop d;
  SimEditor& e = d.editor();
  e.setInputDelay(50);
  d.userCopies(u"new");
  std::uint64_t sent = d.now();
  d.chord({vk::Control}, 'V', 1);
  // The clipboard changes before the editor gets to the paste: it pastes what is there then.
  d.userCopies(u"old");
  EXPECT_EQ(e.text(), u"");
  EXPECT_GT(e.pendingInput(), 0u);
  d.typeText(u"!", 1, 1);
  d.advance(60);
  EXPECT_EQ(e.text(), u"old!");
  EXPECT_EQ(e.pendingInput(), 0u);
  ASSERT_FALSE(e.received().empty());
  EXPECT_EQ(e.received().front().handledAt, sent + 50);
}

TEST(SimEditor, KeysGoToTheForegroundWindowOnly) {
  SimDesktop d;
  SimEditor& first = d.editor();
  SimEditor& second = d.addEditor(u"second");
  d.typeText(u"a");
  d.userActivates(second.handle());
  d.typeText(u"b");
  EXPECT_TRUE(d.bringToFront(d.mainWindow()));
  d.typeText(u"c");  // the program's own window has no edit control
  EXPECT_EQ(first.text(), u"a");
  EXPECT_EQ(second.text(), u"b");
  EXPECT_NE(first.threadId(), second.threadId());
  d.destroyEditor(second.handle());
  EXPECT_FALSE(d.windowExists(second.handle()));
  EXPECT_FALSE(d.bringToFront(second.handle()));
}

TEST(SimEditor, CaretIsVisibleOnlyWhileAttached) {
  SimDesktop d;
  SimEditor& e = d.editor();
  e.setRect({100, 200, 600, 500});
  e.setText(u"abc");
  Point p{9, 9};
  EXPECT_EQ(d.getFocus(), WindowHandle::None);
  EXPECT_FALSE(d.getCaretPos(p));
  EXPECT_EQ(p, (Point{0, 0}));

  std::uint32_t foreign = d.getWindowThreadProcessId(d.foregroundWindow());
  ASSERT_TRUE(d.attachThreadInput(d.getCurrentThreadId(), foreign, true));
  WindowHandle focus = d.getFocus();
  EXPECT_EQ(focus, e.focusHandle());
  ASSERT_TRUE(d.getCaretPos(p));
  EXPECT_EQ(p, (Point{SimEditor::kMarginX + 24, SimEditor::kMarginY}));
  Rect r;
  ASSERT_TRUE(d.getWindowRect(focus, r));
  EXPECT_EQ(r, e.focusRect());
  EXPECT_EQ(d.windowClassOf(focus), u"Edit");
  e.setClassName(u"TextEditorWindow");
  EXPECT_EQ(d.windowClassOf(focus), u"TextEditorWindow");
  EXPECT_TRUE(d.attachThreadInput(d.getCurrentThreadId(), foreign, false));
  EXPECT_EQ(d.getFocus(), WindowHandle::None);

  d.setAttachThreadInputFails(true);
  EXPECT_FALSE(d.attachThreadInput(d.getCurrentThreadId(), foreign, true));
}

}  // namespace
}  // namespace tlw::sim
