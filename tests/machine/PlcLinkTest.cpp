#include "machine/PlcLink.h"

#include "tests/machine/SimRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::shown;

class Link : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.openLine()); }
    test::SimRig rig;
    PlcLink& link = rig.link;
    PlcSimulator& plc = rig.plc;
};

TEST_F(Link, ReadSendsTheFrameAndWaitsForTheWholeReply) {
    plc.setItem(310, 1);
    plc.setCharTimeNs(1'000'000);  // 1 ms per character: the reply trickles in
    const qint64 start = rig.nowMs();
    ASSERT_TRUE(link.read(310, 1));
    EXPECT_EQ(link.value(1), 1);
    ASSERT_EQ(plc.exchanges().size(), 1u);
    EXPECT_EQ(shown(plc.exchanges()[0].request), "<STX>00511E6C04<ETX>1C");
    // 14 characters out, 18 back.
    EXPECT_GE(rig.secondsSince(start), 0.032);
    EXPECT_LT(rig.secondsSince(start), 0.1);
}

TEST_F(Link, WriteSendsTheEncodedItemsAndTakesTheAcknowledgement) {
    int16_t command = 61, count = 1, first = 310, errorFlag = 9;
    QByteArray dataText;
    link.plcBuffer[1] = 1;
    link.opokaaa(command, count, first, dataText, errorFlag);
    EXPECT_EQ(errorFlag, 0);
    EXPECT_EQ(dataText, QByteArray("\x02" "006100" "\x03" "2A"));
    EXPECT_EQ(shown(plc.exchanges().at(0).request), "<STX>00611E6C0401000000<ETX>9E");
    EXPECT_EQ(plc.item(310), 1);
}

TEST_F(Link, ReadsARunOfItemsInOneExchange) {
    const int32_t values[12] = {1234, 43, 0, 45, 7, 43, 99999, 45, -1, 43, 2350, 45};
    for (int k = 0; k < 12; ++k) plc.setItem(176 + 2 * k, values[k]);
    ASSERT_TRUE(link.read(176, 12));
    for (int k = 0; k < 12; ++k) EXPECT_EQ(link.value(k + 1), values[k] & 0x0FFFFFFF) << "item " << k + 1;
    EXPECT_EQ(plc.exchanges().size(), 1u);
}

TEST_F(Link, OtherCommandsSendNothing) {
    int16_t command = 52, count = 1, first = 310, errorFlag = 0;
    QByteArray dataText;
    link.opokaaa(command, count, first, dataText, errorFlag);
    EXPECT_TRUE(plc.exchanges().empty());
}

TEST_F(Link, ATimeOutArmsTheBackOffAndAGoodReplyDoesNot) {
    plc.injectFault(SimFault::noReply());
    const qint64 start = rig.nowMs();
    EXPECT_FALSE(link.read(310, 1));
    EXPECT_GT(rig.secondsSince(start), 0.35);
    EXPECT_LT(rig.secondsSince(start), 0.37);
    EXPECT_FLOAT_EQ(link.plcTimeoutTime, rig.clock.secondsSinceMidnight());
    EXPECT_EQ(link.lastFault(), ReplyFault::Missing);

    rig.settle();
    const float armed = link.plcTimeoutTime;
    EXPECT_TRUE(link.read(310, 1));
    EXPECT_EQ(link.plcTimeoutTime, armed);
}

TEST_F(Link, AClosedPortIsASerialError) {
    rig.port.close();
    link.plcBuffer[1] = 4711;
    EXPECT_FALSE(link.read(310, 1));
    EXPECT_EQ(link.plcBuffer[1], 4711);
    EXPECT_FALSE(link.write(310, {1}));
}

// Each kind of bad reply fails the exchange and leaves the values of the last
// good read in place; the next exchange reads correctly again.
struct RejectCase {
    const char* name;
    SimFault fault;
    ReplyFault seen;
};
void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }
class RejectedReplies : public Link, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectedReplies, KeepTheLastGoodValues) {
    plc.setItem(310, 1234);
    ASSERT_TRUE(link.read(310, 1));
    plc.setItem(310, 5678);
    plc.injectFault(GetParam().fault);

    int16_t command = 51, count = 1, first = 310, errorFlag = 0;
    QByteArray dataText;
    link.opokaaa(command, count, first, dataText, errorFlag);
    EXPECT_EQ(errorFlag, 1);
    EXPECT_EQ(link.lastFault(), GetParam().seen);
    EXPECT_EQ(link.plcBuffer[1], 1234);

    rig.settle();
    ASSERT_TRUE(link.read(310, 1));
    EXPECT_EQ(link.value(1), 5678);
}

TEST_P(RejectedReplies, FailAWrite) {
    plc.injectFault(GetParam().fault);
    EXPECT_FALSE(link.write(1600, {3}));
    EXPECT_EQ(link.lastFault(), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Link, RejectedReplies,
    ::testing::Values(RejectCase{"NoReply", SimFault::noReply(), ReplyFault::Missing},
                      RejectCase{"Late", SimFault::late(400'000'000), ReplyFault::Missing},
                      RejectCase{"Truncated", SimFault::truncated(), ReplyFault::WrongLength},
                      RejectCase{"BadChecksum", SimFault::badChecksum(), ReplyFault::BadChecksum},
                      RejectCase{"GarbageBefore", SimFault::garbageBefore(), ReplyFault::WrongLength},
                      RejectCase{"OneCharacterOfGarbage", SimFault::garbageBefore("?"), ReplyFault::WrongLength}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Link, GarbageOnAPacedLineIsCutAtTheExpectedLengthAndItsTailThrownAway) {
    plc.setCharTimeNs(1'000'000);
    plc.setItem(310, 1);
    plc.setItem(1646, 0);
    plc.injectFault(SimFault::garbageBefore());
    EXPECT_FALSE(link.read(310, 1));
    EXPECT_EQ(link.lastFault(), ReplyFault::NoStx);
    rig.clock.advanceMs(5);  // the last characters of that reply come in
    ASSERT_TRUE(link.read(1646, 1));
    EXPECT_EQ(link.value(1), 0);
}

TEST_F(Link, ALateReplyIsNotReadIntoTheNextExchange) {
    plc.setItem(310, 1);
    plc.setItem(1646, 0);
    plc.injectFault(SimFault::late(500'000'000));  // arrives 0.15 s after the time-out
    EXPECT_FALSE(link.read(310, 1));
    // The next exchange backs off, then must see its own reply only.
    ASSERT_TRUE(link.read(1646, 1));
    EXPECT_EQ(link.value(1), 0);
}

// On a paced line the late reply comes in whole before the next one's own:
// with the same length it would pass every check.
TEST_F(Link, ALateReplyAheadOfTheNextReplyOnAPacedLineIsNotTakenForIt) {
    plc.setCharTimeNs(1'000'000);
    plc.setItem(310, 1);
    plc.setItem(1646, 0);
    link.plcBuffer[1] = 77;
    plc.injectFault(SimFault::late(700'000'000));  // lands just before the next reply
    EXPECT_FALSE(link.read(310, 1));
    EXPECT_FALSE(link.read(1646, 1));
    EXPECT_EQ(link.lastFault(), ReplyFault::WrongLength);
    EXPECT_EQ(link.plcBuffer[1], 77);
    rig.settle();
    ASSERT_TRUE(link.read(1646, 1));
    EXPECT_EQ(link.value(1), 0);
}

TEST_F(Link, AReplyLostForGoodStillLetsTheNextOfItsLengthThrough) {
    plc.setCharTimeNs(1'000'000);
    plc.setItem(1646, 0);
    plc.injectFault(SimFault::noReply());
    EXPECT_FALSE(link.read(310, 1));
    const float armed = link.plcTimeoutTime;
    const qint64 start = rig.nowMs();
    ASSERT_TRUE(link.read(1646, 1));
    EXPECT_EQ(link.value(1), 0);
    EXPECT_EQ(link.plcTimeoutTime, armed);  // waiting out the reply time is no time-out
    EXPECT_LT(rig.secondsSince(start), 0.75);  // back-off, then the whole reply time
    // The line is trusted again: the next reply is taken as soon as it is in.
    rig.settle();
    const qint64 again = rig.nowMs();
    ASSERT_TRUE(link.read(1646, 1));
    EXPECT_LT(rig.secondsSince(again), 0.1);
}

TEST_F(Link, ALateReplyArrivingDuringTheNextExchangeFailsItInsteadOfBeingDecoded) {
    plc.setItem(310, 1);
    plc.setItem(1646, 0);
    link.plcBuffer[1] = 77;
    plc.injectFault(SimFault::late(720'000'000));  // lands on the next exchange's reply
    EXPECT_FALSE(link.read(310, 1));
    EXPECT_FALSE(link.read(1646, 1));
    EXPECT_EQ(link.plcBuffer[1], 77);
    rig.settle();
    ASSERT_TRUE(link.read(1646, 1));
    EXPECT_EQ(link.value(1), 0);
}

struct BackoffCase {
    double gap;  // s between the time-out and the next exchange
    bool delayed;
};
void PrintTo(const BackoffCase& c, std::ostream* os) { *os << c.gap << " s"; }
class Backoff : public Link, public ::testing::WithParamInterface<BackoffCase> {};

TEST_P(Backoff, FollowsARecentTimeOutAndYieldsWhileItWaits) {
    plc.injectFault(SimFault::noReply());
    link.read(310, 1);
    rig.clock.advance(GetParam().gap);

    bool handlerRan = false;
    rig.yielder.schedule([&] { handlerRan = true; });
    const int yieldsBefore = rig.yielder.yields();
    const qint64 start = rig.nowMs();
    ASSERT_TRUE(link.read(310, 1));
    // From the call to the request on the line.
    const double took = (plc.exchanges().back().atNs / 1'000'000 - start) / 1000.0;
    if (GetParam().delayed) {
        EXPECT_GE(took, 0.35);
        EXPECT_LT(took, 0.40);
        EXPECT_TRUE(handlerRan);
        EXPECT_GT(rig.yielder.yields() - yieldsBefore, 1);  // yields again and again
    } else {
        EXPECT_LT(took, 0.01);
        EXPECT_FALSE(handlerRan);
        EXPECT_EQ(rig.yielder.yields(), yieldsBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Link, Backoff, ::testing::Values(BackoffCase{0.2, true}, BackoffCase{0.5, false}));

}  // namespace
}  // namespace qv
