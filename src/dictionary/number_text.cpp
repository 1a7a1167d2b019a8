#include "dictionary/number_text.h"

#include <string>

namespace tlw {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Exponents are capped here: anything this large is out of range whatever the digits are,
// and the cap keeps the arithmetic below from overflowing on absurd inputs.
constexpr long long kExponentCap = 1000000;

}  // namespace

NumberRead readInt16Number(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  std::u16string_view s = text.substr(begin, end - begin);

  NumberRead notANumber{NumberStatus::NotANumber, 0};
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }

  // All mantissa digits in order, and how many of them stand before the decimal point.
  std::string digits;
  std::size_t intDigits = 0;
  while (i < s.size() && isDigit(s[i])) {
    digits.push_back(static_cast<char>(s[i] - u'0'));
    ++i;
  }
  intDigits = digits.size();
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      digits.push_back(static_cast<char>(s[i] - u'0'));
      ++i;
    }
  }
  if (digits.empty()) return notANumber;

  long long exponent = 0;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
      expNegative = s[i] == u'-';
      ++i;
    }
    if (i >= s.size() || !isDigit(s[i])) return notANumber;
    while (i < s.size() && isDigit(s[i])) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (s[i] - u'0');
      ++i;
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != s.size()) return notANumber;

  // value = 0.d1 d2 d3 ... * 10^point, after dropping leading zeros so d1 is not zero.
  std::size_t leading = 0;
  while (leading < digits.size() && digits[leading] == 0) ++leading;
  if (leading == digits.size()) return {NumberStatus::Ok, 0};
  long long point = static_cast<long long>(intDigits) - static_cast<long long>(leading) + exponent;
  std::string_view d(digits);
  d.remove_prefix(leading);
  // d1 >= 1 and point >= 6 mean at least 100000: out of range whatever follows.
  if (point >= 6) return {NumberStatus::OutOfRange, 0};

  long whole = 0;
  for (long long k = 0; k < point; ++k)
    whole = whole * 10 + (static_cast<std::size_t>(k) < d.size() ? d[static_cast<std::size_t>(k)] : 0);
  int roundDigit = 0;
  bool restNonZero = false;
  if (point >= 0) {
    auto p = static_cast<std::size_t>(point);
    if (p < d.size()) roundDigit = d[p];
    for (std::size_t k = p + 1; k < d.size() && !restNonZero; ++k) restNonZero = d[k] != 0;
  }
  // point < 0: below 0.1, rounds to 0 (roundDigit stays 0).
  if (roundDigit > 5 || (roundDigit == 5 && (restNonZero || whole % 2 == 1))) ++whole;

  long value = negative ? -whole : whole;
  if (value < -32768 || value > 32767) return {NumberStatus::OutOfRange, 0};
  return {NumberStatus::Ok, static_cast<std::int16_t>(value)};
}

}  // namespace tlw
