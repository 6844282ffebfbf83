#include "setup/WeightTest.h"

#include "platform/Values.h"
#include "setup/SetupLog.h"
#include "store/AnomalyLog.h"
#include "store/MachineTables.h"

#include <QLocale>
#include <cmath>
#include <exception>

namespace qv {

namespace {

QString pic(float v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }

// How the log keeps the balance and the valve: the first character of the
// request cell written as a number.
QByteArray leadingCharacter(float v) {
    if (!std::isfinite(v)) return " ";
    return QByteArray::number(double(v), 'g', QLocale::FloatingPointShortest).first(1);
}

}  // namespace

int WeightTest::bandColour(float deviation) {
    const float d = std::fabs(deviation);
    if (d <= kFirstBand) return testpanel::kLightCyan;
    if (d <= kSecondBand) return testpanel::kWhite;
    if (d <= kThirdBand) return testpanel::kYellow;
    return testpanel::kLightRed;
}

int16_t WeightTest::bottleOf(const QString& text) {
    const double n = roundHalfEven(leadingValue(text.toLatin1()));
    return n >= 1 && n <= kLastBottle ? int16_t(n) : int16_t(1);
}

void WeightTest::ADCCCP(int c) {
    if (c < 1 || c > testpanel::kChannels) return;
    switch (int(ch(c).state)) {
    case int(ChannelTest::kStarting): start(c); break;
    case int(ChannelTest::kSettling): settle(c); break;
    case int(ChannelTest::kDosePosted): judge(c); break;
    default: break;
    }
}

void WeightTest::start(int c) {
    if (!stable(c)) return waitForBalance(c);
    clearColumn(c);
    ch(c).stepTime = now();
    ch(c).state = ChannelTest::kSettling;
    noWait(c);
}

void WeightTest::settle(int c) {
    ChannelTest& x = ch(c);
    if (!(elapsed(c) > kSettleWait)) return waitFor(c, 3352, "Waits for balance %1 to come to rest (%2 s)", c);
    if (t_.doseCell(c, dose::kFlag) > 0) return waitFor(c, 3355, "Waits for the dose on channel %1 to end (%2 s)", c);
    if (!stable(c)) return waitForBalance(c);
    if (stationHolds(c)) return;
    x.repetition += 1;
    if (x.repetition > testpanel::kRows) {
        if (continuous_ != 1) return end(c);
        x.repetition = 1;
    }
    post(c);
}

void WeightTest::post(int c) {
    ChannelTest& x = ch(c);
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
    postedAt_[c] = R(dose::kStartTime);
    view_.showDosingDialog(int16_t(c));
    resetBalanceReadings(t_, c);
    x.state = ChannelTest::kDosePosted;
    x.stepTime = now();
    noWait(c);
}

void WeightTest::judge(int c) {
    using K = ChannelTestView::Cell;
    ChannelTest& x = ch(c);
    if (!(elapsed(c) > kSettleWait)) return waitFor(c, 3356, "Waits for the dose on channel %1 to start (%2 s)", c);
    const int r = int(x.repetition);
    if (r < 1 || r > testpanel::kRows) return end(c);  // not a row this test wrote
    const auto R = [&](int k) { return t_.doseCell(c, k); };
    view_.setCell(K::Middle, c, r, pic(R(dose::kShots), "0"));
    view_.setCell(K::Amount, c, r, pic(R(dose::kDispensed), "##0.00"));
    const float deviation = R(dose::kTarget) - R(dose::kDispensed);
    view_.setCell(K::Result, c, r, pic(deviation, "##0.00"));
    if (R(dose::kFlag) > 0) return waitFor(c, 3355, "Waits for the dose on channel %1 to end (%2 s)", c);
    if (std::fabs(deviation) > kFirstBand) DSccbt2(c);
    view_.setCellFore(K::Result, c, r, bandColour(deviation));
    x.state = ChannelTest::kSettling;
    x.stepTime = now();
    noWait(c);
}

bool WeightTest::ownDose(int c) const {
    if (c < 1 || c > testpanel::kChannels || posted_[c] == 0) return false;
    const int base = rowBase(c, dose::kRowLength);
    return t_.dosingRequests[base + dose::kFlag] > 0 && t_.dosingRequests[base + dose::kStartTime] == postedAt_[c];
}

bool WeightTest::DSccbt2(int c) {
    const auto R = [&](int k) { return t_.doseCell(c, k); };
    AnomalyRecord& a = anomalies_.anomalyBuffer;
    a = AnomalyRecord();
    a.ingredientCode = QByteArray("----") + QByteArray(8, ' ');
    a.bottle = toInt16Or(R(dose::kBottle), 0);
    a.kind = "-";
    a.balance = leadingCharacter(R(dose::kBalance));
    a.valve = leadingCharacter(R(dose::kValve));
    a.target = R(dose::kTarget);
    a.shots = toInt16Or(R(dose::kShots), 0);
    a.deviationGrams = R(dose::kTarget) - R(dose::kDispensed);
    a.deviationPercent = a.target != 0 ? a.deviationGrams / a.target * 100.0f : 0.0f;
    if (!std::isfinite(a.deviationPercent)) a.deviationPercent = 0;
    a.startReading = R(dose::kStartReading);
    a.balanceReading = reading(c);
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
