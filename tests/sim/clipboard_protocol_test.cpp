// The clipboard role as the Win32 desktop answers it (platform/win32/clipboard_protocol.h), run on
// the simulated Windows: a paste offer followed through its reads, its reader's close, another
// program's copy, and a newer offer in its place.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/sim_desktop.h"

namespace tlw::sim {
namespace {

struct ClipboardProtocol : ::testing::Test {
  SimDesktop desk;
  std::vector<PasteState> told;
  PasteOffer::Listener listener() {
    return [this](PasteState s) { told.push_back(s); };
  }
  void pasteKeystroke() { desk.chord({vk::Control}, 'V'); }
};

TEST_F(ClipboardProtocol, ReadByItsWindowThenDoneThenTheUsersClipboardBack) {
  desk.userCopies(u"mine");
  std::optional<SavedClipboard> saved = desk.saveClipboard();
  ASSERT_TRUE(saved && saved->whole());
  desk.editor().setText(u"");
  desk.editor().setClipboardHoldMs(200);
  std::unique_ptr<PasteOffer> offer = desk.offerPaste(u"<p>", desk.editor().handle(), listener());
  ASSERT_NE(offer, nullptr);
  EXPECT_TRUE(desk.clipboardDelayed(clipfmt::UnicodeText));
  EXPECT_EQ(offer->state(), PasteState::Offered);

  pasteKeystroke();
  desk.advance(1);
  EXPECT_EQ(desk.editor().text(), u"<p>");
  EXPECT_EQ(told, std::vector<PasteState>{PasteState::Read});
  EXPECT_EQ(offer->state(), PasteState::Read);  // the editor still has the clipboard open
  desk.advance(250);
  EXPECT_EQ(offer->state(), PasteState::Done);
  EXPECT_TRUE(offer->release(&*saved));
  EXPECT_EQ(offer->state(), PasteState::Restored);
  EXPECT_EQ(desk.clipboardText(), u"mine");
  EXPECT_FALSE(desk.clipboardDelayed(clipfmt::UnicodeText));
  EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
}

// A monitor reading first gets the text rendered; the system gives the paste that same text
// later without asking the program, so the offer never learns of the paste's read.
TEST_F(ClipboardProtocol, AMonitorsReadIsNotThePaste) {
  desk.editor().setText(u"");
  std::unique_ptr<PasteOffer> offer = desk.offerPaste(u"<p>", desk.editor().handle(), listener());
  ASSERT_NE(offer, nullptr);
  ASSERT_TRUE(desk.monitorReadsClipboard());
  EXPECT_EQ(desk.renderRequests().size(), 1u);
  EXPECT_EQ(offer->state(), PasteState::Offered);
  pasteKeystroke();
  desk.advance(20);
  EXPECT_EQ(desk.editor().text(), u"<p>");
  EXPECT_EQ(offer->state(), PasteState::Offered);
  EXPECT_TRUE(told.empty());
}

TEST_F(ClipboardProtocol, AnotherProgramsCopyWinsAndNothingGoesBackOverIt) {
  desk.userCopies(u"mine");
  std::optional<SavedClipboard> saved = desk.saveClipboard();
  ASSERT_TRUE(saved);
  std::unique_ptr<PasteOffer> offer = desk.offerPaste(u"<p>", desk.editor().handle(), listener());
  ASSERT_NE(offer, nullptr);
  desk.userCopies(u"theirs");
  EXPECT_EQ(told, std::vector<PasteState>{PasteState::Taken});
  EXPECT_TRUE(offer->release(&*saved));
  EXPECT_EQ(offer->state(), PasteState::Taken);
  EXPECT_EQ(desk.clipboardText(), u"theirs");
}

TEST_F(ClipboardProtocol, ANewerOfferTakesThePlaceOfTheOlderOne) {
  std::vector<PasteState> olderTold;
  std::unique_ptr<PasteOffer> older =
      desk.offerPaste(u"one", desk.editor().handle(), [&](PasteState s) { olderTold.push_back(s); });
  std::unique_ptr<PasteOffer> newer = desk.offerPaste(u"two", desk.editor().handle(), listener());
  ASSERT_NE(older, nullptr);
  ASSERT_NE(newer, nullptr);
  // The program's own emptying before the newer offer is no taking-over.
  EXPECT_TRUE(olderTold.empty());
  desk.editor().setText(u"");
  pasteKeystroke();
  desk.advance(20);
  EXPECT_EQ(desk.editor().text(), u"two");
  EXPECT_EQ(told, std::vector<PasteState>{PasteState::Read});
  EXPECT_TRUE(olderTold.empty());
  older.reset();
  EXPECT_EQ(newer->state(), PasteState::Done);
}

TEST_F(ClipboardProtocol, AClipboardHeldOpenCannotBeHad) {
  desk.userCopies(u"mine");
  desk.holdClipboardOpen(true);
  EXPECT_FALSE(desk.saveClipboard().has_value());
  EXPECT_FALSE(desk.readClipboardText().has_value());
  EXPECT_FALSE(desk.setClipboardText(u"x"));
  EXPECT_EQ(desk.offerPaste(u"x", desk.editor().handle(), listener()), nullptr);
  desk.holdClipboardOpen(false);
  EXPECT_EQ(desk.readClipboardText(), u"mine");
  EXPECT_TRUE(desk.setClipboardText(u"x"));
  EXPECT_EQ(desk.readClipboardText(), u"x");
  EXPECT_TRUE(desk.faults().empty()) << desk.faults().front();
}

}  // namespace
}  // namespace tlw::sim
