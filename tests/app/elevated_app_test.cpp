// Windows that take no synthetic keys from the program: those of a process at a higher
// integrity level (run as administrator), or any window that refused the program's keys.
#include "completion/key_route.h"
#include "sim/scenario.h"

namespace tlw::sim {
namespace {

constexpr std::uint32_t kMedium = 0x2000, kHigh = 0x3000;

std::size_t balloonsSaying(Scenario& s) {
  std::size_t n = 0;
  for (const SimDesktop::Balloon& b : s.desktop.balloons())
    if (b.title == u"Tagloomweaver" && b.text == text(Text::ElevatedWindow, Language::Japanese)) ++n;
  return n;
}

TEST(ElevatedApp, NoCompletionInAWindowAboveTheProgramAndOneBalloonPerWindow) {
  Scenario s;
  s.desktop.setIntegrityLevel(s.editor().handle(), kHigh);
  s.type(u"<");
  EXPECT_FALSE(s.listVisible());
  s.typeAndSettle(u"p>");
  // The user's own keys arrive; the program wrote nothing and tried nothing.
  EXPECT_EQ(s.textWithCaret(), u"<p>|");
  EXPECT_TRUE(s.desktop.refusedKeys().empty());
  EXPECT_EQ(balloonsSaying(s), 1u);
  s.typeAndSettle(u"<a>");
  EXPECT_EQ(balloonsSaying(s), 1u);  // once per window

  // The Applications key and the list hotkeys do nothing there either.
  s.press(vk::Apps);
  s.chord({vk::Menu}, 'A');
  s.settle();
  EXPECT_FALSE(s.listVisible());
  EXPECT_TRUE(s.desktop.menus().empty());
  EXPECT_TRUE(s.desktop.refusedKeys().empty());

  // Another elevated window is told about once more; a window at the program's level completes.
  SimEditor& second = s.desktop.addEditor(u"管理者: メモ帳");
  s.desktop.setIntegrityLevel(second.handle(), kHigh);
  s.desktop.userActivates(second.handle());
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(balloonsSaying(s), 2u);
  SimEditor& plain = s.desktop.addEditor(u"メモ帳");
  s.desktop.userActivates(plain.handle());
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(plain.textWithCaret(), u"<p>|</p>");
  EXPECT_EQ(balloonsSaying(s), 2u);
}

TEST(ElevatedApp, ProgramAtTheSameHighLevelCompletesAsUsual) {
  // As under Wine, where every process runs at the high level.
  Scenario s;
  s.desktop.setIntegrityLevel(WindowHandle::None, kHigh);
  s.desktop.setIntegrityLevel(s.editor().handle(), kHigh);
  s.typeAndSettle(u"<p>");
  EXPECT_EQ(s.textWithCaret(), u"<p>|</p>");
  EXPECT_TRUE(s.desktop.balloons().empty());
}

TEST(ElevatedApp, KeysRefusedByAWindowOfUnknownLevelStopTheCompletionThere) {
  Scenario s;
  s.desktop.setIntegrityUnreadable(s.editor().handle(), true);
  s.type(u"<ab");
  ASSERT_TRUE(s.listVisible());  // its level could not be read: the program tries
  s.press(vk::Return);           // "br" is to be pasted, but the paste keys are refused
  s.settle();
  EXPECT_FALSE(s.desktop.refusedKeys().empty());
  EXPECT_FALSE(s.listVisible());
  EXPECT_FALSE(s.popupVisible());
  EXPECT_EQ(balloonsSaying(s), 1u);
  // From then on nothing is tried in that window.
  const std::size_t refused = s.desktop.refusedKeys().size();
  s.typeAndSettle(u" <p>");
  EXPECT_FALSE(s.listVisible());
  EXPECT_EQ(s.desktop.refusedKeys().size(), refused);
  EXPECT_EQ(balloonsSaying(s), 1u);
}

}  // namespace
}  // namespace tlw::sim
