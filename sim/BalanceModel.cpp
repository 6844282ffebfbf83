/*
 * Simulates balance displays and serves them to a PLC reader. step() moves each balance forward in
 * whole update periods, and update() turns its load into a rounded reading. beforeRead() copies
 * the last readings into the PLC items, and onWrite() handles zero and calibrate requests.
 * Readings change only in update(), so a request shows at the next display update.
 */
#include "sim/BalanceModel.h"

#include "plc/RegisterMap.h"
#include "sim/PlcSimulator.h"

#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

constexpr int32_t kPlus = 43;
constexpr int32_t kMinus = 45;
constexpr int kMaxCatchUpUpdates = 600;  // a longer gap starts from what is carried then

}  // namespace

BalanceModel::BalanceModel(uint64_t seed) : rng_(seed) {}

BalanceModel::Balance& BalanceModel::balance(int b) {
    if (b < 1 || b > kBalances) throw std::out_of_range("no such balance");
    return balances_[size_t(b)];
}

const BalanceModel::Balance& BalanceModel::balance(int b) const {
    if (b < 1 || b > kBalances) throw std::out_of_range("no such balance");
    return balances_[size_t(b)];
}

double BalanceModel::carried(int b, qint64 nowNs) const { return load_ ? load_(b, nowNs) : 0.0; }

// Adding 1 keeps u1 in (0, 1], so the logarithm never meets 0. Each call draws two numbers, so the
// order of calls decides which balance gets which noise.
double BalanceModel::gaussian() {
    // Box-Muller on the generator's own bits, so that runs repeat on any library.
    const double u1 = (double((rng_() >> 11) + 1)) * 0x1.0p-53;
    const double u2 = double(rng_() >> 11) * 0x1.0p-53;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

void BalanceModel::update(int b, qint64 atNs, double dtSeconds) {
    Balance& x = balance(b);
    const double target = carried(b, atNs);
    const double tau = x.settings.settleSeconds;
    // Share of the remaining gap closed in this update: 0.1 s against a time constant of 0.25 s
    // gives 1 - exp(-0.4) = 0.33, so a 10 g step first shows about 3.3 g. A zero time constant
    // follows the load at once.
    const double a = tau > 0 ? 1.0 - std::exp(-dtSeconds / tau) : 1.0;
    x.filtered += (target - x.filtered) * a;
    double shown = x.settings.span * (x.filtered - x.tare);
    if (x.settings.noiseGrams > 0) shown += x.settings.noiseGrams * gaussian();
    if (x.fault == Fault::NeverStable && x.settings.creepSeconds > 0) {
        // Sawtooth on absolute time: at 23 s with a 10 s period t is 3, adding 0.3 g at 0.1 g/s.
        const double t = std::fmod(double(atNs) / 1e9, x.settings.creepSeconds);
        shown += x.settings.creepGramsPerSecond * t;
    }
    x.shown = int32_t(std::llround(shown * 100.0));
}

void BalanceModel::settleNow(int b, qint64 nowNs) {
    Balance& x = balance(b);
    x.filtered = carried(b, nowNs);
    x.lastUpdateNs = nowNs;
    x.started = true;
    update(b, nowNs, 0);
}

void BalanceModel::step(PlcSimulator& /*sim*/, qint64 nowNs) {
    nowNs_ = nowNs;
    for (int b = 1; b <= kBalances; ++b) {
        Balance& x = balance(b);
        if (!x.started) {
            settleNow(b, nowNs);
            continue;
        }
        // At least 1 ns, or the catch-up loop would never end.
        const qint64 periodNs = std::max<qint64>(1, qint64(x.settings.updateSeconds * 1e9));
        if (nowNs - x.lastUpdateNs > periodNs * kMaxCatchUpUpdates) {
            x.lastUpdateNs = nowNs - periodNs * kMaxCatchUpUpdates;
            x.filtered = carried(b, x.lastUpdateNs);
        }
        // The remainder of a period waits for the next step, so the update times do not depend on
        // how often step() is called.
        while (x.lastUpdateNs + periodNs <= nowNs) {
            x.lastUpdateNs += periodNs;
            update(b, x.lastUpdateNs, double(periodNs) / 1e9);
        }
    }
}

void BalanceModel::onWrite(PlcSimulator& /*sim*/, int firstRegister, const std::vector<int32_t>& values) {
    for (size_t k = 0; k < values.size(); ++k) {
        const int d = firstRegister + 2 * int(k);
        if (values[k] <= 0) continue;
        for (int b = 1; b <= kBalances; ++b) {
            Balance& x = balance(b);
            if (d == reg::balanceZero(b)) {
                // Takes the settled value, not the momentary load: a zero during settling leaves
                // the rest of the change to appear on the display.
                x.tare = x.filtered;
                ++x.zeroCount;
            } else if (d == reg::balanceCalibrate(b)) {
                x.settings.span = 1.0;
                ++x.calibrateCount;
            }
        }
    }
}

void BalanceModel::beforeRead(PlcSimulator& sim, int firstRegister, int count) {
    const int blockEnd = reg::kBalanceBlock + 2 * reg::kBalanceBlockItems;
    if (firstRegister >= blockEnd || firstRegister + 2 * count <= reg::kBalanceBlock) return;
    for (int b = 1; b <= kBalances; ++b) {
        const Balance& x = balance(b);
        // The highest balance comes first, and each takes two items of two registers: balance 1
        // has its value at offset 4 * 5 = 20 and its sign at 22.
        const int valueReg = reg::kBalanceBlock + 2 * (2 * (kBalances - b));
        sim.setItem(valueReg, std::abs(x.shown));
        int32_t sign = x.shown < 0 ? kMinus : kPlus;
        if (x.fault == Fault::BadSign) sign = 0;
        sim.setItem(valueReg + 2, sign);
    }
}

}  // namespace qv
