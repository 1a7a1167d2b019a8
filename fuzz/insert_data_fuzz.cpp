// insert.dat bytes, decoded and parsed: entries fill rows 2.. and their menu items in step, a
// fault gives one of the three messages, and nothing else changes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dictionary/data_files.h"
#include "cp932.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text = tlw::decodeDataFile(bytes, tlw::fuzz::cp932ToUtf16);
  tlw::InsertData entries;
  std::optional<std::u16string> fault = tlw::parseInsertData(text, entries);
  if (fault) {
    TLW_FUZZ_REQUIRE(*fault == u"insert.dat で「,」の読み取りに失敗しました" ||
                     *fault == u"insert.dat で数値の読み取りに失敗しました" ||
                     *fault == u"insert.dat の読み取りに失敗しました");
  }
  std::size_t rows = entries.rows.size();
  TLW_FUZZ_REQUIRE(rows >= 2 && rows <= 12);
  // Rows 0 and 1 belong to the fixed commands and stay empty.
  TLW_FUZZ_REQUIRE(entries.rows[0].caption.empty() && entries.rows[1].caption.empty());
  for (std::size_t i = 2; i < rows; ++i) {
    const std::u16string& caption = entries.rows[i].caption;
    TLW_FUZZ_REQUIRE(caption.find(u',') == std::u16string::npos);
    TLW_FUZZ_REQUIRE(caption.find(u'\r') == std::u16string::npos);
  }
  // Without a fault, every line up to the tenth became an entry.
  if (!fault) {
    std::size_t lines = 0;
    for (std::size_t k = 0; k < text.size(); ++k)
      if (text[k] == u'\r' && k + 1 < text.size() && !(text[k + 1] == u'\n' && k + 2 == text.size())) ++lines;
    if (!text.empty()) ++lines;
    TLW_FUZZ_REQUIRE(rows - 2 == (lines < 10 ? lines : 10));
  }
  return 0;
}
