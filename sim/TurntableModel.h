#pragma once

#include "sim/LiquidModel.h"
#include "sim/SimModel.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class UnitModel;

// One opening of a station's water valve: how long it was asked for and how
// long it ran (a close word cuts it short), and where its water went.
struct SimWaterRecord {
    int station = 0;
    qint64 startNs = 0;
    double askedSeconds = 0;
    double openSeconds = 0;  // so far, while it runs
    double grams = 0;        // out of the nozzle
    double spilledGrams = 0; // of that, with no cup under the nozzle
    bool closedEarly = false;
};

// The cups on the two turntables (units 1 and 2) and the water nozzles.
//
// Station s has 16 cup places; turntable s at count m x stepsPerSlot (m = 1..16,
// 0 counting as 16) holds place m under its first head, place m - head2Offset
// under its second head and place m - nozzleOffset under its water nozzle
// (wrapping within 1..16). A cup under a head is handed to the liquid model
// while the turntable stands, so the head's valve and balance work on it; a
// turntable that moves takes its cups back. The water valves (timed outputs
// 9 and 10, on-times in 0.01 s at D500 + 2(i - 1)) pour while they are open,
// at the station's water flow, into whatever cup stands under the nozzle at
// that moment; water with no cup under the nozzle (the turntable moving or
// between places) is spilled. An on-time of 0 closes a running valve, a new
// one restarts it. A turntable that starts to turn while its water valve or
// one of its heads' valves is open is a violation.
class TurntableModel final : public SimModel {
public:
    struct Geometry {
        double stepsPerSlot = 100;
        int head2Offset = 4;
        int nozzleOffset = 8;
        double waterGramsPerSecond = 5.8;  // both stations, until set by setWaterFlow
    };
    enum Place { FirstHead = 0, SecondHead = 1, Nozzle = 2 };

    TurntableModel(std::shared_ptr<UnitModel> units, std::shared_ptr<LiquidModel> liquid)
        : TurntableModel(std::move(units), std::move(liquid), Geometry{}) {}
    TurntableModel(std::shared_ptr<UnitModel> units, std::shared_ptr<LiquidModel> liquid, Geometry g);

    const Geometry& geometry() const { return g_; }
    // Turntable count that brings station place `slot` (1..16) under `place`.
    double stepsFor(int slot, Place place) const;
    // Station place under `place` at turntable count `count`; 0 between places.
    int slotAt(double count, Place place) const;

    // The flow of station s's water valve in g/s.
    void setWaterFlow(int station, double gramsPerSecond);
    double waterFlow(int station) const { return flow_[size_t(station == 2 ? 2 : 1)]; }

    // Cup slots 1..16 (station 1) and 17..32 (station 2).
    void setCup(int cupSlot, SimCup cup);
    // Liquid in the cup, wherever it stands (0 without a cup), and the water of it.
    double cupGrams(int cupSlot) const;
    double cupWater(int cupSlot) const;
    double waterSpilled(int station) const { return spilled_[size_t(station == 2 ? 2 : 1)]; }
    // The last water valve time of a station as asked, in seconds.
    double lastWaterSeconds(int station) const { return lastWater_[size_t(station == 2 ? 2 : 1)]; }
    bool waterValveOpen(int station) const { return valves_[size_t(station == 2 ? 2 : 1)].open; }
    // Every opening of the water valves since the start, oldest first.
    const std::vector<SimWaterRecord>& waterLog() const { return waterLog_; }

    void onWrite(PlcSimulator& sim, int firstRegister, const std::vector<int32_t>& values) override;
    void step(PlcSimulator& sim, qint64 nowNs) override;

private:
    struct WaterValve {
        bool open = false;
        qint64 endNs = 0;
        qint64 pouredToNs = 0;
        size_t logIndex = 0;
    };
    int head(int station, Place place) const { return (station - 1) * 2 + 1 + (place == SecondHead ? 1 : 0); }
    void seat(int station);
    void unseat(int station);
    // Lets station s's open water valve pour up to `nowNs`.
    void pour(int station, qint64 nowNs);
    qint64 now() const;

    std::shared_ptr<UnitModel> units_;
    std::shared_ptr<LiquidModel> liquid_;
    Geometry g_;
    std::array<std::optional<SimCup>, 33> cups_{};  // cups standing on their places, not under a head
    std::array<int, 5> seated_{};                    // cup slot under each head (0 = none)
    std::array<bool, 3> moving_{};
    std::array<double, 3> spilled_{};
    std::array<double, 3> lastWater_{};
    std::array<double, 3> flow_{};
    std::array<WaterValve, 3> valves_{};
    std::vector<SimWaterRecord> waterLog_;
    PlcSimulator* sim_ = nullptr;  // for the time and violations; set on the first call
    qint64 lastNs_ = 0;
};

}  // namespace qv
