// The paste and the user's clipboard in the whole program, against editors that read the
// clipboard late, twice, or never, and another program copying in between.
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

void userClipboard(Scenario& s, std::uint32_t& priv) {
  s.desktop.userCopies(u"mine 😀");
  priv = s.desktop.registerClipboardFormat(u"Some Program Data");
  s.desktop.putClipboard(priv, std::string("\x00\x01\xff", 3), false);
}

bool usersClipboardIsBack(Scenario& s, std::uint32_t priv) {
  return s.clipboard() == u"mine 😀" && s.desktop.clipboardBytes(priv) == std::string("\x00\x01\xff", 3);
}

// Three "<p>" in a row into an editor that handles its input 800 ms late (busy when the keys
// come): each ">" gets "</p>", and the user's clipboard comes back once, whole, after the last.
TEST(PasteTiming, ASlowEditorGetsEveryClosingTagAndTheClipboardComesBack) {
  for (std::uint32_t delay : {0u, 800u}) {
    SCOPED_TRACE("editor delay " + std::to_string(delay) + " ms");
    Scenario s;
    std::uint32_t priv = 0;
    userClipboard(s, priv);
    s.editor().setInputDelay(delay);
    s.type(u"<p><p><p>");
    ASSERT_TRUE(s.waitFor([&] { return s.editor().pendingInput() == 0 && !s.app->clipboard.pastePending(); },
                          3 * delay + 3000));
    EXPECT_EQ(s.textWithCaret(), u"<p><p><p>|</p></p></p>");
    EXPECT_TRUE(usersClipboardIsBack(s, priv));
    EXPECT_EQ(s.app->clipboard.restoreCount(), delay == 0 ? 3 : 1);
    EXPECT_EQ(s.desktop.renderRequests().size(), 3u);
  }
}

TEST(PasteTiming, AnEditorThatReadsTwiceGetsTheCompletionOnce) {
  Scenario s;
  std::uint32_t priv = 0;
  userClipboard(s, priv);
  s.editor().setClipboardReads({clipfmt::UnicodeText, clipfmt::Locale, clipfmt::UnicodeText});
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
  EXPECT_EQ(s.desktop.renderRequests().size(), 1u);
  EXPECT_TRUE(usersClipboardIsBack(s, priv));
}

TEST(PasteTiming, AWindowThatIgnoresThePasteGetsTheClipboardBackAtTheBound) {
  Scenario s;
  std::uint32_t priv = 0;
  userClipboard(s, priv);
  s.editor().setIgnoresPaste(true);
  s.type(u"<p>");
  EXPECT_TRUE(s.app->clipboard.pastePending());
  ASSERT_TRUE(s.waitFor([&] { return !s.app->clipboard.pastePending(); }, ClipboardInserter::kUnreadBoundMs + 100));
  EXPECT_TRUE(usersClipboardIsBack(s, priv));
  // The caret moves of the close step still went through; only the text is missing.
  EXPECT_EQ(s.text(), u"<p>");
}

TEST(PasteTiming, ACopyByTheUserBeforeTheSlowEditorReadsWins) {
  Scenario s;
  s.desktop.userCopies(u"old");
  s.editor().setInputDelay(500);
  s.type(u"<p>");
  s.desktop.userCopies(u"copied meanwhile");
  s.advance(ClipboardInserter::kUnreadBoundMs + 500);
  EXPECT_EQ(s.clipboard(), u"copied meanwhile");
  EXPECT_EQ(s.app->clipboard.restoreCount(), 0);
}

TEST(PasteTiming, ShutDownWhileAPasteIsUnreadLetsTheEditorStillGetIt) {
  Scenario s;
  s.desktop.userCopies(u"mine");
  s.editor().setInputDelay(400);
  s.type(u"<p>");
  ASSERT_TRUE(s.app->clipboard.pastePending());
  s.app->shutDown();
  s.desktop.programExited();
  s.advance(1000);
  EXPECT_EQ(s.text(), u"<p></p>");
}

TEST(PasteTiming, WrapPasteIntoASlowEditorPastesTheWrappedTextThenTheUsersClipboard) {
  Scenario s;
  std::uint32_t priv = 0;
  s.editor().setText(u"a word b");
  s.editor().select(2, 6);
  userClipboard(s, priv);
  s.desktop.setModalLoopMs(300);
  // The copy of the selection is quick; the editor is busy by the time the paste comes.
  s.desktop.answerNextMenuWith([&](const MenuRecord& menu) {
    s.editor().setInputDelay(800);
    return SimDesktop::findMenuId(menu.entries, u"段落").value_or(0);
  });
  s.press(vk::Apps);
  ASSERT_TRUE(s.waitFor([&] { return s.editor().pendingInput() == 0 && !s.app->clipboard.pastePending(); }, 5000));
  EXPECT_EQ(s.textWithCaret(), u"a <p>word|</p> b");
  EXPECT_TRUE(usersClipboardIsBack(s, priv));
}

}  // namespace
}  // namespace tlw::sim
