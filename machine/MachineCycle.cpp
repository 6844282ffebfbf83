#include "machine/MachineCycle.h"

#include "machine/MachineSteps.h"
#include "machine/PlcLink.h"
#include "plc/RegisterMap.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/Yield.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <exception>

namespace qv {

namespace {

constexpr int16_t kEmpty = code::kEmptyCell;

struct OutputKind {
    int scale;
    int balance;
};
// Outputs 1, 2, 5, 6 are the head valves (milliseconds, tied to balances
// 1..4); 13 is tied to balance 5; the others run in hundredths of a second.
constexpr OutputKind kOutputKinds[MachineCycle::kOutputs + 1] = {
    {0, 0},   {1000, 1}, {1000, 2}, {100, 0}, {100, 0}, {1000, 3}, {1000, 4},
    {100, 0}, {100, 0},  {100, 0},  {100, 0}, {100, 0}, {100, 0},  {100, 5},
};

}  // namespace

int MachineCycle::outputScale(int output) { return kOutputKinds[output].scale; }
int MachineCycle::outputBalance(int output) { return kOutputKinds[output].balance; }

MachineCycle::MachineCycle(MachineTables& tables, PlcLink& link, const Clock& clock, Yielder& yielder,
                           MachineSteps& steps)
    : t_(tables), link_(link), clock_(clock), yielder_(yielder), steps_(steps) {}

void MachineCycle::Timer1_Timer() {
    // On the way out the link sends only the idle words: a tick would only
    // book requests that it refuses.
    if (link_.quitting()) return;
    TickGuard guard(busy_);
    if (!guard.entered()) return;
    ++ticks_;
    // A bad cell or value ends this tick, never the program.
    try {
        tick();
    } catch (const std::exception& e) {
        qCWarning(lcMachine) << "machine tick stopped:" << e.what();
    }
}

void MachineCycle::tick() {
    // A unit or sequence step that fails ends only those steps: the stop input,
    // the balances and the outputs below must still be served on every tick.
    try {
        unitAndSequenceSteps();
    } catch (const std::exception& e) {
        qCWarning(lcMachine) << "unit and sequence steps stopped:" << e.what();
    }

    yielder_.yieldNow();
    // Asked to quit during the yield: the mailboxes, doses and outputs would
    // be taken from their cells and never sent.
    if (link_.quitting()) return;

    if (t_.plcWriteMailbox[plcWord::kCommand] >= 0) {
        link_.write(reg::kCommandWord, {t_.plcWriteMailbox[plcWord::kCommand]});
        t_.plcWriteMailbox[plcWord::kCommand] = kEmpty;
    }
    adlc7d();
    if (steps_.get888) steps_.get888();
    for (int16_t ch = 1; ch <= kDosingChannels; ++ch) {
        if (t_.doseCell(ch, dose::kFlag) > 0 && steps_.z9bbb) steps_.z9bbb(ch);
    }
    adlc7b();
}

void MachineCycle::unitAndSequenceSteps() {
    if (t_.machineStopped != 0) return;
    const bool badUnitStatus = steps_.adlc7a ? steps_.adlc7a() : false;
    if (badUnitStatus) return;
    if (t_.transferSequence[transfer::kStep] > 0 && steps_.ttccwto) steps_.ttccwto();
    if (t_.swapSequence[bottleSwap::kStep] > 0 && steps_.pswapzx) steps_.pswapzx();
    if (steps_.to5555as) steps_.to5555as(0);
    if (t_.handsMode > 0 && t_.handsState > 0 && steps_.PH6921) steps_.PH6921();
    if (steps_.adlc7a2) steps_.adlc7a2();
}

void MachineCycle::adlc7d() {
    // Turntable handshake words, while the turntable screen is open.
    if (t_.unitHandshakePoll > 0 && link_.read(reg::kTurntableHandshake, 2)) {
        const int32_t first = link_.value(1);
        if (first == 0 || first == 1) {
            // The two words go together: a second one out of range keeps both.
            if (const auto second = tryInt16(link_.value(2))) {
                t_.unitHandshakeFlags[1] = int16_t(first);
                t_.unitHandshakeFlags[2] = *second;
            } else {
                qCWarning(lcMachine) << "D1282 out of range:" << link_.value(2);
            }
        }
    }

    // Stop input.
    if (t_.machineStopped == 0 && stopPollSetting == 999 && link_.read(reg::kStopInput, 1) && link_.value(1) == 1) {
        t_.machineStopped = 1;
        t_.stopReason = 2;
        qCInfo(lcMachine) << "machine stopped by the PLC stop input";
    }

    // Station pause words: the cell is emptied before the write.
    for (int s = 1; s <= 2; ++s) {
        if (t_.plcAuxMailbox[s] >= 0) {
            const int16_t v = t_.plcAuxMailbox[s];
            t_.plcAuxMailbox[s] = kEmpty;
            link_.write(s == 1 ? reg::kPauseStation1 : reg::kPauseStation2, {v});
        }
    }

    // Warning input; a failed read keeps the last state.
    if ((t_.plcD1000State == -9999 || t_.plcD1000State == -8888) && link_.read(reg::kWarningInput, 1))
        t_.plcD1000State = link_.value(1) == 1 ? -9999 : -8888;

    // Hand handshake word.
    if (t_.plcStatusD310 == -9) link_.write(reg::kHandHandshake, {1});
    if (link_.read(reg::kHandHandshake, 1)) t_.plcStatusD310 = link_.value(1);

    sendSignalTriples();

    for (int k = 1; k <= 3; ++k) {
        if (t_.plcWriteMailbox[k] >= 0) {
            link_.write(reg::mailboxWord(k), {t_.plcWriteMailbox[k]});
            t_.plcWriteMailbox[k] = kEmpty;
        }
    }

    // Fast stirring ends after its duration in minutes.
    if (t_.fastStirTimer[fastStir::kStartedAt] > 0) {
        const float elapsed = elapsedSince(t_.fastStirTimer[fastStir::kStartedAt], clock_.secondsSinceMidnight());
        if (elapsed / 60.0f > t_.fastStirTimer[fastStir::kMinutes]) {
            t_.plcWriteMailbox[plcWord::kFastStir] = 0;
            t_.fastStirTimer[fastStir::kStartedAt] = 0;
        }
    }
    if (t_.plcWriteMailbox[plcWord::kFastStir] >= 0) {
        link_.write(reg::kFastStirWord, {t_.plcWriteMailbox[plcWord::kFastStir]});
        t_.plcWriteMailbox[plcWord::kFastStir] = kEmpty;
    }

    if (t_.plcWriteMailbox[plcWord::kStirTime] >= 0) {
        link_.write(reg::kStirTimes, {int32_t(t_.plcWriteMailbox[plcWord::kStirTime]) * 10, int32_t(t_.plcWriteMailbox[plcWord::kStirPause]) * 10});
        t_.plcWriteMailbox[plcWord::kStirTime] = kEmpty;
    }
    if (t_.plcWriteMailbox[plcWord::kStirSpeed] > 0) {
        link_.write(reg::kStirSpeeds,
                    {t_.plcWriteMailbox[plcWord::kStirSpeed], t_.plcWriteMailbox[plcWord::kFastStirSpeed], int32_t(t_.plcWriteMailbox[plcWord::kStirAcceleration]) * 100});
        t_.plcWriteMailbox[plcWord::kStirSpeed] = kEmpty;
    }
}

void MachineCycle::sendSignalTriples() {
    for (int k = 1; k <= 3; ++k) {
        const int c = 3 * (k - 1) + triple::kFirst;
        if (t_.plcTripleRequests[c] < 0) continue;
        const auto a = tryInt32(double(t_.plcTripleRequests[c] * 10.0f));
        const auto b = tryInt32(double(t_.plcTripleRequests[c + 1] * 10.0f));
        const auto d = tryInt32(double(t_.plcTripleRequests[c + 2] * 10.0f));
        if (a && b && d)
            link_.write(reg::signalTriple(k), {*a, *b, *d});
        else
            qCWarning(lcMachine) << "signal triple" << k << "dropped: value out of range";
        t_.plcTripleRequests[c] = -1;
    }
}

void MachineCycle::adlc7b() {
    t_.outputCount = kOutputs;
    for (int i = 1; i <= kOutputs; ++i) {
        float& onTime = t_.outputTimers[i];
        float& start = t_.outputTimers[kOutputs + i];
        const int tied = kOutputKinds[i].balance;

        if (start > 0) {
            const float elapsed = elapsedSince(start, clock_.secondsSinceMidnight());
            if (elapsed > onTime + kOutputGrace) {
                start = 0;
                onTime = 0;
                if (tied) resetBalanceReadings(t_, tied);
            }
        }

        if (onTime != 0 && start == 0) {
            if (onTime < 0) onTime = 0;
            const auto sent = tryInt32(double(onTime * float(kOutputKinds[i].scale)));
            if (!sent) {
                qCWarning(lcMachine) << "output" << i << "request dropped: on-time" << onTime << "out of range";
                onTime = 0;
                continue;
            }
            link_.write(reg::outputOnTime(i), {*sent});
            start = clock_.secondsSinceMidnight() + 0.0001f;
            if (tied) resetBalanceReadings(t_, tied);
        }
    }
}

}  // namespace qv
