// Code page 932 decoding for the fuzz targets: one iconv pass over the whole input (fast enough
// for fuzzing), with U+30FB for every byte that does not convert.
#pragma once

#include <iconv.h>

#include <string>
#include <vector>

#include "core/text.h"

namespace tlw::fuzz {

inline std::u16string cp932ToUtf16(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8ToUtf16(bytes);
  std::u16string out;
  std::string in = bytes;
  char* src = in.data();
  std::size_t srcLeft = in.size();
  std::vector<char> buf(in.size() * 4 + 16);
  while (srcLeft > 0) {
    char* dst = buf.data();
    std::size_t dstLeft = buf.size();
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    std::size_t produced = buf.size() - dstLeft;
    for (std::size_t k = 0; k + 1 < produced; k += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buf[k]) |
                                          (static_cast<unsigned char>(buf[k + 1]) << 8)));
    if (r == static_cast<std::size_t>(-1) && srcLeft > 0) {
      out.push_back(u'\u30FB');
      ++src;
      --srcLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace tlw::fuzz
