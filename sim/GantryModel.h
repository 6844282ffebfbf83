#pragma once

#include "sim/LiquidModel.h"
#include "sim/UnitModel.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class PlcSimulator;

// The gantry's bottles: rack places 1..180, the dosing heads 181..184 (a
// bottle set there stands on that head's balance, in the liquid model), the
// drain cup 185, the calibration cup 186 (and the spare positions up to 190),
// and the two hands.
//
// Driven by the units: the gantry stands at X = count of unit 4 and Y = count
// of unit 3; hand 1 at that X, hand 2 at X + the second-hand offset (zero or
// negative). Hand 1 hangs on unit 5, hand 2 on unit 6 (or on unit 5 on a
// five-unit machine). A hand is low when its unit is not up (UnitModel::
// handUp). A hand that comes down at a place with a bottle in it sets the
// bottle there; an empty hand that rises while low at a place takes the
// bottle standing there. A place is matched when X and Y lie within the
// tolerance of its coordinates (counts, as in the position tables).
//
// Violations reported: X moving while a hand is low; Y moving while a hand
// is low by anything but the approach slide; a pick from an empty place; a
// place onto an occupied one; a move whose end lies beyond the unit's travel.
class GantryModel {
public:
    static constexpr int kRackPlaces = 180;
    static constexpr int kFirstHead = 181, kLastHead = 184;
    static constexpr int kDrainCup = 185, kCalibrationCup = 186;
    static constexpr int kPositions = 190;
    static constexpr int kHands = 2;

    struct Transfer {
        enum class Kind { Pick, Place } kind = Kind::Pick;
        int hand = 0;
        int position = 0;
        int bottle = 0;
        bool operator==(const Transfer&) const = default;
    };

    // Listens to `units`; heads hand their bottles to `liquid` when given.
    GantryModel(PlcSimulator& sim, std::shared_ptr<UnitModel> units, std::shared_ptr<LiquidModel> liquid = {});
    // The units' listener holds this object.
    GantryModel(const GantryModel&) = delete;
    GantryModel& operator=(const GantryModel&) = delete;

    // Geometry.
    void setPlace(int position, double x, double y);
    void setSecondHandOffset(double offset) { secondHandOffset_ = offset; }
    void setApproach(double d) { approach_ = d; }
    void setTolerance(double steps) { tolerance_ = steps; }
    // Unit of each hand: 5 and 6, or 5 and 5 on a five-unit machine.
    void setHandUnits(int hand1, int hand2);
    // The largest count each unit may be sent to (0 = not checked).
    void setTravel(int unit, double maxCount) { travel_.at(size_t(unit)) = maxCount; }

    // The bottle map.
    void putBottle(int position, SimBottle bottle);
    std::optional<SimBottle> removeBottle(int position);
    // Number of the bottle at a position or in a hand (0 = none).
    int bottleAt(int position) const;
    int bottleInHand(int hand) const;
    // Where bottle b stands: a position, -1 or -2 in hand 1 or 2, 0 nowhere.
    int whereIs(int bottle) const;

    // X and Y of a hand, and the position it stands over (0 = none).
    double handX(int hand) const;
    double handY() const;
    int positionUnder(int hand) const;
    bool handLow(int hand) const;

    const std::vector<Transfer>& transfers() const { return transfers_; }

private:
    void onUnitEvent(const UnitModel::Event& e);
    void pick(int hand, int position);
    void place(int hand, int position);
    bool isHead(int position) const { return position >= kFirstHead && position <= kLastHead; }
    void violation(const QString& what);

    PlcSimulator& sim_;
    std::shared_ptr<UnitModel> units_;
    std::shared_ptr<LiquidModel> liquid_;
    std::array<std::optional<std::pair<double, double>>, kPositions + 1> places_{};
    std::array<std::optional<SimBottle>, kPositions + 1> bottles_{};
    std::array<std::optional<SimBottle>, kHands + 1> hands_{};
    std::array<int, kHands + 1> handUnit_{0, 5, 6};
    std::array<double, 7> travel_{};
    double secondHandOffset_ = 0;
    double approach_ = 0;
    double tolerance_ = 5;
    std::vector<Transfer> transfers_;
};

}  // namespace qv
