#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>

namespace qv {

// Side record of a line record in the month files: the nominal amounts of its
// 15 lines, 15 little-endian 32-bit floats (60 bytes).
struct NominalAmountsRecord {
    static constexpr int kLength = 60;
    static constexpr int kLines = 15;

    std::array<float, kLines> amounts{};

    // Shorter input reads as zeros after its end.
    static NominalAmountsRecord decode(QByteArrayView bytes);
    QByteArray encode() const;
    bool operator==(const NominalAmountsRecord&) const = default;
};

// Side record of a line record in the month history: target and dispensed
// grams x 100 of its 15 lines, 30 little-endian 32-bit floats (120 bytes).
struct WeighResultsRecord {
    static constexpr int kLength = 120;
    static constexpr int kLines = 15;

    std::array<float, kLines> targetGramsX100{};
    std::array<float, kLines> dispensedGramsX100{};

    static WeighResultsRecord decode(QByteArrayView bytes);
    QByteArray encode() const;
    bool operator==(const WeighResultsRecord&) const = default;
};

}  // namespace qv
