/*
 * Checks which bottles the supervisor picks to bring to the heads, take back to the rack or
 * exchange directly, using a temporary data root, a fake clock and in-memory machine tables. A
 * test first writes queue lines, head contents, the problem list and table cells, then asks for a
 * choice and compares the answer as up to two channel and bottle pairs. Setup and results live in
 * the same shared state, so the order of writes and calls within a test matters. Further tests
 * cover the gantry cells, the arrival retries and the head box colours.
 */
#include "tests/station/SupervisorRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// c1 goes with b1 and c2 with b2, and 0 means no move. Braced values list both channels before
// both bottles: {1, 2, 26, 25} is bottle 26 on channel 1 and bottle 25 on channel 2. The printed
// form groups them by pair instead.
struct Pairs {
    int16_t c1 = 0, c2 = 0, b1 = 0, b2 = 0;
    bool operator==(const Pairs&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Pairs& p) {
    return os << "(" << p.c1 << "," << p.b1 << ")(" << p.c2 << "," << p.b2 << ")";
}

class BottleChoiceTest : public TempRoot {
protected:
    BottleChoiceTest() : parts(root, t, clock, 180) {
        teachSimulatorLayout(t);
        // Lets a trip carry two bottles; the single-bottle test replaces this string to get one.
        t.optionString = "6666666666";
    }
    BottleChoice& choice() { return parts.supervisor.choice; }
    Pairs bring() {
        Pairs p;
        choice().WPWPWP(p.c1, p.c2, p.b1, p.b2);
        return p;
    }
    Pairs takeBack() {
        Pairs p;
        choice().TOEEEE(p.c1, p.c2, p.b1, p.b2);
        return p;
    }
    Pairs exchange(int16_t c1, int16_t c2, int16_t b1, int16_t b2) {
        Pairs k;
        // The results come back as channel, bottle, channel, bottle, unlike the two calls above,
        // which take both channels first.
        choice().WPWPbb(c1, c2, b1, b2, k.c1, k.b1, k.c2, k.b2);
        return k;
    }
    // The box is only a place in the problem list; the bottle is recognised by the number shown in
    // it.
    void list(int box, int bottle) { parts.view.boxes[size_t(box)] = QString::number(bottle); }

    // Declaration order matters: parts is built from t and clock, so both must be declared before
    // it.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))};
    MachineTables t;
    SupervisorParts parts;
};

TEST_F(BottleChoiceTest, BringsNothingWhileBothStationsAreIdleOrEveryHeadIsTaken) {
    parts.line(1, 1, 25, 10);
    EXPECT_EQ(bring(), Pairs{});
    parts.runStation(1);
    for (int ch = 1; ch <= 4; ++ch) parts.onHead(ch, int16_t(100 + ch));
    const int16_t turn = parts.state.stationChannelTurn[0];
    EXPECT_EQ(bring(), Pairs{});
    EXPECT_EQ(parts.state.stationChannelTurn[0], turn) << "the station turn is not toggled";
}

TEST_F(BottleChoiceTest, BringsStation1sPendingBottlesToChannel2ThenChannel1WithTheFirstHandThatReaches) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    parts.line(1, 2, 26, 10);
    // Hand 1 cannot reach place 25: hand 2 takes it, hand 1 the next line's bottle.
    t.positionZ1[25] = -1;
    EXPECT_EQ(bring(), (Pairs{1, 2, 26, 25}));
}

// What is left must exceed both 0.03 and a third of a percent of the target. For a target of 10
// the second limit is about 0.033, so 0.03 left is no demand and 0.04 is. For 100 it is about
// 0.33, so 0.25 fails and 0.35 passes. An overdosed line has a negative rest and asks for nothing.
TEST_F(BottleChoiceTest, ALineIsDemandOnlyWithMoreThanTheMinimumAndMoreThanAThirdOfAPercentToGo) {
    struct Case {
        float target, dispensed;
        bool demand;
    } cases[] = {
        {0.03f, 0, false},   {0.04f, 0, true},     {10, 9.97f, false},  {10, 9.96f, true},
        {100, 99.75f, false}, {100, 99.65f, true}, {10, 99999, false},
    };
    parts.runStation(1);
    for (const auto& c : cases) {
        parts.line(1, 1, 25, c.target, c.dispensed);
        // Empties the heads so that every case starts alike; bottle 25 still recorded on a head
        // would not be brought again.
        parts.state.channelBottle.fill(0);
        EXPECT_EQ(bring().b1 == 25, c.demand) << c.target << " " << c.dispensed;
    }
}

TEST_F(BottleChoiceTest, NeverBringsABottleOnAHeadOrOnTheProblemListOrBeyondTheHighestBottle) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    parts.line(1, 2, 26, 10);
    parts.line(1, 3, 27, 10);
    parts.line(1, 4, 28, 10);
    parts.onHead(3, 25);
    list(28, 26);
    // Of the four lines only 27 is left: 25 is on head 3, 26 is listed and 28 lies above this
    // limit.
    parts.state.bottleLimits[1] = 27;
    EXPECT_EQ(bring(), (Pairs{2, 0, 27, 0}));
    // A highest bottle number beyond the rack still ends at rack place 180.
    parts.state.channelBottle.fill(0);
    parts.state.bottleLimits[1] = 250;
    parts.line(1, 1, 185, 10);
    parts.line(1, 2, 0, 10);
    parts.line(1, 3, 0, 10);
    EXPECT_EQ(bring(), (Pairs{2, 0, 28, 0})) << "bottle 185 names head 5's position, no rack place";
}

TEST_F(BottleChoiceTest, AnUntaughtPlaceIsNeverAGantryTarget) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    parts.line(1, 2, 26, 10);
    // X and Y both 0 mark a place as not taught. Position 182 is head 2 (180 + channel), so
    // channel 2 drops out and channel 1 gets bottle 26.
    t.positionX[25] = t.positionY[25] = 0;
    t.positionX[182] = t.positionY[182] = 0;
    EXPECT_EQ(bring(), (Pairs{1, 0, 26, 0})) << "head 182 and place 25 are not taught";
    EXPECT_FALSE(choice().getputww(1, 2, 0, 26, 0));
    // The refused move must leave both cell blocks, 10 to 17 and 20 to 27, untouched.
    for (int k = 10; k <= 27; ++k) EXPECT_EQ(t.gantrySequence[k], 0) << k;
}

TEST_F(BottleChoiceTest, WithTheDyeFlagADyeLineOfALaterSlotComesBeforeAnAuxiliary) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10, 0, 2);
    parts.line(3, 1, 45, 10, 0, 1);
    t.dispenseKindFlag = "D";
    // Only channel 2 stays enabled, so a single bottle comes back and shows which line ranks
    // first.
    parts.state.channelEnableFlags = "0100";
    EXPECT_EQ(bring(), (Pairs{2, 0, 45, 0}));
    parts.state.channelBottle.fill(0);
    t.dispenseKindFlag = " ";
    EXPECT_EQ(bring(), (Pairs{2, 0, 25, 0}));
}

TEST_F(BottleChoiceTest, AGroupWaterBottleComesBeforeTheSlotsLinesUnlessTheGroupStandsOnAHead) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    // Leaves 1.5 of water still to dose in slot 1, which is what makes the group's bottle wanted.
    parts.state.slotWaterTarget[1] = 20;
    parts.state.slotWaterDosed[1] = 18.5f;
    t.waterGroupSides = "10";
    t.waterBottleGroups[1] = 170;
    t.waterBottleGroups[2] = 171;
    t.waterBottleGroups[21] = 1;
    parts.state.channelEnableFlags = "0100";
    EXPECT_EQ(bring(), (Pairs{2, 0, 170, 0}));
    // By slot range, any bottle of the group on a head will do.
    parts.state.channelBottle.fill(0);
    parts.onHead(3, 171);
    EXPECT_EQ(bring(), (Pairs{2, 0, 25, 0}));
    // By queue time only the current entry counts.
    parts.state.channelBottle.fill(0);
    parts.onHead(3, 171);
    parts.state.queueOrder[0] = 1;
    parts.state.queueOrder[1] = 1;
    // Bottle 171 on head 3 no longer stands in for the group, so 170 is brought although its
    // partner is already there.
    EXPECT_EQ(bring(), (Pairs{2, 0, 170, 0}));
}

TEST_F(BottleChoiceTest, TheSingleBottleMachineBringsOneBottle) {
    t.optionString = "1111111111";
    parts.runStation(1);
    parts.line(1, 1, 25, 10);
    parts.line(1, 2, 26, 10);
    EXPECT_EQ(bring(), (Pairs{2, 0, 25, 0}));
}

TEST_F(BottleChoiceTest, TakesABlockedBottleBackFirstAndKeepsTheBlockUntilItIsReallyReturned) {
    parts.runStation(1);
    parts.onHead(1, 30);
    parts.onHead(3, 40);
    parts.state.channelBlockedBottle[3] = 40;
    // No line needs bottle 30 on head 1 either, yet the blocked bottle goes back alone.
    EXPECT_EQ(takeBack(), (Pairs{3, 0, 40, 0}));
    EXPECT_EQ(parts.state.channelBlockedBottle[3], 40);
}

TEST_F(BottleChoiceTest, TakesBackUnneededBottlesButNeverOneInUseAndAlwaysOneOnTheProblemList) {
    parts.runStation(1);
    parts.line(1, 1, 30, 10);
    parts.line(1, 2, 31, 10);
    parts.onHead(1, 30);  // needed
    parts.onHead(2, 31);  // needed, but listed
    parts.onHead(3, 40);  // not needed, but dosing
    parts.onHead(4, 41);  // not needed
    list(10, 31);
    t.doseCell(3, dose::kFlag) = 1;
    EXPECT_EQ(takeBack(), (Pairs{2, 4, 31, 41}));
    // The sequencer's pick or flush keeps a channel out as well.
    parts.calls.channelInUse = [](int16_t ch) { return ch == 2; };
    EXPECT_EQ(takeBack(), (Pairs{4, 0, 41, 0}));
}

TEST_F(BottleChoiceTest, ABottleOfTheNinthPendingLineIsStillNeeded) {
    parts.runStation(1);
    for (int n = 1; n <= 12; ++n) parts.line(1, n, int16_t(50 + n), 10);
    parts.onHead(1, 62);  // line 12
    EXPECT_EQ(takeBack(), Pairs{}) << "the bottle of line 12 is not taken back while its line is pending";
    parts.state.slotLineDispensed[StationState::lineRow(1, 12)] = 10;
    EXPECT_EQ(takeBack(), (Pairs{1, 0, 62, 0}));
}

// Cells 10 to 17 describe a bring and 20 to 27 a take-back. The first cell of a block holds the
// destination and the last the source: 182 and 25 for the bring, 40 and 183 for the return. The
// block not used is zeroed, so the second call also clears what the first wrote.
TEST_F(BottleChoiceTest, GantryCellsOfABringAndATakeBack) {
    ASSERT_TRUE(choice().getputww(1, 2, 0, 25, 0));
    auto& g = t.gantrySequence;
    EXPECT_EQ(g[10], 182);
    EXPECT_EQ(g[17], 25);
    EXPECT_EQ(g[11], t.positionX[25]);
    EXPECT_EQ(g[12], t.positionY[25]);
    EXPECT_EQ(g[14], t.positionX[182]);
    for (int k = 20; k <= 27; ++k) EXPECT_EQ(g[k], 0) << k;
    t.positionZ2[183] = -5;
    ASSERT_TRUE(choice().getputww(0, 0, 3, 0, 40));
    EXPECT_EQ(g[20], 40);
    EXPECT_EQ(g[27], 183);
    EXPECT_EQ(g[23], 1) << "a Z of 0 or less becomes 1";
    EXPECT_EQ(g[26], 6000);
    for (int k = 10; k <= 17; ++k) EXPECT_EQ(g[k], 0) << k;
}

// Hand 2 is taking bottle 47 off head 2, and the other hand may bring its successor in the same
// trip. The answer sits in the pair of the hand that brings, so the last call returns it in the
// second pair.
TEST_F(BottleChoiceTest, DirectExchangeFindsANewBottleForTheHeadTheOtherHandEmpties) {
    parts.runStation(1);
    parts.line(1, 1, 25, 10, 0, 2);
    parts.line(2, 1, 36, 10, 0, 1);
    parts.onHead(2, 47);
    // Hand 1 has no pair: channel c2 is searched, with hand 1.
    EXPECT_EQ(exchange(0, 2, 0, 47), (Pairs{2, 0, 25, 0}));
    // Water first: a dye line later in the slot order wins.
    t.waterFirst = "W";
    EXPECT_EQ(exchange(0, 2, 0, 47), (Pairs{2, 0, 36, 0}));
    // Hand 1's pair is searched with hand 2.
    EXPECT_EQ(exchange(2, 0, 47, 0), (Pairs{0, 2, 0, 36}));
}

// Bottles on a head or listed are passed over, but a first remaining candidate ending in 0 or 1
// stops the exchange altogether: 25 is not tried until the line of bottle 20 is finished.
TEST_F(BottleChoiceTest, DirectExchangeIsOffWhenTheFirstCandidateEndsIn0Or1AndSkipsHeadAndListedBottles) {
    parts.runStation(1);
    parts.line(1, 1, 22, 10);
    parts.line(1, 2, 23, 10);
    parts.line(1, 3, 20, 10);
    parts.line(1, 4, 25, 10);
    parts.onHead(1, 22);
    list(5, 23);
    EXPECT_EQ(exchange(0, 2, 0, 47), Pairs{}) << "22 on a head, 23 listed, 20 ends in 0";
    parts.state.slotLineDispensed[StationState::lineRow(1, 3)] = 10;
    EXPECT_EQ(exchange(0, 2, 0, 47), (Pairs{2, 0, 25, 0}));
}

// kDone means the waiting is over, not that the bottle was seen: the fourth failed look also
// returns it, after blocking and listing the bottle. A caption that is not a number counts as not
// arrived, and a successful look sets the retry count back to 0.
TEST_F(BottleChoiceTest, ArrivalRetriesLookThreeMoreTimesThenBlockListAndPrompt) {
    auto call = [&](int16_t ch, int16_t b) {
        int16_t r = 0;
        choice().pbterr(ch, b, r);
        return r;
    };
    // Exactly the empty-bottle weight counts as arrived.
    parts.view.readingCaptions[1] = QStringLiteral("180.00");
    EXPECT_EQ(call(1, 25), BottleChoice::kDone);
    EXPECT_EQ(parts.state.channelBottle[1], 25);

    parts.view.readingCaptions[2] = QStringLiteral("0.01");
    EXPECT_EQ(call(2, 26), BottleChoice::kNotYet);
    parts.view.readingCaptions[2] = QStringLiteral("700.00");
    EXPECT_EQ(call(2, 26), BottleChoice::kDone) << "shown at the second call";
    EXPECT_EQ(parts.state.arrivalRetries[2], 0);
    EXPECT_EQ(parts.state.channelBottle[2], 26);

    parts.view.readingCaptions[3] = QStringLiteral("garbage");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call(3, 27), BottleChoice::kNotYet);
    EXPECT_EQ(call(3, 27), BottleChoice::kDone);
    EXPECT_EQ(parts.state.channelBlockedBottle[3], 27);
    EXPECT_TRUE(parts.view.listed(27));
    EXPECT_EQ(t.alarmRequest[0], 1);
    EXPECT_EQ(t.alarmRequest[1], 7);
    EXPECT_EQ(parts.state.channelBottle[3], 27) << "recorded on its channel all the same";
    EXPECT_EQ(parts.state.unseenBottle[3], 27);
}

// Box colours count from 0, so head 2 is entry 1. No station runs here, yet the line in slot 5 is
// enough to make bottle 30 needed. Listing it changes the colour only after the next swap99 call.
TEST_F(BottleChoiceTest, HeadBoxColours) {
    parts.line(5, 3, 30, 10);
    parts.onHead(2, 30);
    parts.onHead(3, 31);
    parts.supervisor.headStop.swap99();
    EXPECT_EQ(parts.view.boxColours[0], 0) << "an empty box is black";
    EXPECT_EQ(parts.view.boxColours[1], 0) << "needed";
    EXPECT_EQ(parts.view.boxColours[2], 12) << "not needed";
    list(20, 30);
    parts.supervisor.headStop.swap99();
    EXPECT_EQ(parts.view.boxColours[1], 12) << "listed";
}

}  // namespace
}  // namespace qv::test
