/*
 * Works out answers from the position heights and water-bottle groups in MachineTables, and reads
 * or rewrites the position records in the settings database. The bottle count from the settings
 * decides which positions the midpoint and the defaults use, and is limited before it serves as a
 * table size. The water-group functions share one array: entries 1 to 10 are group 1, 11 to 20
 * group 2, and 21 and 22 hold each group's current entry. Advancing a group changes that array and
 * the settings together.
 */
#include "store/PositionHelpers.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"

namespace qv {

namespace {
constexpr QByteArrayView kAlternativeBuild = "1111111111";

bool validGroup(int16_t g) { return g == 1 || g == 2; }
}  // namespace

int16_t configuredBottleCount(SettingsDatabase& db) {
    return toInt16Or(db.readValue(settings::kGeneralFile, settings::general::kBottleCount, 3), 0);
}

int16_t boundedCount(int16_t n, int16_t tableSize) {
    if (n < 0) return 0;
    if (n > tableSize) {
        qCWarning(lcStore) << "highest bottle number" << n << "beyond a table of" << tableSize << "entries, limited";
        return tableSize;
    }
    return n;
}

void positionSideSign(const MachineTables& t, int16_t side, int16_t posA, int16_t posB, int16_t& signOut) {
    if (t.optionString == kAlternativeBuild) {
        signOut = 1;
        return;
    }
    // Any side other than 1 is looked up in the side-2 heights.
    const auto& z = side == 1 ? t.positionZ1 : t.positionZ2;
    // A position outside the table cannot be approached from either side.
    if (!z.valid(posA) || (posB > 0 && !z.valid(posB))) {
        signOut = -1;
        return;
    }
    // A negative height bars the approach, while 0 still allows it. Heights 5 and -5 give -1; with
    // posB at 0 or below, posA alone decides.
    signOut = (z[posA] >= 0 && (posB <= 0 || z[posB] >= 0)) ? 1 : -1;
}

void derivePositionMidpoints(SettingsDatabase& db, int32_t& midXOut, int32_t& midYOut) {
    const int16_t n = configuredBottleCount(db);
    int m = 0;
    // Below 100 just the four counts listed here have a reference position; another count, such as
    // 50, leaves m at 0 and ends in the fixed values below.
    if (n >= 100)
        m = boundedCount(n, kPositionCount);
    else if (n == 20)
        m = 93;
    else if (n == 40)
        m = 95;
    else if (n == 60)
        m = 97;
    else if (n == 80)
        m = 99;
    double mid = 0, midY = 0;
    if (m > 12) {
        auto field = [&](int p, int f) {
            return double(toInt32Or(db.readValue(settings::kPositionFile, settings::positionRecord(p, f), 7), 0));
        };
        // For m = 100, X lies halfway between positions 98 and 99, and Y halfway between 98 and
        // 88, which is the same place one row of ten earlier.
        const double x1 = field(m - 2, settings::kPosX), x2 = field(m - 1, settings::kPosX);
        const double y1 = field(m - 2, settings::kPosY), y2 = field(m - 12, settings::kPosY);
        mid = x1 + (x2 - x1) / 2.0;
        midY = y1 + (y2 - y1) / 2.0;
    }
    midXOut = toInt32Or(mid, 0);
    midYOut = toInt32Or(midY, 0);
    // Also replaces a computed midpoint that comes out at 0 or below, each axis on its own.
    if (midXOut <= 0) midXOut = 800;
    if (midYOut <= 0) midYOut = 2000;
}

void initPositionDefaults(const MachineTables& t, SettingsDatabase& db) {
    if (t.optionString == kAlternativeBuild) return;
    const int16_t n = boundedCount(configuredBottleCount(db), kPositionCount);
    for (int i = 1; i <= n; ++i) {
        const int16_t rec = settings::positionRecord(i, settings::kPosZ1);
        if (db.readValue(settings::kPositionFile, rec, 7) == 0) db.writeText(settings::kPositionFile, rec, "000001");  // an untaught height reads as 1
    }
    // The number of rows of ten. A position has six records, so for row 2 the loops below write
    // record 64, field 4 of position 11, and record 117, field 3 of position 20. These are
    // overwritten on each run, unlike the heights above, which change only where they read 0.
    const int g = toInt32(roundHalfEven(n / 10.0));
    for (int j = 1; j <= g; ++j)
        db.writeText(settings::kPositionFile, int16_t((j - 1) * 60 + 4), formatPicture(-5.0, "000000"));
    for (int j = 1; j <= g; ++j) db.writeText(settings::kPositionFile, int16_t(j * 60 - 3), formatPicture(-5.0, "000000"));
}

void clearAssignedPositionBottles(SettingsDatabase& db, const std::function<bool(int16_t)>& isIngredientBottle) {
    for (int i = 1; i <= 180; ++i) {
        const int16_t rec = int16_t(i * 6 - 1);
        const QByteArray text = db.readText(settings::kPositionFile, rec);
        const int32_t b = toInt32Or(leadingValue(text, 3), 0);
        if (b <= 0) continue;
        // More than three characters cannot be a bottle number, so such a text is blanked without
        // asking; a text whose leading value is 0 or less was already passed over. With an empty
        // function, only the overlong texts are blanked.
        const bool notABottle = text.trimmed().size() > 3;
        if (notABottle || (isIngredientBottle && isIngredientBottle(int16_t(b))))
            db.writeText(settings::kPositionFile, rec, QByteArray());
    }
}

void clearAssignedPositionBottles(SettingsDatabase& db, IngredientDatabase& ingredients) {
    clearAssignedPositionBottles(db, [&ingredients](int16_t bottle) { return ingredients.concentrationOfBottle(bottle) > 0; });
}

void waterGroupHasBottleFromCurrent(const MachineTables& t, int16_t group, int16_t bottle, int16_t& foundOut) {
    foundOut = 0;
    if (!validGroup(group)) return;
    const int base = (group - 1) * 10;
    int j = t.waterBottleGroups[20 + group];
    // An unusable current entry starts the scan at entry 1. All ten entries are visited either
    // way, so the start affects the order and not the answer.
    if (j < 1 || j > 10) j = 1;
    for (int k = 0; k < 10; ++k) {
        const int16_t e = t.waterBottleGroups[base + j];
        if (e > 0 && e == bottle) {
            foundOut = 1;
            return;
        }
        j = j == 10 ? 1 : j + 1;
    }
}

void waterGroupHasBottle(const MachineTables& t, int16_t group, int16_t bottle, int16_t& foundOut) {
    foundOut = 0;
    if (!validGroup(group)) return;
    // Empty entries are skipped by v > 0, so asking for bottle 0 does not match them.
    for (int e = 1; e <= 10; ++e) {
        const int16_t v = t.waterBottleGroups[(group - 1) * 10 + e];
        if (v > 0 && v == bottle) {
            foundOut = 1;
            return;
        }
    }
}

void advanceWaterGroup(MachineTables& t, SettingsDatabase& db, int16_t group, int16_t /*unused*/, int16_t& out) {
    out = 0;
    if (!validGroup(group)) return;
    int j = t.waterBottleGroups[20 + group];
    // A current entry outside 1..10 counts as none: the scan starts before entry 1.
    if (j < 1 || j > 10) j = 0;
    // From entry 3 the scan goes 4 to 10, then 1 to 3, so a group whose sole bottle is the current
    // one finds it again. If the group is empty, neither the table nor the settings change. `out`
    // stays 0 in every case.
    for (int step = 0; step < 11; ++step) {
        j = j + 1;
        if (j > 10) j = 1;
        if (t.waterBottleGroups[(group - 1) * 10 + j] >= 1) {
            t.waterBottleGroups[20 + group] = int16_t(j);
            db.writeText(settings::kWaterGroupFile, settings::waterGroupPointerRecord(group), formatPicture(double(j), "00"));
            return;
        }
    }
}

}  // namespace qv
