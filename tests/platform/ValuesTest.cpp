/*
 * Pins down the conversions between text fields and numbers, mostly as tables of input and
 * expected result. Reading is lenient: leadingValue() takes the number at the start of a text and
 * gives 0 where there is none, while isPlainNumber() tells whether the text is nothing but that
 * number. Writing goes through formatPicture(), which rounds halves away from zero, whereas the
 * conversions to whole numbers and the record count round halves to even. The tables therefore
 * hold many halves, signs and range limits.
 */
#include "platform/Values.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>

namespace qv {
namespace {

// One row of the table: the text, the number of bytes that may be read, and the value expected. k
// may be larger than the text is long.
struct LeadingCase {
    const char* field;
    int k;
    double expected;
};

// GoogleTest finds this by its name and argument type and uses it to show a failing case as text
// instead of raw bytes.
void PrintTo(const LeadingCase& c, std::ostream* os) { *os << '"' << c.field << "\" k=" << c.k; }

class LeadingValue : public ::testing::TestWithParam<LeadingCase> {};

// Runs each row through both overloads. The byte version gets the window k as an argument; the
// caption version has none, so the test cuts the text itself, at the shorter of k and its length
// because first() must not go past the end.
TEST_P(LeadingValue, ReadsTheNumberInTheWindow) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(leadingValue(QByteArrayView(c.field), c.k), c.expected) << '"' << c.field << "\" k=" << c.k;
    // A caption on screen reads as its bytes do.
    const QString caption = QString::fromLatin1(QByteArrayView(c.field).first(std::min<qsizetype>(qstrlen(c.field), c.k)));
    EXPECT_DOUBLE_EQ(leadingValue(QStringView(caption)), c.expected) << '"' << c.field << "\" k=" << c.k;
}

TEST(LeadingValueOfACaption, ACharacterBeyondAsciiEndsTheNumber) {
    // The degree sign ends the number as a letter would, and what stood before it still counts.
    EXPECT_DOUBLE_EQ(leadingValue(QStringView(u"12\u00B0C")), 12);
    EXPECT_DOUBLE_EQ(leadingValue(QStringView(u"\uFF11\uFF12")), 0);  // full-width digits are no digits
    EXPECT_DOUBLE_EQ(leadingValue(QStringView(u"3.5\u20AC")), 3.5);
}

// The rows fix this grammar: blanks, at most one sign, then digits with at most one point; the
// first character that does not fit ends the number, and no digit at all gives 0. For " 12345"
// with k = 3 the window is " 12", which reads 12; dropping the blank first would have given 123.
// The last row is beyond the 32-bit range, so the value must not pass through an int.
INSTANTIATE_TEST_SUITE_P(Table, LeadingValue,
                         ::testing::Values(LeadingCase{" 12345", 3, 12},          // window cut before blanks go
                                           LeadingCase{"12345", 3, 123},
                                           LeadingCase{"    ", 4, 0},             // blank reads 0
                                           LeadingCase{"", 6, 0},
                                           LeadingCase{"abc", 3, 0},              // non-numeric reads 0
                                           LeadingCase{"0012.50 xyz", 7, 12.5},
                                           LeadingCase{"-5", 6, -5},
                                           LeadingCase{" -99", 4, -99},
                                           LeadingCase{"--12", 4, 0},
                                           LeadingCase{"12ab", 6, 12},
                                           LeadingCase{"0.75", 6, 0.75},
                                           LeadingCase{".5", 6, 0.5},
                                           LeadingCase{"-", 6, 0},
                                           LeadingCase{"7E", 6, 7},
                                           LeadingCase{"+42", 6, 42},
                                           LeadingCase{"W", 1, 0},
                                           // An exponent is not part of the number.
                                           LeadingCase{"1E3", 6, 1},
                                           LeadingCase{"1e3", 6, 1},
                                           LeadingCase{"9e9", 3, 9},
                                           LeadingCase{"1e9", 6, 1},
                                           LeadingCase{"2.5e-3", 6, 2.5},
                                           LeadingCase{"1D5", 6, 1},
                                           LeadingCase{"e5", 6, 0},
                                           // Hex and other prefixes read as far as their digits go.
                                           LeadingCase{"0x1F", 6, 0},
                                           LeadingCase{"&H10", 6, 0},
                                           LeadingCase{"12h", 6, 12},
                                           // One point only.
                                           LeadingCase{"1.2.3", 6, 1.2},
                                           LeadingCase{"..5", 6, 0},
                                           LeadingCase{"5.", 6, 5},
                                           LeadingCase{"-.5", 6, -0.5},
                                           // Signs: one, right before the digits.
                                           LeadingCase{"+-1", 6, 0},
                                           LeadingCase{"-+1", 6, 0},
                                           LeadingCase{"- 5", 6, 0},
                                           LeadingCase{"-0", 6, 0},
                                           LeadingCase{"5-", 6, 5},
                                           // Blanks lead; one inside ends the number.
                                           LeadingCase{"   42", 6, 42},
                                           LeadingCase{"\t7", 6, 7},
                                           LeadingCase{"1 2", 6, 1},
                                           LeadingCase{"12 ", 6, 12},
                                           LeadingCase{"1,5", 6, 1},  // no decimal comma
                                           LeadingCase{"000123", 6, 123},
                                           LeadingCase{"-000005", 7, -5},
                                           LeadingCase{"9999999999", 20, 9999999999.0}));

struct PlainCase {
    const char* text;
    bool plain;
};

// leadingValue() gives 0 both for "0" and for "abc", and 12 for "12ab"; this check is what tells
// such texts apart. Blanks around the number are allowed, but a blank text or a lone sign or point
// has no digit and fails.
TEST(PlainNumber, IsTheWholeTextOneLeadingNumber) {
    const PlainCase cases[] = {
        {"12", true},   {" 12 ", true}, {"-5", true},   {"+0.5", true}, {".5", true},  {"5.", true},
        {"9e9", false}, {"1E3", false}, {"0x10", false}, {"1.2.3", false}, {"1 2", false}, {"12ab", false},
        {"", false},    {"  ", false},  {"-", false},   {".", false},   {"abc", false},
    };
    for (const PlainCase& c : cases) EXPECT_EQ(isPlainNumber(QByteArrayView(c.text)), c.plain) << '"' << c.text << '"';
}

// In a pattern, 0 is a place that is filled even when the number has no digit for it, and # one
// that is left out then: 42 in "00000" gives "00042", while 5 in "##0.0" gives "5.0".
struct PictureCase {
    double value;
    const char* pattern;
    const char* expected;
};

// Names the case by value and pattern in GoogleTest's output.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.value << " as " << c.pattern; }

class Picture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Picture, FormatsAsThePatternSays) {
    const auto& c = GetParam();
    EXPECT_EQ(formatPicture(c.value, c.pattern), QByteArray(c.expected)) << c.value << " with " << c.pattern;
}

// The pattern sets the least number of whole digits, not the most: 12345.6 in "0000.00" keeps all
// five. A minus sign goes in front and uses up no place, so -5 in "000000" is seven characters
// long. Rounding comes before the digits are laid out, as 9.999 in "0.00" shows by growing to
// "10.00", and before the sign is settled, as -0.001 shows by losing it.
INSTANTIATE_TEST_SUITE_P(Table, Picture,
                         ::testing::Values(PictureCase{12.5, "0000.00", "0012.50"},
                                           PictureCase{1234.567, "0000.00", "1234.57"},
                                           PictureCase{12345.6, "0000.00", "12345.60"},  // more digits than the pattern
                                           PictureCase{0, "0000.00", "0000.00"},
                                           PictureCase{-3.256, "0000.00", "-0003.26"},
                                           PictureCase{5, "##0.0", "5.0"},
                                           PictureCase{0.04, "##0.0", "0.0"},
                                           PictureCase{123.45, "##0.0", "123.5"},
                                           PictureCase{0.25, "##0.0", "0.3"},  // halves away from zero
                                           PictureCase{42, "00000", "00042"},
                                           PictureCase{-5, "000000", "-000005"},
                                           PictureCase{7, "#0", "7"},
                                           PictureCase{0, "#0", "0"},
                                           PictureCase{86399, "####0", "86399"},
                                           PictureCase{3.2, "######0.00", "3.20"},
                                           PictureCase{9.999, "0.00", "10.00"},
                                           PictureCase{-0.001, "0.00", "0.00"},  // no negative zero
                                           PictureCase{5, "00", "05"},
                                           PictureCase{1.5, "0", "2"},
                                           PictureCase{2.5, "0", "3"}));

// Widened to double, 0.145f lies just below the half and would round down to "0.14". Its shortest
// decimal, 0.145, is exactly on the half and rounds up.
TEST(Picture, FloatsFormatFromTheirShortestDecimal) {
    // 0.145f is 0.14499999... as a double; the display shows what was stored.
    EXPECT_EQ(formatPicture(0.145f, "0.00"), QByteArray("0.15"));
    EXPECT_EQ(formatPicture(58.0f, "0000.00"), QByteArray("0058.00"));
    // Infinity has no digits to lay out and is shown as zero.
    EXPECT_EQ(formatPicture(std::numeric_limits<float>::infinity(), "0.0"), QByteArray("0.0"));
}

// A half goes to the even neighbour: 1.5 and 2.5 both give 2. This differs from formatPicture(),
// where 2.5 in "0" gives "3". Values just beside the half go to the nearer number as usual.
TEST(WholeNumbers, RoundHalfToEven) {
    const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                                            {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}, {-32768.0, -32768}};
    for (auto [v, r] : cases) EXPECT_EQ(toInt16(v), r) << v;
}

// The range is judged on the rounded value: 32767.4 still fits in 16 bits and 32767.5 does not.
TEST(WholeNumbers, OutOfRangeIsCheckedNotUndefined) {
    EXPECT_THROW(toInt16(32767.5), ValueRangeError);  // rounds to 32768
    EXPECT_THROW(toInt16(-40000), ValueRangeError);
    // NaN compares false with everything, so a range test written as "too small or too large"
    // would let it through.
    EXPECT_THROW(toInt16(std::nan("")), ValueRangeError);
    EXPECT_THROW(toInt32(3e9), ValueRangeError);
    // The Or variants return the given fallback where the plain ones throw.
    EXPECT_EQ(toInt16Or(1e9, 7), 7);
    EXPECT_EQ(toInt32Or(std::numeric_limits<double>::infinity(), -1), -1);
    // The largest 32-bit value is itself still in range.
    EXPECT_EQ(toInt32(2147483647.0), 2147483647);
}

// The result has exactly the asked width: short text is filled with blanks on the right, long text
// loses its end, and width 0 gives an empty array.
TEST(Fields, FitLeftAlignedPaddedAndCut) {
    EXPECT_EQ(fitField("AB", 5), QByteArray("AB   "));
    EXPECT_EQ(fitField("ABCDEFG", 4), QByteArray("ABCD"));
    EXPECT_EQ(fitField("", 3), QByteArray("   "));
    EXPECT_EQ(fitField("x", 0), QByteArray());
}

// The arguments are a size in bytes and the size of one record. An incomplete last record counts
// when more than half of it is there: 11 of 20 bytes make one record, 9 make none. Exactly half
// goes to the even count, so 2.5 records give 2 but 3.5 give 4.
TEST(Fields, RecordCountRoundsHalvesToEven) {
    EXPECT_EQ(roundedRecordCount(30, 20), 2);  // 1.5
    EXPECT_EQ(roundedRecordCount(50, 20), 2);  // 2.5
    EXPECT_EQ(roundedRecordCount(70, 20), 4);  // 3.5
    EXPECT_EQ(roundedRecordCount(9, 20), 0);
    EXPECT_EQ(roundedRecordCount(11, 20), 1);
    EXPECT_EQ(roundedRecordCount(0, 20), 0);
    // An exact multiple: 4608 records of 872 bytes.
    EXPECT_EQ(roundedRecordCount(4018176, 872), 4608);
}

}  // namespace
}  // namespace qv
