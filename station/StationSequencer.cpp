/*
 * Runs one dosing station as a state machine that is called again and again: DDCCWC first checks
 * what holds the station, then runs the handler of the state in the station's run block. A pass
 * goes from pass start, with a flush where one is due, to a line or water pick, the turn of the
 * cup, the dose or water itself, and back to pass start. The run ends when a pass meets no work.
 * The handlers pass the picked line on in run-block cells, and share balance, valve and queue
 * tables with the rest of the machine.
 */
#include "station/StationSequencer.h"

#include "station/SequencerFields.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/BottleChecks.h"
#include "station/StationState.h"
#include "store/IdleFlush.h"
#include "store/MachineTables.h"
#include "store/PositionHelpers.h"
#include "store/PrintJobFiles.h"
#include "store/SettingsDatabase.h"
#include "store/Store.h"
#include "store/SequenceCells.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

namespace qv {

namespace {

using namespace sequencer;

// Grid cells per station: station 1 has cells 0..127, station 2 starts at 128.
constexpr int kGridCells = 128;
constexpr int16_t kBottleUseFile = 56, kFlushRecordFile = 66, kTurntableFile = 55;
// Boxes 0..3 hold the entries of channels 1..4 (box c - 1), so the list of problem bottles starts
// at box 4.
constexpr int kFirstProblemBox = 4, kLastProblemBox = 28;

// Overwrites characters in place from a 1-based position and moves nothing: text "05" at 14
// changes indexes 13 and 14. The record is brought to full length first, and text running past its
// end is cut.
QByteArray withField(QByteArray rec, int from, const QByteArray& text) {
    rec = fitField(rec, SettingsDatabase::kRecordLength);
    for (int i = 0; i < text.size() && from - 1 + i < rec.size(); ++i) rec[from - 1 + i] = text[i];
    return rec;
}

}  // namespace

StationSequencer::StationSequencer(int16_t station, StationState& state, MachineTables& tables, Store& store,
                                   const Clock& clock, Cells<float, 2>& runStart, SequencerView& view,
                                   const SequencerServices& services)
    : s_(station == 2 ? int16_t(2) : int16_t(1)),
      b_((s_ - 1) * StationState::kRunBlockLength),
      slotOffset_((s_ - 1) * StationState::kSlotsPerStation),
      channelOffset_((s_ - 1) * 2),
      waterValve_(8 + s_),
      st_(state),
      t_(tables),
      store_(store),
      clock_(clock),
      runStart_(runStart),
      view_(view),
      svc_(services) {}

// Cell n of this station's own block: the state cell 1 is table cell 1 for station 1 and 21 for
// station 2.
float& StationSequencer::cell(int n) { return st_.stationRunState[b_ + n]; }
float StationSequencer::cell(int n) const { return st_.stationRunState[b_ + n]; }
float StationSequencer::now() const { return clock_.secondsSinceMidnight(); }

// With `stamp` the step time starts anew, and the next state must wait more than kStepSeconds.
// Without it the old stamp stays, so the next state may run at once, even within the same call.
void StationSequencer::setState(float v, bool stamp) {
    cell(runBlock::kState) = v;
    if (stamp) cell(runBlock::kStepTime) = now();
}

// ---- Entry ---------------------------------------------------------------

void StationSequencer::DDCCWC() {
    if (cell(runBlock::kState) == seq::kStopped) return;
    const float elapsed = elapsedSince(cell(runBlock::kStepTime), now());

    // A halted channel holds the whole station while its box still shows the halting bottle and
    // the channel is still blocked for it, or while the gantry is at steps 1..25. Once neither
    // applies, the halts of both channels are cleared and the run goes on from the state it was
    // in.
    bool halted = false;
    for (int c = channelOffset_ + 1; c <= channelOffset_ + 2; ++c) halted = halted || st_.channelHaltBottle[c] > 0;
    if (halted) {
        for (int c = channelOffset_ + 1; c <= channelOffset_ + 2; ++c) {
            const int16_t halt = st_.channelHaltBottle[c];
            const double typed = roundHalfEven(leadingValue(view_.boxText(c - 1).toLatin1()));
            if (halt > 0 && typed == halt && st_.channelBlockedBottle[c] == halt) return;
        }
        if (t_.gantrySequence[gantry::kStep] > 0 && t_.gantrySequence[gantry::kStep] < 26) return;
    }
    for (int c = channelOffset_ + 1; c <= channelOffset_ + 2; ++c) st_.channelHaltBottle[c] = 0;

    // These holds leave the state and its step time untouched, so the station later continues
    // exactly where it stood.
    if (st_.supervisorState[sup::kPause] == 1) return;
    if (t_.alarmRequest[prompt::kCode] > 0) return;
    if (t_.unitCell(s_, unit::kState) > 0 || t_.unitCell(s_, unit::kBusy) > 0) return;

    // A dose posted before a stop is booked before the restarted run does
    // anything else, so its line is never picked and dosed twice. (The
    // parallel, request and booking states have their own request outstanding.)
    const float state = cell(runBlock::kState);
    const bool ownRequest = state == seq::kParallel || state == seq::kPostRequest || state == seq::kBook;
    if (!ownRequest && hasPostedDose()) {
        bookPostedDose();
        return;
    }

    // The water of a valve that the stop closed is booked before anything else.
    if (!settleStoppedValves()) return;

    // The state is read afresh at each test while `elapsed` is fixed at the start of the call. A
    // handler that sets a later state and returns false therefore hands over to the tests below it
    // in the same call, and the order of these tests matters.
    auto is = [&](float v) { return cell(runBlock::kState) == v && elapsed > kStepSeconds; };
    // The turntable never turns under an open valve: a move waits until the
    // station's valves have closed, and a step time more for the drip.
    auto mayTurn = [&] {
        if (valvesIdle()) return true;
        cell(runBlock::kStepTime) = now();
        return false;
    };

    if (is(seq::kHome)) {
        if (!mayTurn()) return;
        // With the seen bottles forgotten, pass start treats a bottle already on a head as newly
        // arrived and judges its idle time again.
        for (int c = 1; c <= 4; ++c) st_.channelSeenBottle[c] = 0;
        int32_t home = 0;
        int16_t result = 0;
        requestUnitMove(t_, result, s_, home);
        setState(seq::kPassStart, true);
        return;
    }
    if (is(seq::kPassStart) && state2()) return;
    if (is(seq::kFlush)) return state3();
    if (is(seq::kPickLine) && state4()) return;
    if (is(seq::kPickWater) && state5()) return;
    if (is(seq::kEndPass)) {
        // Only the end of the run sends the turntable home, so only then must the valves be
        // closed. With work left, state55 merely goes back to pass start.
        if (cell(runBlock::kWorkLeft) == 0 && !mayTurn()) return;
        return state55();
    }
    if (is(seq::kTurn)) {
        if (!mayTurn()) return;
        return state7();
    }
    if (is(seq::kOpenWater)) return state8();
    if (is(seq::kWaitWater)) return state10();
    if (is(seq::kParallel) && state11()) return;
    if (is(seq::kPostRequest)) return state13();
    if (is(seq::kBook)) return state14();
    if (is(seq::kArchive)) return state16();
}

// ---- Pass start and flushing ---------------------------------------------

// True when the call ends here.
bool StationSequencer::state2() {
    // The pause is tested here, between two picks, and keeps the state, so the pass starts as soon
    // as the cell is cleared.
    if (cell(runBlock::kPause) == 1) {
        for (int k = 0; k < kGridCells; ++k) view_.setBackColor(L::Label9, (s_ - 1) * kGridCells + k, 10);
        return true;
    }
    if (t_.outputTimers[waterValve_] > 0) return true;
    if (svc_.swap99) svc_.swap99();
    // 0 = no flush, 1..4 = the channel being flushed, 999 = flush just finished. The 999 stays for
    // one more step time and is then reset, and only after that are the channels looked at again.
    int16_t& flushing = st_.stationFlushChannel[s_];
    if (flushing == 999) flushing = 0;
    if (flushing > 0) {
        const int out = channelValve(flushing);
        // An output outside 1..13 counts as done, since no timer could ever report its end and the
        // station would wait forever.
        const bool done = !(out >= 1 && out <= 13) || t_.outputTimers[out] <= 0;
        if (done && !weighInAfterFlush(flushing)) flushing = 999;
        cell(runBlock::kStepTime) = now();
        return true;
    }
    // A pass may start with a flush, which turns the table.
    if (!valvesIdle()) {
        cell(runBlock::kStepTime) = now();
        return true;
    }

    t_.plcAuxMailbox[s_] = 1;
    view_.setCaption(L::Label1, 40 + s_, QStringLiteral("-"));
    // The browser modes are held over the redraw, PRINT2 and the label click and released below. A
    // return added in between would leave them held.
    if (svc_.holdBrowserModes) svc_.holdBrowserModes(true);
    if (svc_.redrawBrowser) svc_.redrawBrowser();
    const int first = int(cell(runBlock::kFirstSlot)), last = int(cell(runBlock::kLastSlot));
    for (int k = std::max(first, 1); k <= std::min(last, 16); ++k)
        view_.setForeColor(L::Label5, slotOffset_ + k - 1, 15);
    for (int k = 0; k < kGridCells; ++k) view_.setCaption(L::Label9, (s_ - 1) * kGridCells + k, QString());
    if (svc_.PRINT2) {
        int16_t f = int16_t(first + slotOffset_), l = int16_t(last + slotOffset_);
        svc_.PRINT2(f, l);
    }
    if (svc_.Label18_Click) svc_.Label18_Click(9);
    if (svc_.holdBrowserModes) svc_.holdBrowserModes(false);

    for (int c = channelOffset_ + 1; c <= channelOffset_ + 2; ++c) {
        const int16_t bottle = st_.channelBottle[c];
        int16_t& seen = st_.channelSeenBottle[c];
        // The bottle has left the head: its last use is stamped now, so its idle time counts from
        // the moment it was taken away.
        if (seen > 0 && bottle == 0) {
            stampLastUse(seen);
            seen = 0;
            flushing = 0;
            continue;
        }
        if (!(seen == 0 && bottle > 0)) continue;
        if (svc_.twbttwbt) svc_.twbttwbt(int16_t(c));
        seen = bottle;
        // A number beyond the position table has no use record to judge it by.
        if (bottle > kPositionCount) continue;
        // Extra flush seconds come from record bottle x 6, and count only if the record names this
        // bottle and has a dash as fourth character. For bottle 12, record 72 with "12 -4" gives 4
        // s. settingText returns full-length records, so the fourth character exists even after a
        // failed read.
        float extra = 0;
        const QByteArray flushRec = settingText(kFlushRecordFile, int16_t(bottle * 6));
        const double named = field(flushRec, 1, 3);
        if (named > 0 && named == bottle && flushRec.at(3) == '-') extra = float(field(flushRec, 5, 1));
        // Characters 14..15 hold the day and 16..20 the seconds since midnight of the last use, as
        // stampLastUse writes them.
        const QByteArray use = settingText(kBottleUseFile, bottle);
        const int16_t day = toInt16Or(field(use, 14, 2), 0);
        const float seconds = float(field(use, 16, 5));
        float flush = 0;
        idleFlushTime(clock_, 5.0f, day, seconds, flush);
        // The extra time is given once per bottle. The mark is cleared by state4 when the bottle
        // is picked for a dose, after which a later idle flush may get the extra again.
        if (st_.channelExtraFlushBottle[c] != bottle && extra > 0) {
            st_.channelExtraFlushBottle[c] = bottle;
            flush += extra;
        }
        if (!(flush > 0)) continue;
        st_.channelTimes[c] = now();
        st_.channelTimes[c + chTime::kStableTicks] = 0;
        // The bottle stays unseen, so the pass start after the flush judges it once more. The last
        // use stamped below is by then only moments old, which keeps the flush from being asked
        // for again and again.
        seen = 0;
        // Weighed in already: what the flush takes is weighed off once it has ended.
        reweighChannel_ = st_.channelWeights[c] > 0 ? int16_t(c) : int16_t(0);
        reweighPasses_ = 0;
        stampLastUse(bottle);
        const int16_t cup = st_.flushCup[s_];
        // Turntable record of the flush cup: 80 records per station, with the second head of a
        // station 16 further on. Cup 5 gives record 21 for channel 2 and 85 for channel 3.
        const int16_t record = int16_t((s_ - 1) * 80 + (c % 2 == 0 ? 16 : 0) + cup);
        view_.setCaption(L::Label1, 40 + s_, pic(cup, "#0"));
        int32_t steps = settingSteps(record);
        int16_t result = 0;
        requestUnitMove(t_, result, s_, steps);
        flushing = int16_t(c);
        st_.stationFlushSeconds[s_] = flush;
        setState(seq::kFlush, true);
        return true;
    }
    // No flush is due; without a stamp and with false returned, the line pick follows in the same
    // call.
    setState(seq::kPickLine, false);
    return false;
}

// Brings the weigh-in of a flushed head up to date. True means the balance has not settled and
// pass start must ask again, at most kReweighPasses times; false ends the flush. A channel not
// noted in reweighChannel_ had no weigh-in and is finished at once.
bool StationSequencer::weighInAfterFlush(int c) {
    if (reweighChannel_ != c) return false;
    const float w = t_.balanceCell(c, balance::kReading);
    const bool settled = t_.balanceCell(c, balance::kStatus) == balance::kStable && std::isfinite(w);
    // A settled bottle weight becomes a new weigh-in, less the allowance. The dispensed grams
    // restart at 0, because the new weight already lacks both the earlier doses and the flush.
    if (settled && w > BottleChecks::kWeighInFloor && st_.channelWeights[c] > 0) {
        st_.channelWeights[c] = w - BottleChecks::kWeighInAllowance;
        st_.channelWeights[c + chWeight::kDispensed] = 0;
    } else if (!settled && ++reweighPasses_ <= kReweighPasses) {
        return true;
    } else if (st_.channelWeights[c] > 0) {
        // No settled bottle weight (none came, or the flush emptied the
        // bottle): the flush's grams as the balance last showed them are
        // booked against the weigh-in, at most what the bottle held.
        const float before =
            st_.channelWeights[c] + BottleChecks::kWeighInAllowance - st_.channelWeights[c + chWeight::kDispensed];
        // With a weigh-in of 900 g including the allowance and 100 g dispensed, 800 g stood on the
        // head before the flush. An empty bottle of 300 g leaves 500 g of content. A last reading
        // of 760 g books 40 g; without a finite reading the whole 500 g are booked.
        const float content = std::max(before - st_.supervisorState[sup::kEmptyBottleWeight], 0.0f);
        float flushed = std::isfinite(w) ? before - w : content;
        flushed = std::clamp(flushed, 0.0f, content);
        st_.channelWeights[c + chWeight::kDispensed] += flushed;
        qCWarning(lcStation) << "station" << s_ << ": head" << c << "gives no settled bottle weight after its flush ("
                             << w << "g); the flush's" << flushed << "g are booked against the weigh-in";
    }
    reweighChannel_ = 0;
    return false;
}

void StationSequencer::state3() {
    const int c = st_.stationFlushChannel[s_];
    if (c >= 1 && c <= 4) {
        // Starts the valve for the seconds noted by state2, which then waits for this timer. The
        // balance readings and stable ticks are reset, so a weight that settled before the flush
        // cannot pass as the weight after it.
        t_.outputTimers[channelValve(c)] = st_.stationFlushSeconds[s_];
        resetBalanceReadings(t_, c);
        st_.channelTimes[c] = now();
        st_.channelTimes[c + chTime::kStableTicks] = 0;
    }
    setState(seq::kPassStart, true);
}

void StationSequencer::stampLastUse(int16_t bottle) {
    // Only numbers within the position table have a use record. The record is read first and only
    // two fields are replaced, so its other characters survive. Day 5 at one in the morning writes
    // "05" and "03600".
    if (bottle < 1 || bottle > kPositionCount) return;
    const DateParts p = clock_.parts();
    QByteArray rec = settingText(kBottleUseFile, bottle);
    rec = withField(rec, 14, formatPicture(double(p.day), "00"));
    rec = withField(rec, 16, formatPicture(double(now()), "00000"));
    writeSetting(kBottleUseFile, bottle, rec);
}

// ---- Line pick -----------------------------------------------------------

std::vector<int> StationSequencer::pickOrder() const {
    std::vector<int> order;
    const bool byTime = st_.queueOrder[queueOrderCell::kMode] == 1;
    // In time order all 16 ranks are walked, because the first and last slot of the run are slot
    // numbers and not ranks. Otherwise slots run upwards from the first to the last one. Both ways
    // return slot numbers within the station, to which callers add slotOffset_.
    int first = byTime ? 1 : int(cell(runBlock::kFirstSlot)), last = byTime ? 16 : int(cell(runBlock::kLastSlot));
    first = std::max(first, 1);
    last = std::min(last, 16);
    for (int j = first; j <= last; ++j) {
        const int slot = byTime ? st_.queueOrder[slotOffset_ + j] : j;
        if (slot < 1 || slot > 16) continue;
        // A slot that could not be archived stays out of the passes, so the run can end.
        if (st_.queueSlotPosition[slotOffset_ + slot] > 0 && st_.slotNotArchived[slotOffset_ + slot] == 0)
            order.push_back(slot);
    }
    return order;
}

bool StationSequencer::problemListed(int16_t bottle, int lastBox) const {
    if (bottle <= 0) return false;
    for (int i = kFirstProblemBox; i <= lastBox; ++i)
        if (roundHalfEven(leadingValue(view_.boxText(i).toLatin1())) == bottle) return true;
    return false;
}

bool StationSequencer::linePending(int row) const {
    const float target = st_.slotLineTarget[row];
    // Also turns away a target that is not a number and, with a minimum of 0 or more, keeps the
    // division below from dividing by 0.
    if (!(target > st_.minimumLineAmount)) return false;
    const float left = target - st_.slotLineDispensed[row];
    // A rest must exceed both the percentage and the smallest amount. Of a 50 g line with 49 g
    // dispensed 1 g is left, or 2 percent, and each figure is held against its own limit.
    return left / target * 100 > kLineShareLeft && left > st_.minimumLineAmount;
}

float StationSequencer::waterLeft(int slot) {
    // Not a mere query: with the station's water off, the slot's target is lowered to what it
    // already got. That leaves 0 now and also later, when the water is on again. `slot` is a slot
    // of the whole table, so callers add slotOffset_.
    if (st_.stationWaterOff[s_] >= 1) st_.slotWaterTarget[slot] = st_.slotWaterDosed[slot];
    return st_.slotWaterTarget[slot] - st_.slotWaterDosed[slot];
}

bool StationSequencer::groupHasFromCurrent(int16_t bottle) const {
    int16_t found = 0;
    waterGroupHasBottleFromCurrent(t_, s_, bottle, found);
    return found == 1;
}

bool StationSequencer::state4() {
    // Set at the first pick of a run; state55 puts it back to 0, which marks the next run's first
    // pick.
    if (runStart_[s_] == 0) runStart_[s_] = now();
    if (svc_.bbbtt180a) svc_.bbbtt180a();
    for (int i = 4; i <= 7; ++i) view_.setCaption(L::Label18, i, QStringLiteral("---"));

    const std::vector<int> order = pickOrder();
    const bool waterBottles = t_.waterGroupSides.size() >= s_ && t_.waterGroupSides.at(s_ - 1) == '1';
    const QByteArray kindFlag = t_.dispenseKindFlag.left(1);
    // Cleared before the scan and set again as soon as a slot is met; state55 reads it to choose
    // between another pass and the end of the run.
    cell(runBlock::kWorkLeft) = 0;
    int n = 0;  // the line scan's counter, kept across the call

    // Two rounds, one for each of the station's channels, beginning with the channel whose turn it
    // is.
    for (int k = 0; k <= 1; ++k) {
        if (t_.waterFirst.left(1) == "W") {
            for (int slot : order) {
                // The two water valves exclude each other: while either is open, no new water is
                // picked and the station goes back to pass start to try again.
                if (t_.outputTimers[output::kStation1Water] > 0 || t_.outputTimers[output::kStation2Water] > 0) {
                    setState(seq::kPassStart, false);
                    return true;
                }
                // In water-first mode water comes before the lines of every slot. The slot found
                // here is not passed on: state5 walks the same order and finds it again.
                if (waterLeft(slotOffset_ + slot) > kWaterLeftOver) {
                    setState(seq::kPickWater, false);
                    return true;
                }
            }
        }
        // Turn 0 or 1 gives channels 1 or 2 for station 1, and 3 or 4 for station 2.
        const int c = st_.stationChannelTurn[s_] + channelOffset_ + 1;
        const int16_t bottle = st_.channelBottle[c];
        if (st_.channelBlockedBottle[c] == 0 && bottle != 0) {
            for (int slot : order) {
                const int r = (slotOffset_ + slot - 1) * StationState::kLinesPerSlot;
                cell(runBlock::kWorkLeft) = 1;
                int16_t candidate = 0;
                float remaining = 0;
                bool water = false;
                if (waterBottles) {
                    if (t_.outputTimers[output::kStation1Water] > 0 || t_.outputTimers[output::kStation2Water] > 0) {
                        setState(seq::kPassStart, false);
                        return true;
                    }
                    const float left = waterLeft(slotOffset_ + slot);
                    // Cells 21 and 22 point at the current bottle in each station's water group: 3
                    // in cell 22 gives entry 13 for station 2. Water is taken from this head only
                    // if it carries that current bottle, and the range test keeps a bad pointer
                    // out of the table.
                    const int entry = (s_ - 1) * 10 + t_.waterBottleGroups[20 + s_];
                    const int16_t current = entry >= 0 && entry <= 22 ? t_.waterBottleGroups[entry] : 0;
                    if (left > kWaterLeftOver && bottle == current && groupHasFromCurrent(bottle)) {
                        candidate = bottle;
                        remaining = left;
                        water = true;
                        // The channel remembers the cup slot so that the dose counts as its water;
                        // each way out without a pick must set this back to 0.
                        st_.channelWaterSlot[c] = int16_t(slotOffset_ + slot);
                    }
                }
                // Looks for the slot's first pending line that needs the mounted bottle; kind 0
                // takes lines of every kind. On a hit `n` stays at that line and gives the row and
                // line number of the pick. A bottle on the problem list is passed over.
                auto scan = [&](int kind) {
                    for (n = 1; n <= 15; ++n) {
                        const int row = r + n;
                        if (kind && st_.slotLineKind[row] != kind) continue;
                        if (!linePending(row)) continue;
                        cell(runBlock::kWorkLeft) = 1;
                        candidate = st_.slotLineBottle[row];
                        if (problemListed(candidate, kLastProblemBox)) candidate = 0;
                        if (candidate == bottle) {
                            remaining = st_.slotLineTarget[row] - st_.slotLineDispensed[row];
                            return;
                        }
                        candidate = 0;
                    }
                };
                // "D" tries lines of kind 1 first and "A" those of kind 2; if none fits, the scan
                // without a kind takes any line.
                if ((kindFlag == "D" || kindFlag == "A") && candidate == 0) scan(kindFlag == "D" ? 1 : 2);
                if (candidate == 0) scan(0);
                // While a settle period runs, the head may be picked only after enough stable
                // ticks. The line is merely dropped for this pass and found again in a later one.
                if (!(st_.channelTimes[c] <= 0 ||
                      st_.channelTimes[c + chTime::kStableTicks] > st_.channelTimes[chTime::kSettleCount]))
                    candidate = 0;
                int16_t usable = 0;
                // A non-zero answer rejects the candidate.
                if (svc_.j100ddd) svc_.j100ddd(candidate, usable);
                if (usable != 0) candidate = 0;
                // With side supervision off, nothing is picked from a channel whose box is being
                // edited, since the bottle number there may be about to change.
                if (st_.sideSupervisionOff[s_] == 1 && view_.editedChannelBox() == c) {
                    if (water) st_.channelWaterSlot[c] = 0;
                    setState(seq::kPassStart, false);
                    return true;
                }
                if (candidate != 0 && candidate == bottle) {
                    if (!water) st_.channelWaterSlot[c] = 0;
                    // The bottle goes into use, so its extra-flush mark is removed from whichever
                    // channel holds it.
                    for (int i = 1; i <= 4; ++i)
                        if (st_.channelExtraFlushBottle[i] == bottle) st_.channelExtraFlushBottle[i] = 0;
                    cell(runBlock::kChannel) = float(c);
                    // Channels 1 and 2 dose through outputs 1 and 2, channels 3 and 4 through 5
                    // and 6.
                    cell(runBlock::kValve) = float(c + channelOffset_);
                    cell(runBlock::kBottle) = float(bottle);
                    cell(runBlock::kRow) = float(r + n);
                    cell(runBlock::kGrams) = remaining;
                    cell(runBlock::kCupSlot) = float(slot);
                    view_.setCaption(L::Label1, 40 + s_, pic(slot, "#0"));
                    st_.stationCurrentLine[s_] = int16_t(n);
                    if (t_.stationZeroRequests[c + stationZero::kSentAt] == 0 && t_.balanceCell(c, balance::kReading) != 0 && svc_.twbttwbt)
                        svc_.twbttwbt(int16_t(c));
                    setState(seq::kTurn, false);
                    return true;
                }
                // A water slot noted for a dose that is not picked would make
                // the channel's next ingredient dose count as water.
                if (water) st_.channelWaterSlot[c] = 0;
            }
        }
        // This channel had nothing to pick, so the other gets its turn. A pick returns before this
        // line and leaves the turn as it is; two rounds without a pick bring it back to where it
        // began.
        st_.stationChannelTurn[s_] = int16_t(st_.stationChannelTurn[s_] + 1 > 1 ? 0 : st_.stationChannelTurn[s_] + 1);
    }
    // Before its first request the station waits for its bottles, but only
    // while a line is left to wait for: a run with nothing to dose ends.
    bool linesLeft = false;
    for (int slot : order)
        for (int n = 1; n <= 15 && !linesLeft; ++n) linesLeft = linePending(StationState::lineRow(slotOffset_ + slot, n));
    if (st_.stationDoseIssued[s_] == 0 && linesLeft) {
        setState(seq::kPassStart, false);
        return true;
    }
    // Where water comes from bottles the valve pick is left out. False lets state5 or state55
    // follow in the same call.
    setState(waterBottles ? seq::kEndPass : seq::kPickWater, false);
    return false;
}

// ---- Valve water ---------------------------------------------------------

bool StationSequencer::state5() {
    for (int slot : pickOrder()) {
        // An occupied slot counts as work even with nothing left to dose. The run therefore ends
        // only when its slots have been emptied or pickOrder leaves them out.
        cell(runBlock::kWorkLeft) = 1;
        if (t_.outputTimers[output::kStation1Water] > 0 || t_.outputTimers[output::kStation2Water] > 0) {
            setState(seq::kPassStart, false);
            return true;
        }
        const float left = waterLeft(slotOffset_ + slot);
        if (left > kWaterLeftOver) {
            // For valve water this cell holds the slot of the whole table, 1..32, instead of a
            // job-table row; state8 books the water on it.
            cell(runBlock::kRow) = float(slotOffset_ + slot);
            cell(runBlock::kValve) = float(waterValve_);
            cell(runBlock::kGrams) = left;
            cell(runBlock::kBottle) = kValveWater;
            cell(runBlock::kCupSlot) = float(slot);
            view_.setCaption(L::Label1, 40 + s_, pic(slot, "#0"));
            setState(seq::kTurn, false);
            return true;
        }
    }
    setState(seq::kEndPass, false);
    return false;
}

bool StationSequencer::waterFlow(float& flow) {
    // Each valve has 6 calibration cells, with seconds in the first and grams in the second. Valve
    // 9 uses cells 49 and 50, and 120 g in 10 s give 12 g/s. A time of 0 s gives a result that is
    // not finite and fails the test below.
    const int row = (waterValve_ - 1) * 6;
    const float grams = t_.valveCalibration[row + 2], seconds = t_.valveCalibration[row + 1];
    flow = grams / seconds;
    if (std::isfinite(flow) && flow > 0) {
        // The notice is taken back once the flow is usable. The flag limits notice and log entry
        // to one for each failure, although the station asks again at each try.
        if (flowNoticeShown_) view_.notice(s_, QString());
        flowNoticeShown_ = false;
        return true;
    }
    // An endless or negative valve time would flood the cup or never end:
    // the station holds until the valve is calibrated.
    if (!flowNoticeShown_) {
        const QString text = message(kMsgWaterFlow, QStringLiteral("Water valve %1 not calibrated (%2 g in %3 s): station holds"))
                                 .arg(waterValve_)
                                 .arg(double(grams))
                                 .arg(double(seconds));
        qCWarning(lcStation) << "station" << s_ << ": water valve" << waterValve_ << "has no usable flow ("
                             << grams << "g in" << seconds << "s ); the station holds";
        view_.notice(s_, text);
        flowNoticeShown_ = true;
    }
    return false;
}

void StationSequencer::state8() {
    float flow = 0;
    // The flow is tested before anything is booked. On failure the state stays, so the same water
    // is tried again until the calibration is usable.
    if (!waterFlow(flow)) return;
    const int slot = int(cell(runBlock::kRow));
    // The number comes from a float cell and indexes the slot tables, so one outside them is
    // dropped and the station picks anew.
    if (slot < 1 || slot > StationState::kSlots) {
        qCWarning(lcStation) << "station" << s_ << ": valve water for cup slot" << slot << "dropped";
        setState(seq::kPassStart, false);
        return;
    }
    // Added to what the slot has, so water given earlier is not forgotten.
    st_.slotWaterDosed[slot] += cell(runBlock::kGrams);
    // 60 g at 12 g/s open the valve for 5 s. The grams cell is then reused for these seconds,
    // which state10 shows at the end, so the grams must be booked and passed to openWater before
    // it is overwritten.
    const float seconds = cell(runBlock::kGrams) / flow;
    openWater(slot, cell(runBlock::kGrams), seconds);
    cell(runBlock::kGrams) = seconds;
    view_.setBackColor(L::Label18, 23 + s_, 12);
    setState(seq::kWaitWater, true);
}

void StationSequencer::state10() {
    // The timer cell holds the opening time and the cell outputCount further on the clock at
    // opening: 5 s opened 2 s ago show 3.0. The figure is for display only; the end is recognised
    // by the timer falling to 0.
    const float left = t_.outputTimers[waterValve_] - (now() - t_.outputTimers[t_.outputCount + waterValve_]);
    view_.setCaption(L::Label18, 23 + s_, pic(left, "##0.0"));
    if (t_.outputTimers[waterValve_] > 0) return;
    view_.setCaption(L::Label18, 23 + s_, pic(cell(runBlock::kGrams), "##0.00"));
    view_.setBackColor(L::Label18, 23 + s_, 0);
    setState(seq::kPassStart, false);
}

// ---- End of pass and of run ----------------------------------------------

void StationSequencer::state55() {
    // Work was met, so another pass follows; everything below belongs to the end of the run.
    if (cell(runBlock::kWorkLeft) != 0) {
        setState(seq::kPassStart, false);
        return;
    }
    const int start = s_ == 1 ? 1 : 4, stop = s_ == 1 ? 2 : 5;
    view_.setButtonEnabled(1, start, true);
    if (svc_.Label18_Click) svc_.Label18_Click(8);
    t_.plcAuxMailbox[s_] = 0;
    setState(seq::kStopped, false);
    // Water switched off for a single run comes back on for the next, while the fixed setting
    // stays.
    if (st_.stationWaterOff[s_] != kFixedWaterOff) st_.stationWaterOff[s_] = 0;
    view_.setBackColor(L::Label18, 23 + s_, 3);
    if (t_.unitCell(s_, unit::kPlcState) != 0) {
        int32_t home = 0;
        int16_t result = 0;
        requestUnitMove(t_, result, s_, home);
    }
    bool queued = false;
    // Slots below the flush cup are looked through for cups still queued: flush cup 13 covers
    // slots 1..12. One of them is enough to start the next run.
    for (int j = 1; j <= std::min<int>(st_.flushCup[s_] - 1, 16); ++j) queued = queued || st_.queueSlotPosition[slotOffset_ + j] > 0;

    // The finished run's label job is written before a restart too.
    if (st_.labelPrintMode == 2) writeLabelJobs();
    const int base = s_ == 1 ? 0 : 15;
    // Cleared only after the label jobs have read them, and before a restart, so the next run does
    // not print these serials again. Each station has 15 entries, station 2 from 16 on.
    for (int i = 1; i <= 15; ++i) {
        st_.slotSerials[base + i] = 0;
        st_.slotSerialMonth[base + i] = QByteArray();
    }
    runStart_[s_] = 0;

    // The restart comes after serials and start time are reset, so the new run begins with clean
    // values, and it skips the signals of a stopped station below.
    if (queued) {
        if (svc_.Command1_Click) svc_.Command1_Click(start);
        return;
    }
    view_.setButtonEnabled(1, start, true);
    view_.setButtonEnabled(1, stop, false);
    view_.setButtonEnabled(2, s_ == 1 ? 0 : 1, true);
    view_.setButtonEnabled(2, s_ == 1 ? 3 : 4, true);
    const int tc = (s_ - 1) * 3;
    t_.plcTripleRequests[tc + 1] = 6;
    t_.plcTripleRequests[tc + 2] = 1;
    t_.plcTripleRequests[tc + 3] = 1;
    if (svc_.queueWaitingAlarm) svc_.queueWaitingAlarm();
}

void StationSequencer::writeLabelJobs() {
    const int base = s_ == 1 ? 0 : 15;
    const DateParts p = clock_.parts();
    const QByteArray thisMonth = formatPicture(double(p.year % 100), "00") + formatPicture(double(p.month), "00");
    // One job per month the serials were archived in.
    std::vector<QByteArray> months;
    // The vector keeps the months in the order they were met, which the map alone would lose by
    // sorting its keys.
    std::map<QByteArray, PrintJobRecord> jobs;
    for (int i = 1; i <= 15; ++i) {
        const int32_t serial = st_.slotSerials[base + i];
        if (serial <= 0) continue;
        QByteArray key = st_.slotSerialMonth[base + i].trimmed();
        // A serial without a month key is counted to the current month.
        if (key.isEmpty()) key = thisMonth;
        if (!jobs.count(key)) {
            months.push_back(key);
            jobs[key].monthKey = key.left(4);
        }
        // The serial keeps its position i in the job, so a run across two months gives two jobs
        // with gaps rather than two closed-up lists.
        jobs[key].lineRecordNumber(i) = serial;
    }
    if (months.empty()) {
        // A run without serials still hands its (empty) job on, as the label program expects.
        months.push_back(thisMonth);
        jobs[thisMonth].monthKey = thisMonth;
    }
    PrintJobFiles& files = store_.printJobs;
    if (const std::optional<QString> why = PrintJobFiles::createFolder(store_.root))
        qCWarning(lcStation) << "station" << s_ << ": print-job folder not created:" << *why;
    // Serials that cannot be queued are named to the operator and in the log.
    auto notQueued = [&](const QByteArray& key, const QString& serials, const char* why) {
        qCWarning(lcStation) << "station" << s_ << ": label job of month" << key << "not written (" << why
                             << "), serials" << serials;
        // A job without serials has no labels to miss, so its failure is logged but not shown to
        // the operator.
        if (serials.isEmpty()) return;
        view_.notice(s_, message(kMsgJobsFull, QStringLiteral("Label jobs full: labels of month %1 not queued:%2"))
                             .arg(QString::fromLatin1(key))
                             .arg(serials));
    };
    // Each job is searched a place behind the one before it, so jobs of several months go into
    // rising file numbers.
    int16_t next = 1;
    for (const QByteArray& key : months) {
        QString serials;
        for (int i = 1; i <= 15; ++i)
            if (jobs[key].lineRecordNumber(i) > 0) serials += QStringLiteral(" %1").arg(jobs[key].lineRecordNumber(i));
        using W = PrintJobFiles::EmptySlotWrite;
        int16_t slot = 0;
        W outcome = W::kSlotTaken;
        for (int16_t j = next; j <= PrintJobFiles::kSlots && slot == 0; ++j) {
            outcome = files.writeIntoEmptySlot(j, jobs[key]);
            // A taken or unreadable file sends the search on to the next one. Any other outcome
            // ends it here, a failed write included, so that job is reported as not queued instead
            // of being tried in further files.
            if (outcome != W::kSlotTaken && outcome != W::kNotRead) slot = j;
        }
        if (slot == 0) {
            notQueued(key, serials, "all job files taken");
            continue;
        }
        next = int16_t(slot + 1);
        if (outcome == W::kNotWritten) {
            notQueued(key, serials, "job file not written");
            continue;
        }
        // The job itself is queued, so a missing log entry gives only a warning.
        if (outcome == W::kQueuedNotLogged) qCWarning(lcStation) << "station" << s_ << ": label job not added to the job log";
    }
}

// ---- Settings ------------------------------------------------------------

QByteArray StationSequencer::settingText(int16_t file, int16_t record) {
    // A record that cannot be read comes back as blanks of full length, so callers can slice it
    // without testing and the run goes on.
    try {
        return fitField(store_.settings.readText(file, record), SettingsDatabase::kRecordLength);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "station" << s_ << ": settings file" << file << "record" << record << "not read:" << e.what();
        return QByteArray(SettingsDatabase::kRecordLength, ' ');
    }
}

void StationSequencer::writeSetting(int16_t file, int16_t record, const QByteArray& text) {
    try {
        store_.settings.writeText(file, record, text);
    } catch (const std::exception& e) {
        // A failed write is logged and not passed on, so callers go on as if the record were
        // stored.
        qCWarning(lcStation) << "station" << s_ << ": settings file" << file << "record" << record << "not written:" << e.what();
    }
}

int32_t StationSequencer::settingSteps(int16_t record) {
    // The step count stands in the first six characters; a value that does not fit an integer
    // becomes 0, the position the home moves ask for.
    return toInt32Or(field(settingText(kTurntableFile, record), 1, 6), 0);
}

QString StationSequencer::message(int16_t number, const QString& fallback) {
    try {
        const QString text = store_.messages.message(number).trimmed();
        // A stored text replaces the fallback entirely. Callers fill in %1, %2 and so on with
        // arg(), so it needs the same markers.
        return text.isEmpty() ? fallback : text;
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace qv
