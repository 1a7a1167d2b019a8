/*
 * Converts between UTF-16 and UTF-8 in two passes, measuring first and then filling a string of
 * that size; a failed measurement gives an empty string.
 */
#include "platform/win32/wide.h"

#include <windows.h>

namespace tlw::win32 {

std::string wideToUtf8(std::wstring_view s) {
  if (s.empty()) return {};
  // The length is explicit, so s needs no terminator and n adds none.
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring utf8ToWide(std::string_view s) {
  if (s.empty()) return {};
  // Without flags, malformed bytes become U+FFFD rather than an error.
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

}  // namespace tlw::win32
