/*
 * Takes a picked line from the turntable move to booked grams, in steps whose data the station's
 * run block cells carry from one call to the next. state7 turns the cup under the head, state11
 * uses that same table position for valve water and a second dose on the partner head, state13
 * posts the main dose, state14 books both, and state16 refreshes the job table before the next
 * pass. A step that must wait returns with the state unchanged. fillRequest hands a dose to the
 * controller by raising the row's flag, requestDone polls the row, and book adds its grams to a
 * line or a cup's water.
 */
#include "station/StationSequencer.h"

#include "machine/DosingController.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/SequencerFields.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/PositionHelpers.h"
#include "store/SequenceCells.h"
#include "store/SettingsDatabase.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

// The sequencer's turning of the cup under the head, its dosing requests and
// their booking into the job table.
namespace qv {

using namespace sequencer;

// ---- Turning and dosing --------------------------------------------------

void StationSequencer::state7() {
    // kCupSlot counts within the station, while the job table and the labels count over both
    // stations: with an offset of 16, cup slot 3 is slot 19, shown by the zero-based label 18.
    const int cup = slotOffset_ + int(cell(runBlock::kCupSlot));
    if (svc_.browserDeleteModeOff) svc_.browserDeleteModeOff();
    view_.setBackColor(L::Label4, 5, 0);
    if (cup >= 1 && cup <= StationState::kSlots) view_.setForeColor(L::Label5, cup - 1, 12);
    if (svc_.print3) svc_.print3(int16_t(cup), st_.stationCurrentLine[s_]);
    const bool water = cell(runBlock::kBottle) == kValveWater;
    const int c = int(cell(runBlock::kChannel));
    const int column = water ? 64 : (c == 2 || c == 4) ? 16 : 0;
    // The step records lie in blocks of 80 per station: offset 0 for the odd head, 16 for the even
    // head, 64 for the water valve. Station 2, channel 4, cup slot 5 reads record 80 + 16 + 5 =
    // 101; valve water for cup slot 5 of station 1 reads 64 + 5 = 69.
    int32_t steps = settingSteps(int16_t((s_ - 1) * 80 + column + int(cell(runBlock::kCupSlot))));
    int16_t result = 0;
    requestUnitMove(t_, result, s_, steps);
    // Valve water needs no dosing request and branches off here; a bottle dose goes on to the
    // parallel step, so the partner head is served before the main request is posted.
    setState(water ? seq::kOpenWater : seq::kParallel, true);
}

// Writes the whole request row of channel ch and raises its flag last. The caller must have set
// channelWaterSlot[ch] for a water dose, and the run block's row cell for a line, because the save
// and the later booking take the destination from there. It does not check whether the row is
// free: callers ask rowTaken first.
void StationSequencer::fillRequest(int ch, float valve, float target, float bottle) {
    const float reading = t_.balanceCell(ch, balance::kReading);
    t_.doseCell(ch, dose::kReadingBeforeShot) = reading;
    t_.doseCell(ch, dose::kValve) = valve;
    t_.doseCell(ch, dose::kTimeLimit) = st_.dosingTimeLimit;
    t_.doseCell(ch, dose::kResult) = code::kPending;
    t_.doseCell(ch, dose::kTarget) = target;
    t_.doseCell(ch, dose::kTolerance) = t_.meteringTolerance;
    t_.doseCell(ch, dose::kStartTime) = now();
    t_.doseCell(ch, dose::kShots) = 0;
    t_.doseCell(ch, dose::kBottle) = bottle;
    t_.doseCell(ch, dose::kBalance) = float(ch);
    t_.doseCell(ch, dose::kStartReading) = reading;
    t_.doseCell(ch, dose::kDispensed) = 0;
    t_.doseCell(ch, dose::kUnsettled) = 0;
    // Forgets a settling wait left from an earlier dose, so that an anomaly of this one gets its
    // full waiting time.
    settleWaiting_[ch] = false;
    // On disk before the controller can open the valve: a stop from here on
    // leaves grams in the cup that no line has booked yet.
    if (svc_.saveDoseStarting) {
        // The main dose and the parallel dose share this routine; the channel tells them apart. A
        // parallel water dose has row 0 and is identified by its water slot instead.
        const int row = ch == int(cell(runBlock::kChannel)) ? int(cell(runBlock::kRow)) : int(cell(runBlock::kParallelRow));
        svc_.saveDoseStarting(int16_t(ch), row, st_.channelWaterSlot[ch], toInt16Or(bottle, 0), target);
    }
    // The flag hands the row to the controller, so it must follow the other cells: raised earlier,
    // a dose could start with the target or valve of the one before.
    t_.doseCell(ch, dose::kFlag) = 1;
    // Keeps the destination as it was at posting. book prefers this copy, so a later change of
    // channelWaterSlot cannot send the grams elsewhere.
    st_.channelPostedWaterSlot[ch] = st_.channelWaterSlot[ch];
    st_.stationDoseIssued[s_] = 1;
    if (st_.recipeEntryWaitStart == 0 && svc_.showDoseDialog) svc_.showDoseDialog(int16_t(ch));
}

// True when the call ends here (the parallel request waits for its balance).
bool StationSequencer::state11() {
    // With the table standing for the main dose, looks up which cups stand under the partner head
    // and under the water valve, and serves them if they belong to the run. Heads pair up as 1
    // with 2 and 3 with 4.
    const int slot = int(cell(runBlock::kCupSlot));
    const int c = int(cell(runBlock::kChannel));
    const int other = c % 2 == 1 ? c + 1 : c - 1;
    const int headColumn = c % 2 == 1 ? 0 : 32;
    const int stationColumn = (s_ - 1) * 64;
    // Neighbour records take 64 per station, 32 per head, with the partner head's cup in the first
    // 16 and the water valve's cup in the next 16. Station 2, channel 4, cup slot 3 reads 3 + 32 +
    // 64 = 99 for the other cup and 115 for the water cup.
    const QByteArray otherRec = settingText(kCupNeighbourFile, int16_t(slot + headColumn + stationColumn));
    const QByteArray waterRec = settingText(kCupNeighbourFile, int16_t(slot + headColumn + stationColumn + 16));
    const int otherCup = int(roundHalfEven(field(otherRec, 1, 3)));
    const int waterCup = int(roundHalfEven(field(waterRec, 1, 3)));
    view_.setCaption(L::Label18, channelOffset_ + 4, QStringLiteral("<") + pic(otherCup, "##0") + QStringLiteral(">"));
    view_.setCaption(L::Label18, channelOffset_ + 5, QStringLiteral("<") + pic(waterCup, "##0") + QStringLiteral(">"));
    const int first = int(cell(runBlock::kFirstSlot)), last = int(cell(runBlock::kLastSlot));
    const bool waterBottles = t_.waterGroupSides.size() >= s_ && t_.waterGroupSides.at(s_ - 1) == '1';
    auto inRun = [&](int cup) { return cup >= 1 && cup <= 16 && first <= cup && cup <= last; };

    // A station whose side is marked '1' gives water from bottles on its heads, so its valve stays
    // out of this step; that water is handled as a parallel dose below.
    if (inRun(waterCup) && !waterBottles) {
        const int ws = slotOffset_ + waterCup;
        const float left = waterLeft(ws);
        if (left > kWaterLeftOver) {
            float flow = 0;
            if (!waterFlow(flow)) return true;
            view_.setCaption(L::Label18, channelOffset_ + 4, pic(left, "##0.00"));
            // The full amount is booked as the valve opens, and the on-time follows from the flow:
            // 12 g at 4 g/s asks for 3 s. openWater keeps slot, grams and seconds, which a stop
            // needs to correct the booking to what flowed.
            st_.slotWaterDosed[ws] += left;
            openWater(ws, left, left / flow);
        }
    }

    // The parallel cells are cleared on each entry, since a call that returned early comes through
    // here again and must choose afresh.
    float par = 0;
    cell(runBlock::kParallelRow) = 0;
    cell(runBlock::kParallelChannel) = 0;
    const int16_t ob = st_.channelBottle[other];
    // The partner head is used when its cup is in the run, it holds a bottle that is not blocked,
    // and its request row is free.
    if (inRun(otherCup) && st_.channelBlockedBottle[other] == 0 && ob > 0 && !rowTaken(other)) {
        const int os = slotOffset_ + otherCup;
        // The parallel dose takes no bottle that the main pick would refuse.
        int16_t usable = 0;
        if (svc_.j100ddd) svc_.j100ddd(ob, usable);
        // Zero is the go-ahead here, despite the variable's name; it is also what remains when the
        // check is not plugged in.
        if (usable == 0) {
            if (waterBottles) {
                const float left = waterLeft(os);
                // Water from a bottle comes before recipe lines: the line search below runs only
                // if no water was chosen.
                if (left > kWaterLeftOver && groupHasFromCurrent(ob)) {
                    par = left;
                    st_.channelWaterSlot[other] = int16_t(os);
                }
            }
            if (par == 0) {
                const int r = (os - 1) * StationState::kLinesPerSlot;
                // Takes the first pending line of that cup which wants the bottle on the partner
                // head, and doses what is still open: target 5.00 g with 1.25 g dispensed asks for
                // 3.75 g.
                for (int n = 1; n <= 15; ++n) {
                    if (linePending(r + n) && st_.slotLineBottle[r + n] == ob) {
                        par = st_.slotLineTarget[r + n] - st_.slotLineDispensed[r + n];
                        cell(runBlock::kParallelRow) = float(r + n);
                        break;
                    }
                }
            }
        }
    }
    if (par > 0) {
        view_.setCaption(L::Label18, channelOffset_ + 5, pic(par, "##0.00"));
        cell(runBlock::kParallelChannel) = float(other);
        // A zeroing request for this balance is still outstanding; a start reading taken now could
        // shift under the dose. The state stays, and the next call tries again.
        if (t_.stationZeroRequests[other + stationZero::kSentAt] > 0) return true;
        if (svc_.twbttwbt) svc_.twbttwbt(int16_t(other));
        resetBalanceReadings(t_, other);
        // Channel plus offset gives the valve output: channels 1 and 2 keep 1 and 2, channels 3
        // and 4 with offset 2 become 5 and 6, as in channelValve.
        fillRequest(other, float(other + channelOffset_), par, float(ob));
    } else {
        cell(runBlock::kParallelRow) = 0;
        // Drops a leftover water slot on an idle head, because fillRequest would copy it and book
        // would then count the next line dose as water. While the row's flag is up the slot stays,
        // as the running dose may need it.
        if (st_.channelWaterSlot[other] > 0 && t_.doseCell(other, dose::kFlag) <= 0) st_.channelWaterSlot[other] = 0;
    }
    setState(seq::kPostRequest, false);
    return false;
}

// Posts the main request. Both waits below leave the state as it is, so the step repeats until the
// row is free and the balance is no longer being zeroed.
void StationSequencer::state13() {
    const int c = int(cell(runBlock::kChannel));
    // A station owns two channels, 1 and 2 or 3 and 4 depending on its offset. A channel outside
    // that pair would dose on the other station's head, so the pick is dropped and the pass starts
    // over.
    if (c < channelOffset_ + 1 || c > channelOffset_ + 2) {
        qCWarning(lcStation) << "station" << s_ << ": picked channel" << c << "is not the station's; pass restarts";
        setState(seq::kPassStart, false);
        return;
    }
    if (rowTaken(c)) return;
    if (t_.stationZeroRequests[c + stationZero::kSentAt] > 0) return;
    if (svc_.twbttwbt) svc_.twbttwbt(int16_t(c));
    resetBalanceReadings(t_, c);
    fillRequest(c, cell(runBlock::kValve), cell(runBlock::kGrams), cell(runBlock::kBottle));
    // Marks the main dose as open. From here hasPostedDose reports it, and bookPostedDose can book
    // it even if the station is stopped before state14 does.
    st_.stationDosePosted[s_] = 1;
    setState(seq::kBook, true);
}

// Covers just the time before the first shot; once a shot is counted this check no longer applies,
// and a time limit of zero or less switches it off.
void StationSequencer::watchFirstShot(int ch) {
    // The controller waits for a settled balance before the first shot; a
    // balance that never settles would hold the station for ever.
    if (t_.doseCell(ch, dose::kFlag) > 0 && t_.doseCell(ch, dose::kShots) == 0 && t_.doseCell(ch, dose::kTimeLimit) > 0 &&
        elapsedSince(t_.doseCell(ch, dose::kStartTime), now()) > t_.doseCell(ch, dose::kTimeLimit)) {
        qCWarning(lcStation) << "station" << s_ << ": channel" << ch << "never started its dose within"
                             << t_.doseCell(ch, dose::kTimeLimit) << "s; ended as time limit";
        // Both cells must change: requestDone and rowTaken treat a pending result as a dose still
        // running, even with the flag down.
        t_.doseCell(ch, dose::kResult) = code::kTimeLimit;
        t_.doseCell(ch, dose::kFlag) = 0;
    }
}

// Polled until true. The row must have its flag down and a final result, and after an anomaly the
// balance must also have been read again, because book takes the dispensed cell as it stands.
bool StationSequencer::requestDone(int ch) {
    watchFirstShot(ch);
    if (t_.doseCell(ch, dose::kFlag) > 0 || t_.doseCell(ch, dose::kResult) == code::kPending) return false;
    return anomalyWeighed(ch);
}

bool StationSequencer::anomalyWeighed(int ch) {
    const float result = t_.doseCell(ch, dose::kResult);
    // Only an anomaly after a shot: a dose done was judged settled, and one
    // that never fired has nothing to weigh.
    if (!(result >= code::kNotSettling && result <= code::kTooManyShots) || !(t_.doseCell(ch, dose::kShots) > 0)) {
        settleWaiting_[ch] = false;
        return true;
    }
    const float t = now();
    // The first call after the anomaly starts the clock; later calls measure from that moment.
    if (!settleWaiting_[ch]) {
        settleWaiting_[ch] = true;
        settleSince_[ch] = t;
    }
    int balanceNo = toInt16Or(t_.doseCell(ch, dose::kBalance), 0);
    if (balanceNo < 1 || balanceNo > 6) balanceNo = ch;
    const int valve = toInt16Or(t_.doseCell(ch, dose::kValve), 0);
    // The first half of outputTimers holds the asked on-time, the half after outputCount the start
    // time. Either one being set counts as open, so a valve that is asked for but has not started
    // yet also delays the weighing.
    const bool valveOpen = valve >= 1 && valve <= 13 &&
                           (t_.outputTimers[t_.outputCount + valve] > 0 || t_.outputTimers[valve] != 0);
    const float reading = t_.balanceCell(balanceNo, balance::kReading);
    // Settled as the controller judges a shot: valve closed, the drops in,
    // three fresh samples in agreement.
    const bool settled = !valveOpen && std::isfinite(reading) &&
                         t_.balanceCell(balanceNo, balance::kStatus) == balance::kStable &&
                         elapsedSince(t_.doseCell(ch, dose::kStepTime), t) >= DosingController::kJudgeAfter;
    // A balance that settles after 3 s ends the wait at once; one still moving after 12 s no
    // longer holds the station, and its last reading is used.
    if (!settled && elapsedSince(settleSince_[ch], t) <= kBookingSettleSeconds) return false;
    settleWaiting_[ch] = false;
    // Without a usable number the controller's own dispensed value stays in the cell and is marked
    // as unsettled.
    if (!std::isfinite(reading)) {
        qCWarning(lcStation) << "station" << s_ << ": channel" << ch << "balance" << balanceNo
                             << "reads no number; the dose's" << t_.doseCell(ch, dose::kDispensed) << "g are booked";
        t_.doseCell(ch, dose::kUnsettled) = 1;
        return true;
    }
    const float start = t_.doseCell(ch, dose::kStartReading);
    // The sign flag tells which way the reading moves during a dose. With the flag at 1, a start
    // of 500.0 and a reading of 497.5 give 2.5 g; otherwise 10.0 rising to 12.5 gives the same.
    float weighed = t_.balanceSignFlags[ch] == 1 ? start - reading : reading - start;
    // As the controller books these codes: 995 never below nothing, 997 and 998 as measured.
    if (result == code::kNotSettling && weighed < 0) weighed = 0;
    if (settled) {
        if (weighed != t_.doseCell(ch, dose::kDispensed))
            qCInfo(lcStation) << "station" << s_ << ": channel" << ch << "anomaly" << result << ": settled balance shows"
                              << weighed << "g where the dose ended with" << t_.doseCell(ch, dose::kDispensed) << "g";
    } else {
        qCWarning(lcStation) << "station" << s_ << ": channel" << ch << "anomaly" << result << ": balance" << balanceNo
                             << "did not settle within" << kBookingSettleSeconds << "s; its last reading gives"
                             << weighed << "g, booked as not settled";
    }
    t_.doseCell(ch, dose::kDispensed) = weighed;
    t_.doseCell(ch, dose::kUnsettled) = settled ? 0.0f : 1.0f;
    return true;
}

// Must be asked before fillRequest, by state11 for the partner channel and by state13 for the main
// one.
bool StationSequencer::rowTaken(int ch) {
    // A dose that is not this station's (the test panel's) may still run on
    // the row: writing over it would lose its grams and dose twice.
    const bool taken = t_.doseCell(ch, dose::kFlag) > 0 || t_.doseCell(ch, dose::kResult) == code::kPending;
    if (taken && !rowWaitLogged_[ch]) {
        qCWarning(lcStation) << "station" << s_ << ": channel" << ch << "still runs another dose; nothing is posted on it until it ends";
    }
    // Remembering the answer limits the log to one line per wait; a free row resets it, so the
    // next wait is logged again.
    rowWaitLogged_[ch] = taken;
    return taken;
}

bool StationSequencer::hasPostedDose() const {
    return st_.stationDosePosted[s_] == 1 || cell(runBlock::kParallelChannel) > 0;
}

// Also returns true when there is no parallel dose, so callers can go straight on to the main one.
bool StationSequencer::bookParallel() {
    const int p = int(cell(runBlock::kParallelChannel));
    if (p <= 0) return true;
    if (!requestDone(p)) return false;
    // The channel cell marks the dose as open. Clearing it lets later calls pass at once, so the
    // same grams are not added twice; the row cell is still needed for the call below.
    cell(runBlock::kParallelChannel) = 0;
    book(p, int(cell(runBlock::kParallelRow)));
    cell(runBlock::kParallelRow) = 0;
    t_.channelUseFlags[p] = 0;
    t_.channelUseFlags[p + 4] = 0;
    return true;
}

// Does the booking of state14 without its countdown display and without moving the run state on.
// It can be called repeatedly: a dose still running is left for the next call.
void StationSequencer::bookPostedDose() {
    if (!bookParallel()) return;
    if (st_.stationDosePosted[s_] != 1) return;
    const int c = int(cell(runBlock::kChannel));
    if (c < 1 || c > 4) {
        // An impossible channel has no row to wait for; left set, the mark would keep stopPending
        // true for good.
        st_.stationDosePosted[s_] = 0;
        return;
    }
    if (!requestDone(c)) return;
    book(c, int(cell(runBlock::kRow)));
    finishMainBooking();
}

// Shared end of the main dose for state14 and bookPostedDose: clears the posted mark, undoes the
// cup highlight set by state7 and releases the channel's use flags.
void StationSequencer::finishMainBooking() {
    const int c = int(cell(runBlock::kChannel));
    st_.stationDosePosted[s_] = 0;
    const int cup = slotOffset_ + int(cell(runBlock::kCupSlot));
    if (cup >= 1 && cup <= StationState::kSlots) {
        view_.setForeColor(L::Label5, cup - 1, 15);
        if (svc_.print3) svc_.print3(int16_t(cup), 0);
    }
    t_.channelUseFlags[c] = 0;
    t_.channelUseFlags[c + 4] = 0;
}

void StationSequencer::state14() {
    // The parallel request is booked first, the main one only after it.
    if (!bookParallel()) return;
    const int c = int(cell(runBlock::kChannel));
    const int valve = int(cell(runBlock::kValve));
    if (valve >= 1 && valve <= 13 && t_.outputTimers[t_.outputCount + valve] != 0) {
        // Remaining open time for the display: 4.0 s asked, started at 100.0 and now 101.5, shows
        // 2.50. The booking does not depend on it.
        const float left = t_.outputTimers[valve] - (now() - t_.outputTimers[t_.outputCount + valve]);
        view_.setCaption(L::Label19, c + 3, pic(left, "##0.00"));
        view_.setBackColor(L::Label19, c + 3, 12);
    } else {
        view_.setCaption(L::Label19, c + 3, QStringLiteral("--"));
        view_.setBackColor(L::Label19, c + 3, 1);
    }
    if (!requestDone(c)) return;
    book(c, int(cell(runBlock::kRow)));
    finishMainBooking();
    setState(seq::kArchive, false);
}

// Moves the result of a finished row into the job table or the cup's water, then updates the
// bottle's weight and saves. Call it once per dose and only after requestDone, since the grams are
// added to running sums.
void StationSequencer::book(int ch, int row) {
    const int R = (ch - 1) * dose::kRowLength;
    const int16_t bottle = toInt16Or(t_.dosingRequests[R + dose::kBottle], 0);
    const float result = t_.dosingRequests[R + dose::kResult];
    float dispensed = t_.dosingRequests[R + dose::kDispensed];
    // A value that is not a number would spoil each sum it is added to, so it counts as nothing
    // dispensed.
    if (!std::isfinite(dispensed)) dispensed = 0;
    const bool waterBottles = t_.waterGroupSides.size() >= s_ && t_.waterGroupSides.at(s_ - 1) == '1';

    st_.channelLastReading[ch] = t_.balanceCell(ch, balance::kReading);
    st_.channelLastBottle[ch] = bottle;
    if (result >= code::kNotSettling && result <= code::kTooManyShots) {
        if (waterBottles && groupHasFromCurrent(bottle)) {
            int16_t out = 0;
            // After an anomaly on a water group bottle the group moves on. A failure to save that
            // is logged and swallowed, because the grams below must still be booked.
            try {
                advanceWaterGroup(t_, store_.settings, s_, 0, out);
            } catch (const std::exception& e) {
                qCWarning(lcStation) << "station" << s_ << ": water group not saved:" << e.what();
            }
            if (svc_.PRINT2) {
                int16_t f = 0, l = 0;
                svc_.PRINT2(f, l);
            }
        }
        // A blocked bottle keeps state11 from using this head for a parallel dose; the halt mark
        // is added only for a balance that did not settle.
        st_.channelBlockedBottle[ch] = bottle;
        if (result == code::kNotSettling) st_.channelHaltBottle[ch] = bottle;
        int16_t found = 0;
        if (svc_.k2727) svc_.k2727(0, bottle, found);
        if (svc_.prererer) svc_.prererer(toInt16Or(result, 0), int16_t(ch), bottle);
    }

    const int waterSlot = st_.channelPostedWaterSlot[ch] > 0 ? st_.channelPostedWaterSlot[ch] : st_.channelWaterSlot[ch];
    bool water = false;
    // A valid water slot takes precedence over the row, so one dose is never booked to both. The
    // grams count towards the cup's water only if the bottle belongs to the station's water group.
    if (waterSlot > 0 && waterSlot <= StationState::kSlots) {
        water = true;
        int16_t found = 0;
        waterGroupHasBottle(t_, s_, bottle, found);
        if (dispensed > 0 && found == 1) st_.slotWaterDosed[waterSlot] += dispensed;
    } else if (row >= 1 && row <= StationState::kRows) {
        float& sum = st_.slotLineDispensed[row];
        sum += dispensed;
        // Small negative sums are tolerated as weighing noise: -0.05 g stays open, while -0.25 g
        // is replaced by the closed mark.
        if (sum < kCloseBelow) {
            sum = kClosedLine;
            // Reverses the row formula (slot - 1) * kLinesPerSlot + line, to name cup and line for
            // the operator.
            const int slot = (row - 1) / StationState::kLinesPerSlot + 1, line = (row - 1) % StationState::kLinesPerSlot + 1;
            qCWarning(lcStation) << "station" << s_ << ": cup slot" << slot << "line" << line
                                 << "weighed below nothing; the line is closed and archived as failed";
            view_.notice(s_, message(kMsgLineClosed, QStringLiteral("Cup %1 line %2: weighed less than nothing, closed as failed"))
                                 .arg(slot)
                                 .arg(line));
        }
    } else {
        qCWarning(lcStation) << "station" << s_ << ": dose of channel" << ch << "names no line (row" << row
                             << "); its" << dispensed << "g are not booked to a line";
    }
    // Cleared after use; otherwise the channel's next line dose would be booked as water.
    st_.channelWaterSlot[ch] = 0;
    st_.channelPostedWaterSlot[ch] = 0;

    const float target = t_.dosingRequests[R + dose::kTarget];
    const float deviation = std::fabs(target - dispensed);
    // What left the bottle, as every reader of this cell takes it.
    st_.channelWeights[ch + chWeight::kDispensed] += dispensed;
    view_.setCaption(L::Label19, ch - 1,
                     pic(st_.channelWeights[ch] - st_.channelWeights[ch + chWeight::kDispensed] - st_.supervisorState[sup::kEmptyBottleWeight], "##0.00"));
    const float percent = deviation / target * 100;
    // A dose the operator cancelled in its window is no anomaly.
    const bool cancelled = st_.channelDoseCancelled[ch] == 1;
    st_.channelDoseCancelled[ch] = 0;
    // Both limits must be exceeded. Target 10.00 g with 10.03 g dispensed is off by 0.03 g but
    // just 0.3 %, so nothing is logged; target 5.00 g with 5.03 g is off by 0.6 % and is.
    if (!cancelled && deviation > kLogGrams && percent > kLogPercent && svc_.DSccbt2)
        svc_.DSccbt2(int16_t(R), int16_t(b_), int16_t(water ? 0 : row));
    // The mark is this booking's; the row's next user starts without it.
    t_.dosingRequests[R + dose::kUnsettled] = 0;
    if (svc_.doseBooked) svc_.doseBooked(int16_t(ch));
    if (svc_.saveJobTable) svc_.saveJobTable();
}

// Refreshes the job table for the run's cups, then shows how much the remaining lines still want
// from the bottle just used.
void StationSequencer::state16() {
    const int c = int(cell(runBlock::kChannel));
    const int16_t bottle = toInt16Or(cell(runBlock::kBottle), 0);
    const int first = int(cell(runBlock::kFirstSlot)), last = int(cell(runBlock::kLastSlot));
    if (svc_.PRINT2) {
        // The refresh counts slots over both stations: with an offset of 16, cups 3 to 9 become 19
        // to 25. Locals are passed because the callee may change its arguments.
        int16_t f = int16_t(first + slotOffset_), l = int16_t(last + slotOffset_);
        svc_.PRINT2(f, l);
    }
    float demand = 0;
    // Adds up the open remainders after the refresh, skipping slots without a queue position. One
    // line of 5.00 g with 1.00 g dispensed and an untouched one of 2.50 g give 6.50.
    for (int k = std::max(first, 1); k <= std::min(last, 16); ++k) {
        if (st_.queueSlotPosition[slotOffset_ + k] <= 0) continue;
        const int r = (slotOffset_ + k - 1) * StationState::kLinesPerSlot;
        for (int n = 1; n <= 15; ++n)
            if (st_.slotLineBottle[r + n] == bottle && linePending(r + n))
                demand += st_.slotLineTarget[r + n] - st_.slotLineDispensed[r + n];
    }
    if (c >= 1 && c <= 4) view_.setCaption(L::Label19, c + 3, pic(demand, "###0.00"));
    setState(seq::kPassStart, false);
}

}  // namespace qv
