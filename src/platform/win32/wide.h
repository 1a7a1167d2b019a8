// Text at the Windows boundary: the core's UTF-16 is Windows' wchar_t, one code unit each.
#pragma once

#include <string>
#include <string_view>

namespace tlw::win32 {

inline std::wstring toWide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
inline std::u16string fromWide(std::wstring_view s) { return std::u16string(s.begin(), s.end()); }
// ASCII names (profile sections and keys, atom names) widened one byte per character.
inline std::wstring asciiToWide(std::string_view s) { return std::wstring(s.begin(), s.end()); }

std::string wideToUtf8(std::wstring_view s);
std::wstring utf8ToWide(std::string_view s);

}  // namespace tlw::win32
