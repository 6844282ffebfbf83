#pragma once

#include "sim/SimModel.h"

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <functional>
#include <random>

namespace qv {

// The balances behind the PLC's balance block (D176, 12 items: value in
// hundredths of a gram and sign character of balances 6, 5, ..., 1).
//
// Each balance shows what it carries (the load source) minus its tare,
// times its span, through a first-order settling, with Gaussian noise, in
// steps of 0.01 g, refreshed every update period. A zero request (D592 +
// 2(b - 1), value > 0) tares the balance at what it carries; a calibrate
// request (D580 + 2(b - 1), value > 0) corrects its span to 1.
// The noise is seeded, so a run is repeated exactly.
class BalanceModel final : public SimModel {
public:
    static constexpr int kBalances = 6;

    // What balance b carries at a time, in grams.
    using LoadSource = std::function<double(int balance, qint64 nowNs)>;

    enum class Fault {
        None,
        NeverStable,  // the display creeps at `creepGramsPerSecond`, falling back every `creepSeconds`
        BadSign,      // the sign item is 0 (neither "+" nor "-")
    };

    struct Settings {
        double noiseGrams = 0.004;    // standard deviation of one display update
        double settleSeconds = 0.25;  // time constant of the display
        double updateSeconds = 0.1;   // between display updates
        double span = 1.0;            // reading per gram carried; a calibration sets 1
        double creepGramsPerSecond = 0.1;  // for Fault::NeverStable: no two samples agree
        double creepSeconds = 10;
    };

    explicit BalanceModel(uint64_t seed = 1);

    void setLoadSource(LoadSource source) { load_ = std::move(source); }
    Settings& settings(int b) { return balance(b).settings; }
    void setNoise(int b, double grams) { balance(b).settings.noiseGrams = grams; }
    void setSettling(int b, double seconds) { balance(b).settings.settleSeconds = seconds; }
    void setSpan(int b, double span) { balance(b).settings.span = span; }
    void setFault(int b, Fault f) { balance(b).fault = f; }
    Fault fault(int b) const { return balance(b).fault; }

    // The last shown reading in hundredths of a gram (signed), the tare, and
    // how many zero and calibrate requests the balance has had.
    int32_t shownHundredths(int b) const { return balance(b).shown; }
    double shownGrams(int b) const { return balance(b).shown / 100.0; }
    double tare(int b) const { return balance(b).tare; }
    int zeroRequests(int b) const { return balance(b).zeroCount; }
    int calibrations(int b) const { return balance(b).calibrateCount; }
    // The display jumps to what is carried now, without settling (a balance
    // that has stood for a while).
    void settleNow(int b, qint64 nowNs);

    void onWrite(PlcSimulator& sim, int firstRegister, const std::vector<int32_t>& values) override;
    void beforeRead(PlcSimulator& sim, int firstRegister, int count) override;
    void step(PlcSimulator& sim, qint64 nowNs) override;

private:
    struct Balance {
        Settings settings;
        Fault fault = Fault::None;
        double filtered = 0;  // settled part of the display, grams carried
        double tare = 0;
        int32_t shown = 0;    // hundredths
        int zeroCount = 0;
        int calibrateCount = 0;
        qint64 lastUpdateNs = 0;
        bool started = false;
    };
    Balance& balance(int b);
    const Balance& balance(int b) const;
    double carried(int b, qint64 nowNs) const;
    void update(int b, qint64 atNs, double dtSeconds);
    double gaussian();

    std::array<Balance, kBalances + 1> balances_{};
    LoadSource load_;
    std::mt19937_64 rng_;
    qint64 nowNs_ = 0;
};

}  // namespace qv
