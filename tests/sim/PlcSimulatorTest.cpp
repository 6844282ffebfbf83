/*
 * Talks to the PLC simulator in raw request frames and checks replies, stored registers, logs and
 * the faults it can be told to make. Bytes go in through receive with a time stamp and come out of
 * takeDue once their time has come; the fixture's exchange joins the two. Further tests cover
 * reply timing, opening of ports, the hooks through which models see writes, reads and time, and
 * how the simulator gets past malformed input or a failing model.
 */
#include "sim/PlcSimulator.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace qv {
namespace {

// Start byte, body, end byte, then two checksum digits given by the caller, so that a test can
// also send a wrong sum.
QByteArray frame(const char* body, const char* checksum) { return QByteArray("\x02") + body + "\x03" + checksum; }
// A frame with the checksum it needs.
QByteArray framed(const QByteArray& body) {
    // The sum starts at 3 because the end byte counts and the start byte does not. For the body
    // 00511CC808 the characters add up to 541; with 3 that is 544, and modulo 256 it leaves 32, or
    // "20" in hex.
    uint32_t sum = 3;
    for (char c : body) sum += uint8_t(c);
    return frame(body.constData(), QByteArray::number(sum % 256, 16).toUpper().rightJustified(2, '0').constData());
}

// Requests checked by hand against the frame rule.
const QByteArray kRead2AtD100 = frame("00511CC808", "20");
// The address is 0x1C00 plus twice the register number, so D100 is 1CC8. The length counts bytes
// in hex at four per item, so 08 is two items.
const QByteArray kWrite2AtD100 = frame("00611CC8082E090000FFFFFFFF", "F1");

class Simulator : public ::testing::Test {
protected:
    // Looks 10 s ahead so that a delayed reply is collected too. The member now stays where it is,
    // and the next exchange starts at the same time again.
    QByteArray exchange(const QByteArray& request) {
        plc.receive(request, now);
        return plc.takeDue(now + 10'000'000'000LL);
    }
    PlcSimulator plc;
    qint64 now = 1'000'000'000;
};

TEST_F(Simulator, AnswersAReadWithItsItemsLeastSignificantByteFirst) {
    plc.setItem(100, 2350);
    plc.setItem(102, -1);
    // 2350 is 0x092E and goes out as 2E 09 00 00. An item fills two registers, so the second one
    // comes from D102.
    EXPECT_EQ(exchange(kRead2AtD100), frame("0051002E090000FFFFFFFF", "F9"));
    ASSERT_EQ(plc.exchanges().size(), 1u);
    const SimExchange& ex = plc.exchanges()[0];
    EXPECT_EQ(ex.command, 51);
    EXPECT_EQ(ex.firstRegister, 100);
    EXPECT_EQ(ex.values, (std::vector<int32_t>{2350, -1}));
    EXPECT_TRUE(plc.writes().empty());
}

TEST_F(Simulator, StoresAWriteInRegisterPairsAndAcknowledgesIt) {
    EXPECT_EQ(exchange(kWrite2AtD100), frame("006100", "2A"));
    // The lower half of an item is in the lower register: 2350 fits into D100 and leaves D101
    // zero, while -1 sets all bits of both words.
    EXPECT_EQ(plc.word(100), 2350);
    EXPECT_EQ(plc.word(101), 0);
    EXPECT_EQ(plc.word(102), 0xFFFF);
    EXPECT_EQ(plc.word(103), 0xFFFF);
    EXPECT_EQ(plc.item(102), -1);
    ASSERT_EQ(plc.writes().size(), 1u);
    EXPECT_EQ(plc.writes()[0], (SimWrite{100, {2350, -1}}));
}

TEST_F(Simulator, TakesRunsOf64ItemsWithAThreeDigitLength) {
    // Address 2880 is D1600 and the length 100 is hex for 256 bytes, or 64 items. A parser that
    // took two length digits would read 10 and treat the last 0 as data.
    QByteArray body = "00612880100";
    for (int k = 0; k < 64; ++k) body += "01000000";
    uint32_t sum = 3;
    for (char c : body) sum += uint8_t(c);
    exchange(frame(body, QByteArray::number(sum % 256, 16).toUpper().rightJustified(2, '0')));
    ASSERT_EQ(plc.writes().size(), 1u);
    EXPECT_EQ(plc.writes()[0].values.size(), 64u);
    EXPECT_EQ(plc.item(1600 + 2 * 63), 1);
}

TEST_F(Simulator, FindsFramesAcrossPiecesAndIgnoresNoiseBetweenThem) {
    // None of these bytes is a start byte, so they are dropped without spoiling the frame that
    // follows.
    plc.receive("\x15zz", now);
    plc.receive(kRead2AtD100.left(5), now);
    EXPECT_TRUE(plc.takeDue(now).isEmpty());
    plc.receive(kRead2AtD100.mid(5), now);
    // The full reply is 26 characters: start, 22 of body, end and two of checksum.
    EXPECT_EQ(plc.takeDue(now).size(), 26);
}

struct BadRequest {
    const char* name;
    QByteArray bytes;
};
void PrintTo(const BadRequest& c, std::ostream* os) { *os << c.name; }
class BadRequests : public Simulator, public ::testing::WithParamInterface<BadRequest> {};
// A refused request is counted but gets no reply and no entry in the exchange log, unlike a good
// request whose reply a fault swallows.
TEST_P(BadRequests, AreNotAnswered) {
    EXPECT_TRUE(exchange(GetParam().bytes).isEmpty());
    EXPECT_EQ(plc.badRequests(), 1);
    EXPECT_TRUE(plc.exchanges().empty());
}
// Apart from the first case the checksums are right, so each request is refused for the reason in
// its name. 5BFC with two items would reach from D8190 to D8193.
INSTANTIATE_TEST_SUITE_P(Sim, BadRequests,
                         ::testing::Values(BadRequest{"WrongChecksum", frame("00511CC808", "21")},
                                           BadRequest{"UnknownCommand", frame("00711CC804", "1E")},
                                           BadRequest{"OddAddress", frame("00511CC904", "1D")},
                                           BadRequest{"BeyondTheMemory", frame("00515BFC08", "31")},
                                           BadRequest{"NoItems", frame("00511CC800", "18")},
                                           // Lengths that would overflow the range arithmetic.
                                           BadRequest{"HugeReadLength", framed("00511C04FFFFFFFC")},
                                           BadRequest{"ReadOf256Items", framed("00511C00400")},
                                           BadRequest{"WriteLengthOfEightDigits", framed("00611C04FFFFFFFC01000000")}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FaultCase {
    const char* name;
    SimFault fault;
    QByteArray reply;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
class Faults : public Simulator, public ::testing::WithParamInterface<FaultCase> {};
TEST_P(Faults, ShapeTheNextReply) {
    plc.setItem(100, 2350);
    plc.setItem(102, -1);
    plc.injectFault(GetParam().fault);
    plc.receive(kRead2AtD100, now);
    // One millisecond before the late reply is due, so that case must still give nothing, while
    // the others have sent all they will send.
    EXPECT_EQ(plc.takeDue(now + 399'000'000), GetParam().reply);
    EXPECT_EQ(plc.exchanges().back().fault, GetParam().fault.kind);
    // Draws off the late reply; otherwise it would come out together with the answer to the next
    // request.
    plc.takeDue(now + 10'000'000'000LL);
    EXPECT_EQ(exchange(kRead2AtD100), frame("0051002E090000FFFFFFFF", "F9"));  // one exchange only
}
const QByteArray kGood = frame("0051002E090000FFFFFFFF", "F9");
INSTANTIATE_TEST_SUITE_P(
    Sim, Faults,
    ::testing::Values(FaultCase{"NoReply", SimFault::noReply(), {}},
                      FaultCase{"Late", SimFault::late(400'000'000), {}},
                      FaultCase{"TruncatedToHalf", SimFault::truncated(), kGood.left(13)},
                      FaultCase{"TruncatedToFive", SimFault::truncated(5), kGood.left(5)},
                      FaultCase{"BadChecksum", SimFault::badChecksum(), frame("0051002E090000FFFFFFFF", "F0")},
                      FaultCase{"GarbageBefore", SimFault::garbageBefore("\x15?"), "\x15?" + kGood}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the exact due time: nothing one nanosecond earlier, the whole reply at that moment.
TEST_F(Simulator, ALateReplyComesAtItsTime) {
    plc.injectFault(SimFault::late(400'000'000));
    plc.receive(kRead2AtD100, now);
    EXPECT_EQ(plc.nextDueNs(), now + 400'000'000);
    EXPECT_TRUE(plc.takeDue(now + 399'999'999).isEmpty());
    EXPECT_EQ(plc.takeDue(now + 400'000'000).size(), 26);
}

TEST_F(Simulator, FaultsCanWaitForTheirRegisterAndRepeat) {
    // The fault waits for a request that starts at D1646 and then hits two of them. The read at
    // D100 passes untouched and does not use it up.
    plc.injectFault(SimFault::noReply().at(1646).repeat(2));
    EXPECT_FALSE(exchange(kRead2AtD100).isEmpty());
    const QByteArray readStop = frame("005128DC04", "1E");
    EXPECT_TRUE(exchange(readStop).isEmpty());
    EXPECT_TRUE(exchange(readStop).isEmpty());
    EXPECT_FALSE(exchange(readStop).isEmpty());
    EXPECT_EQ(plc.exchanges()[1].firstRegister, 1646);
}

// A share of the exchanges fails, reproducibly for a seed, with queued
// faults taken first.
TEST_F(Simulator, RandomFaultsHitTheirShareOfTheExchanges) {
    auto failures = [&](uint64_t seed) {
        PlcSimulator p;
        p.setRandomFaults(0.05, seed);
        p.injectFault(SimFault::noReply().repeat(3));
        std::vector<int> failed;
        qint64 t = now;
        for (int i = 0; i < 4000; ++i) {
            p.receive(kRead2AtD100, t);
            // Drains the reply well before the next request, so a delayed one cannot run into the
            // exchange after it.
            p.takeDue(t + 10'000'000'000LL);
            t += 20'000'000'000LL;
            if (p.exchanges().back().fault) failed.push_back(i);
        }
        // The three queued faults come first and are not counted as random ones.
        EXPECT_EQ(p.randomFaults(), int(failed.size()) - 3);
        return failed;
    };
    const std::vector<int> a = failures(7);
    EXPECT_EQ(std::vector<int>(a.begin(), a.begin() + 3), (std::vector<int>{0, 1, 2}));
    // At 5 % of 4000 about 200 failures are expected with a spread of about 14, so the limits
    // leave more than three times that on either side.
    EXPECT_GT(a.size(), 150u);
    EXPECT_LT(a.size(), 260u);
    EXPECT_EQ(failures(7), a);
    EXPECT_NE(failures(8), a);
}

TEST_F(Simulator, PacesAWireCharacterByCharacter) {
    plc.setCharTimeNs(PlcSimulator::kCharNs19200_7E1);
    plc.setReplyDelayNs(2'000'000);
    plc.receive(kRead2AtD100, now);  // 14 characters in
    const qint64 c = PlcSimulator::kCharNs19200_7E1;
    // The request takes 14 character times to arrive, then the reply delay passes, and the first
    // character is complete one character time later. The other 25 follow one by one.
    const qint64 first = now + 14 * c + 2'000'000 + c;
    EXPECT_EQ(plc.nextDueNs(), first);
    EXPECT_EQ(plc.takeDue(first - 1).size(), 0);
    EXPECT_EQ(plc.takeDue(first).size(), 1);
    EXPECT_EQ(plc.takeDue(first + 24 * c).size(), 24);
    EXPECT_EQ(plc.takeDue(first + 25 * c).size(), 1);
    EXPECT_FALSE(plc.nextDueNs().has_value());
}

TEST_F(Simulator, OpensEveryPortUnlessToldOtherwise) {
    QString why;
    EXPECT_TRUE(plc.openPort(7, &why));
    EXPECT_EQ(plc.openedPort(), 7);
    plc.failOpen(3);
    EXPECT_FALSE(plc.openPort(3, &why));
    EXPECT_FALSE(why.isEmpty());
    // From here port 5 alone can be opened, so port 7, which opened before, is refused.
    // failOpenAll then overrules the list as well.
    plc.setOpenablePorts({5});
    EXPECT_FALSE(plc.openPort(7, &why));
    EXPECT_TRUE(plc.openPort(5, &why));
    plc.failOpenAll(true);
    EXPECT_FALSE(plc.openPort(5, &why));
}

// The extension points later models build on.
struct Recorder : SimModel {
    void onWrite(PlcSimulator&, int reg, const std::vector<int32_t>& v) override { written.push_back({reg, v}); }
    // Changes the item just before it is read; seeing 4242 in the exchange proves that the hook
    // runs before the reply is put together.
    void beforeRead(PlcSimulator& sim, int reg, int) override { sim.setItem(reg, 4242); }
    void step(PlcSimulator&, qint64 t) override { steps.push_back(t); }
    std::vector<SimWrite> written;
    std::vector<qint64> steps;
};

TEST_F(Simulator, ModelsSeeWritesRefreshReadsAndFollowTime) {
    auto model = std::make_shared<Recorder>();
    plc.addModel(model);
    exchange(kWrite2AtD100);
    EXPECT_EQ(model->written, (std::vector<SimWrite>{{100, {2350, -1}}}));
    exchange(kRead2AtD100);
    EXPECT_EQ(plc.exchanges().back().values[0], 4242);
    ASSERT_FALSE(model->steps.empty());
    EXPECT_EQ(model->steps.front(), now);
    plc.advanceTo(now + 5);
    EXPECT_EQ(model->steps.back(), now + 5);
}

// Garbage costs its length only: a frame that never closes is cut at the
// longest request, and the next request is answered.
TEST_F(Simulator, CutsAFrameThatNeverClosesAndAnswersTheNextRequest) {
    // One start byte and 1 MiB of zeros, with no end byte. The last piece is a single byte, hence
    // the min in the loop.
    const QByteArray open = QByteArray(1, '\x02') + QByteArray(1 << 20, '0');
    for (qsizetype at = 0; at < open.size(); at += 4096) {
        plc.receive(QByteArrayView(open).sliced(at, std::min<qsizetype>(4096, open.size() - at)), now);
        ASSERT_LE(plc.pendingRequestLength(), PlcSimulator::kMaxFrameLength);
    }
    // The frame is given up once. What follows the cut holds no start byte, so it passes as noise
    // and is not counted again.
    EXPECT_EQ(plc.badRequests(), 1);
    plc.setItem(100, 2350);
    plc.setItem(102, -1);
    EXPECT_EQ(exchange(kRead2AtD100), frame("0051002E090000FFFFFFFF", "F9"));
}

// A request that makes a model fail is refused; the simulator goes on.
struct FailingModel : SimModel {
    // Reads alone fail, so the write in the test below can show that the simulator still works
    // after the exception.
    void beforeRead(PlcSimulator&, int, int) override { throw std::runtime_error("model failed"); }
};

TEST_F(Simulator, ARequestThatFailsInsideCostsOnlyThatRequest) {
    plc.addModel(std::make_shared<FailingModel>());
    EXPECT_TRUE(exchange(kRead2AtD100).isEmpty());
    EXPECT_EQ(plc.badRequests(), 1);
    EXPECT_EQ(exchange(kWrite2AtD100), frame("006100", "2A"));
}

TEST_F(Simulator, KeepsABoundedLog) {
    plc.setLogLimit(3);
    // The two oldest of the five exchanges must make room.
    for (int i = 0; i < 5; ++i) exchange(kRead2AtD100);
    EXPECT_EQ(plc.exchanges().size(), 3u);
}

}  // namespace
}  // namespace qv
