// When the clipboard cannot be opened for a completion: the message, and nothing on screen or
// in the editor that pretends the text arrived.
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

// The list's keys: Up, Down, Page Up, Page Down, Enter and Tab without modifiers.
bool holdsNavigationKey(const std::vector<HotkeyRecord>& hotkeys) {
  for (const HotkeyRecord& h : hotkeys) {
    for (std::uint32_t k : {vk::Up, vk::Down, vk::Prior, vk::Next, vk::Return, vk::Tab})
      if (h.modifiers == 0 && h.vk == k) return true;
  }
  return false;
}

struct RefusalCase {
  const char* name;
  std::u16string before;        // typed with the clipboard free
  std::u16string expectedText;  // the editor, caret marked, before the refused step
  bool enterDecides;            // the refused step: Enter on the list, or the typed ">"
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ClipboardRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ClipboardRefusal, HidesTheListBeforeTheMessageAndMovesNoCaret) {
  const RefusalCase& c = GetParam();
  Scenario s;
  s.type(c.before);
  if (c.enterDecides) {
    ASSERT_TRUE(s.listVisible()) << c.name;
  }
  s.desktop.clearMessageBoxes();
  s.desktop.holdClipboardOpen(true);
  if (c.enterDecides) {
    s.press(vk::Return);
  } else {
    s.type(u">");
  }
  s.settle();
  ASSERT_EQ(s.desktop.messageBoxes().size(), 1u) << c.name;
  const MessageBoxRecord& box = s.desktop.messageBoxes()[0];
  EXPECT_EQ(box.text, u"クリップボードを開けませんでした");
  // While the box is up, Enter belongs to the box, not to a list the user can still see.
  EXPECT_FALSE(box.listShown) << c.name;
  EXPECT_FALSE(box.popupShown) << c.name;
  EXPECT_FALSE(holdsNavigationKey(box.hotkeys)) << c.name;
  // And afterwards: nothing shown again, no caret moved over text that never arrived.
  EXPECT_FALSE(s.listVisible()) << c.name;
  EXPECT_FALSE(s.popupVisible()) << c.name;
  EXPECT_FALSE(holdsNavigationKey(s.desktop.hotkeys())) << c.name;
  EXPECT_EQ(s.textWithCaret(), c.expectedText) << c.name;
  s.desktop.holdClipboardOpen(false);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ClipboardRefusal,
    ::testing::Values(RefusalCase{"element", u"<ab", u"<ab|", true},
                      RefusalCase{"attribute with quotes", u"<table b", u"<table b|", true},
                      RefusalCase{"style entry", u"<table s", u"<table s|", true},
                      RefusalCase{"close tag", u"<p", u"<p>|", false}));

TEST(ClipboardRefusalApp, EnterAfterTheMessageGoesToTheEditor) {
  Scenario s;
  s.type(u"<table b");
  ASSERT_TRUE(s.listVisible());
  s.desktop.holdClipboardOpen(true);
  s.press(vk::Return);
  s.settle();
  s.desktop.holdClipboardOpen(false);
  s.press(vk::Return);
  s.settle();
  EXPECT_EQ(s.text(), u"<table b\n");
  EXPECT_FALSE(s.listVisible());
}

}  // namespace
}  // namespace tlw::sim
