// Small UTF-16 helpers shared by the core and the tests.
#pragma once

#include <string>
#include <string_view>

namespace tlw {

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view text);

// Decimal text of a 32-bit integer, as the settings file stores it.
std::u16string toDecimal(long long value);

}  // namespace tlw
