/*
 * Checks the in-memory dictionary: a list of elements, each a table of rows with three text
 * columns. Row 0 is the element itself (name, description, end tag) and the rows after it are its
 * attributes. Lengths are highest indexes, not counts, so -1 means empty and 0 means a single
 * entry. A loader calls setTagLength first and then fills elements through a cursor with
 * setElement and setAttribute, while the add, change and decrement calls work by index or at the
 * end. Reads outside the limits give an empty string.
 */
#include "dictionary/tag_data.h"

#include <gtest/gtest.h>

namespace tlw {
namespace {

TEST(TagDataList, NewAndSizedDictionariesAreEmpty) {
  TagDataList fresh;
  EXPECT_EQ(fresh.getElementLength(), -1);
  EXPECT_EQ(fresh.getElementCursor(), -1);
  EXPECT_EQ(fresh.getData(0, 0, 0), u"");

  TagDataList sized;
  // The argument is the highest index, so 2 makes three elements, 0 to 2. They exist but have no
  // row 0 yet, hence the attribute length of -1.
  sized.setTagLength(2);
  EXPECT_EQ(sized.getElementLength(), 2);
  for (std::int16_t e = 0; e <= 2; ++e) {
    EXPECT_EQ(sized.getAttributeLength(e), -1) << e;
    EXPECT_EQ(sized.getData(e, 0, 0), u"") << e;
  }
  EXPECT_EQ(sized.getElementCursor(), -1);
}

TEST(TagDataList, ElementWithAttributesKeepsRowsInOrder) {
  TagDataList d;
  d.setTagLength(0);
  // Moves the cursor from -1 to 0 and fills that element; the setAttribute calls that follow
  // append to the element under the cursor.
  d.setElement(u"a", u"link", u"</a>");
  d.setAttribute(u"href=\"\"", u"target", u"ignored-by-reader-but-stored");
  d.setAttribute(u"title=\"\"", u"tip", u"");
  EXPECT_EQ(d.getElementCursor(), 0);
  EXPECT_EQ(d.getAttributeLength(0), 2);
  EXPECT_EQ(d.getData(0, 0, 0), u"a");
  EXPECT_EQ(d.getData(0, 0, 1), u"link");
  EXPECT_EQ(d.getData(0, 0, 2), u"</a>");
  EXPECT_EQ(d.getData(0, 1, 2), u"ignored-by-reader-but-stored");
  EXPECT_EQ(d.getData(0, 2, 0), u"title=\"\"");
  EXPECT_EQ(d.getData(0, 2, 1), u"tip");
  EXPECT_EQ(d.getData(0, 2, 2), u"");
  // One past the last row, and far past it.
  EXPECT_EQ(d.getData(0, 3, 0), u"");
  EXPECT_EQ(d.getData(0, 100, 1), u"");
}

TEST(TagDataList, SetElementOnAFullDictionaryOnlyMovesTheCursor) {
  TagDataList d;
  d.setTagLength(1);
  d.setElement(u"p", u"paragraph", u"</p>");
  d.setElement(u"b", u"bold", u"</b>");
  // The cursor goes to 2, past the last index 1, and nothing is stored. Element 1 keeps its text
  // and gains no row.
  d.setElement(u"extra", u"x", u"y");
  EXPECT_EQ(d.getElementCursor(), 2);
  EXPECT_EQ(d.getElementLength(), 1);
  EXPECT_EQ(d.getData(0, 0, 0), u"p");
  EXPECT_EQ(d.getData(1, 0, 0), u"b");
  EXPECT_EQ(d.getData(1, 0, 2), u"</b>");
  EXPECT_EQ(d.getAttributeLength(1), 0);
  EXPECT_EQ(d.getData(2, 0, 0), u"");
}

TEST(TagDataList, RemovedRowIsReusedByTheNextAppend) {
  TagDataList d;
  d.setTagLength(0);
  d.setElement(u"img", u"image", u"");
  d.setAttribute(u"src", u"source", u"");
  d.setAttribute(u"alt", u"alternative", u"");
  // Lowers the limit from 2 to 1 without erasing row 2, so getData hides it while changeName can
  // still reach it.
  d.decrementAttributeLength(0);
  EXPECT_EQ(d.getAttributeLength(0), 1);
  EXPECT_EQ(d.getData(0, 2, 0), u"");  // hidden, though still stored
  // A removed row may still be renamed: the storage holds it.
  d.changeName(0, 2, u"renamed");
  // Raises the limit back to 2 and overwrites the stored row, so neither "alt" nor "renamed" comes
  // back.
  d.addNewTag(0, u"width", u"w", u"");
  EXPECT_EQ(d.getAttributeLength(0), 2);
  EXPECT_EQ(d.getData(0, 2, 0), u"width");
  EXPECT_EQ(d.getData(0, 2, 1), u"w");
}

TEST(TagDataList, ChangesPastTheLimitsDoNothing) {
  TagDataList d;
  d.setTagLength(0);
  d.setElement(u"div", u"block", u"</div>");
  d.changeString(0, 1, u"x", u"y", u"z");  // row 1 does not exist
  d.changeString(1, 0, u"x", u"y", u"z");  // element 1 does not exist
  EXPECT_EQ(d.getAttributeLength(0), 0);
  EXPECT_EQ(d.getData(0, 0, 0), u"div");
  d.changeString(0, 0, u"span", u"inline", u"</span>");
  EXPECT_EQ(d.getData(0, 0, 0), u"span");
  EXPECT_EQ(d.getData(0, 0, 2), u"</span>");
}

TEST(TagDataList, AddNewElementGrowsWithoutMovingTheCursor) {
  TagDataList d;
  d.setTagLength(0);
  d.setElement(u"ul", u"list", u"</ul>");
  d.addNewElement(u"li", u"item", u"</li>");
  EXPECT_EQ(d.getElementLength(), 1);
  EXPECT_EQ(d.getElementCursor(), 0);
  EXPECT_EQ(d.getData(0, 0, 0), u"ul");
  EXPECT_EQ(d.getData(1, 0, 0), u"li");
  EXPECT_EQ(d.getAttributeLength(1), 0);
  // After a removal the next new element takes the freed index, fresh.
  d.decrementElementLength();
  // The highest index went from 1 to 0 and now returns to 1, with "ol" in place of "li".
  d.addNewElement(u"ol", u"ordered", u"</ol>");
  EXPECT_EQ(d.getElementLength(), 1);
  EXPECT_EQ(d.getData(1, 0, 0), u"ol");
}

TEST(TagDataList, SetTagLengthDropsEarlierElementsButKeepsTheCursor) {
  TagDataList d;
  d.setTagLength(0);
  d.setElement(u"h1", u"heading", u"</h1>");
  // Element 0 is blank again but the cursor stays at 0, so the next setElement fills element 1 and
  // leaves 0 empty. Reusing a list for a new load therefore takes more than this call.
  d.setTagLength(1);
  EXPECT_EQ(d.getData(0, 0, 0), u"");
  EXPECT_EQ(d.getElementCursor(), 0);
  d.setElement(u"h2", u"heading 2", u"</h2>");
  EXPECT_EQ(d.getData(1, 0, 0), u"h2");
}

// Calls the reader never makes; they must not corrupt memory.
TEST(TagDataList, OutOfModelCallsStaySafe) {
  TagDataList d;
  d.decrementElementLength();
  EXPECT_EQ(d.getElementLength(), -1);
  d.addNewElement(u"a", u"b", u"c");
  EXPECT_EQ(d.getElementLength(), 0);
  EXPECT_EQ(d.getData(0, 0, 0), u"a");

  // The element starts with just row 0, so the first call brings its limit to -1 and the others
  // must not go lower. The next addNewTag then fills row 0 and becomes the element's name.
  d.decrementAttributeLength(0);
  d.decrementAttributeLength(0);
  d.decrementAttributeLength(0);
  EXPECT_EQ(d.getAttributeLength(0), -1);
  d.addNewTag(0, u"again", u"", u"");
  EXPECT_EQ(d.getData(0, 0, 0), u"again");

  d.setAttribute(u"x", u"", u"");  // cursor -1: outside the model, ignored
  EXPECT_EQ(d.getData(-1, 0, 0), u"");
  EXPECT_EQ(d.getData(0, -1, 0), u"");
  EXPECT_EQ(d.getData(0, 0, 3), u"");
  EXPECT_EQ(d.getAttributeLength(5), -1);

  TagDataList negative;
  // A negative size counts as empty, so the next new element lands at index 0.
  negative.setTagLength(-7);
  EXPECT_EQ(negative.getElementLength(), -1);
  negative.addNewElement(u"first", u"", u"");
  EXPECT_EQ(negative.getData(0, 0, 0), u"first");
}

TEST(TagData, RowCountStopsAtTheInt16Limit) {
  TagData t;
  // Indexes 0 to 32767 take 32768 calls, and 32767 is the largest int16 value. A further row is
  // dropped, since its index would not fit.
  for (int i = 0; i <= 32767; ++i) t.setTagData(u"r", u"", u"");
  EXPECT_EQ(t.getArrayLength(), 32767);
  t.setTagData(u"one too many", u"", u"");
  EXPECT_EQ(t.getArrayLength(), 32767);
  EXPECT_EQ(t.getTagData(32767, 0), u"r");
}

}  // namespace
}  // namespace tlw
