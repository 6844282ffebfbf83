#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace qv {

struct DateParts;

// Values of the main screen's start-up as its settings records give them.

// Settings 44 record 41: "**nn" takes nn (10..90, else 0) off the water of a
// recipe as fabric weight; otherwise "*-" and "*--" (or "* -") switch off the
// water valve of station 1 and of station 2.
struct WaterSettings {
    int16_t fabricOffWater = 0;
    std::array<bool, 2> waterOff{};  // station 1, station 2
};
WaterSettings parseWaterSettings(const QByteArray& record);

// Settings 44 record 13: "--nnnn" moves the window nnnn twips up from the
// centre, 0..900; any other record keeps `previous`.
int32_t parseTopOffset(const QByteArray& record, int32_t previous);

// Settings 44 record 8: the flush cup of station 1 in its first two
// characters; a record of exactly four characters gives station 2 its own in
// characters 3..4, else station 2 takes station 1's. Each lies in 3..16, the
// cup slots of a station.
struct FlushCups {
    int16_t station1 = 3;
    int16_t station2 = 3;
};
constexpr int16_t kCupsPerStation = 16;
FlushCups parseFlushCups(const QByteArray& record);

// Settings 44 record 100: day of month, hour and minute, "00" each.
struct LastRunStamp {
    int day = 0;
    int minuteOfDay = 0;  // hour x 60 + minute
};
LastRunStamp parseLastRunStamp(const QByteArray& record);
QByteArray formatLastRunStamp(const DateParts& now);

// The 26 data folders start-up creates, in order.
const std::vector<QString>& mainScreenDataFolders();

}  // namespace qv
