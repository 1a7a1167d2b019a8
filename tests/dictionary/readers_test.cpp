/*
 * Checks the loaders for the program's data files end to end, from raw bytes on disk to filled
 * dictionaries and menu entries. A loading test writes its files into a temporary folder, puts a
 * simulated desktop over it, runs a loader, and then looks at both the data object and the message
 * boxes the desktop recorded. A good load returns true and leaves no box; a fault returns false
 * with a single warning. The fault tests also pin down how much was loaded before the failure.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "dictionary/dictionaries.h"
#include "core/text.h"
#include "dictionary/data_files.h"
#include "settings/options.h"
#include "sim/sim_desktop.h"

namespace tlw {
namespace {

// A program folder of its own on disk, for the simulated desktop to read from.
class ProgramFolder {
 public:
  ProgramFolder() {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern has to be a writable string.
    // The pointer it returns points into that string, and path_ takes its own copy before the
    // pattern goes out of scope.
    std::string pattern = (std::filesystem::temp_directory_path() / "tlw-dict-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ProgramFolder() { std::filesystem::remove_all(path_); }
  // Two copies would share one path, and the first to be destroyed would delete the folder under
  // the other.
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::string& path() const { return path_; }
  void put(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the CR LF pairs and the raw code page 932 bytes exactly as given. The
    // temporary stream closes at the end of the statement, so the file is complete before a reader
    // opens it.
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

// The desktop over a program folder, with the data files given (nullopt: the file is absent).
struct Program {
  // Declared before the desktop so that it is destroyed after it: the folder outlives the desktop
  // that reads from it.
  ProgramFolder folder;
  std::optional<sim::SimDesktop> desktop;

  explicit Program(std::initializer_list<std::pair<const char*, std::optional<std::string>>> files) {
    // An empty string still creates a file of zero bytes, while nullopt creates none; the fault
    // cases expect different messages for the two.
    for (const auto& [name, bytes] : files)
      if (bytes) folder.put(name, *bytes);
    desktop.emplace(folder.path());
  }
  const std::vector<sim::MessageBoxRecord>& boxes() const { return desktop->messageBoxes(); }
};

// Two blocks: element 0 is p with end tag </p> and one attribute row, element 1 is br with
// neither. The "/" line separates them.
const char kHtml[] = "2\r\n-\r\np,</p>\r\n\x92\x69\x97\x8E\r\nclass=\"\"\r\nclass\r\n/\r\nbr\r\nbreak\r\n";  // 段落 in cp932
const char kCss[] = "1\r\n-\r\ncolor\r\ncolour\r\nred\r\nred\r\n";
// Has no line break after its last line, which must load all the same.
const char kAttr[] = "1\r\n-\r\nid=\"\"\r\nidentifier";

std::string u8(const std::u16string& s) { return utf16ToUtf8(s); }

TEST(ProgramFilePath, AddsTheSeparatorOnlyWhenMissing) {
  sim::SimDesktop plain("/opt/tlw");
  EXPECT_EQ(programFilePath(plain, u"HTML.dat"), u"/opt/tlw/HTML.dat");
  sim::SimDesktop trailing("/opt/tlw/");
  EXPECT_EQ(programFilePath(trailing, u"HTML.dat"), u"/opt/tlw/HTML.dat");
}

TEST(DecodeDataFile, ByteOrderMarkMeansUtf8) {
  // The counter shows which decoder ran: it stays at 0 for the two inputs with a full mark and
  // reaches 2 after the two without one.
  int ansiCalls = 0;
  auto ansi = [&ansiCalls](const std::string& b) {
    ++ansiCalls;
    return sim::fromCp932(b);
  };
  // The literal is split because a hex escape takes in all hex digits that follow, so "\xB5a"
  // would be read as one oversized escape.
  EXPECT_EQ(decodeDataFile("\xEF\xBB\xBF" "\xE6\xAE\xB5" "a", ansi), u"段a");
  EXPECT_EQ(decodeDataFile("\xEF\xBB\xBF", ansi), u"");
  EXPECT_EQ(ansiCalls, 0);
  EXPECT_EQ(decodeDataFile("\x92\x69" "a", ansi), u"段a");
  EXPECT_EQ(decodeDataFile("\xEF\xBB", ansi).size(), 1u);  // half a mark is not a mark
  EXPECT_EQ(ansiCalls, 2);
}

TEST(ReadTagData, FillsTheThreeDictionariesInOrder) {
  // CSS.dat gets a byte-order mark and HTML.dat stays in code page 932, so one run goes through
  // both decodings. List 0 comes from HTML.dat, 1 from CSS.dat and 2 from Attribute.dat.
  Program s({{"HTML.dat", kHtml}, {"CSS.dat", "\xEF\xBB\xBF" + std::string(kCss)}, {"Attribute.dat", kAttr}});
  Dictionaries dictionaries;
  ASSERT_TRUE(readTagData(*s.desktop, dictionaries));
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_EQ(dictionaries.tagLists[0].getElementLength(), 1);
  EXPECT_EQ(dictionaries.tagLists[0].getData(0, 0, 1), u"段落");
  EXPECT_EQ(dictionaries.tagLists[0].getData(0, 0, 2), u"</p>");
  EXPECT_EQ(dictionaries.tagLists[0].getData(0, 1, 0), u"class=\"\"");
  EXPECT_EQ(dictionaries.tagLists[1].getData(0, 1, 0), u"red");
  EXPECT_EQ(dictionaries.tagLists[2].getData(0, 0, 0), u"id=\"\"");
}

struct ReaderFault {
  const char* what;
  std::optional<std::string> html;  // nullopt: the file is missing
  std::optional<std::string> css;
  std::optional<std::string> attr;
  const char* message;  // UTF-8
  int dictionariesFilled;  // how many files before the faulty one loaded
};

// Lets GoogleTest print a failing case by its short label.
std::ostream& operator<<(std::ostream& os, const ReaderFault& c) { return os << c.what; }

class ReadTagDataFault : public ::testing::TestWithParam<ReaderFault> {};

TEST_P(ReadTagDataFault, ShowsOneWarningAndReadsNothingAfter) {
  const ReaderFault& c = GetParam();
  Program s({{"HTML.dat", c.html}, {"CSS.dat", c.css}, {"Attribute.dat", c.attr}});
  Dictionaries dictionaries;
  EXPECT_FALSE(readTagData(*s.desktop, dictionaries));
  // Stops the test here if there is no box, since the checks below index the first one.
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(u8(s.boxes()[0].text), c.message);
  EXPECT_EQ(s.boxes()[0].title, u"Tagloomweaver");
  EXPECT_EQ(s.boxes()[0].icon, MessageBoxIcon::Warning);
  EXPECT_EQ(s.boxes()[0].buttons, MessageBoxButtons::Ok);
  // The files after the faulty one are never parsed, good as they are.
  for (int i = c.dictionariesFilled + 1; i < 3; ++i)
    EXPECT_EQ(dictionaries.tagLists[static_cast<std::size_t>(i)].getElementLength(), -1) << i;
  // With CSS.dat broken, dictionariesFilled is 1: list 0 must hold elements and list 2 must still
  // be at -1. List 1 goes unchecked, because a failed parse can leave a list already sized.
  for (int i = 0; i < c.dictionariesFilled; ++i)
    EXPECT_GE(dictionaries.tagLists[static_cast<std::size_t>(i)].getElementLength(), 0) << i;
}

// The broken CSS.dat announces two elements but holds one block. The binary case passes its length
// of 8 explicitly, because the data begins with a zero byte that would otherwise end the string at
// once.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReadTagDataFault,
    ::testing::Values(
        ReaderFault{"HTML.dat missing", std::nullopt, kCss, kAttr, "データファイルの読み込みに失敗しました", 0},
        ReaderFault{"HTML.dat empty", "", kCss, kAttr, "ファイルの読み取りに失敗しました", 0},
        ReaderFault{"CSS.dat broken", kHtml, "2\r\n-\r\ncolor\r\nc", kAttr, "要素の数が指定されている値と違います", 1},
        ReaderFault{"CSS.dat only a byte-order mark", kHtml, "\xEF\xBB\xBF", kAttr, "ファイルの読み取りに失敗しました", 1},
        ReaderFault{"Attribute.dat missing", kHtml, kCss, std::nullopt, "データファイルの読み込みに失敗しました", 2},
        // A count followed by a cut-off double-byte character is not a number.
        ReaderFault{"count ends mid character", "1\x82", kCss, kAttr, "要素の数の読み取りに失敗しました", 0},
        ReaderFault{"binary bytes", std::string("\x00\x01\xFF\xFE\x81\r\n\x82", 8), kCss, kAttr,
                    "要素の数の読み取りに失敗しました", 0}));

TEST(ReadTagData, FileEndingMidDoubleByteCharacterStillLoads) {
  Program s({{"HTML.dat", "1\r\n-\r\np\r\n\x92\x69\x97"}, {"CSS.dat", kCss}, {"Attribute.dat", kAttr}});  // 段, half of 落
  Dictionaries dictionaries;
  ASSERT_TRUE(readTagData(*s.desktop, dictionaries));
  // The stray half character falls in a description, not in the count line, so it is no fault.
  // What it decodes to is left open; just the whole character before it is checked.
  std::u16string description = dictionaries.tagLists[0].getData(0, 0, 1);
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(description[0], u'段');
}

TEST(ReadInsertData, EntriesLoad) {
  Program s({{"insert.dat", "\x91\xBE\x8E\x9A,<b>,</b>,4\r\nlist,<ul>\\n,\\n</ul>,6\r\n"}});  // 太字 in cp932
  InsertData data;
  EXPECT_TRUE(readInsertData(*s.desktop, data));
  EXPECT_TRUE(s.boxes().empty());
  // Entries from the file start at index 2, because the list has two rows of its own before them.
  EXPECT_EQ(data.rows[2].caption, u"太字");
  EXPECT_EQ(data.rows[2].leftCount, 4);
  // A backslash followed by n in the file arrives here as CR LF. The tag dictionaries differ: they
  // store the escape undecoded.
  EXPECT_EQ(data.rows[3].openText, u"<ul>\r\n");
  EXPECT_EQ(data.rows[3].closeText, u"\r\n</ul>");
}

// Unlike an empty HTML.dat, which is a fault, an empty insert.dat loads and leaves just the two
// initial rows.
TEST(ReadInsertData, AnEmptyFileIsNoFault) {
  Program s({{"insert.dat", ""}});
  InsertData data;
  EXPECT_TRUE(readInsertData(*s.desktop, data));
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_EQ(data.rows.size(), 2u);
}

TEST(ReadInsertData, AFaultWarnsAndFails) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;
    const char* message;
    // Entries read before the faulty line stay in the list. In the "comma" case two good lines
    // come before "none", so 2 + 2 = 4 rows remain.
    std::size_t kept;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "insert.dat の読み取りに失敗しました", 0},
      {"comma", "a,<a>,</a>,1\r\nb,<b>,</b>,2\r\nnone", "insert.dat で「,」の読み取りに失敗しました", 2},
      {"number", "a,<a>,</a>,x", "insert.dat で数値の読み取りに失敗しました", 0},
      {"cut-off character in the number", "a,<a>,</a>,1\x82", "insert.dat で数値の読み取りに失敗しました", 0},
  };
  for (const Case& c : cases) {
    Program s({{"insert.dat", c.bytes}});
    InsertData data;
    EXPECT_FALSE(readInsertData(*s.desktop, data)) << c.what;
    ASSERT_EQ(s.boxes().size(), 1u) << c.what;
    EXPECT_EQ(u8(s.boxes()[0].text), c.message) << c.what;
    EXPECT_EQ(s.boxes()[0].title, u"Tagloomweaver");
    EXPECT_EQ(s.boxes()[0].icon, MessageBoxIcon::Warning);
    EXPECT_EQ(s.boxes()[0].buttons, MessageBoxButtons::Ok);
    EXPECT_EQ(data.rows.size(), 2 + c.kept) << c.what;
  }
}

}  // namespace
}  // namespace tlw
