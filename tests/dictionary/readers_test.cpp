#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "core/text.h"
#include "dictionary/data_files.h"
#include "dictionary/fake_desktop.h"
#include "settings/menu_model.h"

namespace tlw {
namespace {

using test::FakeDesktop;

const char kHtml[] = "2\r\n-\r\np,</p>\r\n\x92\x69\x97\x8E\r\nclass=\"\"\r\nclass\r\n/\r\nbr\r\nbreak\r\n";  // 段落 in cp932
const char kCss[] = "1\r\n-\r\ncolor\r\ncolour\r\nred\r\nred\r\n";
const char kAttr[] = "1\r\n-\r\nid=\"\"\r\nidentifier";

std::string u8(const std::u16string& s) { return utf16ToUtf8(s); }

TEST(ProgramFilePath, AddsTheSeparatorOnlyWhenMissing) {
  FakeDesktop d;
  d.folder = u"C:\\Tools";
  EXPECT_EQ(programFilePath(d, u"HTML.dat"), u"C:\\Tools\\HTML.dat");
  d.folder = u"C:\\";
  EXPECT_EQ(programFilePath(d, u"HTML.dat"), u"C:\\HTML.dat");
}

TEST(DecodeDataFile, ByteOrderMarkMeansUtf8) {
  int ansiCalls = 0;
  auto ansi = [&ansiCalls](const std::string& b) {
    ++ansiCalls;
    return test::cp932ToUtf16(b);
  };
  EXPECT_EQ(decodeDataFile("\xEF\xBB\xBF" "\xE6\xAE\xB5" "a", ansi), u"段a");
  EXPECT_EQ(decodeDataFile("\xEF\xBB\xBF", ansi), u"");
  EXPECT_EQ(ansiCalls, 0);
  EXPECT_EQ(decodeDataFile("\x92\x69" "a", ansi), u"段a");
  EXPECT_EQ(decodeDataFile("\xEF\xBB", ansi).size(), 2u);  // half a mark is not a mark
  EXPECT_EQ(ansiCalls, 2);
}

TEST(ReadTagData, FillsTheThreeDictionariesInOrder) {
  FakeDesktop d;
  d.put(u"HTML.dat", kHtml);
  d.put(u"CSS.dat", "\xEF\xBB\xBF" + std::string(kCss));
  d.put(u"Attribute.dat", kAttr);
  CompletionState state;
  ASSERT_TRUE(readTagData(d, state));
  EXPECT_TRUE(d.boxes.empty());
  ASSERT_EQ(d.reads.size(), 3u);
  EXPECT_EQ(d.reads[0], u"C:\\Tools\\Tagloomweaver\\HTML.dat");
  EXPECT_EQ(d.reads[1], u"C:\\Tools\\Tagloomweaver\\CSS.dat");
  EXPECT_EQ(d.reads[2], u"C:\\Tools\\Tagloomweaver\\Attribute.dat");

  EXPECT_EQ(state.tagLists[0].getElementLength(), 1);
  EXPECT_EQ(state.tagLists[0].getData(0, 0, 1), u"段落");
  EXPECT_EQ(state.tagLists[0].getData(0, 0, 2), u"</p>");
  EXPECT_EQ(state.tagLists[0].getData(0, 1, 0), u"class=\"\"");
  EXPECT_EQ(state.tagLists[1].getData(0, 1, 0), u"red");
  EXPECT_EQ(state.tagLists[2].getData(0, 0, 0), u"id=\"\"");
}

struct ReaderFault {
  const char* what;
  std::optional<std::string> html;  // nullopt: the file is missing
  std::optional<std::string> css;
  std::optional<std::string> attr;
  const char* message;  // UTF-8
  std::size_t filesRead;
};

std::ostream& operator<<(std::ostream& os, const ReaderFault& c) { return os << c.what; }

class ReadTagDataFault : public ::testing::TestWithParam<ReaderFault> {};

TEST_P(ReadTagDataFault, ShowsOneWarningAndReadsNothingAfter) {
  const ReaderFault& c = GetParam();
  FakeDesktop d;
  if (c.html) d.put(u"HTML.dat", *c.html);
  if (c.css) d.put(u"CSS.dat", *c.css);
  if (c.attr) d.put(u"Attribute.dat", *c.attr);
  CompletionState state;
  EXPECT_FALSE(readTagData(d, state));
  ASSERT_EQ(d.boxes.size(), 1u);
  EXPECT_EQ(u8(d.boxes[0].text), c.message);
  EXPECT_EQ(d.boxes[0].title, u"Tagloomweaver");
  EXPECT_EQ(d.boxes[0].icon, MessageBoxIcon::Warning);
  EXPECT_EQ(d.boxes[0].buttons, MessageBoxButtons::Ok);
  EXPECT_EQ(d.reads.size(), c.filesRead);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadTagDataFault,
    ::testing::Values(
        ReaderFault{"HTML.dat missing", std::nullopt, kCss, kAttr, "データファイルの読み込みに失敗しました", 1},
        ReaderFault{"HTML.dat empty", "", kCss, kAttr, "ファイルの読み取りに失敗しました", 1},
        ReaderFault{"CSS.dat broken", kHtml, "2\r\n-\r\ncolor\r\nc", kAttr, "要素の数が指定されている値と違います", 2},
        ReaderFault{"Attribute.dat missing", kHtml, kCss, std::nullopt, "データファイルの読み込みに失敗しました", 3},
        // A count followed by a cut-off double-byte character is not a number.
        ReaderFault{"count ends mid character", "1\x82", kCss, kAttr, "要素の数の読み取りに失敗しました", 1},
        ReaderFault{"binary bytes", std::string("\x00\x01\xFF\xFE\x81\r\n\x82", 8), kCss, kAttr, "要素の数の読み取りに失敗しました", 1}));

TEST(ReadTagData, FileEndingMidDoubleByteCharacterStillLoads) {
  FakeDesktop d;
  d.put(u"HTML.dat", "1\r\n-\r\np\r\n\x92\x69\x97");  // 段 then half of 落
  d.put(u"CSS.dat", kCss);
  d.put(u"Attribute.dat", kAttr);
  CompletionState state;
  ASSERT_TRUE(readTagData(d, state));
  std::u16string description = state.tagLists[0].getData(0, 0, 1);
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(description[0], u'段');
}

TEST(ReadInsertData, EntriesLoadAndTheOptionStaysAsSet) {
  FakeDesktop d;
  d.put(u"insert.dat", "\x91\xBE\x8E\x9A,<b>,</b>,4\r\nlist,<ul>\\n,\\n</ul>,6\r\n");  // 太字 in cp932
  InsertData data;
  SettingsMenu menu;
  readInsertData(d, data, menu);
  EXPECT_TRUE(d.boxes.empty());
  ASSERT_EQ(d.reads.size(), 1u);
  EXPECT_EQ(d.reads[0], u"C:\\Tools\\Tagloomweaver\\insert.dat");
  EXPECT_EQ(data.mnuExchange[2].caption, u"太字");
  EXPECT_EQ(data.rows[3].openText, u"<ul>\r\n");
  EXPECT_TRUE(menu.mnuTagInsert.checked);
  EXPECT_TRUE(menu.mnuTagInsert.enabled);
}

TEST(ReadInsertData, AnEmptyFileIsNoFault) {
  FakeDesktop d;
  d.put(u"insert.dat", "");
  InsertData data;
  SettingsMenu menu;
  readInsertData(d, data, menu);
  EXPECT_TRUE(d.boxes.empty());
  EXPECT_TRUE(menu.mnuTagInsert.checked);
  EXPECT_TRUE(menu.mnuTagInsert.enabled);
  EXPECT_FALSE(data.mnuExchange[2].visible);
}

TEST(ReadInsertData, AFaultWarnsAndSwitchesWrapPasteOff) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: missing
    const char* message;
    std::size_t kept;
  };
  const Case cases[] = {
      {"missing", nullptr, "insert.dat の読み取りに失敗しました", 0},
      {"comma", "a,<a>,</a>,1\r\nb,<b>,</b>,2\r\nnone", "insert.dat で「,」の読み取りに失敗しました", 2},
      {"number", "a,<a>,</a>,x", "insert.dat で数値の読み取りに失敗しました", 0},
      {"cut-off character in the number", "a,<a>,</a>,1\x82", "insert.dat で数値の読み取りに失敗しました", 0},
  };
  for (const Case& c : cases) {
    FakeDesktop d;
    if (c.bytes) d.put(u"insert.dat", c.bytes);
    InsertData data;
    SettingsMenu menu;
    readInsertData(d, data, menu);
    ASSERT_EQ(d.boxes.size(), 1u) << c.what;
    EXPECT_EQ(u8(d.boxes[0].text), c.message) << c.what;
    EXPECT_EQ(d.boxes[0].title, u"Tagloomweaver");
    EXPECT_EQ(d.boxes[0].icon, MessageBoxIcon::Warning);
    EXPECT_FALSE(menu.mnuTagInsert.checked) << c.what;
    EXPECT_FALSE(menu.mnuTagInsert.enabled) << c.what;
    EXPECT_EQ(data.rows.size(), 2 + c.kept) << c.what;
    for (std::size_t i = 2; i < 2 + c.kept; ++i) EXPECT_TRUE(data.mnuExchange[i].visible) << c.what;
  }
}

}  // namespace
}  // namespace tlw
