/*
 * Simulates six stepper units whose moves are worked out from their start time. A move block fixes
 * in advance how far the unit will get and what will stop it; later steps turn the elapsed time
 * into a position and end the move at that limit. Listeners hear of a start during the write and
 * of an end during a step or a clearing write. The status registers are refreshed after writes and
 * steps and before reads, but positions advance in step alone, so a read shows the state of the
 * last step.
 */
#include "sim/UnitModel.h"

#include "plc/RegisterMap.h"
#include "sim/PlcSimulator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

int turntableHandshake(int u) { return u == 1 ? reg::kTurntableHandshake : reg::kTurntableHandshake2; }

// Steps covered t seconds into a trapezoid move of n steps at top speed v
// with ramp time r (a triangle when the ramps alone would cover more).
double covered(double n, double v, double r, double t) {
    // For n = 3000, v = 1000 and r = 1 the ramps cover 500 each and the cruise lasts 2 s, 4 s in
    // all; at t = 2 the unit has covered 500 + 1000 = 1500.
    if (t <= 0) return 0;
    // Without a ramp the acceleration below would divide by zero, so the unit runs at constant
    // speed.
    if (r <= 0) return std::min(n, v * t);
    const double a = v / r;
    double ta = r, vp = v;
    // Both ramps together cover v * r. With n = 250, v = 1000 and r = 1 the peak is only
    // sqrt(250000) = 500, reached after 0.5 s, and there is no cruise.
    if (n < v * r) {
        vp = std::sqrt(a * n);
        ta = vp / a;
    }
    const double ramp = 0.5 * a * ta * ta;
    const double cruise = (n - 2 * ramp) / vp;
    const double total = 2 * ta + cruise;
    if (t >= total) return n;
    if (t <= ta) return 0.5 * a * t * t;
    if (t <= ta + cruise) return ramp + vp * (t - ta);
    // The falling ramp mirrors the rising one, so it is measured back from the end: 0.5 s before
    // it, 125 steps are left in the 3000-step move.
    const double left = total - t;
    return n - 0.5 * a * left * left;
}

}  // namespace

const char* UnitModel::causeName(StopCause c) {
    switch (c) {
    case UnitModel::StopCause::None: return "none";
    case UnitModel::StopCause::Completed: return "completed";
    case UnitModel::StopCause::ReferencePoint: return "reference point";
    case UnitModel::StopCause::EndStop: return "end stop";
    case UnitModel::StopCause::Stall: return "stall";
    case UnitModel::StopCause::Cleared: return "cleared";
    }
    return "?";
}

UnitModel::UnitModel(MachineProfile profile) : profile_(profile) {
    // The hands need room above their flag, beyond the default end of -300: with overBand 2000 the
    // end lies at -3000.
    for (int u = 5; u <= kUnits; ++u) axes_[size_t(u)].minPosition = -(overBand_ + 1000);
}

UnitModel::Axis& UnitModel::axis(int u) {
    // Units count from 1 and entry 0 of axes_ is unused, so 0 is refused like any number above 6.
    if (u < 1 || u > kUnits) throw std::out_of_range("no such unit");
    return axes_[size_t(u)];
}

const UnitModel::Axis& UnitModel::axis(int u) const {
    if (u < 1 || u > kUnits) throw std::out_of_range("no such unit");
    return axes_[size_t(u)];
}

void UnitModel::setEnds(int u, double minPosition, double maxPosition) {
    axis(u).minPosition = minPosition;
    axis(u).maxPosition = maxPosition;
}

void UnitModel::setPosition(int u, double position) {
    Axis& a = axis(u);
    a.position = position;
    // A move dropped here sends no Ended event, and the travelled value stays as it was.
    a.move.reset();
}

double UnitModel::position(int u) const { return axis(u).position; }

void UnitModel::setHandBands(double upperBand, double overBand) {
    // The end stops do not follow the bands; setEnds moves them.
    upperBand_ = upperBand;
    overBand_ = overBand;
}

bool UnitModel::moving(int u) const { return axis(u).move.has_value(); }

int UnitModel::busyFlag(int u) const {
    const Axis& a = axis(u);
    if (a.forcedBusy) return *a.forcedBusy;
    return a.move ? 1 : 0;
}

int32_t UnitModel::travelled(int u) const {
    const Axis& a = axis(u);
    if (a.quiet) return 0;
    // The small addition keeps a rounding error from costing a step: 499.9999999999 reads as 500.
    return int32_t(std::floor(a.travelled + 1e-9));
}

bool UnitModel::sensorOn(int u, double s) const {
    if (axis(u).broken) return false;
    if (!isHand(u) || !coordinatedHands()) return s <= 0;
    return s >= -overBand_ && s <= 0;
}

int UnitModel::plcState(int u) const {
    const Axis& a = axis(u);
    if (a.forcedState) return *a.forcedState;
    const double s = a.position;
    if (isTurntable(u)) return 1;
    const bool on = sensorOn(u, s);
    if (!isHand(u)) return on ? 0 : 1;
    if (!coordinatedHands()) return on ? 0 : (s <= upperBand_ ? 2 : 1);
    // This test comes before reference mode because a hand above its flag reports 2 in both modes.
    // As an example of the later cases, a found hand at 500 with upperBand 1000 gives 1 with five
    // units and 0 in the other coordinated builds.
    if (s < -overBand_) return 2;
    if (handshake_ == 0 && !a.found) return on ? 0 : 1;
    if (profile_ == MachineProfile::FiveUnits) return on ? 0 : (s <= upperBand_ ? 1 : 3);
    return s <= upperBand_ ? 0 : 1;
}

// The stall waits for a block that can run; a rejected block does not use it up.
void UnitModel::stallNextMove(int u, double steps) { axis(u).stallAfter = steps; }
void UnitModel::breakReferencePoint(int u, bool broken) { axis(u).broken = broken; }
void UnitModel::forcePlcState(int u, std::optional<int> state) { axis(u).forcedState = state; }
void UnitModel::forceBusyFlag(int u, std::optional<int> busy) { axis(u).forcedBusy = busy; }

void UnitModel::notify(const Event& e) {
    // Listeners run inside the call, in order of registration, and must not register another one
    // from there, since that could invalidate this loop.
    for (auto& f : listeners_) f(e);
}

void UnitModel::onWrite(PlcSimulator& sim, int firstRegister, const std::vector<int32_t>& values) {
    if (firstRegister == reg::kHandHandshake && !values.empty()) {
        handshake_ = values[0];
        // Reference mode: the hands must see their flag again.
        if (handshake_ == 0)
            for (int u = 5; u <= kUnits; ++u) axes_[size_t(u)].found = sensorOn(u, axes_[size_t(u)].position);
    }
    for (int u : {1, 2})
        if (firstRegister == turntableHandshake(u) && !values.empty() && values[0] == 1) confirmReference(sim, u);
    for (int u = 1; u <= kUnits; ++u) {
        // A block counts only if the write starts exactly at its first register and holds all its
        // items.
        if (firstRegister != reg::unitMoveBlock(u) || values.size() < size_t(reg::kUnitMoveItems)) continue;
        const bool clear =
            std::all_of(values.begin(), values.begin() + reg::kUnitMoveItems, [](int32_t v) { return v == 0; });
        Axis& a = axis(u);
        if (clear) {
            if (a.move) {
                // The copy is needed because the reset destroys the move whose direction the event
                // reports.
                const Move m = *a.move;
                a.move.reset();
                notify({Event::Kind::Ended, u, a.position, m.direction, a.travelled, StopCause::Cleared});
            }
            a.travelled = 0;
        } else {
            startMove(sim, u, values);
        }
    }
    refreshRegisters(sim);
}

void UnitModel::confirmReference(PlcSimulator& sim, int u) {
    Axis& a = axis(u);
    // One homing is judged once; a repeated confirmation, or one without a homing, has no effect.
    if (!a.homing) return;
    a.homing = false;
    if (a.move)
        sim.reportViolation(QStringLiteral("turntable %1: reference confirmed while it turns").arg(u));
    else if (std::fabs(a.position) > 0.5)
        sim.reportViolation(QStringLiteral("turntable %1: reference confirmed %2 steps off its mark").arg(u).arg(a.position));
}

void UnitModel::startMove(PlcSimulator& sim, int u, const std::vector<int32_t>& block) {
    Axis& a = axis(u);
    const int direction = block[0];
    const double speed = block[1], distance = block[2], ramp = block[3] / 100.0;
    // The old move goes before the block is checked, so a rejected block also leaves the unit
    // standing. No Ended event is sent for it.
    a.move.reset();
    a.travelled = 0;
    // The handshake word is read at the start, so a change during the move does not alter how its
    // travel is reported.
    a.quiet = isTurntable(u) && sim.item(turntableHandshake(u)) == 0;
    if (a.quiet) a.homing = true;
    if ((direction != 1 && direction != 2) || speed <= 0 || distance <= 0 || ramp < 0) {
        sim.reportViolation(QStringLiteral("unit %1: move block %2, %3, %4, %5 cannot run")
                                .arg(u)
                                .arg(block[0])
                                .arg(block[1])
                                .arg(block[2])
                                .arg(block[3]));
        return;
    }
    ++a.moves;
    Move m;
    m.direction = direction;
    m.speed = speed;
    m.distance = distance;
    m.rampS = ramp;
    m.startNs = sim.nowNs();
    m.start = a.position;
    m.limit = distance;
    m.cause = StopCause::Completed;
    auto limitTo = [&](double steps, StopCause cause) {
        steps = std::max(steps, 0.0);
        // The nearest stop wins, and on a tie the earlier one keeps its cause. From 1200 in
        // direction 2 with distance 2000, the reference at 1200 steps beats the end stop at 1500.
        if (steps < m.limit) {
            m.limit = steps;
            m.cause = cause;
        }
    };
    if (a.stallAfter) {
        limitTo(*a.stallAfter, StopCause::Stall);
        a.stallAfter.reset();
    }
    const double s = a.position;
    if (!a.broken) {
        if (!isHand(u) || !coordinatedHands()) {
            // A unit standing on its switch (0 and below) is at its reference already.
            if (direction == 2) limitTo(std::max(s, 0.0), StopCause::ReferencePoint);
        } else if (handshake_ == 0) {
            // A hand already inside the flag gets no reference limit. From -2500 in direction 1,
            // with overBand 2000, it stops after 500 steps.
            if (direction == 2 && s > 0) limitTo(s, StopCause::ReferencePoint);
            if (direction == 1 && s < -overBand_) limitTo(-overBand_ - s, StopCause::ReferencePoint);
        }
    }
    limitTo(direction == 2 ? s - a.minPosition : a.maxPosition - s, StopCause::EndStop);
    // The move is stored before the event so that listeners already see the unit moving.
    a.move = m;
    notify({Event::Kind::Started, u, s, direction, distance, StopCause::None});
}

void UnitModel::advance(PlcSimulator& sim, qint64 nowNs) {
    for (int u = 1; u <= kUnits; ++u) {
        Axis& a = axes_[size_t(u)];
        if (a.move) {
            const Move& m = *a.move;
            // The speed curve follows the requested distance, not the limit, so a unit cut short
            // stops without ramping down. Counting from the start time keeps step lengths from
            // adding up errors.
            const double d = covered(m.distance, m.speed, m.rampS, double(nowNs - m.startNs) / 1e9);
            const double sign = m.direction == 1 ? 1.0 : -1.0;
            if (d >= m.limit) {
                a.position = m.start + sign * m.limit;
                a.travelled = m.limit;
                // m refers into a.move and is gone after the reset. Position and move are updated
                // before the event because listeners read the final count from it.
                const Move done = m;
                a.move.reset();
                if (done.cause == StopCause::EndStop)
                    sim.reportViolation(QStringLiteral("unit %1 ran into its end stop at %2").arg(u).arg(a.position));
                notify({Event::Kind::Ended, u, a.position, done.direction, a.travelled, done.cause});
            } else {
                a.position = m.start + sign * d;
                a.travelled = d;
            }
        }
        // Once set, the flag stays found until 0 is written to the handshake again.
        if (isHand(u) && coordinatedHands() && handshake_ == 0 && sensorOn(u, a.position)) a.found = true;
    }
}

void UnitModel::refreshRegisters(PlcSimulator& sim) {
    for (int u = 1; u <= kUnits; ++u) {
        const int d = reg::unitStatus(u);
        sim.setItem(d, busyFlag(u));
        sim.setItem(d + 2, plcState(u));
        sim.setItem(d + 4, travelled(u));
    }
}

void UnitModel::beforeRead(PlcSimulator& sim, int, int) { refreshRegisters(sim); }

void UnitModel::step(PlcSimulator& sim, qint64 nowNs) {
    // Advancing first lets the registers show the end of a move in the same step.
    advance(sim, nowNs);
    refreshRegisters(sim);
}

}  // namespace qv
