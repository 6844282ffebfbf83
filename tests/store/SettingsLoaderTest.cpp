/*
 * Checks how loadMachineSettings turns the text records of the settings files into the numbers and
 * flags of MachineTables, and what it does with blank, malformed and out-of-range records. A test
 * writes records with put, calls load, and inspects the tables in t. The tables survive from one
 * load to the next, so tests can tell a setting that falls back to a default from one that keeps
 * its previous value. Most tests supply ingredient bottles and bottle calibration from in-memory
 * containers; the last two use the real files and the Store.
 */
#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsLoader.h"
#include "store/SettingsRecordMap.h"
#include "tests/support/TempRoot.h"

#include <map>

namespace qv {
namespace {

using namespace settings;

class SettingsLoader : public test::TempRoot {
protected:
    void load() {
        // A result above zero marks a bottle as an ingredient bottle, which the loader then takes
        // out of the water groups. The 2.5 itself is not checked by any test.
        SettingsLoaderSources s{db, [&](int16_t b) { return ingredientBottles.count(b) ? 2.5f : 0.0f; },
                                [&](int16_t p, int16_t& sec, float& g) {
                                    // A position with no entry answers 10 seconds and 58 grams,
                                    // the same values the loader falls back to. Tests of the
                                    // fallback must therefore add an entry with bad values.
                                    auto it = bottleCal.find(p);
                                    sec = it == bottleCal.end() ? 10 : it->second.first;
                                    g = it == bottleCal.end() ? 58.0f : it->second.second;
                                }};
        loadMachineSettings(t, s);
    }
    // Writes through the database, so a missing file first gets its default records and the text
    // is padded to 20 bytes.
    void put(int16_t file, int rec, const QByteArray& text) { db.writeText(file, int16_t(rec), text); }

    SettingsDatabase db{root};
    MachineTables t;
    std::set<int16_t> ingredientBottles;
    std::map<int16_t, std::pair<int16_t, float>> bottleCal;
};

// The fresh-install values, field by field.
void expectFreshInstallDefaults(MachineTables& t) {
    // Used both for a root without files and for one full of unreadable records, so a default
    // changed here changes for both.
    EXPECT_EQ(t.optionString, QByteArray(10, ' '));
    EXPECT_EQ(t.handsMode, 1);
    EXPECT_EQ(t.unitCount, 5);
    for (int u = 1; u <= 5; ++u) {
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kTopSpeed), 500) << u;
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kStartSpeed), 80) << u;
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kRamp), 10) << u;
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kMaxTravel), 0) << u;
        EXPECT_FLOAT_EQ(t.unitCell(u, unit::kForwardCorrection), 0) << u;
        EXPECT_EQ(t.homeOffsets[u], 0);
    }
    EXPECT_FLOAT_EQ(t.unitCell(6, unit::kTopSpeed), 0);  // five units: row 6 untouched
    for (int b = 1; b <= 6; ++b) {
        EXPECT_FLOAT_EQ(t.balanceCell(b, balance::kInterval), 0.75f) << b;
        EXPECT_FLOAT_EQ(t.balanceCell(b, balance::kCalibration), 1.0f) << b;
        EXPECT_FLOAT_EQ(t.balanceCell(b, balance::kTolerance), 0.0f) << b;
        EXPECT_EQ(t.balanceFormats[b], QByteArray("######0")) << b;
        EXPECT_EQ(t.balanceSignFlags[b], 0) << b;
    }
    // Valve values lie in one flat array, six per valve and counted from 1: row r of valve v is at
    // (v - 1) * 6 + r. Valve 3 thus takes cells 13 to 18.
    for (int v = 1; v <= 13; ++v) {
        const int b = (v - 1) * 6;
        // The default of row 2 depends on the valve: 58 for valves 1, 2, 5 and 6, 50 for valves 3
        // and 4, and 100 for 7 to 13.
        const bool head = v == 1 || v == 2 || v == 5 || v == 6;
        EXPECT_FLOAT_EQ(t.valveCalibration[b + 1], 10) << v;
        EXPECT_FLOAT_EQ(t.valveCalibration[b + 2], head ? 58.0f : v <= 4 ? 50.0f : 100.0f) << v;
        EXPECT_FLOAT_EQ(t.valveCalibration[b + 3], 0) << v;
        EXPECT_FLOAT_EQ(t.valveCalibration[b + 4], 0) << v;
        EXPECT_FLOAT_EQ(t.valveCalibration[b + 5], 0.75f) << v;
        EXPECT_FLOAT_EQ(t.valveCalibration[b + 6], 0) << v;
    }
    EXPECT_FLOAT_EQ(t.meteringTolerance, 0.005f);
    EXPECT_EQ(t.plcD1000State, 0);
    for (int p = 1; p <= 190; ++p) {
        EXPECT_EQ(t.bottleCalSeconds[p], 10);
        EXPECT_FLOAT_EQ(t.bottleCalGrams[p], 58.0f);
        EXPECT_EQ(t.positionX[p], 0);
        EXPECT_EQ(t.positionY[p], 0);
        EXPECT_EQ(t.positionZ1[p], 0);
        EXPECT_EQ(t.positionZ2[p], 0);
        EXPECT_EQ(t.station2BottleMap[p], 0);
    }
    EXPECT_EQ(t.plcWriteMailbox[22], 0);
    // Not every default is zero: a blank record gives the smallest accepted pause here and working
    // values for acceleration and speeds below.
    EXPECT_EQ(t.plcWriteMailbox[23], 3);
    EXPECT_EQ(t.plcWriteMailbox[28], 7);
    EXPECT_EQ(t.plcWriteMailbox[26], 200);
    EXPECT_EQ(t.plcWriteMailbox[27], 200);
    EXPECT_EQ(t.dispensedKinds, QByteArray("D"));
    EXPECT_EQ(t.channelStuckSeconds, 12);
    EXPECT_EQ(t.lowContentLimit, 0);
    EXPECT_EQ(t.realRecipeFlag, 1);
    // The path without a number, as the line file number record is blank.
    EXPECT_EQ(t.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE.dat"));
    // Both sides off, which also means that the water group entries are not loaded at all.
    EXPECT_EQ(t.waterGroupSides, QByteArray("00"));
    EXPECT_EQ(t.waterFirst, QByteArray());
    EXPECT_FLOAT_EQ(t.gantrySequence[5], 0);
    EXPECT_FLOAT_EQ(t.gantrySequence[6], 0);
    EXPECT_FLOAT_EQ(t.gantrySequence[7], 0);
    EXPECT_EQ(t.slowHandRamp, 0);
}

TEST_F(SettingsLoader, FreshRootLoadsTheInstallDefaults) {
    load();
    expectFreshInstallDefaults(t);
}

TEST_F(SettingsLoader, MalformedRecordsStillYieldTheDefaults) {
    // Fills the records with text that holds no number; the lines below then replace some of them
    // with numbers that are readable but too large.
    for (int r = 1; r <= 48; ++r) put(kGeneralFile, r, "abc");
    put(kGeneralFile, general::kD1000State, "99999");          // past 16 bits
    put(kGeneralFile, general::kChannelStuckSeconds, "9999");
    // Blanked again because the expected option string is ten blanks, which the filler text would
    // not give.
    put(kGeneralFile, general::kOptionString, "          ");
    put(kGeneralFile, general::kDispensedKinds, "   ");
    for (int u = 1; u <= 6; ++u) put(kStepperFile, stepperRecord(u, kStepHomeOffset), "999999");  // past 16 bits
    // A digit later in the text does not help: a record that starts with a letter gives no number.
    for (int r = 1; r <= 160; ++r) put(kValveFile, r, "x1.5");
    for (int r = 1; r <= 60; ++r) put(kBalanceFile, r, "e999");  // an exponent alone: no number
    put(kBalanceFile, balanceRecord(1, kBalLossSign), "");
    put(kPositionFile, positionRecord(7, kPosZ1), "9999999");
    load();
    expectFreshInstallDefaults(t);
}

// An exponent is not part of a stored number: "1e999" reads 1, a finite
// value within the limits, not a number beyond every float.
TEST_F(SettingsLoader, AnExponentInARecordIsNotRead) {
    // Reading 1 shows in three of the four results: the interval is 1.0 and not the default 0.75,
    // the format has one decimal, and the tolerance is cut to its limit of 0.03. The calibration
    // is 1.0 either way.
    for (int r : {kBalSampleInterval, kBalCalibration, kBalDecimals, kBalTolerance}) put(kBalanceFile, balanceRecord(2, r), "1e999");
    load();
    EXPECT_FLOAT_EQ(t.balanceCell(2, balance::kInterval), 1.0f);
    EXPECT_FLOAT_EQ(t.balanceCell(2, balance::kCalibration), 1.0f);
    EXPECT_EQ(t.balanceFormats[2], QByteArray("######0.0"));
    EXPECT_FLOAT_EQ(t.balanceCell(2, balance::kTolerance), 0.03f);
}

// All sixes select six units, and the string with zeros at both ends turns the hands mode off. All
// ones give five units with the mode on, the same as a blank string.
TEST_F(SettingsLoader, OptionStringChoosesUnitsAndHands) {
    struct Case {
        const char* text;
        int units, hands;
    } cases[] = {{"6666666666", 6, 1}, {"0111111110", 5, 0}, {"1111111111", 5, 1}};
    for (auto c : cases) {
        put(kGeneralFile, general::kOptionString, c.text);
        // Stored in every case, so row 6 stays at 0 with five units only if the loader skips it.
        put(kStepperFile, stepperRecord(6, kStepTopSpeed), "7000");
        // The six-unit case runs first and fills row 6. Without new tables its 7000 would still be
        // there in the five-unit cases.
        MachineTables fresh;
        t = fresh;
        load();
        EXPECT_EQ(t.unitCount, c.units) << c.text;
        EXPECT_EQ(t.handsMode, c.hands) << c.text;
        EXPECT_FLOAT_EQ(t.unitCell(6, unit::kTopSpeed), c.units == 6 ? 7000.0f : 0.0f) << c.text;
    }
}

// Speeds are pulled to the nearest limit: 20000 becomes 16000, and start speeds of 50 and 900
// become 80 and 500. A ramp outside its range goes back to the default instead, so both 1 and 41
// give 10 while 2 is kept. A fraction is dropped, 12.5 becoming 12. Travel and forward correction
// are taken as stored, including a negative correction.
TEST_F(SettingsLoader, StepperClampsAndHomeOffsets) {
    struct Case {
        int row;
        const char* text;
        int cell;
        float expected;
    } cases[] = {{kStepTopSpeed, "20000", unit::kTopSpeed, 16000}, {kStepTopSpeed, "1200", unit::kTopSpeed, 1200},
                 {kStepStartSpeed, "50", unit::kStartSpeed, 80},    {kStepStartSpeed, "900", unit::kStartSpeed, 500},
                 {kStepRamp, "1", unit::kRamp, 10},                 {kStepRamp, "41", unit::kRamp, 10},
                 {kStepRamp, "2", unit::kRamp, 2},                  {kStepRamp, "12.5", unit::kRamp, 12},
                 {kStepMaxTravel, "123456", unit::kMaxTravel, 123456},
                 {kStepForwardCorrection, "-40", unit::kForwardCorrection, -40}};
    for (auto c : cases) {
        put(kStepperFile, stepperRecord(3, c.row), c.text);
        load();
        EXPECT_FLOAT_EQ(t.unitCell(3, c.cell), c.expected) << "row " << c.row << " " << c.text;
    }
    // The home offset of unit 6 is looked at only with six units, so the option string has to be
    // set first.
    put(kGeneralFile, general::kOptionString, "6666666666");
    put(kStepperFile, stepperRecord(5, kStepHomeOffset), "150");
    load();
    EXPECT_EQ(t.homeOffsets[6], 150);  // unit 6 takes unit 5's offset
    // Once unit 6 has an offset of its own, unit 5's 150 no longer applies.
    put(kStepperFile, stepperRecord(6, kStepHomeOffset), "90");
    load();
    EXPECT_EQ(t.homeOffsets[6], 90);
}

TEST_F(SettingsLoader, SlowHandRampOfUnitFive) {
    // The order of the cases matters because a rejected value leaves the result of the load
    // before. 12 is accepted but raised to 15, 40 is taken, 9 and 200 are rejected and leave 40,
    // and 199 is taken.
    const std::pair<const char*, int> cases[] = {{"12", 15}, {"40", 40}, {"9", 40}, {"200", 40}, {"199", 199}};
    for (auto [text, expected] : cases) {  // out-of-range values keep the previous one
        put(kStepperFile, stepperRecord(5, kStepSlowHandRamp), text);
        load();
        EXPECT_EQ(t.slowHandRamp, expected) << text;
    }
}

TEST_F(SettingsLoader, BalanceRows) {
    put(kBalanceFile, balanceRecord(2, kBalSampleInterval), "0.3");
    put(kBalanceFile, balanceRecord(3, kBalSampleInterval), "2");
    put(kBalanceFile, balanceRecord(2, kBalCalibration), "0.5");
    put(kBalanceFile, balanceRecord(3, kBalCalibration), "0.9");
    put(kBalanceFile, balanceRecord(2, kBalLossSign), "-");
    put(kBalanceFile, balanceRecord(2, kBalDecimals), "2");
    put(kBalanceFile, balanceRecord(3, kBalDecimals), "7");
    put(kBalanceFile, balanceRecord(2, kBalTolerance), "0.05");
    put(kBalanceFile, balanceRecord(3, kBalTolerance), "0.02");
    put(kBalanceFile, kWaterFirstRecord, "w");
    put(kBalanceFile, kDispenseKindRecord, "a");
    load();
    EXPECT_FLOAT_EQ(t.balanceCell(2, balance::kInterval), 0.5f);
    EXPECT_FLOAT_EQ(t.balanceCell(3, balance::kInterval), 1.0f);
    EXPECT_FLOAT_EQ(t.balanceCell(2, balance::kCalibration), 0.75f);
    EXPECT_FLOAT_EQ(t.balanceCell(3, balance::kCalibration), 0.9f);
    EXPECT_EQ(t.balanceSignFlags[2], 1);
    EXPECT_EQ(t.balanceFormats[2], QByteArray("######0.00"));
    EXPECT_EQ(t.balanceFormats[3], QByteArray("######0"));
    EXPECT_FLOAT_EQ(t.balanceCell(2, balance::kTolerance), 0.03f);
    EXPECT_FLOAT_EQ(t.balanceCell(3, balance::kTolerance), 0.02f);
    EXPECT_EQ(t.waterFirst, QByteArray("W"));
    EXPECT_EQ(t.dispenseKindFlag, QByteArray("A"));

    // The second load runs on tables that are already filled. An unknown letter clears the
    // water-first setting but leaves the dispense kind as it was, so the two must not share one
    // rule.
    put(kBalanceFile, kWaterFirstRecord, "x");
    put(kBalanceFile, kDispenseKindRecord, "x");  // neither letter: kept
    put(kBalanceFile, balanceRecord(2, kBalDecimals), "2.5");  // not a choice: kept
    load();
    EXPECT_EQ(t.waterFirst, QByteArray());
    EXPECT_EQ(t.dispenseKindFlag, QByteArray("A"));
    EXPECT_EQ(t.balanceFormats[2], QByteArray("######0.00"));
}

// The same text can give different results by valve: 80 in row 2 is accepted for valve 7, but
// valve 3 falls back to 50. For valve 4 the range starts at 15, so 14 gives the default 50. Rows
// 3, 5 and 6 are pulled to their limits instead: 0 to 0.1, 0.75 to 1, and 0 to 0.02.
TEST_F(SettingsLoader, ValveRows) {
    struct Case {
        int valve, row;
        const char* text;
        float expected;
    } cases[] = {{3, 2, "80", 50},  {7, 2, "80", 80},  {1, 2, "30", 58},  {1, 1, "20", 10},  {7, 1, "20", 20},
                 {4, 2, "14", 50},  {4, 2, "15", 15},  {3, 3, "0.2", 0.1f}, {3, 3, "-1", 0}, {3, 5, "0.5", 0.75f},
                 {3, 5, "1.2", 1},  {3, 6, "-0.1", 0}, {3, 6, "0.05", 0.02f}};
    for (auto c : cases) {
        put(kValveFile, valveRecord(c.valve, c.row), c.text);
        load();
        EXPECT_FLOAT_EQ(t.valveCalibration[(c.valve - 1) * 6 + c.row], c.expected)
            << "valve " << c.valve << " row " << c.row << " " << c.text;
        // Blanks the record again so that one case cannot influence the next.
        put(kValveFile, valveRecord(c.valve, c.row), "");
    }
    // Row 4 may not be lower than row 3 and is capped at 0.06. With 0.05 in row 3, a stored 0.02
    // is raised to 0.05; 0.09 is cut to 0.06; 0.03 above a row 3 of 0.01 is kept.
    const struct {
        const char *row3, *row4;
        float expected;
    } row4[] = {{"0.05", "0.02", 0.05f}, {"0.01", "0.09", 0.06f}, {"0.01", "0.03", 0.03f}};
    for (auto c : row4) {
        put(kValveFile, valveRecord(8, 3), c.row3);
        put(kValveFile, valveRecord(8, 4), c.row4);
        load();
        EXPECT_FLOAT_EQ(t.valveCalibration[7 * 6 + 4], c.expected) << c.row3 << " " << c.row4;
    }
}

// One valid or limited value for each setting. The metering tolerance is cut from 0.2 to 0.055,
// the pause raised from 1 to 3, the acceleration cut from 100 to 70 and the stirring speed from
// 16000 to 15000. The dispensed kinds lose their leading blank.
TEST_F(SettingsLoader, GeneralRecords) {
    put(kGeneralFile, general::kMeteringTolerance, "0.2");
    put(kGeneralFile, general::kD1000State, "-9999");
    put(kGeneralFile, general::kStirringTime, "15");
    put(kGeneralFile, general::kStirringPause, "1");
    put(kGeneralFile, general::kStirrerAcceleration, "100");
    put(kGeneralFile, general::kStirringSpeed, "16000");
    put(kGeneralFile, general::kFastStirSpeed, "1500");
    put(kGeneralFile, general::kDispensedKinds, " AD");
    put(kGeneralFile, general::kChannelStuckSeconds, "9");
    put(kGeneralFile, general::kFullPercentFlag, "1");
    // Records 40 to 48 go to setup integers 1 to 9, so the index is the record number less 39. The
    // two ends of that range are checked.
    put(kGeneralFile, 40, "12");
    put(kGeneralFile, 48, "3000");
    put(kPrintLayoutFile, kNominalInLineRecords, "9");
    put(kLineFileNumberFile, 1, "7");
    put(kPositionFile, kGantryYApproach, "150");
    put(kPositionFile, kGantrySecondHandX, "-320");
    put(kPositionFile, kGantryTravelHeight, "2500");
    load();
    EXPECT_FLOAT_EQ(t.meteringTolerance, 0.055f);
    EXPECT_EQ(t.plcD1000State, -9999);
    EXPECT_EQ(t.plcWriteMailbox[22], 15);
    EXPECT_EQ(t.plcWriteMailbox[23], 3);
    EXPECT_EQ(t.plcWriteMailbox[28], 70);
    EXPECT_EQ(t.plcWriteMailbox[26], 15000);
    EXPECT_EQ(t.plcWriteMailbox[27], 1500);
    EXPECT_EQ(t.dispensedKinds, QByteArray("AD"));
    EXPECT_EQ(t.channelStuckSeconds, 9);
    EXPECT_EQ(t.fullPercentSwitch, 1);
    EXPECT_EQ(t.setupIntegerSettings[1], 12);
    EXPECT_EQ(t.setupIntegerSettings[9], 3000);
    EXPECT_EQ(t.realRecipeFlag, 0);
    EXPECT_EQ(t.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE7.dat"));
    // The Y approach changes sign on its way into the gantry sequence; the other two values keep
    // theirs.
    EXPECT_FLOAT_EQ(t.gantrySequence[7], -150);
    EXPECT_FLOAT_EQ(t.gantrySequence[6], -320);
    EXPECT_FLOAT_EQ(t.gantrySequence[5], 2500);

    // The limit is stored as a negative number and loaded as its size, so -120 gives 120. Values
    // below -300 and values above zero give 0, and do not keep the result of the load before: -350
    // and 50 show the two sides.
    const std::pair<const char*, int> low[] = {{"-350", 0}, {"-120", 120}, {"0.01", 0}, {"-300", 300}, {"50", 0}};
    for (auto [text, expected] : low) {
        put(kGeneralFile, general::kLowContentLimit, text);
        load();
        EXPECT_EQ(t.lowContentLimit, expected) << text;
    }
    // A file number of 0 counts as none, so the digit disappears from the path again.
    put(kLineFileNumberFile, 1, "0");
    load();
    EXPECT_EQ(t.cumulativeLinePath, QByteArray("C:\\LINE5\\QVLINE.dat"));
}

// Positions 12 and 13 hold values on either side of each limit. Z1 accepts 29999 but not 30000, Z2
// accepts -9999 but not -10000, and the station 2 link accepts 179 but not 180. A rejected value
// becomes 0 and is not pulled to the limit. Position 190 is the last one loaded.
TEST_F(SettingsLoader, PositionsAndLinks) {
    put(kPositionFile, positionRecord(12, kPosX), "12345");
    put(kPositionFile, positionRecord(12, kPosY), "-20");
    put(kPositionFile, positionRecord(12, kPosZ1), "30000");
    put(kPositionFile, positionRecord(12, kPosZ2), "-9999");
    put(kPositionFile, positionRecord(12, kPosStation2Bottle), "179");
    put(kPositionFile, positionRecord(13, kPosZ1), "29999");
    put(kPositionFile, positionRecord(13, kPosZ2), "-10000");
    put(kPositionFile, positionRecord(13, kPosStation2Bottle), "180");
    put(kPositionFile, positionRecord(190, kPosX), "777");
    load();
    EXPECT_EQ(t.positionX[12], 12345);
    EXPECT_EQ(t.positionY[12], -20);
    EXPECT_EQ(t.positionZ1[12], 0);
    EXPECT_EQ(t.positionZ2[12], -9999);
    EXPECT_EQ(t.station2BottleMap[12], 179);
    EXPECT_EQ(t.positionZ1[13], 29999);
    EXPECT_EQ(t.positionZ2[13], 0);
    EXPECT_EQ(t.station2BottleMap[13], 0);
    EXPECT_EQ(t.positionX[190], 777);
}

// Seconds and grams are checked separately, so position 5 loses its 0 seconds but keeps its 40
// grams. Position 6 has both values out of range and gets both defaults.
TEST_F(SettingsLoader, BottleCalibrationDefaults) {
    bottleCal[5] = {0, 40.0f};
    bottleCal[6] = {101, -1.0f};
    bottleCal[7] = {25, 33.5f};
    // NaN fails every ordered comparison, so a test written only as "below the minimum" would let
    // it through; the loader must replace it with 58 and still keep the 1 second.
    bottleCal[8] = {1, std::numeric_limits<float>::quiet_NaN()};
    load();
    EXPECT_EQ(t.bottleCalSeconds[5], 10);
    EXPECT_FLOAT_EQ(t.bottleCalGrams[5], 40.0f);
    EXPECT_EQ(t.bottleCalSeconds[6], 10);
    EXPECT_FLOAT_EQ(t.bottleCalGrams[6], 58.0f);
    EXPECT_EQ(t.bottleCalSeconds[7], 25);
    EXPECT_FLOAT_EQ(t.bottleCalGrams[7], 33.5f);
    EXPECT_EQ(t.bottleCalSeconds[8], 1);
    EXPECT_FLOAT_EQ(t.bottleCalGrams[8], 58.0f);
}

TEST_F(SettingsLoader, WaterGroupSides) {
    // Just the four pairs of 0 and 1 are valid. A half-filled "1 " or a wrong digit as in "12"
    // turns both sides off and does not keep the valid half.
    const std::pair<const char*, const char*> cases[] = {{"01", "01"}, {"10", "10"}, {"11", "11"},
                                                         {"1 ", "00"}, {"00", "00"}, {"12", "00"}};
    for (auto [text, sides] : cases) {
        put(kGeneralFile, general::kWaterGroupSides, text);
        put(kWaterGroupFile, 11, "44");
        MachineTables fresh;
        t = fresh;
        // With the groups on, the blank record for entry 3 overwrites this 99 with 0. With them
        // off, the loader must leave the array alone, so the 99 stays and entry 11 stays 0
        // although 44 is stored.
        t.waterBottleGroups[3] = 99;  // kept when the groups are off
        load();
        EXPECT_EQ(t.waterGroupSides, QByteArray(sides)) << text;
        const bool on = QByteArray(sides) != "00";
        EXPECT_EQ(t.waterBottleGroups[11], on ? 44 : 0) << text;
        EXPECT_EQ(t.waterBottleGroups[3], on ? 0 : 99) << text;
    }
}

// Group 1 uses entries 1 and up, group 2 entries 11 and up, and entries 21 and 22 say which one is
// current in each. A group 2 pointer of 3 therefore means entry 13. Removing an ingredient bottle
// must also blank its stored record, or the bottle would be found again at the next load.
TEST_F(SettingsLoader, WaterGroupEntriesAndCurrentEntries) {
    put(kGeneralFile, general::kWaterGroupSides, "11");
    put(kWaterGroupFile, 2, "12");    // an ingredient bottle: removed and blanked
    put(kWaterGroupFile, 4, "30");
    put(kWaterGroupFile, 7, "250");   // past the rack: kept as stored
    put(kWaterGroupFile, 8, "185");   // an ingredient bottle past the rack: removed and blanked
    put(kWaterGroupFile, 13, "31");
    put(kWaterGroupFile, 21, "25");   // group 1 pointer out of range: advance
    put(kWaterGroupFile, 22, "3");    // group 2 points at entry 3 = bottle 31
    ingredientBottles = {12, 185};
    load();
    EXPECT_EQ(t.waterBottleGroups[2], 0);
    EXPECT_EQ(t.waterBottleGroups[8], 0);
    EXPECT_EQ(db.readText(kWaterGroupFile, 8), QByteArray(20, ' '));
    EXPECT_EQ(db.readText(kWaterGroupFile, 2), QByteArray(20, ' '));
    EXPECT_EQ(t.waterBottleGroups[4], 30);
    EXPECT_EQ(t.waterBottleGroups[7], 250);
    EXPECT_EQ(t.waterBottleGroups[13], 31);
    // Entry 1 is empty, 2 was just removed and 3 is empty, so the pointer moves on to entry 4.
    // This relies on the ingredient bottles being removed before the pointer is checked. The new
    // pointer is also stored, as two digits.
    EXPECT_EQ(t.waterBottleGroups[21], 4);
    EXPECT_EQ(db.readText(kWaterGroupFile, 21), fitField("04", 20));
    EXPECT_EQ(t.waterBottleGroups[22], 3);

    const std::pair<const char*, int> pointers[] = {{"-3", 4}, {"1", 4}, {"4", 4}};
    for (auto [text, expected] : pointers) {  // an empty entry or a bad pointer advances to entry 4
        put(kWaterGroupFile, 21, text);
        // Cleared because the first load already left 4 here; otherwise a load that did nothing
        // would pass.
        t.waterBottleGroups[21] = 0;
        load();
        EXPECT_EQ(t.waterBottleGroups[21], expected) << text;
    }
}

}  // namespace
}  // namespace qv

#include "platform/Clock.h"
#include "store/BottleCalFile.h"
#include "store/IngredientDatabase.h"

namespace qv {
namespace {

// Replaces the in-memory sources with the real bottle calibration file and ingredient database.
// Position 7 is written beforehand and must arrive unchanged, while position 8, never written,
// must give the factory values.
TEST_F(SettingsLoader, RealSourcesOnAFreshRoot) {
    FakeClock clock;
    IngredientDatabase ingredients(root, clock);
    BottleCalFile cal(root);
    BottleCalRecord rec{25, 31.5f, "    "};
    cal.bottleCalBuffer = rec;
    int16_t seven = 7;
    // Mode 2 writes the record held in bottleCalBuffer, so the buffer has to be filled before this
    // call.
    cal.accessBottleCalFile(2, seven);
    put(kGeneralFile, general::kWaterGroupSides, "10");
    put(kWaterGroupFile, 1, "40");
    SettingsLoaderSources s = loaderSources(db, ingredients, cal);
    loadMachineSettings(t, s);
    EXPECT_EQ(t.bottleCalSeconds[7], 25);
    EXPECT_FLOAT_EQ(t.bottleCalGrams[7], 31.5f);
    EXPECT_EQ(t.bottleCalSeconds[8], 10);
    EXPECT_FLOAT_EQ(t.bottleCalGrams[8], 58.0f);
    EXPECT_EQ(t.waterBottleGroups[1], 40);  // no database: the bottle stays in its group
    // The pointer record is blank, so it advances to the first filled entry, which is entry 1.
    EXPECT_EQ(t.waterBottleGroups[21], 1);
}

}  // namespace
}  // namespace qv

#include "platform/Config.h"
#include "store/Store.h"

namespace qv {
namespace {

// The option string is written through the fixture's own database, and the Store must find it
// through its own, as both work on the same root. Six units prove that it did. The calibration
// file must exist afterwards under the system path.
TEST_F(SettingsLoader, StoreRunsTheLoaderOnItsOwnFiles) {
    FakeClock clock;
    Config config;
    Store store(root, clock, config);
    put(kGeneralFile, general::kOptionString, "6666666666");
    store.loadMachineSettings(t);
    EXPECT_EQ(t.unitCount, 6);
    EXPECT_EQ(t.bottleCalSeconds[190], 10);
    EXPECT_TRUE(exists("C:\\KVRSEXE\\QVDAT\\W190.DAT"));
}

}  // namespace
}  // namespace qv
