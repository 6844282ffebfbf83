#pragma once

#include "sim/MachineProfile.h"
#include "sim/SimModel.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

// The six stepper units behind the PLC: 1 and 2 the turntables, 3 the
// gantry's Y, 4 its X, 5 the first hand's Z and 6 the second hand's Z.
//
// Positions are physical steps from the unit's reference point (0); larger
// positions lie in direction 1 (for a hand: lower). A move block written to
// D716 + 8(u - 1) (direction, speed in steps/s, distance, ramp time x 100)
// runs as a trapezoid: the speed rises over the ramp time, holds, and falls
// over the ramp time. Four zeros stop the unit where it is. D208 + 6(u - 1)
// reports busy (1 while moving), the PLC state and the steps travelled in the
// current move.
//
// Reference point: X and Y, and the hands of the reference build, have a
// switch that is on at position 0 and below; a move in direction 2 that
// reaches it from above stops there; so does a turntable at its mark. A
// turntable is homed by the PLC itself: while its handshake word (D1280,
// D1282) is 0, a move turns it as asked (in direction 2 to its mark at most)
// and its travelled value stays 0.
// The program confirms the reference by writing 1 to the word; a confirmation
// while the table still turns, or away from its mark, is a violation. The coordinated hands (every other
// build) have a sensor flag over -overBand..0 above the working range; a move
// started while D310 is 0 stops where it enters the flag. Writing 0 to D310
// puts the hands into reference mode until their flag has been seen.
//
// PLC states (position s, all builds):
//   turntables                 1 (the PLC keeps its mark to itself)
//   units 3 and 4              0 on the reference switch, 1 elsewhere
//   hands, reference build     0 on the switch, 2 up to upperBand below it
//                              (the hand up), 1 lower (the hand down)
//   hands, five units          2 above the flag, 0 on the flag, 1 up to
//                              upperBand below it, 3 lower (the working range)
//   hands, alternative build   2 above the flag, 0 from the flag down to
//   and six units              upperBand below it, 1 lower
//   every coordinated hand in reference mode: 2 above the flag, 0 on it, 1 below
// States 4 and 5 are never reported unless forced.
class UnitModel final : public SimModel {
public:
    static constexpr int kUnits = 6;

    enum class StopCause { None, Completed, ReferencePoint, EndStop, Stall, Cleared };
    struct Event {
        enum class Kind { Started, Ended } kind = Kind::Started;
        int unit = 0;
        double position = 0;  // where the move started, or where it ended
        int direction = 0;
        double distance = 0;  // requested (start) or travelled (end)
        StopCause cause = StopCause::None;
    };

    explicit UnitModel(MachineProfile profile);
    static const char* causeName(StopCause cause);

    MachineProfile profile() const { return profile_; }
    // The build can be chosen once the program has read its option string.
    void setProfile(MachineProfile profile) { profile_ = profile; }
    bool coordinatedHands() const { return profile_ != MachineProfile::ReferenceBuild; }

    // Geometry. The mechanical ends stop a unit (a violation is reported).
    void setEnds(int u, double minPosition, double maxPosition);
    void setPosition(int u, double position);
    double position(int u) const;
    // The count the controller gives the reference point after a good
    // reference run: 0, but travel height + home offset for a coordinated
    // hand (its offset move then brings it to the travel height). Models of
    // what the units carry work in these counts, as the position tables do.
    void setReferenceCount(int u, double count) { axis(u).referenceCount = count; }
    double count(int u) const { return position(u) + axis(u).referenceCount; }
    void setCount(int u, double count) { setPosition(u, count - axis(u).referenceCount); }
    // Hands: how far below the reference point a hand still counts as up, and
    // how far above it the coordinated hands' sensor flag reaches.
    void setHandBands(double upperBand, double overBand);
    double upperBand() const { return upperBand_; }
    double overBand() const { return overBand_; }
    // A hand at or above upperBand (the hand up, clear of bottles and heads).
    bool handUp(int u) const { return position(u) <= upperBand_; }

    // What the PLC reports.
    bool moving(int u) const;
    int busyFlag(int u) const;
    int plcState(int u) const;
    int32_t travelled(int u) const;
    int movesStarted(int u) const { return axis(u).moves; }

    // Faults on request.
    // The next move of unit u stops after `steps` and the PLC gives it up (busy 0).
    void stallNextMove(int u, double steps);
    // The reference switch or sensor of unit u is never seen.
    void breakReferencePoint(int u, bool broken = true);
    void forcePlcState(int u, std::optional<int> state);
    void forceBusyFlag(int u, std::optional<int> busy);

    // Every start and end of a move, for the models built on the units.
    void onEvent(std::function<void(const Event&)> f) { listeners_.push_back(std::move(f)); }

    void onWrite(PlcSimulator& sim, int firstRegister, const std::vector<int32_t>& values) override;
    void beforeRead(PlcSimulator& sim, int firstRegister, int count) override;
    void step(PlcSimulator& sim, qint64 nowNs) override;

private:
    struct Move {
        int direction = 0;
        double speed = 0;
        double distance = 0;
        double rampS = 0;
        qint64 startNs = 0;
        double start = 0;
        double limit = 0;  // steps before it stops
        StopCause cause = StopCause::Completed;
    };
    struct Axis {
        double position = 0;
        double minPosition = -300;
        double maxPosition = 30000;
        std::optional<Move> move;
        double travelled = 0;
        int moves = 0;
        std::optional<double> stallAfter;
        bool broken = false;
        bool found = false;  // coordinated hands: flag seen since D310 went to 0
        double referenceCount = 0;
        std::optional<int> forcedState;
        std::optional<int> forcedBusy;
        bool quiet = false;    // turntables: the current move is the PLC's own homing
        bool homing = false;   // turntables: homed since the handshake went to 0, not confirmed yet
    };

    Axis& axis(int u);
    const Axis& axis(int u) const;
    bool isHand(int u) const { return u >= 5; }
    static bool isTurntable(int u) { return u <= 2; }
    void confirmReference(PlcSimulator& sim, int u);
    bool sensorOn(int u, double s) const;
    void startMove(PlcSimulator& sim, int u, const std::vector<int32_t>& block);
    void advance(PlcSimulator& sim, qint64 nowNs);
    void refreshRegisters(PlcSimulator& sim);
    void notify(const Event& e);

    MachineProfile profile_;
    std::array<Axis, kUnits + 1> axes_{};
    double upperBand_ = 1000;
    double overBand_ = 2000;
    int32_t handshake_ = 0;  // D310 as last written
    std::vector<std::function<void(const Event&)>> listeners_;
};

}  // namespace qv
