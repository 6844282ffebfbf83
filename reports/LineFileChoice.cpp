/*
 * Reads, holds and saves the number of the cumulative line file; save moves the shared path only
 * after the record is written.
 */
#include "reports/LineFileChoice.h"

#include "platform/FileError.h"
#include "platform/Values.h"
#include "store/LineFiles.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"

#include <cmath>

namespace qv {

int LineFileChoice::stored(SettingsDatabase& settings) {
    const double n = settings.readValue(settings::kLineFileNumberFile, 1, 2);
    // The bound is tested before truncation, so 12.9 still gives 12 while 13 gives 0; NaN and
    // infinity must go before the conversion to int.
    if (!std::isfinite(n) || n < 0 || n >= kHighest + 1) return 0;
    return int(std::trunc(n));
}

void LineFileChoice::pick(int number) { picked_ = number >= 0 && number <= kHighest ? number : 0; }

QString LineFileChoice::pickedPath() const { return cumulativeLineFilePath(picked_); }

bool LineFileChoice::save(SettingsDatabase& settings, MachineTables& tables, QString& error) const {
    try {
        settings.writeText(settings::kLineFileNumberFile, 1, formatPicture(double(picked_), "#0"));
    } catch (const FileError& e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
    tables.cumulativeLinePath = pickedPath().toLatin1();
    return true;
}

}  // namespace qv
