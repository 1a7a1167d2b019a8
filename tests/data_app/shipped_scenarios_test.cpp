// Completion over the shipped data files, as a user meets it.
#include <algorithm>

#include "sim/scenario.h"

namespace tlw::sim {
namespace {

ScenarioOptions shipped() {
  ScenarioOptions o;
  o.fixture = (std::filesystem::path(TLW_SOURCE_DIR) / "data").string();
  return o;
}

void enter(Scenario& s) {
  s.press(vk::Return);
  s.settle();
}

TEST(ShippedData, AnchorHrefPutsTheCaretBetweenTheQuotes) {
  Scenario s(shipped());
  s.type(u"<a");
  enter(s);
  s.type(u" ");
  ASSERT_TRUE(s.listVisible());
  s.type(u"h");
  ASSERT_FALSE(s.listRows().empty());
  EXPECT_EQ(s.listRows().front(), u"href=\"\"");
  enter(s);
  EXPECT_EQ(s.textWithCaret(), u"<a href=\"|\"");
}

TEST(ShippedData, ParagraphWithAClassTypedByHandIsClosed) {
  // Other names begin with "p", so nothing is taken before the space.
  Scenario s(shipped());
  s.typeAndSettle(u"<p class=\"a\">");
  EXPECT_EQ(s.textWithCaret(), u"<p class=\"a\">|</p>");
}

TEST(ShippedData, StyleEntryOpensThePropertyList) {
  Scenario s(shipped());
  // "div" is the only name beginning with it: typing it already takes the element.
  s.type(u"<div");
  EXPECT_FALSE(s.listVisible());
  s.type(u" s");
  ASSERT_TRUE(s.listVisible());
  // Narrow to the style entry and take it.
  s.type(u"tyle");
  ASSERT_FALSE(s.listRows().empty());
  EXPECT_EQ(s.listRows().front(), u"style=\"\"");
  enter(s);
  EXPECT_EQ(s.textWithCaret(), u"<div style=\"|\"");
  ASSERT_TRUE(s.listVisible());
  // The style-sheet properties, not the attributes.
  EXPECT_NE(std::find(s.listRows().begin(), s.listRows().end(), u"color: ;"), s.listRows().end());
  EXPECT_GT(s.listRows().size(), 100u);
}

TEST(ShippedData, PropertyWithValuesListsThem) {
  Scenario s(shipped());
  s.type(u"<div style");
  enter(s);
  s.type(u"display");
  enter(s);
  EXPECT_EQ(s.textWithCaret(), u"<div style=\"display: |;\"");
  ASSERT_TRUE(s.waitFor([&] { return s.listVisible(); }));
  const auto& rows = s.listRows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), u"block"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), u"inherit"), rows.end());
  s.type(u"fl");
  enter(s);
  EXPECT_EQ(s.textWithCaret(), u"<div style=\"display: flex|;\"");
}

TEST(ShippedData, FunctionValuePutsTheCaretBetweenItsParentheses) {
  // Typed up to the function's name, or into its parentheses: either way the caret ends inside.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"rgb", u"<div style=\"color: rgb(|);\""},
      {u"rgb(", u"<div style=\"color: rgb(|);\""},
      {u"var", u"<div style=\"color: var(--|);\""},
      {u"oklch", u"<div style=\"color: oklch(|);\""},
  };
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(std::string(typed.begin(), typed.end()));
    Scenario s(shipped());
    s.type(u"<div style");
    enter(s);
    s.type(u"color");
    enter(s);
    ASSERT_EQ(s.textWithCaret(), u"<div style=\"color: |;\"");
    ASSERT_TRUE(s.waitFor([&] { return s.listVisible(); }));
    s.type(typed);
    ASSERT_FALSE(s.listRows().empty());
    enter(s);
    EXPECT_EQ(s.textWithCaret(), expected);
    EXPECT_FALSE(s.listVisible());
  }
  // A keyword still leaves the caret behind it.
  Scenario s(shipped());
  s.type(u"<div style");
  enter(s);
  s.type(u"font-weight");
  enter(s);
  ASSERT_TRUE(s.waitFor([&] { return s.listVisible(); }));
  s.type(u"70");
  enter(s);
  EXPECT_EQ(s.textWithCaret(), u"<div style=\"font-weight: 700|;\"");
}

TEST(ShippedData, CustomPropertyEntryLeavesTheCaretAfterTheDashes) {
  Scenario s(shipped());
  s.type(u"<div style");
  enter(s);
  ASSERT_TRUE(s.listVisible());
  EXPECT_EQ(s.listRows().front(), u"--");
  enter(s);
  EXPECT_EQ(s.textWithCaret(), u"<div style=\"--|\"");
  EXPECT_FALSE(s.listVisible());
  // The name and the value are the user's to type.
  s.typeAndSettle(u"x: 1");
  EXPECT_EQ(s.textWithCaret(), u"<div style=\"--x: 1|\"");
  EXPECT_FALSE(s.listVisible());
}

TEST(ShippedData, AFullPropertyNameTakesThatPropertyNotALongerOne) {
  // Longer names begin with each of these; Enter takes the first row, which must be the name typed.
  for (const char16_t* name : {u"color", u"border", u"font", u"margin", u"animation", u"grid"}) {
    SCOPED_TRACE(std::u16string(name).size());
    Scenario s(shipped());
    s.chord({vk::Menu}, 'S');
    ASSERT_TRUE(s.listVisible());
    s.type(name);
    ASSERT_GT(s.listRows().size(), 1u);
    enter(s);
    EXPECT_EQ(s.textWithCaret(), std::u16string(name) + u": |;");
  }
}

TEST(ShippedData, CommentEntryPutsTheCaretInside) {
  Scenario s(shipped());
  s.type(u"<!");
  ASSERT_TRUE(s.listVisible());
  EXPECT_EQ(s.listRows().front(), u"!---->");
  enter(s);
  EXPECT_EQ(s.textWithCaret(), u"<!--|-->");
}

TEST(ShippedData, VoidElementGetsNoEndTag) {
  Scenario s(shipped());
  s.typeAndSettle(u"<br>");
  EXPECT_EQ(s.textWithCaret(), u"<br>|");
  s.typeAndSettle(u"<img>");
  EXPECT_EQ(s.textWithCaret(), u"<br><img>|");
  s.typeAndSettle(u"<li>");
  EXPECT_EQ(s.textWithCaret(), u"<br><img><li>|</li>");
}

}  // namespace
}  // namespace tlw::sim
