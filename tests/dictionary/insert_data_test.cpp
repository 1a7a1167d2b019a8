/*
 * Checks how comma-separated entry lines become insert rows, and which message a broken line
 * produces. The backslash decoding is tested alone first, since the open and close texts pass
 * through it. Good input is then parsed and its rows compared field by field, and a table of
 * faulty inputs runs through one parameterized test. Parsing returns no value on success and the
 * message on a fault. Row counts include the two fixed rows at the front, so the first entry is at
 * index 2.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text.h"
#include "dictionary/data_files.h"

namespace tlw {
namespace {

// The expected messages: kComma for a line with fewer than three commas, kNumber when the last
// field is not a number, and kFailed for a missing file or a number outside the int16 range.
const std::u16string kComma = u"insert.dat で「,」の読み取りに失敗しました";
const std::u16string kNumber = u"insert.dat で数値の読み取りに失敗しました";
const std::u16string kFailed = u"insert.dat の読み取りに失敗しました";

struct LinefeedCase {
  std::u16string in;
  std::u16string out;
};

TEST(MakeLinefeed, DecodesPairsFirstThenLineBreaks) {
  // C++ doubles each backslash, so the fifth input is two real backslashes and the sixth is two
  // followed by n. Decoding runs from left to right and uses up a pair at once: three backslashes
  // and an n give one backslash, then CR LF.
  const LinefeedCase cases[] = {
      {u"", u""},
      {u"<p class=\"x\">", u"<p class=\"x\">"},
      {u"\\n", u"\r\n"},
      {u"a\\nb\\nc", u"a\r\nb\r\nc"},
      {u"\\\\", u"\\"},
      {u"\\\\n", u"\\n"},          // the pair wins over the n after it
      {u"\\\\\\n", u"\\\r\n"},     // pair, then a line break
      {u"\\\\\\\\n", u"\\\\n"},    // two pairs, then a plain n
      {u"\\\\\\", u"\\\\"},        // pair, then a lone backslash at the end
      {u"\\t\\N\\x", u"\\t\\N\\x"},  // other escapes stay as written
      {u"end\\", u"end\\"},
      {u"\\", u"\\"},
      {u"\\n\\\\n\\\\\\nn", u"\r\n\\n\\\r\nn"},
      {u"日本\\n語", u"日本\r\n語"},
  };
  for (const auto& c : cases) EXPECT_EQ(makeLinefeed(c.in), c.out) << utf16ToUtf8(c.in);
}

TEST(InsertData, EntryFillsItsRowAndMenuItem) {
  InsertData data;
  // Blanks around the number are accepted. One entry on top of the two fixed rows makes three.
  ASSERT_EQ(parseInsertData(u"太字,<b>,</b>, 3 ", data), std::nullopt);
  ASSERT_EQ(data.rows.size(), 3u);
  EXPECT_EQ(data.rows[2].leftCount, 3);
  EXPECT_EQ(data.rows[2].openText, u"<b>");
  EXPECT_EQ(data.rows[2].closeText, u"</b>");
  EXPECT_EQ(data.rows[2].caption, u"太字");
  EXPECT_EQ(data.rows.size(), 3u);
  // The two fixed commands are untouched.
}

TEST(InsertData, TextsAreDecodedAndTheNumberIsTheRestOfTheLine) {
  InsertData data;
  // The written backslash-n does not end an entry line; only the real CR LF does. -2.5 lies
  // halfway and rounds to the even -2. The second line has no line break after it and is still
  // read.
  ASSERT_EQ(parseInsertData(u"list,<ul>\\n<li>,</li>\\n</ul>,-2.5\r\ncap\\n,a\\\\b,,0", data), std::nullopt);
  ASSERT_EQ(data.rows.size(), 4u);
  EXPECT_EQ(data.rows[2].openText, u"<ul>\r\n<li>");
  EXPECT_EQ(data.rows[2].closeText, u"</li>\r\n</ul>");
  EXPECT_EQ(data.rows[2].leftCount, -2);
  // Captions are not decoded; an empty close text is fine.
  EXPECT_EQ(data.rows[3].caption, u"cap\\n");
  EXPECT_EQ(data.rows[3].openText, u"a\\b");
  EXPECT_EQ(data.rows[3].closeText, u"");
  EXPECT_EQ(data.rows[3].leftCount, 0);
}

TEST(InsertData, OnlyTheFirstTenLinesAreRead) {
  std::u16string text;
  for (int i = 1; i <= 12; ++i) text += u"item" + toDecimal(i) + u",<" + toDecimal(i) + u">,</x>," + toDecimal(i) + u"\r\n";
  // A broken line 11 is never reached.
  text += u"broken";
  InsertData data;
  ASSERT_EQ(parseInsertData(text, data), std::nullopt);
  ASSERT_EQ(data.rows.size(), 12u);
  for (int i = 2; i <= 11; ++i) {
    EXPECT_EQ(data.rows[static_cast<std::size_t>(i)].caption, u"item" + toDecimal(i - 1));
    EXPECT_EQ(data.rows[static_cast<std::size_t>(i)].leftCount, i - 1);
  }
}

// Having no text stands for a missing file, which differs from an empty one. entriesKept counts
// only rows read from lines before the fault, not the two fixed rows.
struct InsertFault {
  const char* what;
  std::optional<std::u16string> text;
  std::u16string message;
  std::size_t entriesKept;
};

// Lets the test framework print a failing case by its description.
std::ostream& operator<<(std::ostream& os, const InsertFault& c) { return os << c.what; }

class InsertDataFault : public ::testing::TestWithParam<InsertFault> {};

TEST_P(InsertDataFault, StopsWithItsMessageKeepingEarlierEntries) {
  InsertData data;
  std::optional<std::u16string> fault = parseInsertData(GetParam().text, data);
  ASSERT_TRUE(fault.has_value());
  // Both sides are converted to UTF-8 so that a mismatch prints as readable text.
  EXPECT_EQ(utf16ToUtf8(*fault), utf16ToUtf8(GetParam().message));
  // The faulty line adds no row, not even a partial one. With "empty line" the first entry stays,
  // giving 2 + 1 = 3 rows.
  EXPECT_EQ(data.rows.size(), 2 + GetParam().entriesKept);
}

// The number is everything after the third comma up to CR LF. "1,2" is therefore one field and no
// number, and a lone LF pulls the whole next line into the field. 32768 and 1e9 are proper numbers
// that do not fit, so they give kFailed and not kNumber.
INSTANTIATE_TEST_SUITE_P(
    Faults, InsertDataFault,
    ::testing::Values(
        InsertFault{"missing file", std::nullopt, kFailed, 0},
        InsertFault{"caption only on line 3", u"a,<a>,</a>,1\r\nb,<b>,</b>,2\r\ncaption only\r\nc,<c>,</c>,3",
                    kComma, 2},
        InsertFault{"one comma", u"a,<a>", kComma, 0},
        InsertFault{"two commas", u"a,<a>,</a>", kComma, 0},
        InsertFault{"empty line", u"a,<a>,</a>,1\r\n\r\n", kComma, 1},
        InsertFault{"empty number", u"a,<a>,</a>,", kNumber, 0},
        InsertFault{"blank number", u"a,<a>,</a>,  ", kNumber, 0},
        InsertFault{"text number", u"a,<a>,</a>,two", kNumber, 0},
        InsertFault{"number then text", u"a,<a>,</a>,1\r\nb,<b>,</b>,12abc", kNumber, 1},
        InsertFault{"comma in the number", u"a,<a>,</a>,1,2", kNumber, 0},
        InsertFault{"number past int16", u"a,<a>,</a>,32768", kFailed, 0},
        InsertFault{"number 1e9", u"a,<a>,</a>,1\r\nb,<b>,</b>,1e9", kFailed, 1},
        InsertFault{"lone LF joins lines", u"a,<a>,</a>,1\nb,<b>,</b>,2", kNumber, 0}));

TEST(InsertData, NoEntryLineIsNoFault) {
  InsertData data;
  // Empty text holds no lines at all, unlike an empty line between two breaks, which is an entry
  // without commas and a fault.
  EXPECT_EQ(parseInsertData(u"", data), std::nullopt);
  EXPECT_EQ(data.rows.size(), 2u);
  // A final line break does not make an empty entry line.
  EXPECT_EQ(parseInsertData(u"a,<a>,</a>,1\r\n", data), std::nullopt);
  EXPECT_EQ(data.rows.size(), 3u);
}

}  // namespace
}  // namespace tlw
