#include "setup/GridGenerator.h"

#include "platform/Values.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"

#include <cmath>

namespace qv {

namespace {

constexpr int kColumns = 18, kRows = 10, kPlaces = kColumns * kRows;

QByteArray sixDigits(double v) { return formatPicture(v, "000000"); }

}  // namespace

int16_t gridRowsFor(int16_t bottleCount) {
    if (bottleCount >= 100) return 10;
    switch (bottleCount) {
    case 20: return 2;
    case 40: return 4;
    case 60: return 6;
    case 80: return 8;
    default: return 0;
    }
}

bool rackPlacePresent(int16_t bottleCount, int place) {
    if (place < 1 || place > kPlaces) return false;
    const int row = (place - 1) % kRows + 1;
    const int limit = bottleCount >= 100 ? bottleCount : 100;
    return row <= gridRowsFor(bottleCount) && place <= limit;
}

QString gridLayoutFault(int16_t bottleCount) {
    if (gridRowsFor(bottleCount) == 0)
        return QStringLiteral("%1 bottles give no rows (below 100 only 20, 40, 60 or 80 can be laid out)").arg(bottleCount);
    if (bottleCount > kPlaces) return QStringLiteral("%1 bottles are more than the %2 rack places").arg(bottleCount).arg(kPlaces);
    if (bottleCount >= 100 && bottleCount % kRows != 0)
        return QStringLiteral("%1 bottles are no whole number of columns of ten").arg(bottleCount);
    return QString();
}

GridPlaces computeGrid(int16_t bottleCount, const GridInputs& in) {
    const float columns = float(bottleCount / 10 < 10 ? 10 : bottleCount / 10);
    const float rows = float(gridRowsFor(bottleCount));
    GridPlaces g;
    for (int d = 1; d <= kColumns; ++d) {
        for (int i = 1; i <= kRows; ++i) {
            const int b = (d - 1) * kRows + i;
            const float x = in.x0 - float(i - 1) * in.pitchX + float(d - 1) * in.skewX / (columns - 1.0f);
            const float y = in.y0 - float(d - 1) * in.pitchY + float(i - 1) * in.skewY / (rows - 1.0f);
            g.x[size_t(b)] = toInt32Or(roundHalfEven(double(x)), 0);
            g.y[size_t(b)] = toInt32Or(roundHalfEven(double(y)), 0);
        }
    }
    return g;
}

GridOutcome PUT160(SettingsDatabase& db, int16_t bottleCount, const GridInputs& in) {
    GridOutcome out;
    if (in.x0 < 200 || in.y0 < 200 || in.pitchX < 100 || in.pitchY < 100) return out;
    out.kind = GridOutcome::Kind::Refused;
    if (const QString fault = gridLayoutFault(bottleCount); !fault.isEmpty()) {
        out.reason = fault;
        return out;
    }
    for (float v : {in.x0, in.y0, in.pitchX, in.pitchY, in.skewX, in.skewY}) {
        if (!std::isfinite(v)) {
            out.reason = QStringLiteral("an input is not a number");
            return out;
        }
    }
    const GridPlaces g = computeGrid(bottleCount, in);
    for (int b = 1; b <= kPlaces; ++b) {
        const bool inUse = b <= bottleCount || rackPlacePresent(bottleCount, b);
        if (inUse && (g.x[size_t(b)] < 0 || g.y[size_t(b)] < 0)) {
            out.reason = QStringLiteral("place %1 would lie at X %2, Y %3, below 0")
                             .arg(b)
                             .arg(g.x[size_t(b)])
                             .arg(g.y[size_t(b)]);
            return out;
        }
    }
    const QByteArray z1 = sixDigits(double(in.z1)), z2 = sixDigits(double(in.z2));
    for (int b = 1; b <= kPlaces; ++b) {
        const int32_t y = g.y[size_t(b)] < 0 ? 0 : g.y[size_t(b)];
        db.writeText(settings::kPositionFile, settings::positionRecord(b, settings::kPosX), sixDigits(double(g.x[size_t(b)])));
        db.writeText(settings::kPositionFile, settings::positionRecord(b, settings::kPosY), sixDigits(double(y)));
        db.writeText(settings::kPositionFile, settings::positionRecord(b, settings::kPosZ1), z1);
        db.writeText(settings::kPositionFile, settings::positionRecord(b, settings::kPosZ2), z2);
    }
    for (int k = 0; k < 4; ++k)
        db.writeText(settings::kPositionFile, int16_t(settings::kGantryGridFirst + k),
                     fitField(in.storedTexts[size_t(k)].trimmed().toLatin1(), SettingsDatabase::kRecordLength));
    out.kind = GridOutcome::Kind::Written;
    return out;
}

}  // namespace qv
