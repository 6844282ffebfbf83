#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace qv {

class PlcSimulator;

// Random faults of the simulator: the share of exchanges that fail (0 = off,
// 1 = every one) and the seed that makes the draw repeatable.
struct RandomFaultSetting {
    double share = 0;
    uint64_t seed = 1;
    bool operator==(const RandomFaultSetting&) const = default;
};

// From the texts of the switches: `rate` a share 0..1 ("" = 0), `seed` a
// whole number 0 or above ("" = 1). nullopt, with the reason in `error`, for
// anything else.
std::optional<RandomFaultSetting> parseRandomFaults(const QString& rate, const QString& seed, QString* error);

void applyRandomFaults(PlcSimulator& sim, const RandomFaultSetting& setting);

}  // namespace qv
