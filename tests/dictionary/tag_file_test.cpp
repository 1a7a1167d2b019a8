/*
 * Checks the parser that turns the decoded text of a tag data file into a TagDataList. The text is
 * a count line, a second line whose content does not matter, and then blocks separated by lines
 * starting with "/". A block is a name line and a description line, followed by pairs of lines for
 * its attributes. The parser returns nullopt on success and the message to show on a fault. One
 * table of cases covers the messages, and the other tests check where the lines land and how
 * limits are handled.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "dictionary/data_files.h"

namespace tlw {
namespace {

// Lines joined by CR LF, with no terminator after the last.
std::u16string crlf(const std::vector<std::u16string>& lines) {
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The break goes between lines, so a last entry that is empty leaves the text ending in one CR
    // LF.
    if (i) out += u"\r\n";
    out += lines[i];
  }
  return out;
}

const std::u16string kFileEmpty = u"ファイルの読み取りに失敗しました";
const std::u16string kCountUnreadable = u"要素の数の読み取りに失敗しました";
const std::u16string kElementUnreadable = u"要素の読み取りに失敗しました";
const std::u16string kTooMany = u"要素の数が指定されている数よりも多いです";
const std::u16string kNoDescription = u"説明の読み取りに失敗しました";
const std::u16string kCountMismatch = u"要素の数が指定されている値と違います";
// Shared by several faults: a missing file, a count out of range, a text that ends before its
// second line, and too many attribute rows.
const std::u16string kDataFile = u"データファイルの読み込みに失敗しました";

struct FaultCase {
  const char* what;
  // nullopt stands for a file that could not be read, which gets a different message from an empty
  // text.
  std::optional<std::u16string> text;
  std::u16string message;
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.what; }

class TagFileFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(TagFileFault, GivesItsMessage) {
  TagDataList dict;
  std::optional<std::u16string> fault = parseTagDataFile(GetParam().text, dict);
  // The message is dereferenced below, so a parse that wrongly succeeds has to end the test here.
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(utf16ToUtf8(*fault), utf16ToUtf8(GetParam().message));
}

// A lone LF ends no line, so "1\n-\np\nd" is one long count line and not a number. A "/" after the
// last block promises another name line that never comes. One CR LF at the end is harmless, but
// the case with an empty last line ends in two, and the extra empty line is read as a name without
// a description. With count 2.5 the limit is 2, so the third block is one too many.
INSTANTIATE_TEST_SUITE_P(
    Faults, TagFileFault,
    ::testing::Values(
        FaultCase{"missing file", std::nullopt, kDataFile},
        FaultCase{"empty file", u"", kFileEmpty},
        FaultCase{"count is text", crlf({u"abc", u"-", u"p", u"d"}), kCountUnreadable},
        FaultCase{"count with trailing text", crlf({u"12abc", u"-", u"p", u"d"}), kCountUnreadable},
        FaultCase{"count line empty", crlf({u"", u"-", u"p", u"d"}), kCountUnreadable},
        FaultCase{"only a line break", u"\r\n", kCountUnreadable},
        FaultCase{"lone LF line ends", u"1\n-\np\nd", kCountUnreadable},
        FaultCase{"count 0", crlf({u"0", u"-", u"p", u"d"}), kDataFile},
        FaultCase{"count -1", crlf({u"-1", u"-", u"p", u"d"}), kDataFile},
        FaultCase{"count 0.4 rounds to 0", crlf({u"0.4", u"-", u"p", u"d"}), kDataFile},
        FaultCase{"count 32768", crlf({u"32768", u"-", u"p", u"d"}), kDataFile},
        FaultCase{"count 1e9", crlf({u"1e9", u"-", u"p", u"d"}), kDataFile},
        FaultCase{"ends after line 1", u"1", kDataFile},
        FaultCase{"ends after line 1 and its break", u"1\r\n", kDataFile},
        FaultCase{"ends after line 2", crlf({u"1", u"-"}), kElementUnreadable},
        FaultCase{"ends after a name line", crlf({u"1", u"-", u"p"}), kNoDescription},
        FaultCase{"separator after the last block", crlf({u"1", u"-", u"p", u"d", u"/"}), kElementUnreadable},
        FaultCase{"empty line at the end", crlf({u"1", u"-", u"p", u"d", u""}) + u"\r\n", kElementUnreadable},
        FaultCase{"attribute without description", crlf({u"1", u"-", u"p", u"d", u"class"}), kElementUnreadable},
        FaultCase{"fewer blocks than the count",
                  crlf({u"3", u"-", u"a", u"d", u"/", u"b", u"d"}), kCountMismatch},
        FaultCase{"fewer blocks, last with attributes",
                  crlf({u"2", u"-", u"a", u"d", u"href", u"h"}), kCountMismatch},
        FaultCase{"more blocks than the count",
                  crlf({u"3", u"-", u"a", u"d", u"/", u"b", u"d", u"/", u"c", u"d", u"/", u"e", u"d"}), kTooMany},
        FaultCase{"2.5 rounds to 2, three blocks",
                  crlf({u"2.5", u"-", u"a", u"d", u"/", u"b", u"d", u"/", u"c", u"d"}), kTooMany}));

TEST(TagFile, OneElementWithoutAttributesLoads) {
  TagDataList dict;
  EXPECT_EQ(parseTagDataFile(crlf({u"1", u"-", u"br", u"line break"}), dict), std::nullopt);
  EXPECT_EQ(dict.getElementLength(), 0);
  EXPECT_EQ(dict.getAttributeLength(0), 0);
  EXPECT_EQ(dict.getData(0, 0, 0), u"br");
  EXPECT_EQ(dict.getData(0, 0, 1), u"line break");
  EXPECT_EQ(dict.getData(0, 0, 2), u"");
  // After a successful load the cursor stands on the last element, which shows that the blocks
  // found match the count.
  EXPECT_EQ(dict.getElementCursor(), dict.getElementLength());
}

TEST(TagFile, BlocksAttributesAndSeparatorsLandInTheirRows) {
  // Separator lines carry text after "/"; the name line splits at its first comma only;
  // attribute lines keep their commas; descriptions keep their escapes undecoded.
  std::u16string text = crlf({u" 3 ", u"// elements", u"a,</a>", u"link\\nanchor", u"href=\"\"", u"target, url",
                              u"x,y", u"comma", u"/ next", u"table,</td></tr>,</table>", u"table", u"/",
                              u"p,", u"paragraph"}) +
                        u"\r\n";
  TagDataList dict;
  // The count " 3 " is accepted with its spaces and gives indexes 0 to 2. "p," has nothing after
  // its comma, so its end tag is empty, just as for a name line without a comma.
  ASSERT_EQ(parseTagDataFile(text, dict), std::nullopt);
  ASSERT_EQ(dict.getElementLength(), 2);
  EXPECT_EQ(dict.getElementCursor(), 2);

  EXPECT_EQ(dict.getData(0, 0, 0), u"a");
  EXPECT_EQ(dict.getData(0, 0, 2), u"</a>");
  EXPECT_EQ(dict.getData(0, 0, 1), u"link\\nanchor");
  ASSERT_EQ(dict.getAttributeLength(0), 2);
  EXPECT_EQ(dict.getData(0, 1, 0), u"href=\"\"");
  EXPECT_EQ(dict.getData(0, 1, 1), u"target, url");
  EXPECT_EQ(dict.getData(0, 2, 0), u"x,y");
  EXPECT_EQ(dict.getData(0, 2, 2), u"");

  EXPECT_EQ(dict.getData(1, 0, 0), u"table");
  EXPECT_EQ(dict.getData(1, 0, 2), u"</td></tr>,</table>");
  EXPECT_EQ(dict.getAttributeLength(1), 0);

  EXPECT_EQ(dict.getData(2, 0, 0), u"p");
  EXPECT_EQ(dict.getData(2, 0, 2), u"");
  EXPECT_EQ(dict.getData(2, 0, 1), u"paragraph");
}

// Here "2", "em", "/" and the description of em end with a lone CR, the others with CR LF or, for
// the very last, a CR that closes the text without adding an empty line.
TEST(TagFile, LineEndsMayMixCrLfAndLoneCr) {
  // Lone CR ends a line; a lone LF stays inside it.
  std::u16string text = u"2\r-\r\nem\rstress\nmore\r/\rstrong\r\nimportant\r";
  TagDataList dict;
  ASSERT_EQ(parseTagDataFile(text, dict), std::nullopt);
  EXPECT_EQ(dict.getData(0, 0, 0), u"em");
  EXPECT_EQ(dict.getData(0, 0, 1), u"stress\nmore");
  EXPECT_EQ(dict.getData(1, 0, 0), u"strong");
  EXPECT_EQ(dict.getData(1, 0, 1), u"important");
}

// A file with the given count line and that many blocks of one element each.
std::u16string withBlocks(const std::u16string& count, int blocks) {
  std::vector<std::u16string> lines = {count, u"-"};
  for (int b = 0; b < blocks; ++b) {
    // Written between blocks and not after the last one, where the parser would report a fault.
    if (b) lines.push_back(u"/");
    lines.push_back(u"e" + toDecimal(b));
    lines.push_back(u"d");
  }
  return crlf(lines);
}

TEST(TagFile, HalfCountsRoundToEven) {
  // 2.5 must accept two blocks, so a half is not simply rounded up; 3.5 must accept four, so it is
  // not cut off either. 1e1 shows that exponent notation counts as a number.
  for (auto [count, blocks] : {std::pair{u"2.5", 2}, std::pair{u"3.5", 4}, std::pair{u"1e1", 10}}) {
    TagDataList dict;
    EXPECT_EQ(parseTagDataFile(withBlocks(count, blocks), dict), std::nullopt) << utf16ToUtf8(count);
    EXPECT_EQ(dict.getElementLength(), blocks - 1);
    EXPECT_EQ(dict.getData(static_cast<std::int16_t>(blocks - 1), 0, 0), u"e" + toDecimal(blocks - 1));
  }
  TagDataList dict;
  // 3.5 became 4, so three blocks are one too few.
  EXPECT_EQ(parseTagDataFile(withBlocks(u"3.5", 3), dict), kCountMismatch);
}

TEST(TagFile, ParsingStartsFromAFreshList) {
  TagDataList dict;
  // Leaves the list with five elements and the cursor at 1. Since setTagLength keeps the cursor, a
  // parser that merely resized this list would put "new" in the wrong place.
  dict.setTagLength(4);
  dict.setElement(u"old", u"", u"");
  dict.setElement(u"old2", u"", u"");
  ASSERT_EQ(parseTagDataFile(crlf({u"1", u"-", u"new", u"d"}), dict), std::nullopt);
  EXPECT_EQ(dict.getElementLength(), 0);
  EXPECT_EQ(dict.getData(0, 0, 0), u"new");
}

TEST(TagFile, HugeInputsFailOrLoadWithoutHarm) {
  // A name line of a million characters loads as is.
  std::u16string longName(1'000'000, u'x');
  TagDataList dict;
  ASSERT_EQ(parseTagDataFile(crlf({u"1", u"-", longName, u"d"}), dict), std::nullopt);
  EXPECT_EQ(dict.getData(0, 0, 0).size(), longName.size());

  // One element cannot hold more rows than an int16 index reaches: 32767 attribute rows fit,
  // the next one is a fault instead of a wrapped index.
  std::u16string head = crlf({u"1", u"-", u"p", u"d"}) + u"\r\n";
  // An attribute row takes two lines and each CR is one empty line, so 2 * 32767 of them make
  // 32767 rows with empty texts. Row 0 is the element, which puts the last row at index 32767.
  std::u16string fits = head + std::u16string(2 * 32767, u'\r');
  ASSERT_EQ(parseTagDataFile(fits, dict), std::nullopt);
  EXPECT_EQ(dict.getAttributeLength(0), 32767);
  std::u16string tooMany = head + std::u16string(2 * 32768, u'\r');
  EXPECT_EQ(parseTagDataFile(tooMany, dict), kDataFile);

  // The largest count is accepted; the file then holds too few blocks.
  EXPECT_EQ(parseTagDataFile(crlf({u"32767", u"-", u"p", u"d"}), dict), kCountMismatch);
  // The list was sized from the count before the shortage showed, and it keeps that size after the
  // fault. A caller must go by the returned message, not by the list's length.
  EXPECT_EQ(dict.getElementLength(), 32766);
}

}  // namespace
}  // namespace tlw
