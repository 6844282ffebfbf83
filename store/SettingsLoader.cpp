/*
 * Fills the in-memory machine tables from the settings files, with each stored text parsed and
 * then limited, replaced by a default or ignored. loadMachineSettings drives it all: it derives
 * the unit count from the option string, then runs the group loaders and finally reads the single
 * values. Order matters, because the steppers loop over that unit count and the balance loader
 * only ever sets the water-first mark. Loading can also write: a water group entry that names a
 * bottle with a concentration is blanked in its file. Ingredient and calibration data come in
 * through callbacks, either of which may be absent.
 */
#include "store/SettingsLoader.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/BottleCalFile.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/PositionHelpers.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

using namespace settings;

// Wraps the database so that an unusable number becomes a logged fallback instead of stopping the
// load. Every call opens the file anew and overwrites the shared settings buffer.
class Reader {
public:
    explicit Reader(SettingsDatabase& db) : db_(db) {}
    double value(int16_t file, int16_t rec, int k) { return db_.readValue(file, rec, k); }
    QByteArray text(int16_t file, int16_t rec) { return db_.readText(file, rec); }
    // A whole number; one that does not fit 32 bits takes the fallback.
    int32_t whole(int16_t file, int16_t rec, int k, int32_t fallback = 0) {
        const double v = value(file, rec, k);
        const auto r = tryInt32(v);
        if (!r) {
            qCWarning(lcStore) << "settings file" << file << "record" << rec << "out of range, default used";
            return fallback;
        }
        return *r;
    }
    // A whole number for a 16-bit cell; out of range takes the fallback.
    int16_t whole16(int16_t file, int16_t rec, int k, int16_t fallback = 0) {
        const double v = value(file, rec, k);
        const auto r = tryInt16(v);
        if (!r) {
            qCWarning(lcStore) << "settings file" << file << "record" << rec << "value" << v << "out of 16-bit range, default used";
            return fallback;
        }
        return *r;
    }

private:
    SettingsDatabase& db_;
};

// Pulls a value to the nearer bound, so a top speed of 20000 becomes 16000. Fields that should
// fall back to a default instead have their own range test.
template <typename T>
T limit(T v, T lo, T hi) {
    return std::min(std::max(v, lo), hi);
}

// Needs t.unitCount set beforehand, as only that many units are read. Each unit's values go into
// its own row of unitBlocks, starting at rowBase.
void loadSteppers(MachineTables& t, Reader& rd) {
    for (int u = 1; u <= t.unitCount; ++u) {
        const int b = rowBase(u, unit::kRowLength);
        for (int r = 1; r <= 10; ++r) {
            const int16_t rec = stepperRecord(u, r);
            switch (r) {
            case kStepTopSpeed:
                t.unitBlocks[b + unit::kTopSpeed] = float(limit(rd.whole(kStepperFile, rec, 6), 500, 16000));
                break;
            case kStepStartSpeed:
                t.unitBlocks[b + unit::kStartSpeed] = float(limit(rd.whole(kStepperFile, rec, 6), 80, 500));
                break;
            case kStepHomeOffset:
                t.homeOffsets[u] = rd.whole16(kStepperFile, rec, 6, 0);
                break;
            case kStepRamp: {
                const int32_t v = rd.whole(kStepperFile, rec, 6, 10);
                // Outside 2..40 the ramp takes the default and not the nearest bound, so 41 gives
                // 10, not 40.
                t.unitBlocks[b + unit::kRamp] = float(v < 2 || v > 40 ? 10 : v);
                break;
            }
            case kStepMaxTravel:
                t.unitBlocks[b + unit::kMaxTravel] = float(rd.whole(kStepperFile, rec, 6));
                break;
            case kStepSlowHandRamp:
                if (u == unit::kZ) {
                    const int32_t v = rd.whole(kStepperFile, rec, 6);
                    // Only the kZ unit sets this. Values 10 to 14 are raised to 15, and anything
                    // outside 10..199 leaves the earlier value standing.
                    if (v >= 10 && v <= 199) t.slowHandRamp = int16_t(std::max(v, 15));
                }
                break;
            case kStepForwardCorrection:
                t.unitBlocks[b + unit::kForwardCorrection] = float(rd.whole(kStepperFile, rec, 6));
                break;
            default:
                break;
            }
        }
    }
    // Waits until the loop is over because it compares two units' offsets. A zero offset for kZ2
    // takes over the one of kZ.
    if (t.homeOffsets[unit::kZ2] == 0 && t.homeOffsets[unit::kZ] != 0) t.homeOffsets[unit::kZ2] = t.homeOffsets[unit::kZ];
}

void loadBalances(MachineTables& t, Reader& rd) {
    static const char* const formats[] = {"######0", "######0.0", "######0.00", "######0.000", "######0.0000"};
    for (int n = 1; n <= 6; ++n) {
        const int c = rowBase(n, balance::kRowLength);
        for (int r = 1; r <= 8; ++r) {
            const int16_t rec = balanceRecord(n, r);
            // Read once per record, since some rows need the number and others the first letter or
            // sign.
            const QByteArray text = rd.text(kBalanceFile, rec);
            const float x = float(leadingValue(text, 6));
            switch (r) {
            case kBalSampleInterval: {
                // Zero means not set and is replaced before the limit, which would otherwise turn
                // it into 0.5.
                float v = x == 0 ? 0.75f : x;
                t.balanceBlocks[c + balance::kInterval] = limit(v, 0.5f, 1.0f);
                break;
            }
            case kBalCalibration: {
                // An unset zero becomes 1.0 here; the limit alone would make it 0.75.
                float v = x == 0 ? 1.0f : x;
                t.balanceBlocks[c + balance::kCalibration] = limit(v, 0.75f, 1.0f);
                break;
            }
            case kBalLossSign:
                // Looks at the first character only, so a minus sign after a leading blank does
                // not count.
                t.balanceSignFlags[n] = text.startsWith('-') ? 1 : 0;
                break;
            case kBalDecimals: {
                // Values above 4, zero, negatives and NaN select no decimals. A fraction such as
                // 2.5 fails the whole-number test below and leaves the format as it was, while 3
                // selects "######0.000".
                float d = (x > 4 || !(x > 0)) ? 0.0f : x;
                const int i = int(d);
                if (float(i) == d) t.balanceFormats[n] = formats[i];
                break;
            }
            case kBalTolerance:
                // The negated test also sends NaN to 0, which a plain x <= 0 would let through.
                t.balanceBlocks[c + balance::kTolerance] = !(x > 0) ? 0.0f : std::min(x, 0.03f);
                break;
            case 7:
                // Taken from the sixth balance's rows only. Any other letter changes nothing, so
                // the caller must clear waterFirst first; dispenseKindFlag likewise keeps its
                // earlier value.
                if (n == 6 && (text.startsWith('w') || text.startsWith('W'))) t.waterFirst = "W";
                break;
            case 8:
                if (n == 6) {
                    if (text.startsWith('a') || text.startsWith('A'))
                        t.dispenseKindFlag = "A";
                    else if (text.startsWith('d') || text.startsWith('D'))
                        t.dispenseKindFlag = "D";
                }
                break;
            default:
                break;
            }
        }
    }
}

// Valve v has rows 1 to 6 at (v - 1) * 6 + r, so row 3 of valve 2 is cell 9. The rows must be
// handled in ascending order, because row 4 is checked against the finished row 3.
void loadValves(MachineTables& t, Reader& rd) {
    for (int v = 1; v <= 13; ++v) {
        const int base = (v - 1) * 6;
        const bool headValve = v == 1 || v == 2 || v == 5 || v == 6;
        for (int r = 1; r <= 6; ++r) {
            float x = float(rd.value(kValveFile, valveRecord(v, r), 8));
            switch (r) {
            case 1:
                if (x == 0) x = 10;
                if (headValve) x = 10;
                break;
            case 2:
                // The three tests work in sequence. For a stored 0, valve 1 ends at 58, valve 3
                // goes to 100 and then, being outside 15..70, to 50, and valve 7 keeps 100.
                if (x == 0) x = 100;
                if (headValve) x = 58;
                if (v <= 6 && (x < 15 || x > 70)) x = 50;
                break;
            case 3:
                x = !(x > 0) ? 0.0f : std::min(x, 0.1f);
                break;
            case 4: {
                const float row3 = t.valveCalibration[base + 3];
                // Raised to row 3 first and capped afterwards, so the cap wins: with row 3 at 0.08
                // and a stored 0.02, x becomes 0.08 and then 0.06.
                if (!(x > row3)) x = row3;
                x = std::min(x, 0.06f);
                break;
            }
            case 5:
                x = limit(x, 0.75f, 1.0f);
                break;
            case 6:
                x = limit(x, 0.0f, 0.02f);
                break;
            }
            t.valveCalibration[base + r] = x;
        }
    }
}

// With any sides text but "01", "10" or "11" the groups count as off: the sides stay "00" and the
// group entries are not touched.
void loadWaterGroups(MachineTables& t, SettingsLoaderSources& s, Reader& rd) {
    t.waterGroupSides = "00";
    const QByteArray sides = rd.text(kGeneralFile, general::kWaterGroupSides).left(2);
    if (sides != "01" && sides != "10" && sides != "11") return;
    t.waterGroupSides = sides;
    for (int e = 1; e <= 20; ++e) {
        // Kept as stored; the entries are only compared with bottle numbers.
        int32_t g = rd.whole(kWaterGroupFile, int16_t(e), 3);
        // An entry whose bottle has a concentration above 0 is dropped both in memory and in the
        // file, so it does not return at the next load. Without the callback entries stay as
        // stored.
        if (g > 0 && s.ingredientConcentration && s.ingredientConcentration(int16_t(g)) > 0) {
            g = 0;
            s.settings.writeText(kWaterGroupFile, int16_t(e), QByteArray());
        }
        t.waterBottleGroups[e] = int16_t(g);
    }
    for (int16_t group = 1; group <= 2; ++group) {
        const int32_t i = rd.whole(kWaterGroupFile, waterGroupPointerRecord(group), 2);
        // The pointer counts within its group: pointer 3 of group 2 means entry 13 and is kept in
        // cell 22. One that is out of range or points at an empty entry is left to
        // advanceWaterGroup, which needs all 20 entries loaded.
        if (i >= 1 && i <= 10 && t.waterBottleGroups[(group - 1) * 10 + i] != 0) {
            t.waterBottleGroups[20 + group] = int16_t(i);
        } else {
            int16_t out = 0;
            advanceWaterGroup(t, s.settings, group, 0, out);
        }
    }
}

// Clears each position before reading it, so a Z or link value that fails its range test ends as 0
// and not as a leftover from an earlier load. X and Y are taken without a range test.
void loadPositions(MachineTables& t, Reader& rd) {
    for (int p = 1; p <= 190; ++p) {
        t.positionX[p] = 0;
        t.positionY[p] = 0;
        t.positionZ1[p] = 0;
        t.positionZ2[p] = 0;
        t.station2BottleMap[p] = 0;
        const auto field = [&](int f) { return rd.whole(kPositionFile, positionRecord(p, f), 7); };
        t.positionX[p] = field(kPosX);
        t.positionY[p] = field(kPosY);
        const int32_t z1 = field(kPosZ1), z2 = field(kPosZ2), link = field(kPosStation2Bottle);
        // The limits also keep the value inside 16 bits, so the cast cannot change it.
        if (z1 >= -9999 && z1 < 30000) t.positionZ1[p] = int16_t(z1);
        if (z2 >= -9999 && z2 < 30000) t.positionZ2[p] = int16_t(z2);
        if (link > 0 && link < 180) t.station2BottleMap[p] = int16_t(link);
    }
}

}  // namespace

// The callbacks hold references to the ingredient and calibration objects, so both must outlive
// the returned sources.
SettingsLoaderSources loaderSources(SettingsDatabase& settings, IngredientDatabase& ingredients, BottleCalFile& bottleCal) {
    return SettingsLoaderSources{
        settings,
        [&ingredients](int16_t bottle) { return ingredients.concentrationOfBottle(bottle); },
        [&bottleCal](int16_t p, int16_t& seconds, float& grams) {
            // The record is read into the calibration file's own buffer and copied out at once,
            // before another access can replace it.
            int16_t rec = p;
            bottleCal.accessBottleCalFile(1, rec);
            seconds = bottleCal.bottleCalBuffer.calibrationSeconds;
            grams = bottleCal.bottleCalBuffer.calibrationGrams;
        }};
}

// Accepts 1 to 100; anything else becomes 10.
int16_t usableCalibrationSeconds(int16_t seconds) { return seconds < 1 || seconds > 100 ? int16_t(10) : seconds; }

// Zero, negative, NaN and infinite weights all become 58.
float usableCalibrationGrams(float grams) { return !(grams > 0) || !std::isfinite(grams) ? 58.0f : grams; }

void loadMachineSettings(MachineTables& t, SettingsLoaderSources& s) {
    Reader rd(s.settings);

    t.optionString = rd.text(kGeneralFile, general::kOptionString).left(10);
    t.handsMode = t.optionString == "0111111110" ? 0 : 1;
    // Must be set before loadSteppers, which uses it as its loop limit.
    t.unitCount = t.optionString == "6666666666" ? 6 : 5;

    loadSteppers(t, rd);
    // Cleared here because loadBalances can only switch it on; otherwise a removed "W" would
    // survive a reload.
    t.waterFirst = QByteArray();
    loadBalances(t, rd);
    loadValves(t, rd);

    // These two cells must be zero or negative, so the stored sign is ignored: 120 and -120 both
    // give -120. Going through double keeps abs from overflowing on the smallest 32-bit integer.
    t.gantrySequence[gantry::kApproachY] = -float(std::abs(double(rd.whole(kPositionFile, kGantryYApproach, 7))));
    t.gantrySequence[gantry::kSecondHandOffsetX] = -float(std::abs(double(rd.whole(kPositionFile, kGantrySecondHandX, 7))));
    t.gantrySequence[gantry::kTravelHeight] = float(rd.whole(kPositionFile, kGantryTravelHeight, 7));

    loadWaterGroups(t, s, rd);

    // The margin is added after the limit, so the result lies between 0.005 and 0.055; a stored
    // 0.02 gives 0.025.
    t.meteringTolerance = limit(float(rd.value(kGeneralFile, general::kMeteringTolerance, 5)), 0.0f, 0.05f) + 0.005f;
    t.plcD1000State = rd.whole16(kGeneralFile, general::kD1000State, 5, 0);

    for (int16_t p = 1; p <= 190; ++p) {
        // Without a calibration callback these zeros go through the checks below and give 10
        // seconds and 58 grams.
        int16_t seconds = 0;
        float grams = 0;
        if (s.bottleCalibration) s.bottleCalibration(p, seconds, grams);
        t.bottleCalSeconds[p] = usableCalibrationSeconds(seconds);
        t.bottleCalGrams[p] = usableCalibrationGrams(grams);
    }

    // These cells belong to the PLC write mailbox, where any value other than the empty mark is a
    // write waiting to be sent, so loading also queues the stirring values.
    t.plcWriteMailbox[plcWord::kStirTime] = int16_t(rd.whole(kGeneralFile, general::kStirringTime, 2));
    t.plcWriteMailbox[plcWord::kStirPause] = int16_t(std::max(rd.whole(kGeneralFile, general::kStirringPause, 2), 3));
    t.plcWriteMailbox[plcWord::kStirAcceleration] = int16_t(limit(rd.whole(kGeneralFile, general::kStirrerAcceleration, 3), 7, 70));
    t.plcWriteMailbox[plcWord::kStirSpeed] = int16_t(limit(rd.whole(kGeneralFile, general::kStirringSpeed, 6), 200, 15000));
    t.plcWriteMailbox[plcWord::kFastStirSpeed] = int16_t(limit(rd.whole(kGeneralFile, general::kFastStirSpeed, 6), 200, 15000));

    t.dispensedKinds = rd.text(kGeneralFile, general::kDispensedKinds).left(3).trimmed();
    if (t.dispensedKinds.isEmpty()) t.dispensedKinds = "D";

    const int32_t stuck = rd.whole(kGeneralFile, general::kChannelStuckSeconds, 4);
    // Outside 8..16 the default 12 applies and not the nearest bound, so 20 gives 12.
    t.channelStuckSeconds = int16_t(stuck < 8 || stuck > 16 ? 12 : stuck);

    const int32_t low = rd.whole(kGeneralFile, general::kLowContentLimit, 5);
    // The limit is stored as a negative number: -50 gives 50, while positive values and those
    // below -300 give 0.
    t.lowContentLimit = int16_t(low < 0 && low >= -300 ? -low : 0);

    t.realRecipeFlag = rd.value(kPrintLayoutFile, kNominalInLineRecords, 1) == 9 ? 0 : 1;

    loadPositions(t, rd);

    const int32_t n = rd.whole(kLineFileNumberFile, 1, 2);
    // With no positive number the file name carries none; 7 gives QVLINE7.dat.
    t.cumulativeLinePath = n <= 0 ? QByteArray("C:\\LINE5\\QVLINE.dat")
                                  : "C:\\LINE5\\QVLINE" + formatPicture(double(n), "#0") + ".dat";

    t.fullPercentSwitch = rd.whole16(kGeneralFile, general::kFullPercentFlag, 1, 0);
    for (int i = 1; i <= 9; ++i)
        t.setupIntegerSettings[i] = rd.whole16(kGeneralFile, int16_t(general::kSetupValuesFirst + i - 1), 4, 0);
}

}  // namespace qv
