/*
 * Checks the two switch texts, turns them into a setting, and passes that to the simulator.
 */
#include "sim/RandomFaults.h"

#include "sim/PlcSimulator.h"

#include <cmath>

namespace qv {

std::optional<RandomFaultSetting> parseRandomFaults(const QString& rate, const QString& seed, QString* error) {
    RandomFaultSetting s;
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!rate.trimmed().isEmpty()) {
        bool ok = false;
        s.share = rate.trimmed().toDouble(&ok);
        // NaN fails both range comparisons, so only the finite test refuses it.
        if (!ok || !std::isfinite(s.share) || s.share < 0 || s.share > 1)
            return fail(QStringLiteral("the fault rate \"%1\" is not a share from 0 to 1").arg(rate));
    }
    if (!seed.trimmed().isEmpty()) {
        bool ok = false;
        s.seed = seed.trimmed().toULongLong(&ok);
        if (!ok) return fail(QStringLiteral("the fault seed \"%1\" is not a whole number from 0 up").arg(seed));
    }
    return s;
}

// Seeds the generator anew, so applying the same setting again restarts the same sequence of
// draws.
void applyRandomFaults(PlcSimulator& sim, const RandomFaultSetting& setting) { sim.setRandomFaults(setting.share, setting.seed); }

}  // namespace qv
