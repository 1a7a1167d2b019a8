/*
 * Exercises the text transformations on plain strings, with no desktop involved. removeTags strips
 * markup, wrapInRow puts a start and an end text around a selection, and prepareBeforeEndTag
 * returns the indent and the text to go before an end tag. The last two share the indent rules:
 * tab-indented lines move one tab deeper, space-indented lines stay put.
 */
#include "wrap/transform.h"

#include <gtest/gtest.h>

namespace tlw {
namespace {

struct RemoveCase {
  const char16_t* in;
  const char16_t* out;
};

TEST(RemoveTags, Cases) {
  // A tag runs from "<" to the next ">", so in "<<b>>" the first four characters go and the last
  // ">" stays. A bracket without its partner is ordinary text.
  const RemoveCase cases[] = {
      {u"<b>word</b> other", u"word other"},
      {u"<br>", u""},
      {u"a < b", u"a < b"},
      {u"x > y <i>z</i>", u"x > y z"},
      {u"1 > 0 and <b>bold</b> > 2", u"1 > 0 and bold > 2"},
      {u"no tags", u"no tags"},
      {u"<a href=\"x\">link</a>", u"link"},
      {u"<<b>>", u">"},
  };
  for (const auto& c : cases) EXPECT_EQ(removeTags(c.in), c.out) << std::u16string(c.in).size();
}

TEST(RemoveTags, LongTextEnds) {
  std::u16string text;
  for (int i = 0; i < 20000; ++i) text += u"<i>ab</i>";
  std::u16string out = removeTags(text);
  EXPECT_EQ(out.size(), 40000u);
}

TEST(WrapInRow, OneWordAndCaretCountIsLeftToCaller) {
  EXPECT_EQ(wrapInRow(u"word", u"<b>", u"</b>"), u"<b>word</b>");
}

TEST(WrapInRow, TabIndentedLinesIndentFurther) {
  EXPECT_EQ(wrapInRow(u"\tone\r\n\ttwo", u"A", u"B"), u"\tA\r\n\t\tone\r\n\t\ttwo\r\n\tB");
}

TEST(WrapInRow, SpaceIndentedLinesStayAsTheyAre) {
  EXPECT_EQ(wrapInRow(u"  one\r\n  two", u"A", u"B"), u"  A\r\n  one\r\n  two\r\n  B");
}

TEST(WrapInRow, OneLineWithLeadingSpacesIsWrappedPlainly) {
  EXPECT_EQ(wrapInRow(u"   x", u"A", u"B"), u"A   xB");
}

TEST(WrapInRow, IndentCountsAtMostTwoHundred) {
  std::u16string text = std::u16string(250, u'\t') + u"x\r\ny";
  std::u16string out = wrapInRow(text, u"A", u"B");
  std::u16string indent(200, u'\t');
  // 200 of the 250 tabs count as indent, so the start text sits at index 200.
  EXPECT_EQ(out.substr(0, 201), indent + u"A");
  EXPECT_EQ(out.substr(out.size() - 201), indent + u"B");
}

TEST(WrapInRow, LongerThanSixteenBitLengths) {
  std::u16string text(40000, u'x');
  EXPECT_EQ(wrapInRow(text, u"<p>", u"</p>").size(), 40007u);
}

TEST(BeforeEndTag, PlainLinesComeBackExactly) {
  BeforeEndTag r = prepareBeforeEndTag(u"one\r\ntwo");
  EXPECT_EQ(r.indent, u"");
  EXPECT_EQ(r.preCloseText, u"one\r\ntwo");
}

TEST(BeforeEndTag, TabIndentedLines) {
  BeforeEndTag r = prepareBeforeEndTag(u"\tone\r\n\ttwo");
  EXPECT_EQ(r.indent, u"\t");
  // The trailing break and single tab put the end tag on its own line at the original indent.
  EXPECT_EQ(r.preCloseText, u"\r\n\t\tone\r\n\t\ttwo\r\n\t");
}

TEST(BeforeEndTag, SpaceIndentedLines) {
  BeforeEndTag r = prepareBeforeEndTag(u"  one\r\n  two");
  EXPECT_EQ(r.indent, u"  ");
  EXPECT_EQ(r.preCloseText, u"\r\n  one\r\n  two\r\n  ");
}

TEST(BeforeEndTag, SecondLineIndentedButNotTheFirst) {
  // The indent is measured at the very start, so an unindented first line gives none.
  BeforeEndTag r = prepareBeforeEndTag(u"one\r\n\ttwo");
  EXPECT_EQ(r.indent, u"");
  // One indented line is enough for the block form: both lines gain a tab, and the empty indent
  // leaves a bare line break at the end.
  EXPECT_EQ(r.preCloseText, u"\r\n\tone\r\n\t\ttwo\r\n");
}

}  // namespace
}  // namespace tlw
