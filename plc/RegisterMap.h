#pragma once

#include <cstdint>

// The PLC's data registers: the contract with the PLC program. Each entry is
// one or more 32-bit items; item k of a run lies at D n + 2(k - 1).
namespace qv::reg {

constexpr int16_t kBalanceBlock = 176;  // read every tick
constexpr int16_t kBalanceBlockItems = 12;
constexpr int16_t kUnitStatus = 208;  // 3 items per unit, one run of 3 x unitCount
constexpr int16_t kUnitStatusItems = 3;
constexpr int16_t unitStatus(int u) { return int16_t(kUnitStatus + 6 * (u - 1)); }
constexpr int16_t kPauseStation1 = 300;
constexpr int16_t kPauseStation2 = 302;
constexpr int16_t kHandHandshake = 310;  // D310
constexpr int16_t outputOnTime(int output) { return int16_t(500 + 2 * (output - 1)); }  // outputs 1..13
constexpr int16_t balanceCalibrate(int b) { return int16_t(580 + 2 * (b - 1)); }       // value x 10
constexpr int16_t balanceZero(int b) { return int16_t(592 + 2 * (b - 1)); }            // value x 10
constexpr int16_t unitMoveBlock(int u) { return int16_t(716 + 8 * (u - 1)); }          // 4 items
constexpr int16_t kUnitMoveItems = 4;
constexpr int16_t kWarningInput = 1000;     // D1000, 1 = active
constexpr int16_t kTurntableHandshake = 1280;  // D1280 and D1282, read as one run of 2
constexpr int16_t kTurntableHandshake2 = 1282;
constexpr int16_t kCommandWord = 1600;
constexpr int16_t kFastStirWord = 1602;
constexpr int16_t mailboxWord(int k) { return int16_t(1604 + 2 * (k - 1)); }  // k = 1..3: D1604..D1608
constexpr int16_t kStopInput = 1646;  // 1 = stop
constexpr int16_t signalTriple(int k) { return int16_t(1648 + 6 * (k - 1)); }  // k = 1..3: D1648, D1654, D1660
constexpr int16_t kStirTimes = 7000;   // 2 items: time x 10, pause x 10
constexpr int16_t kStirSpeeds = 7004;  // 3 items: speed, fast speed, acceleration x 100

constexpr int16_t kLastRegister = 8191;

}  // namespace qv::reg
