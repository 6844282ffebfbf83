/*
 * Doses the panel's test value through the channel's request row and judges what the dosing
 * controller reports back. settle picks the next row and post fills the request, raising its flag
 * last; afterPost shows the progress until the flag drops, then colours the result, records a
 * large miss and returns to settle. The flag is the handover between the test and the controller.
 */
#include "setup/WeightTest.h"

#include "platform/Values.h"
#include "setup/BalanceLogText.h"
#include "editing/SetupLog.h"
#include "station/AnomalyReporting.h"
#include "store/AnomalyLog.h"
#include "store/MachineTables.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

using balancelog::shown;

}  // namespace

// Too much and too little count alike: a deviation of -0.03 g is beyond 0.024 but not 0.034, so it
// is white.
int WeightTest::bandColour(float deviation) {
    using namespace testpanel;
    return band(std::fabs(deviation), {kFirstBand, kSecondBand, kThirdBand}, {kLightCyan, kWhite, kYellow, kLightRed});
}

// Rounding comes before the range check: 140.5 becomes 140 and is kept, 141 falls back to 1.
int16_t WeightTest::bottleOf(const QString& text) {
    const double n = roundHalfEven(leadingValue(text.toLatin1()));
    return n >= 1 && n <= kLastBottle ? int16_t(n) : int16_t(1);
}

void WeightTest::ADCCCP(int c) { stepChannel(c, ChannelTest::kDosePosted); }

void WeightTest::start(int c) {
    // The column is cleared only when the balance is stable, so the old results stay readable
    // until then.
    if (!stable(c)) return waitForBalance(c);
    clearColumn(c);
    moveTo(c, ChannelTest::kSettling);
}

void WeightTest::settle(int c) {
    ChannelTest& x = ch(c);
    if (!readyForNext(c, kSettleWait)) return;
    x.repetition += 1;
    if (x.repetition > testpanel::kRows) {
        // The mode is a reference read at each wrap, so switching it during a run takes effect
        // after the last row.
        if (continuous_ != 1) return end(c);
        x.repetition = 1;
    }
    post(c);
}

void WeightTest::post(int c) {
    const auto R = [&](int k) -> float& { return t_.doseCell(c, k); };
    // The row is filled before the flag is raised that hands it to the controller.
    R(dose::kReadingBeforeShot) = reading(c);
    R(dose::kValve) = float(testpanel::channelOutput(c));
    R(dose::kTimeLimit) = kTimeLimit;
    R(dose::kResult) = code::kPending;
    R(dose::kTarget) = float(leadingValue(view_.shownTestValue().toLatin1()));
    R(dose::kTolerance) = kTolerance;
    R(dose::kStartTime) = now();
    R(dose::kShots) = 0;
    R(dose::kBottle) = float(bottleOf(view_.bottleText()));
    R(dose::kBalance) = float(c);
    R(dose::kStartReading) = 0;
    R(dose::kDispensed) = 0;
    R(dose::kFlag) = 1;
    posted_[c] = 1;
    // Read back from the filled row, so that ownDose can compare the floats for exact equality.
    for (size_t i = 0; i < std::size(kMarkCells); ++i) postedMark_[size_t(c)][i] = R(kMarkCells[i]);
    view_.showDosingDialog(int16_t(c));
    resetBalanceReadings(t_, c);
    moveTo(c, ChannelTest::kDosePosted);
}

void WeightTest::afterPost(int c) {
    using K = ChannelTestView::Cell;
    ChannelTest& x = ch(c);
    if (!(elapsed(c) > kSettleWait)) return waitFor(c, 3356, "Waits for the dose on channel %1 to start (%2 s)", c);
    const int r = int(x.repetition);
    if (r < 1 || r > testpanel::kRows) return end(c);  // not a row this test wrote
    const auto R = [&](int k) { return t_.doseCell(c, k); };
    view_.setCell(K::Middle, c, r, shown(R(dose::kShots), "0"));
    view_.setCell(K::Amount, c, r, shown(R(dose::kDispensed), "##0.00"));
    // Positive when too little was dispensed.
    const float deviation = R(dose::kTarget) - R(dose::kDispensed);
    view_.setCell(K::Result, c, r, shown(deviation, "##0.00"));
    if (R(dose::kFlag) > 0) return waitFor(c, 3355, "Waits for the dose on channel %1 to end (%2 s)", c);
    // Reached once per dose, since the state changes in this same call. The result is not used: a
    // record that cannot be written does not stop the test.
    if (std::fabs(deviation) > kFirstBand) DSccbt2(c);
    view_.setCellFore(K::Result, c, r, bandColour(deviation));
    moveTo(c, ChannelTest::kSettling);
}

bool WeightTest::ownDose(int c) const {
    // The range check comes first because c indexes the arrays. posted_ is not cleared when a dose
    // ends, so the flag and the marks must decide whether the running dose is this test's.
    if (c < 1 || c > testpanel::kChannels || posted_[c] == 0) return false;
    if (!(t_.doseCell(c, dose::kFlag) > 0)) return false;
    for (size_t i = 0; i < std::size(kMarkCells); ++i)
        if (t_.doseCell(c, kMarkCells[i]) != postedMark_[size_t(c)][i]) return false;
    return true;
}

bool WeightTest::DSccbt2(int c) {
    AnomalyRecord& a = anomalies_.anomalyBuffer;
    // Starts from an empty record so that nothing of an earlier anomaly remains in the shared
    // buffer.
    a = AnomalyRecord();
    a.ingredientCode = QByteArray("----") + QByteArray(8, ' ');
    a.kind = "-";
    fillFromDose(a, t_, rowBase(c, dose::kRowLength));
    try {
        int32_t rec = 0;
        anomalies_.accessAnomalyLog(2, rec);
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcSetup) << "test panel: the anomaly record of channel" << c << "was not written:" << e.what();
        return false;
    }
}

}  // namespace qv
