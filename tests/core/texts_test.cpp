#include "core/texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tlw {
namespace {

// Kana, CJK ideographs and punctuation, full-width forms.
bool isJapanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool hasJapanese(std::u16string_view s) {
  for (char16_t c : s)
    if (isJapanese(c)) return true;
  return false;
}

TEST(Texts, EveryTextHasBothLanguagesInItsPlace) {
  const TextRow* table = textTable();
  for (std::size_t i = 0; i < kTextCount; ++i) {
    const TextRow& row = table[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<std::size_t>(row.id), i);
    ASSERT_NE(row.japanese, nullptr);
    ASSERT_NE(row.english, nullptr);
    const std::u16string_view ja = row.japanese;
    const std::u16string_view en = row.english;
    EXPECT_FALSE(ja.empty());
    EXPECT_FALSE(en.empty());
    EXPECT_FALSE(hasJapanese(en));
    // A text with a place for a name has it in both languages.
    EXPECT_EQ(ja.find(u"{}") != std::u16string_view::npos, en.find(u"{}") != std::u16string_view::npos);
  }
}

TEST(Texts, PicksTheLanguageAndFillsTheName) {
  EXPECT_EQ(std::u16string(text(Text::MenuEnd, Language::Japanese)), u"終了");
  EXPECT_EQ(std::u16string(text(Text::MenuEnd, Language::English)), u"Exit");
  EXPECT_EQ(text(Text::MenuOffForApp, Language::Japanese, u"notepad.exe"), u"notepad.exe で使わない");
  EXPECT_EQ(text(Text::MenuOffForApp, Language::English, u"notepad.exe"), u"Off in notepad.exe");
}

// Every Japanese character the program shows lives in the table; no other source file holds one.
TEST(Texts, NoOtherSourceFileHoldsJapanese) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(TLW_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h" && ext != ".rc") continue;
    if (entry.path().filename() == "texts.cpp") continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string s = bytes.str();
    // Every Japanese character in UTF-8 starts with a byte E3..E9 or EF.
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(s[i]);
      if (b < 0xE3 || b > 0xEF) continue;
      const char32_t c = (static_cast<char32_t>(b & 0x0F) << 12) |
                         (static_cast<char32_t>(static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                         (static_cast<unsigned char>(s[i + 2]) & 0x3F);
      EXPECT_FALSE(isJapanese(c)) << entry.path() << " at byte " << i;
      i += 2;
    }
  }
  EXPECT_GT(files, 50);
}

}  // namespace
}  // namespace tlw
