// The 10 ms main loop of the main screen.
#include "station/MainScreenLoop.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/Yield.h"
#include "station/HandshakeCode.h"
#include "station/OperatorCommands.h"
#include "station/JobTable.h"
#include "station/MainScreenCaptions.h"
#include "station/MainScreenSequencers.h"
#include "station/MainScreenStep.h"
#include "station/QV09E.h"
#include "store/BottleDateRequest.h"
#include "store/MachineTables.h"
#include "store/StampHours.h"
#include "store/Store.h"
#include "store/SequenceCells.h"

#include <exception>

namespace qv {

namespace {

// With both a double and a float overload, an integer argument would be ambiguous; that is why the
// callers below cast counts and hours to double.
QString picture(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }
QString picture(float v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }

constexpr float kBalanceCheckTestSeconds = 60;
constexpr float kBottleDatePollSeconds = 600;
constexpr float kRecipeEntryPollSeconds = 1.5f;
constexpr float kRecipeEntryWaitSeconds = 600;
// A balanceCheckDays of this value or more switches the scheduled check off.
constexpr int16_t kNeverCheck = 999;
// The count of stable ticks stops growing here, so a bottle left standing does not run the counter
// up without end.
constexpr float kStableTickLimit = 10000;

}  // namespace

// Each station has its own block in one flat array; rowBase finds the block and kState the cell in
// it. A state above zero counts as running.
bool MainScreenLoop::stationRuns(int station) const { return e_.state.stationRunState[rowBase(station, StationState::kRunBlockLength) + runBlock::kState] > 0; }

// The order matters: the captions, the minute map, the operator commands and the recipe loading
// come before the check for a stopped machine, so they go on during a stop. Everything after that
// check, sequencers included, is skipped while the machine is stopped.
void MainScreenLoop::Timer1_Timer() {
    captions_.showLinkStateIfChanged();
    const DateParts p = clock_.parts();
    const float t = clock_.secondsSinceMidnight();

    // Unit 5 goes to Label1 62 and unit 6 to Label1 63; with fewer units the loop ends early and
    // those labels stay as they were.
    for (int u = 5; u <= t_.unitCount && u <= 6; ++u)
        e_.Label1[57 + u].setCaption(picture(t_.unitCell(u, unit::kPlcState), "#0"));
    e_.Label1[61].setCaption(picture(double(t_.badUnitStateCount), "####0"));

    // Hour and minute as four digits, such as 0905. Comparing it with the last stamp lets the
    // block below run once a minute although the tick is far more frequent.
    const QString hhmm = QString::fromLatin1(formatPicture(double(p.hour), "00") + formatPicture(double(p.minute), "00"));
    if (hhmm != e_.lastMinuteStamp) {
        QByteArray code;
        const bool one = stationRuns(1), two = stationRuns(2);
        if (one && two)
            code = "3";
        else if (one)
            code = "1";
        else if (two)
            code = "2";
        // With no earlier stamp, 9 replaces the station code, even when a station is running.
        if (e_.lastMinuteStamp.isEmpty()) code = "9";
        // Stored before the record is written, so a failed write is not tried again on each tick
        // of the same minute.
        e_.lastMinuteStamp = hhmm;
        // With neither station running there is no code, and the minute's record is left
        // untouched.
        if (!code.isEmpty()) {
            // A broken minute map costs its record, not the rest of the tick.
            mainScreenStep("minute map", [&] {
                store_.minuteMap.minuteMapBuffer = code.at(0);
                // The record number is the minute of the day: 09:05 gives 9 * 60 + 5 = 545.
                int16_t rec = int16_t(p.hour * 60 + p.minute);
                store_.minuteMap.accessMinuteMap(2, rec);
            });
        }
    }

    e_.Label1[48].setCaption(picture(double(t_.stopReason), "0"));

    // A stopped station gets its buttons back once its posted doses are booked.
    mainScreenStep("stopping stations", [&] { e_.operatorCommands().tick(); });

    // Recipes waiting on a locked ingredient database: one lookup pass.
    mainScreenStep("recipe loading", [&] { e_.jobTable().advanceLoading(); });

    // These resets repeat on every tick of a stop, so the gantry and the supervisor start again
    // from their first steps once it ends, not from where they were interrupted.
    if (t_.machineStopped == 1) {
        t_.gantrySequence[gantry::kStep] = 0;
        t_.gantrySequence[gantry::kFirstPlace] = 0;
        t_.gantrySequence[gantry::kSecondPlace] = 0;
        for (int c : {5, 6, 17, 18}) e_.state.supervisorState[c] = 0;
        e_.state.supervisorState[sup::kState] = supState::kHeadChecks;
        e_.setBackColor(rgb(255, 0, 0));
        return;
    }

    // The two buttons double as the run flag: either one being disabled means something has been
    // started.
    const bool started = !e_.Command1[1].enabled() || !e_.Command1[4].enabled();
    if ((t_.plcD1000State == -9999 || t_.plcD1000State == -8888) && started) {
        if (t_.plcD1000State == -9999) {
            e_.setBackColor(8);
        } else {
            // The test of this cell further down sees the 1 in the same tick and starts Timer3.
            t_.alarmRequest[prompt::kState] = 1;
            t_.alarmRequest[prompt::kCode] = 8;
            e_.setBackColor(14);
            const float pattern[] = {0.5f, 0.5f, 0, 0.5f, 0.5f, 0};
            for (int i = 0; i < 6; ++i) t_.plcTripleRequests[triple::kFirst + i] = pattern[i];
        }
    }

    if (!started) {
        e_.Command1[14].setEnabled(true);
        // The scheduler sets mainLoopResumeTime itself, so while nothing is started it runs about
        // once a minute, not on every tick.
        if (elapsedSince(e_.mainLoopResumeTime, t) > kBalanceCheckTestSeconds) balanceCheckScheduler(t);
    } else {
        e_.Command1[14].setEnabled(false);
    }

    if (elapsedSince(e_.bottleDatePollTime, t) > kBottleDatePollSeconds) {
        mainScreenStep("bottle dates", [&] {
            int16_t count = 0;
            copyBottleDatesOnRequest(store_.settings, store_.bottles, store_.balanceLogs, clock_, count);
        });
        // Set outside the step, so a failed copy also waits the full 600 seconds before the next
        // attempt.
        e_.bottleDatePollTime = t;
    }

    // A start time of zero means no recipe entry is being waited for.
    if (e_.state.recipeEntryWaitStart != 0 && elapsedSince(e_.recipeEntryPollTime, t) > kRecipeEntryPollSeconds) pollRecipeEntry(t);

    // The sequencers and the supervisor wait on the machine; without a link
    // nothing would ever answer them.
    if (linked_) {
        // A stopped station still books the dose that was running at the stop.
        for (int16_t s = 1; s <= 2; ++s) {
            if (stationRuns(s))
                e_.DDCCWC(s);
            else
                sequencers_.bookStoppedDose(s);
        }
        // Runs once per tick, after both stations have had their turn.
        e_.dctoBBTT(0);
    }

    if (t_.alarmRequest[prompt::kState] == 1) e_.Timer3.setInterval(1);

    // Without a start time above zero the label keeps its last figure.
    if (e_.stationRunStart[1] > 0) e_.Label1[43].setCaption(picture(elapsedSince(e_.stationRunStart[1], t), "##0"));
    if (e_.stationRunStart[2] > 0) e_.Label1[44].setCaption(picture(elapsedSince(e_.stationRunStart[2], t), "##0"));
    e_.Label1[35].setCaption(picture(e_.state.stationRunState[runBlock::kStation1State], "0"));
    e_.Label1[36].setCaption(picture(e_.state.stationRunState[runBlock::kStation2State], "0"));

    for (int h = 1; h <= 4; ++h) showChannel(h);

    yielder_.yieldNow();
}

void MainScreenLoop::balanceCheckScheduler(float t) {
    int16_t due = 0;
    if (e_.balanceCheckDays < kNeverCheck) {
        int16_t days = e_.balanceCheckDays;
        try {
            // days goes in as the allowed age and comes back as the answer, where 1 means a check
            // is due. It is a copy, so the setting itself is not overwritten.
            isCalibrationOverdue(clock_, store_.balanceLogs, 0, days);
            due = days;
        } catch (const std::exception& e) {
            qCWarning(lcStation) << "QV09E: balance log 12 not read, no check scheduled:" << e.what();
        }
    }
    // Set before any of the returns below, so a check that is not started now is looked at again a
    // minute later.
    e_.mainLoopResumeTime = t;
    if (e_.state.recipeEntryWaitStart != 0 || due != 1 || e_.supervisorStarted != 1) return;
    // The check drives the gantry and the balances, and holds the main loop
    // until this screen is activated again: only with a machine and a screen
    // to run it.
    if (!linked_) return;
    if (!e_.plugins.showBalanceCheck) {
        if (!balanceCheckMissingLogged_) qCWarning(lcStation) << "QV09E: balance check due, but its screen is not available";
        // Set once and not cleared here, so the missing screen is logged a single time and not
        // every minute.
        balanceCheckMissingLogged_ = true;
        return;
    }
    // The hold flag, the stopped timer and the launch value are all in place before the check
    // screen appears, so that screen finds them set and this loop does not tick on beneath it.
    e_.state.mainLoopHeld = 1;
    e_.Timer1.setInterval(0);
    t_.balanceCheckLaunch = 9;
    e_.plugins.showBalanceCheck();
}

void MainScreenLoop::pollRecipeEntry(float t) {
    HandshakeFile& hs = store_.handshake;
    e_.recipeEntryPollTime = t;
    const float waited = elapsedSince(e_.state.recipeEntryWaitStart, t);
    // Mode 1 reads the record into handshakeValue and mode 2 writes handshakeValue back. One field
    // serves both records, so the order of the calls below matters.
    hs.accessHandshakeFile(1, HandshakeFile::kDoneRecord);
    // Either the done mark or 600 seconds of waiting ends the wait; after a timeout the rack and
    // tray record is read just the same.
    if (!(hs.handshakeValue == HandshakeFile::kDone || waited > kRecipeEntryWaitSeconds)) return;
    e_.state.recipeEntryWaitStart = 0;
    // Zero is written over the done record, so the next recipe entry is not taken as finished
    // because of this one's mark.
    hs.handshakeValue = 0;
    // Brings the main screen back before the browser is moved to the reported place.
    e_.setWindowState(WindowState::Normal);
    hs.accessHandshakeFile(2, HandshakeFile::kDoneRecord);
    hs.accessHandshakeFile(1, HandshakeFile::kRackTrayRecord);
    const RackTrayCode code = decodeRackTrayCode(hs.handshakeValue);
    if (code.kind == RackTrayCode::Kind::OutOfRange) {
        qCWarning(lcStation) << "QV09E: the recipe entry reported rack and tray code" << hs.handshakeValue
                             << ", which names no place in the store; the browser stays";
        // The wait has already been ended above, so a bad code is reported once and not polled
        // again.
        return;
    }
    if (code.kind != RackTrayCode::Kind::Select) return;
    // Goes through the same click handlers as the operator would, the rack first and then the
    // tray.
    e_.Label3_Click(code.rack);
    e_.Label7_Click(code.tray);
}

// Channels count from 1 while Label18 and Text1 count from 0, hence h - 1. The stable counter sits
// at Label19 h + 3, so channel 1 uses item 4 and channel 4 item 7.
void MainScreenLoop::showChannel(int h) {
    const float reading = t_.balanceCell(h, balance::kReading);
    const float status = t_.balanceCell(h, balance::kStatus);
    e_.Label18[h - 1].setCaption(picture(reading, "####0.00#"));
    // The status itself is the colour number, so it must be a whole number from 0 to 15; 2.5 or 16
    // leaves the old colour.
    if (status >= 0 && status <= 15 && status == float(int(status))) e_.Label18[h - 1].setBackColor(int(status));

    // A box without a positive number has no bottle to watch, and a box being edited must not be
    // emptied under the operator's hands.
    if (!(leadingValue(QStringView(e_.Text1[h - 1].text())) > 0) || e_.editedChannelBox == h) return;
    if (e_.state.channelTimes[h] > 0 && status != balance::kUnstable && e_.state.channelTimes[h + chTime::kStableTicks] < kStableTickLimit) {
        e_.state.channelTimes[h + chTime::kStableTicks] += 1;
        e_.Label19[h + 3].setCaption(picture(e_.state.channelTimes[h + chTime::kStableTicks], "###0"));
    }
    const int side = h <= 2 ? 1 : 2;
    if (e_.state.sideSupervisionOff[side] == 1) {
        // An unsettled balance needs a bigger drop before the bottle counts as removed. From 520
        // to 400 is a drop of 120: enough with a settled status, not enough with an unstable one.
        const float limit = status == balance::kUnstable ? 350.0f : 100.0f;
        if (e_.state.channelLastReading[h] - reading > limit && e_.state.channelLastBottle[h] > 0) {
            e_.Text1[h - 1].setText(QString());
            // Runs the box's leave handler on the emptied text, as if the operator had cleared the
            // box and moved on.
            e_.Text1_LostFocus(h - 1);
        }
    }
}

}  // namespace qv
