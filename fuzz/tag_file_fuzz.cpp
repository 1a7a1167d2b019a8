// Dictionary file bytes, as start-up reads them: decoded (UTF-8 with a mark, else code page 932)
// and parsed. Every input either loads into a well-formed dictionary or gives one of the
// reader's messages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dictionary/data_files.h"
#include "cp932.h"
#include "fuzz_check.h"

namespace {

bool knownMessage(const std::u16string& m) {
  static const std::u16string kMessages[] = {
      u"ファイルの読み取りに失敗しました",         u"要素の数の読み取りに失敗しました",
      u"要素の読み取りに失敗しました",             u"要素の数が指定されている数よりも多いです",
      u"説明の読み取りに失敗しました",             u"要素の数が指定されている値と違います",
      u"データファイルの読み込みに失敗しました",
  };
  for (const auto& k : kMessages)
    if (m == k) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text = tlw::decodeDataFile(bytes, tlw::fuzz::cp932ToUtf16);
  tlw::TagDataList dict;
  std::optional<std::u16string> fault = tlw::parseTagDataFile(text, dict);
  if (fault) {
    TLW_FUZZ_REQUIRE(knownMessage(*fault));
    TLW_FUZZ_REQUIRE(!text.empty() || *fault == u"ファイルの読み取りに失敗しました");
    return 0;
  }
  // A loaded dictionary: every element has its head row and the cursor stands on the last one.
  TLW_FUZZ_REQUIRE(dict.getElementLength() >= 0);
  TLW_FUZZ_REQUIRE(dict.getElementCursor() == dict.getElementLength());
  for (std::int16_t e = 0; e <= dict.getElementLength(); ++e) {
    std::int16_t rows = dict.getAttributeLength(e);
    TLW_FUZZ_REQUIRE(rows >= 0);
    TLW_FUZZ_REQUIRE(dict.getData(e, 0, 0).find(u',') == std::u16string::npos);
    TLW_FUZZ_REQUIRE(dict.getData(e, 0, 0).find(u'\r') == std::u16string::npos);
    for (std::int16_t r = 1; r <= rows; ++r) {
      const std::u16string& name = dict.data(e, r, 0);
      TLW_FUZZ_REQUIRE(name.empty() || name.front() != u'/');
      TLW_FUZZ_REQUIRE(dict.data(e, r, 2).empty());
    }
  }
  return 0;
}
