/*
 * Simulates liquid running from bottles through head valves into cups. A write to an on-time
 * register reaches openValve() or closeValve(), which start or shorten a shot; advanceTo() then
 * moves all shots to a given time. Shot::out() and Shot::in() give the planned totals since the
 * start, and advanceHead() books only the difference from what is already done, so the result does
 * not hang on adding up small flow steps. Time only moves forward, and writes bring the liquid up
 * to date before they change a valve.
 */
#include "sim/LiquidModel.h"

#include "plc/RegisterMap.h"
#include "sim/PlcSimulator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

// Output number of each head's valve; entry 0 is a filler because heads count from 1. Head 3 hangs
// on output 5, while outputs 3 and 4 belong to no head.
constexpr int kHeadValves[LiquidModel::kHeads + 1] = {0, 1, 2, 5, 6};
constexpr double kDripLengths = 10;  // drip time constants after which a shot is over
// Spilt grams below this are the far tail of a drip (a cup that leaves a
// second after the valve closed misses a ten-thousandth of a gram): counted,
// not a fault of the machine's handling.
constexpr double kReportedSpill = 0.001;

}  // namespace

int LiquidModel::headValve(int head) {
    if (head < 1 || head > kHeads) throw std::out_of_range("no such head");
    return kHeadValves[head];
}

int LiquidModel::headOfOutput(int output) {
    for (int h = 1; h <= kHeads; ++h)
        if (kHeadValves[h] == output) return h;
    return 0;
}

// Head valves are timed in milliseconds, other outputs in hundredths of a second: a value of 1500
// means 1.5 s on output 1 but 15 s on output 3.
double LiquidModel::secondsPerUnit(int output) { return headOfOutput(output) ? 0.001 : 0.01; }

LiquidModel::Head& LiquidModel::head_(int h) {
    if (h < 1 || h > kHeads) throw std::out_of_range("no such head");
    return heads_[size_t(h)];
}

const LiquidModel::Head& LiquidModel::head_(int h) const {
    if (h < 1 || h > kHeads) throw std::out_of_range("no such head");
    return heads_[size_t(h)];
}

// Grams that should have left the bottle s seconds after the start. Nothing flows during the dead
// time, and the drip leaves in one lump at closing. With 2 g/s, 0.05 s dead, 1.05 s open and 0.1 g
// drip, the total is 1.0 g at 0.55 s and 2.1 g from 1.05 s on.
double LiquidModel::Shot::out(double s) const {
    if (openSeconds <= dead || s <= dead) return 0;
    const double main = flow * (std::min(s, openSeconds) - dead);
    return s >= openSeconds ? main + drip : main;
}

// Grams that should have reached the cup. It equals out() until closing, after which the drip
// arrives exponentially: in the same example 2.0 + 0.1 * 0.63 = 2.063 g after one drip time
// constant.
double LiquidModel::Shot::in(double s) const {
    if (openSeconds <= dead || s <= dead) return 0;
    const double main = flow * (std::min(s, openSeconds) - dead);
    if (s <= openSeconds) return main;
    const double tail = dripSeconds > 0 ? 1.0 - std::exp(-(s - openSeconds) / dripSeconds) : 1.0;
    return main + drip * tail;
}

bool LiquidModel::Shot::finished(double s) const { return s > openSeconds + kDripLengths * dripSeconds; }

void LiquidModel::placeBottle(int head, SimBottle bottle) {
    advanceTo(nowNs_);
    head_(head).bottle = bottle;
}

std::optional<SimBottle> LiquidModel::takeBottle(int head) {
    Head& h = head_(head);
    auto b = h.bottle;
    h.bottle.reset();
    return b;
}

const SimBottle* LiquidModel::bottleOn(int head) const {
    const Head& h = head_(head);
    return h.bottle ? &*h.bottle : nullptr;
}

SimBottle* LiquidModel::bottleOn(int head) {
    Head& h = head_(head);
    return h.bottle ? &*h.bottle : nullptr;
}

void LiquidModel::placeCup(int head, SimCup cup) { head_(head).cup = cup; }

std::optional<SimCup> LiquidModel::takeCup(int head) {
    Head& h = head_(head);
    auto c = h.cup;
    h.cup.reset();
    return c;
}

const SimCup* LiquidModel::cupUnder(int head) const {
    const Head& h = head_(head);
    return h.cup ? &*h.cup : nullptr;
}

void LiquidModel::setFlowFault(int head, FlowFault f, double slowFactor) {
    Head& h = head_(head);
    h.fault = f;
    h.slowFactor = slowFactor;
}

double LiquidModel::lastOnTime(int output) const {
    if (output < 1 || output > kOutputs) throw std::out_of_range("no such output");
    return lastOnTime_[size_t(output)];
}

bool LiquidModel::valveOpen(int head, qint64 nowNs) const { return nowNs < head_(head).valveEndNs; }

// Not a plain query: it advances the liquid to nowNs first. An earlier time than the last one
// gives the present state, so callers must ask in time order. Balances beyond the heads carry 0.
double LiquidModel::load(int balance, qint64 nowNs) {
    if (balance < 1 || balance > kHeads) return 0;
    advanceTo(nowNs);
    const Head& h = head_(balance);
    if (h.weighsBottle) return h.bottle ? h.bottle->emptyGrams + h.bottle->contentGrams : 0.0;
    return h.cup ? h.cup->tareGrams + h.cup->liquidGrams : 0.0;
}

void LiquidModel::advanceTo(qint64 nowNs) {
    // The first call only sets the clock, so the time before it is not simulated.
    if (!started_) {
        started_ = true;
        nowNs_ = nowNs;
        return;
    }
    if (nowNs <= nowNs_) return;
    nowNs_ = nowNs;
    for (int h = 1; h <= kHeads; ++h) advanceHead(h, nowNs);
}

void LiquidModel::advanceHead(int hn, qint64 nowNs) {
    Head& h = head_(hn);
    for (auto it = h.shots.begin(); it != h.shots.end();) {
        Shot& shot = *it;
        const double s = double(nowNs - shot.startNs) / 1e9;
        const double wantOut = shot.out(s) - shot.outDone;
        if (wantOut > 0) {
            const double have = h.bottle ? h.bottle->contentGrams : 0.0;
            // A bottle gives no more than it holds, and a missing bottle gives nothing; either
            // shortfall marks the shot as starved.
            const double take = std::min(wantOut, have);
            if (h.bottle) h.bottle->contentGrams -= take;
            shot.outDone += take;
            shotLog_[shot.logIndex].gramsOut += take;
            h.poured += take;
            if (take < wantOut) shot.starved = true;
        }
        const bool over = shot.finished(s);
        // No more can arrive than really left the bottle. When the shot is over, all that left is
        // counted as arrived, which closes the small tail the exponential never reaches, so grams
        // in and out agree in the end.
        const double inTarget = over ? shot.outDone : std::min(shot.in(s), shot.outDone);
        const double arrived = inTarget - shot.inDone;
        if (arrived > 0) {
            if (h.cup) {
                h.cup->liquidGrams += arrived;
            } else {
                // Compared before and after adding, so that only the crossing is reported: 0.0008
                // g plus 0.0005 g reports once, and later spills on this head just add up.
                const bool reported = h.spilled >= kReportedSpill;
                h.spilled += arrived;
                if (!reported && h.spilled >= kReportedSpill && sim_)
                    sim_->reportViolation(QStringLiteral("head %1: liquid ran with no cup under it").arg(hn));
            }
            shot.inDone = inTarget;
            shotLog_[shot.logIndex].gramsIn += arrived;
        }
        it = over ? h.shots.erase(it) : it + 1;
    }
}

void LiquidModel::openValve(int hn, double seconds) {
    Head& h = head_(hn);
    ++h.openings;
    // The PLC restarts a running output: what ran so far stays, the rest is new.
    for (Shot& shot : h.shots) {
        const double s = double(nowNs_ - shot.startNs) / 1e9;
        // Ends the older shot now, but keeps it in the list so that its drip can still fall while
        // the new one runs.
        if (s < shot.openSeconds) shot.openSeconds = std::max(s, 0.0);
    }
    h.valveEndNs = nowNs_ + qint64(seconds * 1e9);
    SimShotRecord record;
    record.head = hn;
    record.bottle = h.bottle ? h.bottle->number : 0;
    record.cupSlot = h.cup ? h.cup->slot : 0;
    record.startNs = nowNs_;
    record.openSeconds = seconds;
    shotLog_.push_back(record);
    // An opening without a bottle is still counted and logged, with bottle 0, but no liquid
    // follows.
    if (!h.bottle) return;
    Shot shot;
    shot.logIndex = shotLog_.size() - 1;
    shot.startNs = nowNs_;
    shot.openSeconds = seconds;
    shot.flow = h.bottle->flowGramsPerSecond;
    if (h.fault == FlowFault::NoFlow) shot.flow = 0;
    if (h.fault == FlowFault::SlowFlow) shot.flow *= h.slowFactor;
    shot.dead = h.bottle->deadTimeSeconds;
    // A blocked head has no drip either, whatever the bottle's own setting.
    shot.drip = shot.flow > 0 ? h.bottle->dripGrams : 0.0;
    shot.dripSeconds = h.bottle->dripSeconds;
    h.shots.push_back(shot);
}

void LiquidModel::closeValve(int hn) {
    Head& h = head_(hn);
    // An opening that has already run out is left as it is, so a late zero does not alter its
    // logged time.
    if (nowNs_ >= h.valveEndNs) return;
    for (Shot& shot : h.shots) {
        const double s = std::max(double(nowNs_ - shot.startNs) / 1e9, 0.0);
        // Shots that are only dripping are past their open time and keep it; a running one is cut
        // here, and its log entry then shows the time it really ran.
        if (s < shot.openSeconds) {
            shot.openSeconds = s;
            shotLog_[shot.logIndex].openSeconds = s;
        }
    }
    h.valveEndNs = nowNs_;
}

void LiquidModel::onWrite(PlcSimulator& sim, int firstRegister, const std::vector<int32_t>& values) {
    sim_ = &sim;
    advanceTo(sim.nowNs());
    for (size_t k = 0; k < values.size(); ++k) {
        const int d = firstRegister + 2 * int(k);
        const int first = reg::outputOnTime(1), last = reg::outputOnTime(kOutputs);
        // Values lie two registers apart, so only even offsets in the on-time block count: offset
        // 4 is output 3.
        if (d < first || d > last || (d - first) % 2) continue;
        const int output = (d - first) / 2 + 1;
        const double seconds = std::max<int32_t>(values[k], 0) * secondsPerUnit(output);
        lastOnTime_[size_t(output)] = seconds;
        // A zero or negative time closes the head's valve. For outputs without a head only the
        // on-time is remembered.
        if (const int h = headOfOutput(output); h && seconds > 0) openValve(h, seconds);
        else if (h) closeValve(h);
    }
}

void LiquidModel::step(PlcSimulator& sim, qint64 nowNs) {
    sim_ = &sim;
    advanceTo(nowNs);
}

}  // namespace qv
