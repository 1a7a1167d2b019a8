// The escape decoder against a literal reading of its rule: take backslash pairs from the left,
// decode backslash-n inside the pieces between them, join the pieces with one backslash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text.h"
#include "dictionary/data_files.h"
#include "fuzz_check.h"

namespace {

std::u16string byPieces(const std::u16string& source) {
  std::u16string result;
  std::u16string rest = source;
  for (;;) {
    std::size_t pair = rest.find(u"\\\\");
    std::u16string piece = pair == std::u16string::npos ? rest : rest.substr(0, pair);
    for (std::size_t at = piece.find(u"\\n"); at != std::u16string::npos; at = piece.find(u"\\n"))
      piece.replace(at, 2, u"\r\n");
    result += piece;
    if (pair == std::u16string::npos) return result;
    result += u'\\';
    rest = rest.substr(pair + 2);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string source = tlw::utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
  std::u16string decoded = tlw::makeLinefeed(source);
  TLW_FUZZ_REQUIRE(decoded == byPieces(source));
  TLW_FUZZ_REQUIRE(decoded.size() <= source.size());
  return 0;
}
