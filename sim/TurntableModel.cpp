#include "sim/TurntableModel.h"

#include "plc/RegisterMap.h"
#include "sim/PlcSimulator.h"
#include "sim/UnitModel.h"

#include <cmath>

namespace qv {

namespace {
int wrap(int m) { return ((m - 1) % 16 + 16) % 16 + 1; }
}  // namespace

TurntableModel::TurntableModel(std::shared_ptr<UnitModel> units, std::shared_ptr<LiquidModel> liquid, Geometry g)
    : units_(std::move(units)), liquid_(std::move(liquid)), g_(g) {
    units_->onEvent([this](const UnitModel::Event& e) {
        if (e.unit != 1 && e.unit != 2) return;
        if (e.kind == UnitModel::Event::Kind::Started) {
            moving_[size_t(e.unit)] = true;
            unseat(e.unit);
        } else {
            moving_[size_t(e.unit)] = false;
            seat(e.unit);
        }
    });
}

double TurntableModel::stepsFor(int slot, Place place) const {
    const int offset = place == SecondHead ? g_.head2Offset : place == Nozzle ? g_.nozzleOffset : 0;
    return wrap(slot + offset) * g_.stepsPerSlot;
}

int TurntableModel::slotAt(double count, Place place) const {
    const double m = count / g_.stepsPerSlot;
    const double whole = std::round(m);
    if (std::fabs(m - whole) * g_.stepsPerSlot > 2) return 0;
    const int offset = place == SecondHead ? g_.head2Offset : place == Nozzle ? g_.nozzleOffset : 0;
    return wrap(int(whole) - offset);
}

void TurntableModel::setCup(int cupSlot, SimCup cup) {
    if (cupSlot < 1 || cupSlot > 32) return;
    cup.slot = cupSlot;
    const int station = cupSlot <= 16 ? 1 : 2;
    unseat(station);
    cups_[size_t(cupSlot)] = cup;
    if (!moving_[size_t(station)]) seat(station);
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
        if (auto cup = liquid_->takeCup(h); cup && seated_[size_t(h)] > 0) cups_[size_t(seated_[size_t(h)])] = *cup;
        seated_[size_t(h)] = 0;
    }
}

void TurntableModel::seat(int station) {
    const double count = units_->count(station);
    for (Place p : {FirstHead, SecondHead}) {
        const int h = head(station, p);
        const int slot = slotAt(count, p);
        const int cupSlot = slot ? slot + (station - 1) * 16 : 0;
        if (!slot || !cups_[size_t(cupSlot)]) continue;
        liquid_->placeCup(h, *cups_[size_t(cupSlot)]);
        cups_[size_t(cupSlot)].reset();
        seated_[size_t(h)] = cupSlot;
    }
}

void TurntableModel::onWrite(PlcSimulator&, int firstRegister, const std::vector<int32_t>& values) {
    for (size_t k = 0; k < values.size(); ++k) {
        const int d = firstRegister + 2 * int(k);
        for (int station = 1; station <= 2; ++station) {
            const int output = 8 + station;
            if (d != reg::outputOnTime(output) || values[k] <= 0) continue;
            const double seconds = values[k] * LiquidModel::secondsPerUnit(output);
            lastWater_[size_t(station)] = seconds;
            const double grams = seconds * g_.waterGramsPerSecond;
            const int slot = moving_[size_t(station)] ? 0 : slotAt(units_->count(station), Nozzle);
            auto& cup = cups_[size_t(slot ? slot + (station - 1) * 16 : 0)];
            if (slot && cup)
                cup->liquidGrams += grams;
            else
                spilled_[size_t(station)] += grams;
        }
    }
}

}  // namespace qv
