// Reading a whole number from a line of a data file.
#pragma once

#include <cstdint>
#include <string_view>

namespace tlw {

enum class NumberStatus {
  Ok,
  NotANumber,  // empty, stray characters, a lone sign or dot, an exponent without digits
  OutOfRange,  // a number, but outside -32768..32767 once rounded
};

struct NumberRead {
  NumberStatus status = NumberStatus::NotANumber;
  std::int16_t value = 0;
};

// A decimal number with blanks (space, tab, ideographic space) around it: optional sign, digits
// with an optional fraction, an optional exponent ("1e3"). The fraction is rounded to the
// nearest whole number, halves to the even one ("2.5" -> 2, "3.5" -> 4). The rounding is done on
// the digits themselves, so no text is misjudged by binary floating point.
NumberRead readInt16Number(std::u16string_view text);

}  // namespace tlw
