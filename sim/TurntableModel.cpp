/*
 * Tracks the cups of two turntables and meters timed water into them. A cup is held either in
 * cups_, on its place, or by the liquid model while it sits under a head, and seat and unseat hand
 * it between the two. Move events from the units drive that exchange, while register writes open
 * and close the water valves. Water is settled afterwards by pour, so pour has to run before a
 * valve, a moving flag or a table's cups change; otherwise the elapsed water is booked to the
 * wrong place.
 */
#include "sim/TurntableModel.h"

#include "plc/RegisterMap.h"
#include "sim/PlcSimulator.h"
#include "sim/UnitModel.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
// The second +16 is needed because % keeps the sign in C++: wrap(0) gives (-1 + 16) % 16 + 1 = 16,
// and wrap(17) gives 1.
int wrap(int m) { return ((m - 1) % 16 + 16) % 16 + 1; }
}  // namespace

TurntableModel::TurntableModel(std::shared_ptr<UnitModel> units, std::shared_ptr<LiquidModel> liquid, Geometry g)
    : units_(std::move(units)), liquid_(std::move(liquid)), g_(g) {
    flow_[1] = flow_[2] = g_.waterGramsPerSecond;
    // The listener holds a bare this and is not taken off again, so this model has to outlive the
    // units' later moves.
    units_->onEvent([this](const UnitModel::Event& e) {
        if (e.unit != 1 && e.unit != 2) return;
        const int s = e.unit;
        // The water runs into the cup that stood under the nozzle until now.
        pour(s, now());
        if (e.kind == UnitModel::Event::Kind::Started) {
            // pour has just closed a valve whose time was up, so an expired on-time does not count
            // as a violation here.
            const bool headOpen = liquid_->valveOpen(head(s, FirstHead), now()) || liquid_->valveOpen(head(s, SecondHead), now());
            if ((headOpen || valves_[size_t(s)].open) && sim_)
                sim_->reportViolation(QStringLiteral("turntable %1 turned with %2 valve open")
                                          .arg(s)
                                          .arg(valves_[size_t(s)].open ? QStringLiteral("its water") : QStringLiteral("a head's")));
            moving_[size_t(s)] = true;
            unseat(s);
        } else {
            // The pour above still saw moving_ set, so water that ran during the turn was booked
            // as spilled.
            moving_[size_t(s)] = false;
            seat(s);
        }
    });
}

// Before the first write or step there is no simulator to ask, and the time is 0.
qint64 TurntableModel::now() const { return sim_ ? sim_->nowNs() : lastNs_; }

void TurntableModel::setWaterFlow(int station, double gramsPerSecond) {
    // The new flow also applies to time that has not been poured yet. Zero, negative and NaN flows
    // become 0.
    flow_[size_t(station == 2 ? 2 : 1)] = gramsPerSecond > 0 ? gramsPerSecond : 0.0;
}

void TurntableModel::pour(int station, qint64 nowNs) {
    WaterValve& v = valves_[size_t(station)];
    if (!v.open) return;
    // The end time caps the span, so a late call does not pour too much: from 1.0 s to 1.5 s at
    // 5.8 g/s gives 2.9 g.
    const qint64 to = std::min(nowNs, v.endNs);
    if (to > v.pouredToNs) {
        const double grams = double(to - v.pouredToNs) / 1e9 * flow_[size_t(station)];
        const int slot = moving_[size_t(station)] ? 0 : slotAt(units_->count(station), Nozzle);
        // Entry 0 is never filled and stands for "no cup"; place 3 of station 2 is entry 19.
        auto& cup = cups_[size_t(slot ? slot + (station - 1) * 16 : 0)];
        SimWaterRecord& r = waterLog_[v.logIndex];
        if (slot && cup) {
            cup->liquidGrams += grams;
            cup->waterGrams += grams;
        } else {
            spilled_[size_t(station)] += grams;
            r.spilledGrams += grams;
        }
        r.grams += grams;
        r.openSeconds = double(to - r.startNs) / 1e9;
        v.pouredToNs = to;
    }
    if (nowNs >= v.endNs) v.open = false;
}

void TurntableModel::step(PlcSimulator& sim, qint64 nowNs) {
    sim_ = &sim;
    lastNs_ = nowNs;
    for (int s = 1; s <= 2; ++s) pour(s, nowNs);
}

double TurntableModel::stepsFor(int slot, Place place) const {
    const int offset = place == SecondHead ? g_.head2Offset : place == Nozzle ? g_.nozzleOffset : 0;
    // Inverse of slotAt: place 10 under the nozzle with offset 8 is wrap(18) = 2, so 200 steps at
    // 100 per place.
    return wrap(slot + offset) * g_.stepsPerSlot;
}

int TurntableModel::slotAt(double count, Place place) const {
    const double m = count / g_.stepsPerSlot;
    const double whole = std::round(m);
    // Two steps off a place still count as on it: 901 rounds to 9, while 903 is between places and
    // gives 0.
    if (std::fabs(m - whole) * g_.stepsPerSlot > 2) return 0;
    const int offset = place == SecondHead ? g_.head2Offset : place == Nozzle ? g_.nozzleOffset : 0;
    return wrap(int(whole) - offset);
}

void TurntableModel::setCup(int cupSlot, SimCup cup) {
    if (cupSlot < 1 || cupSlot > 32) return;
    cup.slot = cupSlot;
    const int station = cupSlot <= 16 ? 1 : 2;
    // Seated cups come back first, or the old cup would later be written over the new one.
    unseat(station);
    cups_[size_t(cupSlot)] = cup;
    if (!moving_[size_t(station)]) seat(station);
}

double TurntableModel::cupWater(int cupSlot) const {
    if (cupSlot < 1 || cupSlot > 32) return 0;
    // A seated cup has left cups_, so its amounts have to come from the liquid model.
    for (int h = 1; h <= 4; ++h)
        if (seated_[size_t(h)] == cupSlot) return liquid_->cupUnder(h) ? liquid_->cupUnder(h)->waterGrams : 0.0;
    return cups_[size_t(cupSlot)] ? cups_[size_t(cupSlot)]->waterGrams : 0.0;
}

double TurntableModel::cupGrams(int cupSlot) const {
    if (cupSlot < 1 || cupSlot > 32) return 0;
    for (int h = 1; h <= 4; ++h)
        if (seated_[size_t(h)] == cupSlot) return liquid_->cupUnder(h) ? liquid_->cupUnder(h)->liquidGrams : 0.0;
    return cups_[size_t(cupSlot)] ? cups_[size_t(cupSlot)]->liquidGrams : 0.0;
}

void TurntableModel::unseat(int station) {
    for (Place p : {FirstHead, SecondHead}) {
        const int h = head(station, p);
        // A cup under a head without a recorded seat is taken away but put on no place.
        if (auto cup = liquid_->takeCup(h); cup && seated_[size_t(h)] > 0) cups_[size_t(seated_[size_t(h)])] = *cup;
        seated_[size_t(h)] = 0;
    }
}

void TurntableModel::seat(int station) {
    const double count = units_->count(station);
    for (Place p : {FirstHead, SecondHead}) {
        const int h = head(station, p);
        // Station 2 at count 500 puts place 5 (cup 21) under head 3 and place 1 (cup 17) under
        // head 4.
        const int slot = slotAt(count, p);
        const int cupSlot = slot ? slot + (station - 1) * 16 : 0;
        if (!slot || !cups_[size_t(cupSlot)]) continue;
        liquid_->placeCup(h, *cups_[size_t(cupSlot)]);
        cups_[size_t(cupSlot)].reset();
        seated_[size_t(h)] = cupSlot;
    }
}

void TurntableModel::onWrite(PlcSimulator& sim, int firstRegister, const std::vector<int32_t>& values) {
    sim_ = &sim;
    const qint64 t = sim.nowNs();
    for (size_t k = 0; k < values.size(); ++k) {
        // Items are 32 bits wide and take two registers, so one write may cover both valves.
        const int d = firstRegister + 2 * int(k);
        for (int station = 1; station <= 2; ++station) {
            const int output = 8 + station;
            if (d != reg::outputOnTime(output)) continue;
            WaterValve& v = valves_[size_t(station)];
            // Pouring first books the old opening's water and closes it if it has run out, so it
            // is not marked as closed early.
            pour(station, t);
            const double seconds = std::max<int32_t>(values[k], 0) * LiquidModel::secondsPerUnit(output);
            if (v.open) {
                // Closed, or restarted: what ran so far stays.
                waterLog_[v.logIndex].closedEarly = true;
                v.open = false;
            }
            if (seconds <= 0) continue;
            lastWater_[size_t(station)] = seconds;
            SimWaterRecord r;
            r.station = station;
            r.startNs = t;
            r.askedSeconds = seconds;
            waterLog_.push_back(r);
            v.open = true;
            v.pouredToNs = t;
            v.endNs = t + qint64(seconds * 1e9);
            // An index stays valid when the log grows; a pointer to the record would not.
            v.logIndex = waterLog_.size() - 1;
        }
    }
}

}  // namespace qv
