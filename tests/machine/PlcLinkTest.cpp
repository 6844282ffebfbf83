#include "machine/PlcLink.h"

#include "tests/machine/SimRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::LogCapture;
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

// A reply carries no address: after a time-out the next request waits for a
// quiet line, so a late reply is thrown away and never read as the next
// one's, whether the next one's own reply comes or is lost.
struct LateCase {
    const char* name;
    qint64 charNs;   // 0: instant line
    SimFault first;  // what happens to the first reply
    bool nextLost;
};
void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }
class LateReplies : public Link, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateReplies, AreNeverTakenForTheNextRequests) {
    const LateCase& c = GetParam();
    plc.setCharTimeNs(c.charNs);
    plc.setItem(310, 1);
    plc.setItem(1646, 0);
    plc.injectFault(c.first);
    if (c.nextLost) plc.injectFault(SimFault::noReply());
    link.plcBuffer[1] = 77;
    EXPECT_FALSE(link.read(310, 1));
    const qint64 start = rig.nowMs();
    if (c.nextLost) {
        EXPECT_FALSE(link.read(1646, 1));
        EXPECT_EQ(link.lastFault(), ReplyFault::Missing);
        EXPECT_EQ(link.plcBuffer[1], 77);
    } else {
        ASSERT_TRUE(link.read(1646, 1));
        EXPECT_EQ(link.value(1), 0);
        // Back-off and quiet line, then the reply as soon as it is in.
        EXPECT_LT(rig.secondsSince(start), 0.35 + 0.1 + 0.05);
    }
    rig.settle();
    ASSERT_TRUE(link.read(1646, 1));
    EXPECT_EQ(link.value(1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Link, LateReplies,
    ::testing::Values(LateCase{"LandsJustBeforeTheNextReply", 1'000'000, SimFault::late(700'000'000), false},
                      LateCase{"LandsOnTheNextReply", 0, SimFault::late(720'000'000), false},
                      LateCase{"FollowedByALostOneOfTheSameLength", 0, SimFault::late(720'000'000), true},
                      LateCase{"FollowedByALostOneOnAPacedLine", 1'000'000, SimFault::late(700'000'000), true},
                      LateCase{"LostForGood", 1'000'000, SimFault::noReply(), false}),
    [](const auto& info) { return std::string(info.param.name); });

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
    // Either way the request waits for the line to be quiet for a reply's
    // length (18 characters at 19200 baud) plus the margin.
    const double quiet = (18 * PlcLink::kCharNs + PlcLink::kQuietMarginNs) / 1e9;
    if (GetParam().delayed) {
        EXPECT_GE(took, 0.35 + quiet);
        EXPECT_LT(took, 0.36 + quiet);
        EXPECT_TRUE(handlerRan);
        EXPECT_GT(rig.yielder.yields() - yieldsBefore, 1);  // yields again and again
    } else {
        EXPECT_GE(took, quiet);
        EXPECT_LT(took, quiet + 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Link, Backoff, ::testing::Values(BackoffCase{0.2, true}, BackoffCase{0.5, false}));

// Reply time-outs and back-offs are measured on the monotonic clock: an
// exchange in flight at midnight neither fails early nor waits too long, and
// a back-off across midnight lasts its 0.35 s.
struct MidnightCase {
    const char* name;
    QTime start;
    bool answered;  // 0.1 s late; else never
};
void PrintTo(const MidnightCase& c, std::ostream* os) { *os << c.name; }
class AcrossMidnight : public Link, public ::testing::WithParamInterface<MidnightCase> {};

TEST_P(AcrossMidnight, ExchangesTakeTheirTime) {
    const MidnightCase& c = GetParam();
    rig.clock.set(QDateTime(QDate(2026, 3, 14), c.start));
    plc.setItem(310, 1);
    if (c.answered)
        plc.setReplyDelayNs(100'000'000);
    else
        plc.injectFault(SimFault::noReply());
    const qint64 start = rig.nowMs();
    EXPECT_EQ(link.read(310, 1), c.answered);
    const double took = rig.secondsSince(start);
    if (c.answered) {
        EXPECT_GE(took, 0.1);
        EXPECT_LT(took, 0.11);
        EXPECT_EQ(link.value(1), 1);
        return;
    }
    EXPECT_GT(took, 0.35);
    EXPECT_LT(took, 0.36);
    EXPECT_FLOAT_EQ(link.plcTimeoutTime, rig.clock.secondsSinceMidnight());  // still the time of day

    const qint64 next = rig.nowMs();
    ASSERT_TRUE(link.read(310, 1));
    const double delay = (plc.exchanges().back().atNs / 1'000'000 - next) / 1000.0;
    const double quiet = (18 * PlcLink::kCharNs + PlcLink::kQuietMarginNs) / 1e9;
    EXPECT_GE(delay, 0.35 + quiet);
    EXPECT_LT(delay, 0.36 + quiet);
}

INSTANTIATE_TEST_SUITE_P(Link, AcrossMidnight,
                         ::testing::Values(MidnightCase{"ReplyArrivesAfterMidnight", QTime(23, 59, 59, 980), true},
                                           MidnightCase{"TimesOutAfterMidnight", QTime(23, 59, 59, 980), false},
                                           MidnightCase{"BacksOffAcrossMidnight", QTime(23, 59, 59, 500), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A link whose exchanges keep failing for more than 2 s is silent, says why
// and logs it once; its waits yield all along, and it recovers with the replies.
struct SilenceCase {
    const char* name;
    SimFault fault;
    const char* reason;
};
void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }
class Silence : public Link, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(Silence, IsReportedOnceAndEndsWithTheReplies) {
    LogCapture log;
    link.plcBuffer[0] = 2;
    plc.setItem(310, 1);
    ASSERT_TRUE(link.read(310, 1));
    plc.injectFault(SimFault(GetParam().fault).repeat(-1));

    // The longest stretch of fake time without a yield.
    qint64 lastYield = rig.nowMs(), longest = 0;
    std::function<void()> probe = [&] {
        longest = std::max(longest, rig.nowMs() - lastYield);
        lastYield = rig.nowMs();
        rig.yielder.schedule(probe);
    };
    const qint64 start = rig.nowMs();
    link.read(310, 1);  // the first failure: its wait does not yield
    lastYield = rig.nowMs();
    rig.yielder.schedule(probe);
    while (!link.silent()) {
        EXPECT_TRUE(link.silenceReason().isEmpty());
        ASSERT_LT(rig.secondsSince(start), 3.0);
        link.read(310, 1);
    }
    EXPECT_GT(rig.secondsSince(start), PlcLink::kSilentAfter);
    EXPECT_LE(longest, PlcLink::kWaitSliceMs + 1);
    EXPECT_EQ(link.silenceReason(), QString::fromLatin1(GetParam().reason));
    for (int i = 0; i < 20; ++i) link.read(310, 1);
    EXPECT_EQ(log.count(QStringLiteral("PLC link silent: ") + GetParam().reason), 1) << log.all();
    EXPECT_EQ(log.count(QStringLiteral("failed:")), 1) << log.all();

    plc.clearFaults();
    rig.settle();
    ASSERT_TRUE(link.read(310, 1));
    EXPECT_FALSE(link.silent());
    EXPECT_TRUE(link.silenceReason().isEmpty());
    for (int i = 0; i < 300; ++i) {
        rig.clock.advanceMs(10);
        ASSERT_TRUE(link.read(310, 1));
    }
    EXPECT_EQ(log.count(QStringLiteral("PLC link answers again on COM2")), 1) << log.all();
}

INSTANTIATE_TEST_SUITE_P(Link, Silence,
                         ::testing::Values(SilenceCase{"NoReply", SimFault::noReply(), "no reply on COM2"},
                                           SilenceCase{"BadReplies", SimFault::badChecksum(), "no valid reply on COM2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Once a quit is asked for, back-offs end at once, no request goes out but
// the last words of a FinalWrites scope, and their reply waits together get a
// bounded time.
TEST_F(Link, AQuitRequestLetsOnlyTheLastWordsOutAndCutsTheirWaits) {
    bool quit = false;
    link.setQuitRequest([&] { return quit; });
    plc.injectFault(SimFault::noReply().repeat(-1));
    EXPECT_FALSE(link.read(310, 1));
    rig.yielder.schedule([&] { quit = true; });  // asked for during the back-off

    const size_t before = plc.exchanges().size();
    EXPECT_FALSE(link.write(1600, {0}));
    EXPECT_FALSE(link.read(176, 12));
    EXPECT_EQ(plc.exchanges().size(), before) << "a request went out after the quit";
    EXPECT_EQ(link.refusedAfterQuit(), 2);

    {
        PlcLink::FinalWrites last(link);
        const qint64 start = rig.nowMs();
        for (int i = 0; i < 6; ++i) EXPECT_FALSE(link.write(1600, {0}));
        EXPECT_LT(rig.secondsSince(start), PlcLink::kQuitWaitBudget + 0.02);
        EXPECT_EQ(plc.exchanges().size() - before, 6u);
        // A PLC that answers still has its last words acknowledged.
        plc.clearFaults();
        rig.clock.advanceMs(1);
        EXPECT_TRUE(link.write(1600, {0}));
    }
    EXPECT_FALSE(link.write(1600, {0}));
    EXPECT_EQ(plc.exchanges().size() - before, 7u);
}

// An event handler that runs in a yield of an exchange (the link yields while
// it fails) cannot start another one: it would take the first one's reply.
TEST_F(Link, AnExchangeStartedInsideAnotherOnesWaitIsRefused) {
    plc.injectFault(SimFault::noReply());
    EXPECT_FALSE(link.read(310, 1));  // the link fails: its waits yield
    rig.clock.advanceMs(1000);         // past the back-off
    plc.setItem(310, 7);
    plc.setReplyDelayNs(50'000'000);
    bool nested = true;
    bool inside = false;
    rig.yielder.schedule([&] {
        inside = link.inExchange();
        nested = link.write(1600, {5});
    });
    const size_t before = plc.exchanges().size();
    EXPECT_TRUE(link.read(310, 1));
    EXPECT_EQ(link.value(1), 7);
    EXPECT_TRUE(inside);
    EXPECT_FALSE(nested);
    EXPECT_EQ(plc.exchanges().size() - before, 1u);
    EXPECT_EQ(plc.item(1600), 0);
}

}  // namespace
}  // namespace qv
