// The data files shipped beside the program, read with the program's own readers.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dictionary/data_files.h"
#include "dictionary/insert_data.h"
#include "dictionary/tag_data.h"

namespace tlw {
namespace {

// Binary mode hands the bytes over exactly as stored, so CR LF pairs and double-byte characters
// reach the decoder untouched. A missing file fails the test without stopping it, and the result
// is then an empty string.
std::string readBytes(const std::string& name) {
  std::ifstream in(std::string(TLW_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name << " is missing";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Code page 932 as a Japanese Windows decodes it; a byte sequence it cannot decode fails the test.
std::u16string fromCp932(const std::string& bytes) {
  // iconv_open reports failure as -1 cast to the handle type. That value must not reach iconv or
  // iconv_close, hence the early return after the recorded failure.
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  if (cd == reinterpret_cast<iconv_t>(-1)) return u"";
  // One code page 932 byte gives at most one UTF-16 unit, so two output bytes for each input byte
  // are enough for a single call. For 10 input bytes the buffer holds 36.
  std::string out(bytes.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(bytes.data());
  std::size_t srcLeft = bytes.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // iconv lowers srcLeft as it reads and stops at the sequence it cannot decode, so the difference
  // is that sequence's offset: 4 bytes left out of 10 points at byte 6.
  EXPECT_NE(r, static_cast<std::size_t>(-1)) << "not code page 932 at byte " << bytes.size() - srcLeft;
  // dstLeft is the part of the buffer iconv did not fill. Without this cut the text would end in
  // zero characters.
  out.resize(out.size() - dstLeft);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
    // UTF-16LE puts the low byte first: bytes 42 30 (hex) become 0x3042. The casts through
    // unsigned char keep a byte of 0x80 or more from being sign-extended into the other half.
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(out[i]) | (static_cast<unsigned char>(out[i + 1]) << 8)));
  }
  return text;
}

std::u16string decoded(const std::string& name) { return decodeDataFile(readBytes(name), fromCp932); }

// A fault is recorded but the list is still returned as far as it was filled, so callers assert on
// a size or an index before they rely on its contents.
TagDataList loadDictionary(const std::string& name) {
  TagDataList dict;
  std::optional<std::u16string> fault = parseTagDataFile(decoded(name), dict);
  EXPECT_FALSE(fault.has_value()) << name << ": the reader reports a fault";
  return dict;
}

// getElementLength gives the highest index, not a count, so the loop includes it. Row 0, column 0
// of an element is its name. The first match wins, and -1 means no match, which callers must rule
// out before using the result as an index.
std::int16_t findElement(const TagDataList& dict, const std::u16string& name) {
  for (std::int16_t e = 0; e <= dict.getElementLength(); ++e) {
    if (dict.getData(e, 0, 0) == name) return e;
  }
  return -1;
}

// Row 0 is the element itself, so its own rows start at 1. The length is again the last index: 0
// gives an empty vector.
std::vector<std::u16string> rowNames(const TagDataList& dict, std::int16_t e) {
  std::vector<std::u16string> names;
  for (std::int16_t r = 1; r <= dict.getAttributeLength(e); ++r) names.push_back(dict.getData(e, r, 0));
  return names;
}

bool contains(const std::vector<std::u16string>& names, const std::u16string& name) {
  for (const auto& n : names) {
    if (n == name) return true;
  }
  return false;
}

// A name as the user types it: without the quotes, the colon or the parentheses written after it.
std::u16string typedName(const std::u16string& row) {
  for (const std::u16string suffix : {u"=\"\"", u": ;", u"()"}) {
    if (row.size() > suffix.size() && row.ends_with(suffix)) return row.substr(0, row.size() - suffix.size());
  }
  return row;
}

// Enter and the acceptance rule take the first candidate: a name listed after a longer name that
// begins with it, as typed in full ("color" for "color: ;"), could never be chosen that way.
void expectPrefixOrder(const std::vector<std::u16string>& names, const std::string& where) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      // A function right after the keyword of its name (linear, linear()) is reached by its "(".
      const bool functionOfKeyword = names[j].ends_with(u"()") && names[i] == typedName(names[j]);
      EXPECT_FALSE(names[i].starts_with(typedName(names[j])) && !functionOfKeyword)
          << where << ": entry " << j << " comes after entry " << i << ", which begins with it";
    }
  }
}

TEST(ShippedData, DictionariesLoadInOrderWithDescriptions) {
  for (const char* name : {"HTML.dat", "CSS.dat", "Attribute.dat", "en/HTML.dat", "en/CSS.dat", "en/Attribute.dat"}) {
    TagDataList dict = loadDictionary(name);
    ASSERT_GT(dict.getElementLength(), 50) << name;
    std::vector<std::u16string> names;
    for (std::int16_t e = 0; e <= dict.getElementLength(); ++e) {
      names.push_back(dict.getData(e, 0, 0));
      EXPECT_FALSE(dict.getData(e, 0, 1).empty()) << name << " element " << e << " has no description";
      expectPrefixOrder(rowNames(dict, e), std::string(name) + " rows of element " + std::to_string(e));
    }
    expectPrefixOrder(names, name);
  }
}

TEST(ShippedData, ElementRowsBehaveWhenChosen) {
  TagDataList html = loadDictionary("HTML.dat");

  std::int16_t a = findElement(html, u"a");
  ASSERT_GE(a, 0);
  EXPECT_EQ(html.getData(a, 0, 2), u"</a>");
  EXPECT_TRUE(contains(rowNames(html, a), u"href=\"\""));
  // Descriptions come through code page 932 as written.
  EXPECT_EQ(makeLinefeed(html.getData(a, 0, 1)), u"ハイパーリンク。href で移動先を指定する\r\nブラウザー対応: Baseline 広く利用可能");
  // The English set under the same names, its own words and the same support line.
  TagDataList english = loadDictionary("en/HTML.dat");
  const std::int16_t enA = findElement(english, u"a");
  ASSERT_GE(enA, 0);
  EXPECT_EQ(english.getData(enA, 0, 2), u"</a>");
  EXPECT_NE(makeLinefeed(english.getData(enA, 0, 1)).find(u"\r\nBrowser support: Baseline widely available"),
            std::u16string::npos);

  std::int16_t br = findElement(html, u"br");
  ASSERT_GE(br, 0);
  EXPECT_EQ(html.getData(br, 0, 2), u"");

  std::int16_t input = findElement(html, u"input");
  ASSERT_GE(input, 0);
  EXPECT_TRUE(contains(rowNames(html, input), u"disabled"));
  EXPECT_TRUE(contains(rowNames(html, input), u"type=\"\""));

  std::int16_t comment = findElement(html, u"!---->");
  ASSERT_GE(comment, 0);
  EXPECT_EQ(html.getData(comment, 0, 2), u"\\n<!--\\n\\n-->");
  EXPECT_EQ(makeLinefeed(html.getData(comment, 0, 2)), u"\r\n<!--\r\n\r\n-->");
  ASSERT_GE(findElement(html, u"!DOCTYPE html"), 0);

  for (std::int16_t e = 0; e <= html.getElementLength(); ++e) {
    const std::u16string name = html.getData(e, 0, 0);
    if (name == u"!---->" || name == u"!DOCTYPE html") {
      EXPECT_EQ(html.getAttributeLength(e), 0);
      continue;
    }
    EXPECT_TRUE(contains(rowNames(html, e), u"style=\"\"")) << "element " << e << " lacks style=\"\"";
  }
}

TEST(ShippedData, StyleSheetAndAttributeEntries) {
  TagDataList css = loadDictionary("CSS.dat");
  std::int16_t position = findElement(css, u"position: ;");
  ASSERT_GE(position, 0);
  std::vector<std::u16string> values = rowNames(css, position);
  EXPECT_TRUE(contains(values, u"sticky"));
  EXPECT_TRUE(contains(values, u"inherit"));
  EXPECT_TRUE(contains(rowNames(css, findElement(css, u"color: ;")), u"rgb()"));
  for (std::int16_t e = 0; e <= css.getElementLength(); ++e) {
    const std::u16string name = css.getData(e, 0, 0);
    if (name == u"--") {
      // The custom property: its name is typed after the dashes, so it has no values.
      EXPECT_EQ(css.getAttributeLength(e), 0);
      continue;
    }
    ASSERT_GE(name.size(), 3u);
    EXPECT_EQ(name.substr(name.size() - 3), u": ;");
    EXPECT_GT(css.getAttributeLength(e), 0);
  }
  EXPECT_GE(findElement(css, u"--"), 0);

  TagDataList attributes = loadDictionary("Attribute.dat");
  for (const char16_t* name : {u"class=\"\"", u"aria-label=\"\"", u"onclick=\"\"", u"role=\"\""}) {
    EXPECT_GE(findElement(attributes, name), 0);
  }
}

TEST(ShippedData, InsertDataFillsTenMenuItems) {
  InsertData data;
  std::optional<std::u16string> fault = parseInsertData(decoded("insert.dat"), data);
  ASSERT_FALSE(fault.has_value());
  // Two rows are present before the file is read, so ten entries make twelve rows and the entries
  // start at index 2.
  ASSERT_EQ(data.rows.size(), 12u);
  for (std::size_t i = 2; i < 12; ++i) {
    EXPECT_TRUE((i < data.rows.size())) << i;
    EXPECT_FALSE(data.rows[i].caption.empty()) << i;
    EXPECT_FALSE(data.rows[i].openText.empty()) << i;
    // leftCount is how far the caret moves back from the end of the inserted text. For a close
    // text of "</b>" it may be 0 to 4. The close text is already decoded here, so a line break in
    // it counts as two characters.
    EXPECT_GE(data.rows[i].leftCount, 0) << i;
    // The caret never moves back past the close text into the wrapped text.
    EXPECT_LE(static_cast<std::size_t>(data.rows[i].leftCount), data.rows[i].closeText.size()) << i;
  }
}

}  // namespace
}  // namespace tlw
