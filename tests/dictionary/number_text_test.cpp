/*
 * Runs a table of texts through readInt16Number and checks the status and, for accepted texts, the
 * rounded value. The table covers signs and blanks, rounding, exponents, the int16 limits and
 * texts that must be rejected. Each text is written as UTF-8 and converted to UTF-16 before the
 * call.
 */
#include "dictionary/number_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace tlw {
namespace {

// value counts only when status is Ok; the other cases carry 0 as a filler.
struct NumberCase {
  const char* text;  // UTF-8
  NumberStatus status;
  int value;
};

std::ostream& operator<<(std::ostream& os, const NumberCase& c) { return os << '"' << c.text << '"'; }

class ReadInt16Number : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadInt16Number, ReadsAsAUserWouldExpect) {
  const NumberCase& c = GetParam();
  NumberRead r = readInt16Number(utf8ToUtf16(c.text));
  EXPECT_EQ(r.status, c.status);
  // For a rejected text only the status is checked, so the value that comes with it is left open.
  if (c.status == NumberStatus::Ok) {
    EXPECT_EQ(r.value, c.value);
  }
}

// Short names keep the table readable. NaN here is a status of the reader, not the floating-point
// value.
constexpr NumberStatus Ok = NumberStatus::Ok;
constexpr NumberStatus NaN = NumberStatus::NotANumber;
constexpr NumberStatus Range = NumberStatus::OutOfRange;

// The range is tested after rounding. 32767.5 is halfway and goes to the even 32768, which does
// not fit, while -32768.5 goes to -32768 and does. 25E-1 is 2.5 and gives 2, but 2.500001 is past
// the half and gives 3. A zero stays 0 however large its exponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadInt16Number,
    ::testing::Values(
        // Plain, signed, blanks around.
        NumberCase{"3", Ok, 3}, NumberCase{"0", Ok, 0}, NumberCase{"-12", Ok, -12}, NumberCase{"+7", Ok, 7},
        NumberCase{"  42\t", Ok, 42}, NumberCase{"\xE3\x80\x80" "5", Ok, 5}, NumberCase{"007", Ok, 7},
        // Halves go to the even neighbour; everything else to the nearest.
        NumberCase{"2.5", Ok, 2}, NumberCase{"3.5", Ok, 4}, NumberCase{"0.5", Ok, 0}, NumberCase{"1.5", Ok, 2},
        NumberCase{"-2.5", Ok, -2}, NumberCase{"-3.5", Ok, -4}, NumberCase{"2.500001", Ok, 3},
        NumberCase{"2.4999999999999999999999", Ok, 2}, NumberCase{"2.", Ok, 2}, NumberCase{".6", Ok, 1},
        NumberCase{"0.05", Ok, 0}, NumberCase{"9.9", Ok, 10},
        // Exponents.
        NumberCase{"1e3", Ok, 1000}, NumberCase{"25E-1", Ok, 2}, NumberCase{"1e9", Range, 0},
        NumberCase{"1e-999999999999999999999", Ok, 0}, NumberCase{"0e99999999999999", Ok, 0},
        NumberCase{"1e99999999999999999999", Range, 0},
        // The int16 edges, after rounding.
        NumberCase{"32767", Ok, 32767}, NumberCase{"32767.4", Ok, 32767}, NumberCase{"32767.5", Range, 0},
        NumberCase{"32768", Range, 0}, NumberCase{"-32768", Ok, -32768}, NumberCase{"-32768.5", Ok, -32768},
        NumberCase{"-32769", Range, 0}, NumberCase{"100000", Range, 0},
        NumberCase{"00000000000000000000000000001", Ok, 1},
        NumberCase{"99999999999999999999999999999", Range, 0},
        // Not numbers.
        NumberCase{"", NaN, 0}, NumberCase{"   ", NaN, 0}, NumberCase{"12abc", NaN, 0}, NumberCase{"abc", NaN, 0},
        NumberCase{"-", NaN, 0}, NumberCase{".", NaN, 0}, NumberCase{"1e", NaN, 0}, NumberCase{"1e+", NaN, 0},
        NumberCase{"1 2", NaN, 0}, NumberCase{"1,000", NaN, 0}, NumberCase{"--1", NaN, 0},
        NumberCase{"3\n", NaN, 0}, NumberCase{"0x10", NaN, 0}, NumberCase{"\xEF\xBC\x93", NaN, 0}));

}  // namespace
}  // namespace tlw
