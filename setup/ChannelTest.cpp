/*
 * Holds the steps shared by the channel tests of the manual test panel. stepChannel hands a
 * channel to the derived test's handler for its current state; moveTo, readyForNext and end are
 * there for a test to go on, wait or stop. Progress is kept in the channel records, readings and
 * dose flags come from the machine tables, and wait notices go to the view.
 */
#include "setup/ChannelTest.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "station/OperatorCommandsText.h"
#include "store/MachineTables.h"

#include <cmath>

namespace qv {

QString PanelTexts::operator()(int16_t n, const char* fallback) {
    const auto it = read_.find(n);
    if (it != read_.end()) return it->second;
    return read_[n] = messageOr(messages_, n, fallback);
}

// The bounds must rise, since the first one that v does not exceed decides. A NaN fails all three
// comparisons and takes the fourth colour.
int testpanel::band(float v, const float (&bounds)[3], const int (&colours)[4]) {
    for (int k = 0; k < 3; ++k)
        if (v <= bounds[k]) return colours[k];
    return colours[3];
}

void ChannelTestBase::stepChannel(int c, float third) {
    if (c < 1 || c > testpanel::kChannels) return;
    const float state = ch(c).state;
    if (state == ChannelTest::kStarting)
        start(c);
    else if (state == ChannelTest::kSettling)
        settle(c);
    else if (state == third)
        afterPost(c);
}

float ChannelTestBase::now() const { return clock_.secondsSinceMidnight(); }

// The absolute value keeps the span positive when the clock wraps at midnight: from 86390 to 5 it
// gives 86385, so the rest time counts as over.
float ChannelTestBase::elapsed(int c) { return std::fabs(now() - ch(c).stepTime); }

float ChannelTestBase::reading(int c) { return t_.balanceCell(c, balance::kReading); }

bool ChannelTestBase::stable(int c) {
    // A reading that is no number is never taken as a weight.
    return t_.balanceCell(c, balance::kStatus) != balance::kUnstable && std::isfinite(reading(c));
}

void ChannelTestBase::clearColumn(int c) {
    using K = ChannelTestView::Cell;
    for (int r = 1; r <= testpanel::kRows; ++r) {
        for (K k : {K::Amount, K::Middle, K::Result}) view_.setCell(k, c, r, QString());
        view_.setCellFore(K::Middle, c, r, testpanel::kBlack);
        view_.setCellFore(K::Amount, c, r, testpanel::kLightCyan);
    }
}

// The grid column keeps its results; clearColumn is what empties it.
void ChannelTestBase::end(int c) {
    ChannelTest& x = ch(c);
    x.state = ChannelTest::kIdle;
    x.repetition = 0;
    view_.setHeaderBack(c, testpanel::kBlack);
    x.active = 0;
    noWait(c);
}

void ChannelTestBase::moveTo(int c, float state) {
    ch(c).state = state;
    ch(c).stepTime = now();
    noWait(c);
}

void ChannelTestBase::waitFor(int c, int16_t message, const char* fallback, int argument) {
    view_.showWaiting(c, text_(message, fallback)
                             .arg(argument)
                             .arg(QString::fromLatin1(formatPicture(double(elapsed(c)), "###0"))));
}

void ChannelTestBase::waitForBalance(int c) {
    if (!std::isfinite(reading(c)))
        waitFor(c, 3351, "Waits for balance %1: its reading is no number (%2 s)", c);
    else
        waitFor(c, 3350, "Waits for balance %1 to settle (%2 s)", c);
}

// The conditions are tested in order and only the first unmet one is shown, so the notice changes
// as each clears. The time must exceed `wait`; being equal is not enough.
bool ChannelTestBase::readyForNext(int c, float wait) {
    if (!(elapsed(c) > wait)) {
        waitFor(c, 3352, "Waits for balance %1 to come to rest (%2 s)", c);
        return false;
    }
    if (t_.doseCell(c, dose::kFlag) > 0) {
        waitFor(c, 3355, "Waits for the dose on channel %1 to end (%2 s)", c);
        return false;
    }
    if (!stable(c)) {
        waitForBalance(c);
        return false;
    }
    const QString why = view_.stationHold(c);
    if (why.isEmpty()) return true;
    view_.showWaiting(c, text_(3360, "Waits: %1").arg(why));
    return false;
}

}  // namespace qv
