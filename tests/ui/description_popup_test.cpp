/*
 * Checks how the description box decodes its text, sizes itself to the label and finds a place
 * beside the list window. Each placement test puts the list's rectangle into the fake desktop,
 * sets a text and calls form2_visible, then compares the bounds the popup reports with what the
 * fake window received. Text size and list rectangle both decide the place, so they are set before
 * the box is shown. The last test takes the list position from the caret locator instead of fixed
 * numbers.
 */
#include "ui/description_popup.h"

#include <gtest/gtest.h>

#include "fake_desktop.h"
#include "ui/caret_locator.h"

namespace tlw {
namespace {

using uitest::FakeDesktop;

// One twip per pixel (1,440 DPI) keeps the placement arithmetic readable: the box's 100 twips of
// padding are 100 px. The label is 7 px a character.
struct PopupTest : ::testing::Test {
  // Members are built in this order: the locator takes the desktop and options, the popup takes
  // the desktop and locator. Reordering them would hand out members that are not constructed yet.
  FakeDesktop desktop;
  Options options;
  CaretLocator locator{desktop, options};
  DescriptionPopup popup{desktop, locator};

  PopupTest() {
    desktop.tppX = desktop.tppY = 1.0;
    desktop.workArea = {0, 0, 10000, 8000};
    desktop.monitors = {{{0, 0, 10000, 8200}, {0, 0, 10000, 8000}}};
    locator.measureWorkArea();  // limits 9800 x 7800
  }
  void listAt(std::int32_t left, std::int32_t top, std::int32_t width = 2085, std::int32_t height = 2250) {
    desktop.windowRects[FakeDesktop::kMain] = {left, top, left + width, top + height};
  }
  // Takes a copy because setText writes the decoded text back into its argument, which a literal
  // could not receive.
  void describe(std::u16string text) { popup.setText(text); }
};

TEST_F(PopupTest, SetTextDecodesEscapesAndSizesTheBoxToTheLabel) {
  std::u16string text = u"first line\\nsecond";
  popup.setText(text);
  EXPECT_EQ(text, u"first line\r\nsecond") << "the decoded text goes back to the caller";
  EXPECT_EQ(popup.caption(), u"first line\r\nsecond");
  EXPECT_EQ(desktop.popupLabel, u"first line\r\nsecond");
  EXPECT_EQ(popup.bounds().width, 10 * 7 + 100);
  EXPECT_EQ(popup.bounds().height, 2 * 12 + 100);
  EXPECT_EQ(desktop.rect(FakeDesktop::kPopup).width(), 170);
  EXPECT_FALSE(popup.isVisible()) << "setText does not show the box";

  // At 96 DPI the padding is 100 twips of that DPI, 6.7 px.
  desktop.tppX = desktop.tppY = 15.0;
  describe(u"abc");
  EXPECT_DOUBLE_EQ(popup.bounds().width, 3 * 7 + 100 / 15.0);
  EXPECT_DOUBLE_EQ(popup.bounds().height, 12 + 100 / 15.0);
  // The bounds keep the fraction, 21 + 6.67 = 27.67, while the window gets whole pixels, 28.
  EXPECT_EQ(desktop.rect(FakeDesktop::kPopup).width(), 28);
}

TEST_F(PopupTest, PlacedRightThenBelowThenLeftOfTheList) {
  describe(u"0123456789");  // 170 x 112
  struct Case {
    const char* where;
    std::int32_t listLeft, listTop;
    std::int32_t left, top;
  };
  const Case cases[] = {
      {"right", 1000, 500, 1000 + 2085, 500},
      // Far edge exactly on the limit still counts as room: 7745 + 2085 + 170 - 200 = 9800.
      {"right at the limit", 7745, 500, 7745 + 2085, 500},
      {"below", 7746, 500, 7746, 500 + 2250},
      // 5638 + 2250 + 112 - 200 = 7800.
      {"below at the limit", 7746, 5638, 7746, 5638 + 2250},
      {"left", 7746, 5639, 7746 - 170, 5639},
  };
  for (const Case& c : cases) {
    listAt(c.listLeft, c.listTop);
    // The box stays shown from one case to the next, so each call has to read the list's rectangle
    // afresh and place the box again.
    popup.form2_visible(true);
    EXPECT_EQ(popup.bounds().left, c.left) << c.where;
    EXPECT_EQ(popup.bounds().top, c.top) << c.where;
    EXPECT_EQ(desktop.rect(FakeDesktop::kPopup), (Rect{c.left, c.top, c.left + 170, c.top + 112})) << c.where;
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(desktop.visible(FakeDesktop::kPopup));
  }
}

TEST_F(PopupTest, EmptyDescriptionOrFalseHidesTheBox) {
  listAt(1000, 500);
  describe(u"text");
  popup.form2_visible(true);
  ASSERT_TRUE(desktop.visible(FakeDesktop::kPopup));
  popup.form2_visible(false);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_FALSE(desktop.visible(FakeDesktop::kPopup));

  describe(u"");
  popup.form2_visible(true);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_FALSE(desktop.visible(FakeDesktop::kPopup));
  EXPECT_EQ(popup.bounds().width, 100) << "an empty label leaves the padding";
}

TEST_F(PopupTest, NewTextPlacesAShownBoxAgainForItsSize) {
  listAt(7746, 5639);  // 170 px do not fit right of the list, nor below it
  describe(u"0123456789");
  popup.form2_visible(true);
  EXPECT_EQ(popup.bounds().left, 7746 - 170);
  struct Case {
    std::u16string text;
    std::int32_t left;
  };
  // No form2_visible call follows these texts: setText itself has to place a shown box again. For
  // five characters the width is 5 * 7 + 100 = 135, and 7746 + 2085 + 135 = 9966 stays within
  // 10000.
  const Case cases[] = {
      {u"01234", 7746 + 2085},                        // 135 fits on the right now
      {std::u16string(30, u'x'), 7746 - (30 * 7 + 100)},  // wider: left, meeting the list's edge
      {u"0123456789", 7746 - 170},
  };
  for (const Case& c : cases) {
    describe(c.text);
    EXPECT_EQ(popup.bounds().left, c.left) << c.text.size();
    EXPECT_EQ(popup.bounds().top, 5639);
    EXPECT_EQ(desktop.rect(FakeDesktop::kPopup).left, c.left);
    EXPECT_TRUE(popup.isVisible());
  }
  popup.hide();
  describe(u"more text");
  EXPECT_FALSE(popup.isVisible());
  EXPECT_FALSE(desktop.visible(FakeDesktop::kPopup));
}

TEST_F(PopupTest, OnASecondMonitorTheLimitsAreThatMonitorsWorkArea) {
  desktop.monitors = {
      {{0, 0, 10000, 8200}, {0, 0, 10000, 8000}},
      {{10000, 0, 20000, 8200}, {10000, 0, 20000, 8000}},
  };
  desktop.focusRect = {12000, 1000, 14000, 2000};
  desktop.caret = {100, 100};
  locator.setCaretPosition(SizeAtDpi{2085, 2250, Dpi{1440, 1440}});
  listAt(locator.listPosX, locator.listPosY);
  describe(u"0123456789");
  popup.form2_visible(true);
  // The limits measured in the fixture belong to the first monitor and end at 9800, so a placement
  // that used them would find no room here.
  EXPECT_EQ(popup.bounds().left, locator.listPosX + 2085) << "room on the right of that monitor";
  EXPECT_EQ(popup.bounds().top, locator.listPosY);

  // At that monitor's right edge the same rules send it below, then left.
  desktop.focusRect = {17800, 1000, 19000, 2000};
  locator.setCaretPosition(SizeAtDpi{2085, 2250, Dpi{1440, 1440}});
  listAt(locator.listPosX, locator.listPosY);
  popup.form2_visible(true);
  // Even a list starting at the focus window's left edge would end at 17800 + 2085 = 19885, and
  // 170 more gives 20055, past this monitor's 20000.
  EXPECT_EQ(popup.bounds().left, locator.listPosX);
  EXPECT_EQ(popup.bounds().top, locator.listPosY + 2250);
}

}  // namespace
}  // namespace tlw
