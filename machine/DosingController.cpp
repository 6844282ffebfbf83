/*
 * Doses by weight in repeated shots, moving a channel at most one step per z9bbb call. A step
 * validates the request row, works out the valve's flow, then either fires the first shot or
 * measures the last one and ends the dose or fires again. Progress is kept in the request row and
 * the per-channel arrays, so a wait is simply a return that the next call takes up again. fire
 * hands an open time to the output timers and resets the balance's readings, so the next shot is
 * planned from samples taken after it.
 */
#include "machine/DosingController.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "store/MachineTables.h"

#include <cmath>

namespace qv {

namespace {

constexpr int kOutputs = 13;
constexpr int kBottles = 190;

// A cell that must hold a whole number in [lo, hi].
bool wholeIn(float v, int lo, int hi, int& out) {
    if (!std::isfinite(v)) return false;
    const float r = std::nearbyint(v);
    // Table indexes arrive as floats: 3.0 passes as 3, while 3.5 is refused rather than rounded to
    // a neighbouring row.
    if (r != v || r < float(lo) || r > float(hi)) return false;
    out = int(r);
    return true;
}

// Seconds since midnight restart at 0, so a negative difference means midnight lay between: 10 -
// 86395 gives -86385, wrapped to 15 s.
float wrapped(float d) { return d < 0 ? d + 86400.0f : d; }

}  // namespace

DosingController::DosingController(MachineTables& tables, const Clock& clock, const float& dosingTimeStep)
    : t_(tables), clock_(clock), dosingTimeStep_(dosingTimeStep) {}

float& DosingController::cell(int ch, int k) { return t_.doseCell(ch, k); }

void DosingController::z9bbb(int16_t ch) {
    if (ch < 1 || ch > kChannels) return;
    const float now = clock_.secondsSinceMidnight();
    const float e = wrapped(now - cell(ch, dose::kStepTime));
    if (cell(ch, dose::kFlag) == 0) return;
    if (cell(ch, dose::kFlag) == kCancelFlag) return endCancelled(ch, now);

    Request r;
    if (!checkRequest(ch, r)) {
        // Only a running request is ended; a held one waits for its requester.
        if (cell(ch, dose::kFlag) == 1.0f) {
            t_.channelErrorValue[ch] = 0;
            if (cell(ch, dose::kDispensed) < 0 || !std::isfinite(cell(ch, dose::kDispensed)))
                cell(ch, dose::kDispensed) = 0;
            end(ch, kInvalidRequest);
        }
        return;
    }

    // Runs for a held request too, because flowOf also copies the bottle's calibration into the
    // valve's row.
    const float flow = flowOf(ch, r);
    const float allowance = ch <= 4 ? kAllowance : kAllowance5;

    if (!(cell(ch, dose::kFlag) == 1.0f && e > kMinStepGap)) return;

    // A shot count of 0 selects the first shot. Ending a dose leaves the count as it is, so a new
    // request must come with 0.
    if (cell(ch, dose::kShots) == 0)
        startPhase(ch, r, now, flow);
    else if (cell(ch, dose::kShots) > 0)
        measure(ch, r, now, e, flow, allowance);
}

bool DosingController::checkRequest(int ch, Request& r) {
    const float valve = cell(ch, dose::kValve);
    const float balance = cell(ch, dose::kBalance);
    const float bottle = cell(ch, dose::kBottle);
    const float target = cell(ch, dose::kTarget);
    bool ok = wholeIn(valve, 1, kOutputs, r.valve) && wholeIn(balance, 1, 6, r.balance);
    // Channel 5 has no bottle check; r.bottle stays 0 and flowOf looks up no bottle calibration
    // for it.
    if (ok && ch <= 4) ok = wholeIn(bottle, 0, kBottles, r.bottle);
    // Nothing to dose (or an endless dose): no shot may go out for it. A held
    // request only refreshes the valve calibration and may wait for its target.
    const bool running = cell(ch, dose::kFlag) == 1.0f;
    if (ok && running) ok = std::isfinite(target) && target > 0;
    if (!ok && running)
        qCWarning(lcMachine) << "dosing channel" << ch << "request refused: valve" << valve << "balance" << balance
                             << "bottle" << bottle << "target" << target << "g";
    return ok;
}

float DosingController::flowOf(int ch, const Request& r) {
    // Each valve owns six cells: valve 3 starts at 12, with its seconds in cell 13 and its grams
    // in cell 14. Zero seconds give infinity or NaN, which the test below turns into the default
    // of 5.8 g/s.
    const int row = (r.valve - 1) * 6;
    if (ch <= 4) {
        t_.valveCalibration[row + 2] = t_.bottleCalGrams[r.bottle];
        t_.valveCalibration[row + 1] = float(t_.bottleCalSeconds[r.bottle]);
    }
    const float flow = t_.valveCalibration[row + 2] / t_.valveCalibration[row + 1];
    if (flow > 0 && std::isfinite(flow)) {
        flowFallbackLogged_[ch] = 0;
        return flow;
    }
    // A flow of nothing would plan endless or negative open times.
    if (!flowFallbackLogged_[ch]) {
        qCWarning(lcMachine) << "dosing channel" << ch << "valve" << r.valve << "bottle" << r.bottle
                             << ": no usable flow (" << t_.valveCalibration[row + 2] << "g in"
                             << t_.valveCalibration[row + 1] << "s ), dosing with" << kDefaultCalGrams << "g in"
                             << kDefaultCalSeconds << "s";
        flowFallbackLogged_[ch] = 1;
    }
    return kDefaultCalGrams / kDefaultCalSeconds;
}

bool DosingController::outputBusy(int valve) const {
    // Running (start time stamped, until its on-time plus the margin has
    // passed), or an on-time written by someone else that has not gone out yet.
    return t_.outputTimers[t_.outputCount + valve] > 0 || t_.outputTimers[valve] != 0;
}

// Repeats until the balance is stable and the valve idle, so the start reading is the one in force
// when the first shot goes out. The time limit counts only from that shot.
void DosingController::startPhase(int ch, const Request& r, float now, float flow) {
    extraOpenTime[ch] = 0;
    t_.channelUseFlags[ch] = 1;
    cell(ch, dose::kStartReading) = t_.balanceCell(r.balance, balance::kReading);
    lowFlowCount[ch] = 0;

    if (t_.balanceCell(r.balance, balance::kStatus) == balance::kUnstable) {
        if (unstableSince[ch] == 0) unstableSince[ch] = now;
        return;
    }
    // A shot written while the valve still runs would never go out.
    if (outputBusy(r.valve)) return;

    unstableSince[ch] = 0;
    cell(ch, dose::kReadingBeforeShot) = 0;
    cell(ch, dose::kReferenceAmount) = 0;
    cell(ch, dose::kReferenceOpenTime) = 0;
    cell(ch, dose::kLastShotOpenTime) = 0;
    cell(ch, dose::kStartTime) = now;
    // A 10 g target plans 8.5 g, about 1.47 s at 5.8 g/s; the rest is left to shots corrected by
    // measurement.
    const float plan = kFirstShare * cell(ch, dose::kTarget);
    fire(ch, r, now, plan, plan / flow, flow);
}

void DosingController::measure(int ch, const Request& r, float now, float e, float flow, float allowance) {
    const float reading = t_.balanceCell(r.balance, balance::kReading);
    float lastShot;
    // With flag 1 the reading falls as liquid is dosed. Both amounts are computed before the waits
    // below, so kDispensed follows the dose while the valve is open.
    if (t_.balanceSignFlags[ch] == 1) {
        lastShot = cell(ch, dose::kReadingBeforeShot) - reading;
        cell(ch, dose::kDispensed) = cell(ch, dose::kStartReading) - reading;
    } else {
        lastShot = reading - cell(ch, dose::kReadingBeforeShot);
        cell(ch, dose::kDispensed) = reading - cell(ch, dose::kStartReading);
    }

    if (outputBusy(r.valve)) {
        // Clearing the stamp makes the settling time count only from the closed valve.
        unstableSince[ch] = 0;
        return;
    }

    const float run = wrapped(now - cell(ch, dose::kStartTime));
    // Both limits come before the settling check, so a restless balance cannot postpone them.
    if (run > cell(ch, dose::kTimeLimit)) return end(ch, code::kTimeLimit);
    if (cell(ch, dose::kShots) > kMaxShots) return end(ch, code::kTooManyShots);

    if (t_.balanceCell(r.balance, balance::kStatus) == balance::kUnstable) {
        if (unstableSince[ch] == 0) {
            unstableSince[ch] = now;
            return;
        }
        if (wrapped(now - unstableSince[ch]) <= kSettleLimit) return;
        t_.channelErrorValue[ch] = 0;
        if (cell(ch, dose::kDispensed) < 0) cell(ch, dose::kDispensed) = 0;
        return end(ch, code::kNotSettling);
    }

    if (cell(ch, dose::kDispensed) < 0) cell(ch, dose::kDispensed) = 0;
    const float target = cell(ch, dose::kTarget);
    const float remaining = target - cell(ch, dose::kDispensed);
    if (e < kJudgeAfter) return;

    t_.channelErrorValue[ch] = 0;
    unstableSince[ch] = 0;
    const float planPrev = cell(ch, dose::kLastShotAmount);
    float tol = cell(ch, dose::kTolerance);
    // A tolerance of zero or less, or of exactly 0.02, is replaced by 0.05 g.
    if (tol <= 0 || tol == 0.02f) tol = kDefaultTolerance;
    const double left = double(target) - double(cell(ch, dose::kDispensed)) - kWeighSlack;
    const double pct = left / double(target) * 100.0;

    // A tighter tolerance still yields to the allowance: at a 50 g target with 0.03 g left,
    // channel 1 stops even with tolerance 0.01. An overdose makes left negative and ends here too.
    if (left <= tol || (pct <= kAllowanceShare && left <= allowance)) return end(ch, code::kDoseDone);

    const float ratio = lastShot / planPrev;
    const float lastOpen = cell(ch, dose::kLastShotOpenTime);

    // Two such shots in a row are retried and the third ends the dose. If 0.1 g of a planned 2 g
    // arrived in 1 s, the retry asks for 0.95 s.
    if (planPrev > kLowFlowPlan && ratio < kLowFlowRatio) {
        lowFlowCount[ch] += 1;
        if (lowFlowCount[ch] > kLowFlowShots) return end(ch, code::kTooLittle);
        // Repeat what did not arrive.
        return fire(ch, r, now, remaining, (1.0f - ratio) * lastOpen, flow);
    }
    lowFlowCount[ch] = 0;

    // The shot is measured again on each step of this wait, so liquid that arrives late can lift
    // the ratio and lead to the normal plan below. Otherwise 90 % of the remainder is planned at
    // the calibrated flow.
    if (ratio < kSlowFlowRatio && remaining > kSlowFlowRemaining) {
        if (slowFlowWaitStart[ch] == 0) {
            slowFlowWaitStart[ch] = now;
            return;
        }
        if (std::fabs(now - slowFlowWaitStart[ch]) < kSlowFlowWait) return;
        const float plan = kSlowFlowShare * remaining;
        return fire(ch, r, now, plan, plan / flow, flow);
    }

    const int row = (r.valve - 1) * 6;
    // The dead time runs linearly from cell 4 at ratio 0.4 to cell 3 at ratio 1, so 0.7 gives the
    // midpoint. Later shots of 1.5 g or less keep the value learnt before.
    if (cell(ch, dose::kShots) == 1 || lastShot > kRelearnAbove) {
        const float c3 = t_.valveCalibration[row + 3];
        const float c4 = t_.valveCalibration[row + 4];
        const float m = c4 + (c3 - c4) * (ratio - 0.4f) / 0.6f;
        // A large overshoot would extrapolate below zero; no valve opens early.
        minOpenTime[ch] = m > 0 ? m : 0.0f;
    }

    float open;
    const float minOpen = minOpenTime[ch];
    if (lastShot <= kEmptyShot) {
        // The addition grows with each empty shot: with a step of 0.05 and a last opening of 0.2
        // s, the next are 0.25 s and 0.35 s before any factor.
        extraOpenTime[ch] += dosingTimeStep_;
        open = lastOpen + extraOpenTime[ch];
    } else if (lastShot < kReferenceShot && cell(ch, dose::kReferenceAmount) != 0) {
        open = minOpen + (cell(ch, dose::kReferenceOpenTime) - minOpen) * remaining / cell(ch, dose::kReferenceAmount);
    } else {
        // Only the time beyond the dead time scales with the amount: with 0.1 s dead time, 1 g in
        // 0.5 s and 0.5 g remaining, the result is 0.3 s. This shot then becomes the reference for
        // later small ones.
        open = minOpen + (lastOpen - minOpen) * remaining / lastShot;
        cell(ch, dose::kReferenceAmount) = lastShot;
        cell(ch, dose::kReferenceOpenTime) = lastOpen;
    }
    fire(ch, r, now, remaining, open, flow);
}

void DosingController::fire(int ch, const Request& r, float now, float plan, float open, float flow) {
    slowFlowWaitStart[ch] = 0;
    // The first shot goes out unscaled. Later ones scale the plan along with the open time, so the
    // next ratio is taken against the scaled amount.
    if (cell(ch, dose::kShots) >= 1) {
        const float factor = t_.balanceCell(r.balance, balance::kCalibration);
        open *= factor;
        plan *= factor;
    }
    if (open < minOpenTime[ch]) open = minOpenTime[ch];
    cell(ch, dose::kLastShotAmount) = plan;
    cell(ch, dose::kReadingBeforeShot) = t_.balanceCell(r.balance, balance::kReading);
    // The cap follows the minimum and so overrides it: 1 g at 5.8 g/s opens for at most 0.52 s.
    if (open > kCapAbove && open > kCapFactor * plan / flow) open = kCapFactor * plan / flow;
    if (open > kLongestOpen) open = kLongestOpen;
    t_.outputTimers[r.valve] = open;
    cell(ch, dose::kLastShotOpenTime) = open;
    cell(ch, dose::kShots) += 1;
    // Samples from before the shot must not count as settled; without this reset the old weight
    // could be judged as the result.
    resetBalanceReadings(t_, r.balance);
    cell(ch, dose::kStepTime) = now;
}

void DosingController::endCancelled(int ch, float now) {
    Request r;
    float& dispensed = cell(ch, dose::kDispensed);
    if (!checkRequest(ch, r) || cell(ch, dose::kShots) <= 0) {
        // No shot went out: nothing arrived.
        if (cell(ch, dose::kShots) <= 0 || dispensed < 0 || !std::isfinite(dispensed)) dispensed = 0;
        return end(ch, code::kDoseDone);
    }
    const float reading = t_.balanceCell(r.balance, balance::kReading);
    dispensed = t_.balanceSignFlags[ch] == 1 ? cell(ch, dose::kStartReading) - reading
                                             : reading - cell(ch, dose::kStartReading);
    if (outputBusy(r.valve)) {
        unstableSince[ch] = 0;
        return;
    }
    if (t_.balanceCell(r.balance, balance::kStatus) == balance::kUnstable) {
        if (unstableSince[ch] == 0) unstableSince[ch] = now;
        // If the balance has not settled after the limit, a cancelled dose still ends as done,
        // with the weight as it stands.
        if (wrapped(now - unstableSince[ch]) <= kSettleLimit) return;
    }
    if (dispensed < 0 || !std::isfinite(dispensed)) dispensed = 0;
    end(ch, code::kDoseDone);
}

void DosingController::end(int ch, float result) {
    cell(ch, dose::kResult) = result;
    // A zero flag makes z9bbb ignore the channel until the next request; the cleared stamp keeps
    // an old wait from counting against that dose.
    cell(ch, dose::kFlag) = 0;
    unstableSince[ch] = 0;
}

}  // namespace qv
