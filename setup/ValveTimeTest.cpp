/*
 * Times a valve open again and again and takes each delivery as the drop of the balance reading.
 * settle notes the reading and posts the valve time; afterPost works out the amount and hands back
 * to settle until the rows are used up. The channel's record carries the row number, the reading
 * before and the previous amount between calls.
 */
#include "setup/ValveTimeTest.h"

#include "platform/Values.h"
#include "setup/BalanceLogText.h"
#include "store/MachineTables.h"

#include <cmath>

namespace qv {

namespace {

using balancelog::shown;

}  // namespace

// A spread of 0.05 g lies between the first and second limits and gives light cyan.
int ValveTimeTest::bandColour(float spread) {
    using namespace testpanel;
    return band(spread, {kFirstBand, kSecondBand, kThirdBand}, {kWhite, kLightCyan, kYellow, kLightRed});
}

void ValveTimeTest::valveTimeTestStep(int c) { stepChannel(c, ChannelTest::kValveTimed); }

void ValveTimeTest::start(int c) {
    resetBalanceReadings(t_, c);
    clearColumn(c);
    moveTo(c, ChannelTest::kSettling);
}

void ValveTimeTest::settle(int c) {
    ChannelTest& x = ch(c);
    // A dose on the row (the panel's own from before a switch of tests) keeps the valve shut too.
    if (!readyForNext(c, kSettleWait)) return;
    x.repetition += 1;
    if (x.repetition > testpanel::kRows) return end(c);
    // Must be taken before the valve time is posted, or part of the shot would be missing from the
    // amount.
    x.readingBefore = reading(c);
    t_.outputTimers[testpanel::channelOutput(c)] = float(leadingValue(view_.shownTestValue().toLatin1()));
    resetBalanceReadings(t_, c);
    moveTo(c, ChannelTest::kValveTimed);
}

void ValveTimeTest::afterPost(int c) {
    using K = ChannelTestView::Cell;
    ChannelTest& x = ch(c);
    if (!(elapsed(c) > kSettleWait)) return waitFor(c, 3353, "Waits for the shot of valve %1 to run (%2 s)", testpanel::channelOutput(c));
    const int r = int(x.repetition);
    if (r < 1 || r > testpanel::kRows) return end(c);  // not a row this test wrote
    if (!std::isfinite(reading(c))) return waitForBalance(c);
    // A loss of weight: 250.00 before and 238.50 after give 11.50. The row is rewritten on each
    // tick until the valve is closed and the balance stable.
    const float amount = x.readingBefore - reading(c);
    view_.setCell(K::Amount, c, r, shown(amount, "##0.00"));
    // The first row has no earlier amount to compare with.
    if (r > 1) {
        const float spread = std::fabs(amount - x.previousAmount);
        const int colour = bandColour(spread);
        view_.setCell(K::Middle, c, r, shown(spread, "##0.00"));
        view_.setCellFore(K::Middle, c, r, colour);
        view_.setCell(K::Result, c, r, shown(reading(c), "##0.00#"));
    }
    const int output = testpanel::channelOutput(c);
    if (t_.outputTimers[t_.outputCount + output] > 0)
        return waitFor(c, 3354, "Waits for valve %1 to close (%2 s)", output);
    if (!stable(c)) return waitForBalance(c);
    // Stored only once the row is final; any earlier and the next tick would compare the amount
    // with itself.
    x.previousAmount = amount;
    resetBalanceReadings(t_, c);
    // The step time stays: the next shot follows as soon as the balance is stable.
    x.state = ChannelTest::kSettling;
    noWait(c);
}

}  // namespace qv
