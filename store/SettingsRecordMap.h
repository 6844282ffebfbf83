#pragma once

#include <cstdint>

// File numbers and record numbers of the settings database. Records are
// 1-based; the row helpers give the record of a field of a unit, balance,
// valve, station cup or position.
namespace qv::settings {

// File numbers.
constexpr int16_t kStepperFile = 11;        // 10 records per unit
constexpr int16_t kBalanceFile = 22;        // 10 records per balance
constexpr int16_t kValveFile = 33;          // 10 records per valve
constexpr int16_t kGeneralFile = 44;        // general machine settings
constexpr int16_t kCupPositionFile = 55;    // turntable cup positions
constexpr int16_t kWeighBackFile = 56;      // bottle weigh-back values
constexpr int16_t kPositionFile = 66;       // position table, 6 records per position
constexpr int16_t kDialogPositionFile = 77; // window positions of the 3 kg dialogs
constexpr int16_t kPrintLayoutFile = 80;    // print layout and printing options
constexpr int16_t kBottleDateFile = 87;     // bottle preparation times and shelf life
constexpr int16_t kCupGeometryFile = 88;    // 16 by 8 cup geometry
constexpr int16_t kWaterGroupFile = 93;     // water-bottle groups
constexpr int16_t kLineFileNumberFile = 95; // number of the cumulative line file
constexpr int16_t kBottleDateRequestFile = 96;

// Settings file 11, per unit u: record (u - 1) x 10 + r.
constexpr int16_t stepperRecord(int unit, int r) { return int16_t((unit - 1) * 10 + r); }
constexpr int kStepTopSpeed = 1, kStepStartSpeed = 2, kStepHomeOffset = 3, kStepRamp = 4, kStepMaxTravel = 5,
              kStepSlowHandRamp = 6, kStepForwardCorrection = 10;

// Settings file 22, per balance b: record (b - 1) x 10 + r.
constexpr int16_t balanceRecord(int balance, int r) { return int16_t((balance - 1) * 10 + r); }
constexpr int kBalSampleInterval = 1, kBalCalibration = 2, kBalLossSign = 3, kBalDecimals = 4, kBalTolerance = 5,
              kBalMaxLoad = 6;
constexpr int16_t kWaterFirstRecord = 57;    // balance 6 record 7: "w"/"W"
constexpr int16_t kDispenseKindRecord = 58;  // balance 6 record 8: "A"/"D"

// Settings file 33, per valve v: record (v - 1) x 10 + r, r = 1..6.
constexpr int16_t valveRecord(int valve, int r) { return int16_t((valve - 1) * 10 + r); }

// Settings file 44 records.
namespace general {
constexpr int16_t kSerialPort = 1;
constexpr int16_t kLanguage = 2;
constexpr int16_t kSettleTime = 3;
constexpr int16_t kSlotOrder = 4;
constexpr int16_t kDoseTimeLimit = 5;
constexpr int16_t kBottleCount = 6;
constexpr int16_t kCupsPerTurntable = 8;
constexpr int16_t kHeadFlags = 9;
constexpr int16_t kMeteringTolerance = 10;
constexpr int16_t kBottleEmptyWeight = 12;
constexpr int16_t kLowContentLimit = 13;
constexpr int16_t kDispensedKinds = 14;
constexpr int16_t kBalanceCheckDays = 15;
constexpr int16_t kBalanceCheckPosition = 16;
constexpr int16_t kStirrerAcceleration = 17;
constexpr int16_t kStirringSpeed = 18;
constexpr int16_t kStirringTime = 19;
constexpr int16_t kStirringPause = 20;
constexpr int16_t kFastStirMinutes = 21;
constexpr int16_t kFastStirSpeed = 22;
constexpr int16_t kQueuePanel = 23;
constexpr int16_t kOptionString = 24;
constexpr int16_t kWaterGroupSides = 25;
constexpr int16_t kGantryRehomeMoves = 26;
constexpr int16_t kMinimumSolution = 28;
constexpr int16_t kD1000State = 29;
constexpr int16_t kChannelStuckSeconds = 31;
constexpr int16_t kStopValue = 32;
constexpr int16_t kOpenTimeStep = 34;
constexpr int16_t kFullPercentFlag = 37;
constexpr int16_t kSetupValue39 = 39;
constexpr int16_t kSetupValuesFirst = 40;  // 40..48
constexpr int16_t kSetupValuesLast = 48;
constexpr int16_t kLastRunStamp = 100;
}  // namespace general

// Settings file 55: station s, column c (0 first head, 1 second head, 4 water), cup k.
constexpr int16_t cupPositionRecord(int station, int column, int cup) {
    return int16_t((station - 1) * 80 + column * 16 + cup);
}
constexpr int16_t stepsPerRevolutionRecord(int turntable) { return int16_t(160 + turntable); }

// Settings file 66: position p, field f.
constexpr int16_t positionRecord(int position, int field) { return int16_t((position - 1) * 6 + field); }
constexpr int kPosX = 1, kPosY = 2, kPosZ1 = 3, kPosZ2 = 4, kPosStation2Bottle = 5, kPosFlushExtra = 6;
constexpr int16_t kGantryYApproach = 2011;
constexpr int16_t kGantrySecondHandX = 2012;
constexpr int16_t kGantryTravelHeight = 2013;
constexpr int16_t kGantryLiftFirst = 2014;  // 2014..2016
constexpr int16_t kGantryTestHeightFirst = 2036;  // 2036, 2037
constexpr int16_t kGantryGridFirst = 2042;  // 2042..2045

// Settings file 80 records the station reads.
constexpr int16_t kAutoLabelMode = 39;
constexpr int16_t kNominalInLineRecords = 41;
constexpr int16_t kTagHistoryCode = 44;

// Settings file 88: cup k, head h (0 or 32), station t (0 or 64); + 16 = water nozzle.
constexpr int16_t cupGeometryRecord(int cup, int headOffset, int stationOffset) {
    return int16_t(cup + headOffset + stationOffset);
}

// Settings file 93.
constexpr int16_t waterGroupRecord(int group, int entry) { return int16_t((group - 1) * 10 + entry); }
constexpr int16_t waterGroupPointerRecord(int group) { return int16_t(20 + group); }

}  // namespace qv::settings
