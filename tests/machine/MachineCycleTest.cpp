/*
 * Drives the machine's timer tick against a simulated PLC and a settable clock, then compares the
 * register traffic and table cells that result. A test puts requests into the shared tables, runs
 * one or more ticks, and reads the simulator's exchange log from the point where a tick began.
 * Apart from the first-tick test, the tests start with emptied mailboxes, because a mailbox cell
 * left at zero can count as a request. The later suites put probes in place of the other
 * controllers' steps, which shows the order inside a tick and what still runs after a stop, a
 * failed read or an exception.
 */
#include "machine/MachineCycle.h"

#include "machine/MachineSteps.h"
#include "store/MachineTables.h"
#include "tests/machine/SimRig.h"

#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

using Writes = std::vector<SimWrite>;

// Turns writes into text such as "D7000=0,40 ", in the order sent, so one string comparison covers
// registers, values and order, and a failure prints readably. Each write ends with a space, and no
// writes give an empty string.
std::string describe(const Writes& w) {
    std::string s;
    for (const auto& x : w) {
        s += 'D';
        s += std::to_string(x.firstRegister);
        s += '=';
        for (size_t i = 0; i < x.values.size(); ++i) {
            if (i) s += ',';
            s += std::to_string(x.values[i]);
        }
        s += " ";
    }
    return s;
}

class Cycle : public ::testing::Test {
protected:
    // The assertion ends the test here if the line does not open; otherwise every later
    // expectation would fail for the wrong reason.
    void SetUp() override { ASSERT_TRUE(rig.openLine()); }

    // Every mailbox empty, as the screens leave them between requests.
    void emptyMailboxes() {
        t.plcWriteMailbox.fill(-1);
        t.plcAuxMailbox.fill(-1);
        // A triple is requested through its first cell alone, so -1 in cells 1, 4 and 7 is enough
        // to silence all nine.
        for (int c : {1, 4, 7}) t.plcTripleRequests[c] = -1;
    }
    Writes tick() {
        // The log keeps growing over a test, so its length before the tick marks where this tick's
        // exchanges begin.
        const size_t before = rig.plc.exchanges().size();
        cycle.Timer1_Timer();
        return rig.plc.writesSince(before);
    }
    // Reads of one tick, by first register.
    std::vector<int> readsOf(size_t from) const {
        std::vector<int> r;
        const auto& log = rig.plc.exchanges();
        // Command 51 is a read and 61 a write; the filter keeps reads in the order they were made.
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].command == 51) r.push_back(log[i].firstRegister);
        return r;
    }
    // The date is fixed, so a test that crosses midnight has to add the day itself.
    void at(int h, int m, int s, int ms = 0) { rig.clock.set(QDateTime(QDate(2026, 3, 14), QTime(h, m, s, ms))); }
    // Gives balance b a plausible settled state, so that a later reset is visible as a change.
    void fillRing(int b) {
        for (int k = 1; k <= 3; ++k) t.balanceCell(b, k) = 10.0f;
        t.balanceCell(b, balance::kStatus) = balance::kStable;
    }
    // Looks at the first ring cell and the status only; both must have changed for the balance to
    // count as invalidated.
    bool ringReset(int b) {
        return t.balanceCell(b, balance::kRing1) == -999999.0f && t.balanceCell(b, balance::kStatus) == balance::kUnstable;
    }

    test::SimRig rig;
    MachineTables t;
    MachineSteps steps;
    // Stays last, because members are built in declaration order and this one is built from those
    // above. Tests fill in steps after this construction, and the cycle has to see those later
    // changes.
    MachineCycle cycle{t, rig.link, rig.clock, rig.yielder, steps};
};

// Zero is a request for these cells, so a freshly loaded table sends a whole round of zeros. D7004
// is missing from the list because its speeds need cell 26 above zero, and no output is sent
// because an on-time of zero is no request.
TEST_F(Cycle, FirstTickAfterLoadSendsTheZeroedMailboxesAndRewritesD310Once) {
    t.plcStatusD310 = -9;  // as the load leaves it; every other cell still 0
    const Writes first = tick();
    const Writes expected = {{1600, {0}},       {300, {0}},        {302, {0}},       {310, {1}},
                             {1648, {0, 0, 0}}, {1654, {0, 0, 0}}, {1660, {0, 0, 0}}, {1604, {0}},
                             {1606, {0}},       {1608, {0}},       {1602, {0}},       {7000, {0, 0}}};
    EXPECT_EQ(describe(first), describe(expected));
    // The write of D310 comes just before its first read.
    const auto& log = rig.plc.exchanges();
    // Finds the write of D310 in the log and checks its neighbour; the bounds assertion comes
    // first so that a write at the very end fails instead of reading past the log.
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].command == 61 && log[i].firstRegister == 310) {
            ASSERT_LT(i + 1, log.size());
            EXPECT_EQ(log[i + 1].command, 51);
            EXPECT_EQ(log[i + 1].firstRegister, 310);
        }
    EXPECT_EQ(t.plcStatusD310, 1);

    const size_t before = log.size();
    // The second tick proves that the first one consumed the requests and that D310 is no longer
    // rewritten, only read.
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(readsOf(before), std::vector<int>{310});
}

struct MailboxCase {
    const char* name;
    std::function<void(MachineTables&)> request;
    // Expected writes of the first tick, in sending order; an empty list means the request must be
    // held back.
    Writes sent;
};
// GoogleTest finds this overload by its name and uses it to show the parameter; without it a
// failure would print raw bytes.
void PrintTo(const MailboxCase& c, std::ostream* os) { *os << c.name; }
class Mailboxes : public Cycle, public ::testing::WithParamInterface<MailboxCase> {};

// The second tick is the real check of "once": a cell not put back to empty would send the same
// words again.
TEST_P(Mailboxes, AreSentOnceThenEmpty) {
    emptyMailboxes();
    GetParam().request(t);
    EXPECT_EQ(describe(tick()), describe(GetParam().sent));
    EXPECT_EQ(describe(tick()), "");
}

// In the output cases, output n is written to D(498 + 2n): output 1 to D500, 5 to D508, 9 to D516
// and 13 to D524. The unit depends on the output: 1.234 goes out as 1234 for output 5 but as 123
// for output 9, so the fraction beyond the unit is lost.
INSTANTIATE_TEST_SUITE_P(
    Cycle, Mailboxes,
    ::testing::Values(
        MailboxCase{"CommandWord", [](MachineTables& t) { t.plcWriteMailbox[0] = 5; }, {{1600, {5}}}},
        MailboxCase{"MailboxWords",
                    [](MachineTables& t) {
                        t.plcWriteMailbox[1] = 7;
                        t.plcWriteMailbox[2] = 8;
                        t.plcWriteMailbox[3] = 9;
                    },
                    {{1604, {7}}, {1606, {8}}, {1608, {9}}}},
        MailboxCase{"FastStirWord", [](MachineTables& t) { t.plcWriteMailbox[21] = 1; }, {{1602, {1}}}},
        MailboxCase{"StirTimesAtZero",
                    [](MachineTables& t) {
                        // Zero is a valid time here and must not be mistaken for an empty cell.
                        // The times go out multiplied by ten, so 4 becomes 40.
                        t.plcWriteMailbox[22] = 0;
                        t.plcWriteMailbox[23] = 4;
                    },
                    {{7000, {0, 40}}}},
        MailboxCase{"StirSpeedsNeedCell26AboveZero",
                    [](MachineTables& t) {
                        // Cell 26 decides for all three speeds: at zero the other two are not sent
                        // either, although they hold usable values.
                        t.plcWriteMailbox[26] = 0;
                        t.plcWriteMailbox[27] = 1200;
                        t.plcWriteMailbox[28] = 15;
                    },
                    {}},
        MailboxCase{"StirSpeeds",
                    [](MachineTables& t) {
                        t.plcWriteMailbox[26] = 900;
                        t.plcWriteMailbox[27] = 1200;
                        // Only the third word is scaled, by 100, so 15 goes out as 1500 while 900
                        // and 1200 are unchanged.
                        t.plcWriteMailbox[28] = 15;
                    },
                    {{7004, {900, 1200, 1500}}}},
        MailboxCase{"PauseWords",
                    [](MachineTables& t) {
                        t.plcAuxMailbox[1] = 1;
                        t.plcAuxMailbox[2] = 0;
                    },
                    {{300, {1}}, {302, {0}}}},
        MailboxCase{"SignalTriples",
                    [](MachineTables& t) {
                        // Each value is sent times ten and rounded. 0.25 gives 2.5 and goes out as
                        // 2, while 1.35 gives 13.5 and goes out as 14, so neither cutting off the
                        // fraction nor rounding halves up would pass.
                        const float v[9] = {0.5f, 0.5f, 0, 6, 2, 1, 0.25f, 20, 1.35f};
                        for (int i = 0; i < 9; ++i) t.plcTripleRequests[1 + i] = v[i];
                    },
                    {{1648, {5, 5, 0}}, {1654, {60, 20, 10}}, {1660, {2, 200, 14}}}},
        MailboxCase{"SecondTripleAlone",
                    [](MachineTables& t) {
                        // The first cells of the other two triples are still -1, so only the block
                        // at D1654 may be written.
                        t.plcTripleRequests[4] = 20;
                        t.plcTripleRequests[5] = 1;
                        t.plcTripleRequests[6] = 1;
                    },
                    {{1654, {200, 10, 10}}}},
        MailboxCase{"HeadValveInMilliseconds", [](MachineTables& t) { t.outputTimers[5] = 1.234f; }, {{508, {1234}}}},
        MailboxCase{"OtherOutputsInHundredths", [](MachineTables& t) { t.outputTimers[9] = 1.234f; },
                    {{516, {123}}}},
        MailboxCase{"Output13", [](MachineTables& t) { t.outputTimers[13] = 2.5f; }, {{524, {250}}}},
        MailboxCase{"NegativeOnTimeSendsZero", [](MachineTables& t) { t.outputTimers[1] = -0.5f; }, {{500, {0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An output tied to a balance disturbs its readings, so the ring is reset when the output starts
// and again when it ends. The other balances are filled too, to prove that they keep their values.
TEST_F(Cycle, StartingAndEndingAnOutputInvalidatesItsBalanceOnly) {
    emptyMailboxes();
    for (int b = 1; b <= 5; ++b) fillRing(b);
    t.outputTimers[5] = 1.0f;  // tied to balance 3
    t.outputTimers[9] = 1.0f;  // tied to none
    tick();
    EXPECT_TRUE(ringReset(3));
    for (int b : {1, 2, 4, 5}) EXPECT_FALSE(ringReset(b)) << b;
    // The cell 13 places above the on-time holds the start time and is non-zero while the output
    // runs, hence the check that the output count is 13.
    EXPECT_GT(t.outputTimers[13 + 5], 0);
    EXPECT_EQ(t.outputCount, 13);

    // The start has already reset this ring; it is filled again so that the reset at the end can
    // be told apart.
    fillRing(3);
    t.outputTimers[5] = 1.0f;  // asked again while it runs: not sent, cleared with the running one
    rig.clock.advance(1.2);    // within on-time + 0.3 s
    EXPECT_TRUE(tick().empty());
    EXPECT_FALSE(ringReset(3));
    // Now 1.4 s after the start, past the limit of 1.0 + 0.3 s. Both the on-time and the start
    // cell must be cleared, or the second request would be sent on a later tick.
    rig.clock.advance(0.2);
    EXPECT_TRUE(tick().empty());
    EXPECT_TRUE(ringReset(3));
    EXPECT_EQ(t.outputTimers[5], 0);
    EXPECT_EQ(t.outputTimers[13 + 5], 0);
}

// Start times are seconds of the day, so after midnight the current time is smaller than the start
// and the difference has to be corrected by a day. The limit here is 0.5 + 0.3 = 0.8 s.
TEST_F(Cycle, AnOutputExpiresAcrossMidnight) {
    emptyMailboxes();
    at(23, 59, 59, 900);
    t.outputTimers[1] = 0.5f;
    EXPECT_EQ(describe(tick()), describe({{500, {500}}}));
    const float started = t.outputTimers[14];
    // A float near 86400 moves in steps of about 0.008, so the start time cannot be compared
    // exactly.
    EXPECT_NEAR(started, 86399.9f, 0.01f);

    at(0, 0, 0, 600);
    // Moves to the next day before the tick; 0.1 s before midnight and 0.6 s after it make 0.7 s,
    // still below the limit.
    rig.clock.set(rig.clock.now().addDays(1));
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(t.outputTimers[14], started);  // still running

    // The elapsed time is now 0.85 s, just over the limit of 0.8 s.
    rig.clock.advanceMs(150);  // 0.75 s after midnight
    EXPECT_TRUE(tick().empty());
    EXPECT_EQ(t.outputTimers[14], 0);
    EXPECT_EQ(t.outputTimers[1], 0);
    EXPECT_TRUE(ringReset(1));
}

struct StirCase {
    const char* name;
    int nowH, nowM, nowS;
    // Held in seconds, so 36000 is 10:00:00 and 86400 - 300 is 23:55:00.
    float switchedOn;  // time of day
    bool ends;
};
void PrintTo(const StirCase& c, std::ostream* os) { *os << c.name; }
class FastStirring : public Cycle, public ::testing::WithParamInterface<StirCase> {};
// The limit is given in minutes in cell 0 and the start in seconds in cell 3. When the time is up,
// the zero for D1602 must leave in the tick that notices it, and the start cell is cleared so that
// it is not sent again.
TEST_P(FastStirring, EndsAfterItsMinutesInTheSameTick) {
    emptyMailboxes();
    at(GetParam().nowH, GetParam().nowM, GetParam().nowS);
    t.fastStirTimer[0] = 10;
    t.fastStirTimer[3] = GetParam().switchedOn;
    const Writes w = tick();
    if (GetParam().ends) {
        EXPECT_EQ(describe(w), describe({{1602, {0}}}));
        EXPECT_EQ(t.fastStirTimer[3], 0);
    } else {
        EXPECT_TRUE(w.empty());
        EXPECT_EQ(t.fastStirTimer[3], GetParam().switchedOn);
    }
    // Holds in both branches: a switch-off request must not be left behind for the next tick.
    EXPECT_EQ(t.plcWriteMailbox[21], -1);
}
// With 10 minutes the limit is 600 s. After midnight, 00:05:01 is 300 + 301 = 601 s from the start
// and ends the stirring, while 00:04:00 is 300 + 240 = 540 s and does not.
INSTANTIATE_TEST_SUITE_P(Cycle, FastStirring,
                         ::testing::Values(StirCase{"After601s", 10, 10, 1, 36000, true},
                                           StirCase{"After599s", 10, 9, 59, 36000, false},
                                           StirCase{"AcrossMidnight", 0, 5, 1, 86400 - 300, true},
                                           StirCase{"BeforeMidnight", 0, 4, 0, 86400 - 300, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cycle, TheStopInputStopsTheMachineOnceAndIsNotPolledWhileStopped) {
    emptyMailboxes();
    rig.plc.setItem(1646, 0);
    cycle.stopPollSetting = 999;
    size_t before = rig.plc.exchanges().size();
    tick();
    // The stop input is read before the D310 status, which is read even on an otherwise idle tick.
    EXPECT_EQ(readsOf(before), (std::vector<int>{1646, 310}));
    EXPECT_EQ(t.machineStopped, 0);

    rig.plc.setItem(1646, 1);
    tick();
    EXPECT_EQ(t.machineStopped, 1);
    EXPECT_EQ(t.stopReason, 2);

    // Cleared by hand so that a second stop, if one were taken, would show up as a new reason.
    t.stopReason = 0;
    before = rig.plc.exchanges().size();
    tick();
    EXPECT_EQ(readsOf(before), std::vector<int>{310});
    EXPECT_EQ(t.stopReason, 0);
}

// The input is active here, so only the setting keeps the machine running; 998 shows that the
// comparison is exact and not a threshold.
TEST_F(Cycle, TheStopInputIsNotPolledUnlessSetTo999) {
    emptyMailboxes();
    rig.plc.setItem(1646, 1);
    cycle.stopPollSetting = 998;
    tick();
    EXPECT_EQ(t.machineStopped, 0);
}

// One tick's starting state, the value in D1000, the state expected afterwards and whether the
// register is read at all.
struct WarningCase {
    int16_t state;
    int32_t d1000;
    int16_t after;
    bool polled;
};
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.state << " D1000=" << c.d1000; }
class WarningInput : public Cycle, public ::testing::WithParamInterface<WarningCase> {};
// Counting the reads separates "not polled" from "polled without a change", which leave the same
// state behind.
TEST_P(WarningInput, IsPolledOnlyWhileEnabled) {
    emptyMailboxes();
    t.plcD1000State = GetParam().state;
    rig.plc.setItem(1000, GetParam().d1000);
    const size_t before = rig.plc.exchanges().size();
    tick();
    EXPECT_EQ(t.plcD1000State, GetParam().after);
    const auto reads = readsOf(before);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), 1000), GetParam().polled ? 1 : 0);
}
// The states -8888 and -9999 both allow polling, and the reading picks between them: exactly 1
// gives -9999, and 0 or 2 gives -8888. The near miss -9998 and the value 0 leave the register
// unread.
INSTANTIATE_TEST_SUITE_P(Cycle, WarningInput,
                         ::testing::Values(WarningCase{-8888, 1, -9999, true}, WarningCase{-9999, 0, -8888, true},
                                           WarningCase{-9999, 2, -8888, true}, WarningCase{-8888, 0, -8888, true},
                                           WarningCase{0, 1, 0, false}, WarningCase{-9998, 1, -9998, false}));

// The two words are taken together or not at all. Each later pair differs from the flags already
// stored, so a word taken by mistake would change one of them.
TEST_F(Cycle, TurntableHandshakeWordsAreTakenWhenTheFirstIsZeroOrOne) {
    emptyMailboxes();
    t.unitHandshakePoll = 1;
    rig.plc.setItem(1280, 1);
    rig.plc.setItem(1282, 0);
    tick();
    EXPECT_EQ(t.unitHandshakeFlags[1], 1);
    EXPECT_EQ(t.unitHandshakeFlags[2], 0);
    // The first word is neither 0 nor 1, so the valid 1 in the second must be ignored as well.
    rig.plc.setItem(1280, 5);
    rig.plc.setItem(1282, 1);
    tick();
    EXPECT_EQ(t.unitHandshakeFlags[1], 1);
    EXPECT_EQ(t.unitHandshakeFlags[2], 0);
    rig.plc.setItem(1280, 0);
    rig.plc.setItem(1282, 40000);  // no 16-bit word: neither flag is taken
    tick();
    EXPECT_EQ(t.unitHandshakeFlags[1], 1);
    EXPECT_EQ(t.unitHandshakeFlags[2], 0);
    t.unitHandshakePoll = 0;
    const size_t before = rig.plc.exchanges().size();
    tick();
    EXPECT_EQ(readsOf(before), std::vector<int>{310});
}

// The order of one tick, with the steps of the other controllers as probes.
struct OrderCase {
    const char* name;
    std::function<void(MachineTables&)> state;
    bool badUnitStatus;
    // Names of the steps and registers in the order they must occur; a step that is absent here
    // must not run.
    std::vector<std::string> trace;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
class TickOrder : public Cycle, public ::testing::WithParamInterface<OrderCase> {
protected:
    // Replaces the steps with functions that append their names to the trace, and makes yields and
    // register writes append to it too, so that one list shows the order across all of them.
    void SetUp() override {
        Cycle::SetUp();
        emptyMailboxes();
        // The name is captured by copy because the returned function runs long after this call has
        // ended.
        auto probe = [this](std::string n) { return [this, n] { trace.push_back(n); }; };
        steps.adlc7a = [this] {
            trace.push_back("adlc7a");
            // The result decides whether the remaining unit and sequence steps run in this tick;
            // true stands for a bad status.
            return GetParam().badUnitStatus;
        };
        steps.ttccwto = probe("ttccwto");
        steps.pswapzx = probe("pswapzx");
        steps.to5555as = [this](int32_t) { trace.push_back("to5555as"); };
        steps.PH6921 = probe("PH6921");
        steps.adlc7a2 = probe("adlc7a2");
        steps.get888 = probe("get888");
        steps.z9bbb = [this](int16_t ch) { trace.push_back("z9bbb" + std::to_string(ch)); };
        rig.yielder.schedule(probe("yield"));
        t.outputTimers[3] = 1;  // the output executor runs last: its write shows in the trace
        rig.plc.addModel(std::make_shared<WriteProbe>(trace));
    }
    // Records the register of each write between the step names; the values do not matter for the
    // order.
    struct WriteProbe : SimModel {
        explicit WriteProbe(std::vector<std::string>& t) : trace(t) {}
        void onWrite(PlcSimulator&, int reg, const std::vector<int32_t>&) override {
            std::string name = "D";
            name += std::to_string(reg);
            trace.push_back(name);
        }
        std::vector<std::string>& trace;
    };
    std::vector<std::string> trace;
};

// The yield count is checked apart from the trace, because it must be one even when the machine is
// stopped or the unit status is bad.
TEST_P(TickOrder, FollowsTheFixedOrderWithOneYield) {
    GetParam().state(t);
    cycle.Timer1_Timer();
    EXPECT_EQ(trace, GetParam().trace);
    EXPECT_EQ(rig.yielder.yields(), 1);
}

const std::vector<std::string> kTail = {"yield", "get888", "D504"};
// Joins the steps special to a case with the usual end of a tick: with({"adlc7a"}) gives adlc7a,
// yield, get888, D504. Cases with dosing channels pass their own tail, since those steps fall
// between get888 and D504.
std::vector<std::string> with(std::vector<std::string> head, std::vector<std::string> tail = kTail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, TickOrder,
    ::testing::Values(
        OrderCase{"Idle", [](MachineTables&) {}, false, with({"adlc7a", "to5555as", "adlc7a2"})},
        OrderCase{"EverySequence",
                  [](MachineTables& t) {
                      // These cells add ttccwto, pswapzx and PH6921 to the idle trace; to5555as
                      // and adlc7a2 run without any of them.
                      t.transferSequence[0] = 1;
                      t.swapSequence[1] = 2;
                      t.handsMode = 1;
                      t.handsState = 1;
                  },
                  false, with({"adlc7a", "ttccwto", "pswapzx", "to5555as", "PH6921", "adlc7a2"})},
        OrderCase{"HandsNeedTheirMode", [](MachineTables& t) { t.handsState = 1; }, false,
                  with({"adlc7a", "to5555as", "adlc7a2"})},
        OrderCase{"BadUnitStatusSkipsTheSequences",
                  [](MachineTables& t) { t.transferSequence[0] = 1; }, true, with({"adlc7a"})},
        OrderCase{"StoppedMachineStillWeighsDosesAndRunsOutputs",
                  [](MachineTables& t) {
                      // A stop removes even the unit poll adlc7a, whereas a bad unit status
                      // removes only what follows it.
                      t.machineStopped = 1;
                      t.doseCell(2, dose::kFlag) = 1;
                      t.doseCell(5, dose::kFlag) = 1;
                  },
                  false, {"yield", "get888", "z9bbb2", "z9bbb5", "D504"}},
        OrderCase{"DosingChannelsInOrder",
                  [](MachineTables& t) {
                      // Channel 3 is left out to show that a gap does not end the loop over the
                      // channels.
                      for (int ch = 1; ch <= 5; ++ch) t.doseCell(ch, dose::kFlag) = ch == 3 ? 0.0f : 1.0f;
                  },
                  false,
                  with({"adlc7a", "to5555as", "adlc7a2"}, {"yield", "get888", "z9bbb1", "z9bbb2", "z9bbb4", "z9bbb5", "D504"})}),
    [](const auto& info) { return std::string(info.param.name); });

// The yield comes before the mailboxes are sent, so a request posted by a handler leaves in the
// same tick. The nested call must return without doing a tick of its own.
TEST_F(Cycle, AHandlerRunByTheYieldIsServedInTheSameTickAndCannotReenterIt) {
    emptyMailboxes();
    // Starts at a value no tick count can have, so the check also fails if the handler never runs.
    long ticksInside = -1;
    rig.yielder.schedule([&] {
        t.plcWriteMailbox[0] = 42;
        cycle.Timer1_Timer();  // the timer firing again while the tick yields
        ticksInside = cycle.ticks();
    });
    EXPECT_EQ(describe(tick()), describe({{1600, {42}}}));
    EXPECT_EQ(ticksInside, 1);
    EXPECT_FALSE(cycle.tickInProgress());
}

// The starting values are chosen to expose a failed read taken as data: a zero would turn -9999
// into -8888 and overwrite the 3 from D310.
TEST_F(Cycle, FailedReadsKeepTheLastGoodValues) {
    emptyMailboxes();
    cycle.stopPollSetting = 999;
    t.plcD1000State = -9999;
    t.plcStatusD310 = 3;
    rig.link.plcBuffer[1] = 1;  // a stale 1 must not be taken as the stop input
    // One fault for each read this tick makes: the stop input, D1000 and D310.
    rig.plc.injectFault(SimFault::noReply().repeat(3));
    tick();
    EXPECT_EQ(t.machineStopped, 0);
    EXPECT_EQ(t.plcD1000State, -9999);
    EXPECT_EQ(t.plcStatusD310, 3);
}

// Neither 1e10 times ten nor an on-time of 1e30 fits a 32-bit item. Both requests are cleared
// rather than kept, so they do not fail again on every tick, and output 8, which follows the bad
// one, is still sent.
TEST_F(Cycle, AValueOutOfRangeDropsItsRequestAndTheTickGoesOn) {
    emptyMailboxes();
    t.plcTripleRequests[1] = 1e10f;
    t.outputTimers[7] = 1e30f;
    t.outputTimers[8] = 1.0f;
    EXPECT_EQ(describe(tick()), describe({{514, {100}}}));
    EXPECT_EQ(t.plcTripleRequests[1], -1);
    EXPECT_EQ(t.outputTimers[7], 0);
}

// An exception from the unit step is contained around the unit and sequence steps, so it costs
// only those. The stop input must still be acted on in the same tick.
TEST_F(Cycle, AFailingUnitStepStillLetsTheStopInputBalancesAndOutputsRun) {
    emptyMailboxes();
    cycle.stopPollSetting = 999;
    rig.plc.setItem(1646, 1);
    int unitPolls = 0, sequences = 0, balanceReads = 0;
    // The return type is spelled out because a body that only throws would be deduced as void.
    steps.adlc7a = [&]() -> bool {
        ++unitPolls;
        throw std::runtime_error("bad unit cell");
    };
    steps.to5555as = [&](int32_t) { ++sequences; };
    steps.get888 = [&] { ++balanceReads; };
    t.outputTimers[3] = 1;
    EXPECT_EQ(describe(tick()), describe({{504, {100}}}));
    EXPECT_EQ(t.machineStopped, 1);
    EXPECT_EQ(t.stopReason, 2);
    EXPECT_EQ(unitPolls, 1);
    EXPECT_EQ(sequences, 0);  // the rest of the unit and sequence steps is skipped
    EXPECT_EQ(balanceReads, 1);
    EXPECT_FALSE(cycle.tickInProgress());
}

// Unlike a failing unit step, an exception from the balance step skips the outputs after it, but
// it must not leave Timer1_Timer or keep the tick marked as in progress, since that would block
// every later tick.
TEST_F(Cycle, AStepThatThrowsEndsOnlyItsTick) {
    emptyMailboxes();
    int calls = 0;
    steps.get888 = [&] {
        if (++calls == 1) throw std::runtime_error("bad cell");
    };
    t.outputTimers[3] = 1;
    EXPECT_TRUE(tick().empty());  // the outputs come after the balances
    EXPECT_FALSE(cycle.tickInProgress());
    // The output request was untouched by the failed tick, so it goes out now.
    EXPECT_EQ(describe(tick()), describe({{504, {100}}}));
}

}  // namespace
}  // namespace qv
