/*
 * Checks the text frames exchanged with the PLC against fixed byte strings, in both directions.
 * Requests are built from a command, a word address, a length and encoded items, then closed with
 * ETX and a checksum. Replies are checked for length, framing and checksum, and their items are
 * decoded by position. KPLCss links the two sides by moving items between a buffer counted from 1
 * and the hex text.
 */
#include "machine/PlcFrame.h"

#include "tests/machine/SimRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::shown;

// The body is "00", the command, the four-digit address, the length and then the data.
// "00511E6C04" is command 51 at address 1E6C for 4 bytes.
struct FrameCase {
    const char* command;
    int16_t first;
    int16_t count;
    std::vector<int32_t> values;  // write only
    const char* body;             // between STX and ETX
    const char* checksum;
    int replyLength;
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.body; }

class FrameVectors : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameVectors, AreBuiltByteForByte) {
    const FrameCase& c = GetParam();
    PlcBuffer buffer;
    // Item 1 sits at index 1 of the buffer, hence the shift.
    for (size_t i = 0; i < c.values.size(); ++i) buffer[int(i) + 1] = c.values[i];
    QByteArray data, scratch;
    // Direction 0 encodes the buffer into data. Reads carry no data, so the text stays empty for
    // them.
    if (!c.values.empty()) KPLCss(0, int16_t(c.values.size()), buffer, scratch, data);
    const QByteArray frame = requestFrame(c.command, c.first, c.count, data);
    const QByteArray expected = QByteArray("\x02") + c.body + "\x03" + c.checksum;
    EXPECT_EQ(shown(frame), shown(expected));
    // A read reply is 10 characters of framing plus 8 per item, so 12 items give 106; a write is
    // answered with 10 whatever its count.
    EXPECT_EQ(expectedReplyLength(c.command, c.count), c.replyLength);
}

INSTANTIATE_TEST_SUITE_P(
    Link, FrameVectors,
    ::testing::Values(FrameCase{"51", 310, 1, {}, "00511E6C04", "1C", 18},           // read 1 item of D310
                      FrameCase{"61", 310, 1, {1}, "00611E6C0401000000", "9E", 10},  // write 1 to D310
                      FrameCase{"51", 176, 12, {}, "00511D6030", "07", 106},         // the balance block
                      FrameCase{"61", 1648, 3, {60, 20, 10}, "006128E00C3C000000140000000A000000", "C8", 10}));

// For "00511E6C04" the characters add up to 537; with ETX that is 540, and 540 - 512 = 28, or 1C.
// STX is not part of the sum.
TEST(Frame, ChecksumIsTheCharacterSumPlusEtxModulo256) {
    EXPECT_EQ(frameChecksum("00511E6C04"), "1C");
    EXPECT_EQ(frameChecksum(""), "03");
    EXPECT_EQ(frameChecksum(QByteArray(1, char(253))), "00");  // wraps at 256, two digits
}

struct AddressCase {
    int16_t reg;
    const char* address;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.reg; }
class Addresses : public ::testing::TestWithParam<AddressCase> {};
TEST_P(Addresses, AreTheHexOfTheWordAddress) { EXPECT_EQ(plcDDD(GetParam().reg), GetParam().address); }
// The address is hex 1C00 plus twice the register: 310 gives 1C00 + 26C = 1E6C. Registers outside
// 0 to 8191 give an empty text instead of a wrapped address.
INSTANTIATE_TEST_SUITE_P(Link, Addresses,
                         ::testing::Values(AddressCase{176, "1D60"}, AddressCase{310, "1E6C"},
                                           AddressCase{1600, "2880"}, AddressCase{0, "1C00"},
                                           AddressCase{8191, "5BFE"}, AddressCase{-1, ""}, AddressCase{8192, ""}));

TEST(Frame, LengthFieldIsFourTimesTheCountPaddedToTwoDigits) {
    EXPECT_EQ(lengthField(1), "04");
    EXPECT_EQ(lengthField(3), "0C");
    EXPECT_EQ(lengthField(12), "30");
    // From 64 items on, the length needs three digits and no longer fits the two-digit field.
    EXPECT_EQ(lengthField(64), "100");
}

struct DecodeCase {
    const char* name;
    QByteArray reply;
    int item;
    int32_t value;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
class Decoding : public ::testing::TestWithParam<DecodeCase> {};
// The expected values fit one rule: put a 1 before the seven hex digits used, then subtract
// 268435456. With all digits present the 1 cancels out; with none it leaves 1 - 268435456; with
// only "2E0" the digits become 02E, giving 0x102E - 268435456.
TEST_P(Decoding, ReadsItemsByCharacterPosition) {
    EXPECT_EQ(decodeItem(GetParam().reply, GetParam().item), GetParam().value);
}
// The literals are split because a hex escape would otherwise swallow the digits that follow it.
// The checksum is a fixed 00, which decodeItem does not look at.
QByteArray reply(const char* data) { return QByteArray("\x02" "005100") + data + "\x03" "00"; }
INSTANTIATE_TEST_SUITE_P(
    Link, Decoding,
    ::testing::Values(DecodeCase{"Value2350", reply("2E090000"), 1, 2350},
                      DecodeCase{"MinusOneReadsBackAs28Bits", reply("FFFFFFFF"), 1, 268435455},
                      DecodeCase{"HighDigitOfTopByteIsIgnored", reply("2E0900F0"), 1, 2350},
                      DecodeCase{"SecondItem", reply("000000002E090000"), 2, 2350},
                      DecodeCase{"AllBytes", reply("12345678"), 1, 0x08563412},
                      DecodeCase{"NothingArrived", QByteArray(), 1, -268435455},
                      DecodeCase{"MissingCharactersDropOut", QByteArray("\x02" "0051002E0"), 1, 0x102E - 268435456}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
    int32_t value;
    const char* text;
};
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.value; }
class Encoding : public ::testing::TestWithParam<EncodeCase> {};
TEST_P(Encoding, WritesBytesLeastSignificantFirst) { EXPECT_EQ(encodeItem(GetParam().value), GetParam().text); }
// Encoding keeps all 32 bits while decoding returns 28, so 268435455 is the largest value that
// survives the round trip and -1 does not.
INSTANTIATE_TEST_SUITE_P(Link, Encoding,
                         ::testing::Values(EncodeCase{2350, "2E090000"}, EncodeCase{-1, "FFFFFFFF"},
                                           EncodeCase{0, "00000000"}, EncodeCase{268435455, "FFFFFF0F"},
                                           EncodeCase{INT32_MIN, "00000080"}, EncodeCase{1, "01000000"}));

TEST(Frame, KplcssDoesNothingOutsideOneTo255Items) {
    PlcBuffer buffer;
    buffer[1] = 77;
    QByteArray scratch, text = "untouched";
    KPLCss(0, 0, buffer, scratch, text);
    EXPECT_EQ(text, "untouched");
    // The text is no valid reply, so any attempt to decode it would overwrite the 77.
    KPLCss(1, 256, buffer, scratch, text);
    EXPECT_EQ(buffer[1], 77);
    text = reply("2E090000FFFFFFFF");
    // Direction 1 decodes the text into the buffer, starting at index 1.
    KPLCss(1, 2, buffer, scratch, text);
    EXPECT_EQ(buffer[1], 2350);
    EXPECT_EQ(buffer[2], 268435455);
}

struct CheckCase {
    const char* name;
    QByteArray bytes;
    int expectedLength;
    ReplyFault fault;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
class ReplyChecks : public ::testing::TestWithParam<CheckCase> {};
// Each case breaks one property of a good reply, so the fault reported shows which check caught
// it.
TEST_P(ReplyChecks, TakeOnlyWellFramedReplies) {
    EXPECT_EQ(checkReply(GetParam().bytes, GetParam().expectedLength), GetParam().fault);
}
// Two items, so 10 + 2 * 8 = 26 characters; the cut positions below rely on ETX being at index 23
// and the checksum filling the last two places.
const QByteArray kGood = QByteArray("\x02" "0051002E090000FFFFFFFF" "\x03" "F9");
// DataChanged keeps the length and the framing intact, with only the last F turned into E, so
// nothing but the checksum can reveal it.
INSTANTIATE_TEST_SUITE_P(
    Link, ReplyChecks,
    ::testing::Values(CheckCase{"Good", kGood, 26, ReplyFault::None},
                      CheckCase{"GoodWriteAck", QByteArray("\x02" "006100" "\x03" "2A"), 10, ReplyFault::None},
                      CheckCase{"Empty", QByteArray(), 26, ReplyFault::Missing},
                      CheckCase{"Short", kGood.left(20), 26, ReplyFault::WrongLength},
                      CheckCase{"Long", kGood + "0", 26, ReplyFault::WrongLength},
                      CheckCase{"NoStx", "?" + kGood.mid(1), 26, ReplyFault::NoStx},
                      CheckCase{"NoEtx", kGood.left(23) + "0" + kGood.right(2), 26, ReplyFault::NoEtx},
                      CheckCase{"BadChecksum", kGood.left(24) + "FA", 26, ReplyFault::BadChecksum},
                      CheckCase{"DataChanged", QByteArray("\x02" "0051002E090000FFFFFFFE" "\x03" "F9"), 26,
                                ReplyFault::BadChecksum}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
