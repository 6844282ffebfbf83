#pragma once

// Cell numbers of the sequence tables and request mailboxes in MachineTables.
// The numbers are those the screens, the PLC words and the tests use; each
// table's cells keep the table's own numbering (some start at 1).

namespace qv {

// `gantrySequence`: the step machine that moves bottles with the two hands.
namespace gantry {
constexpr int kStep = 1;       // 0 = idle; a requester writes it last
constexpr int kStepTime = 2;   // time of day of the last step change
constexpr int kEndCode = 4;    // the run ends when the step reaches it
constexpr int kTravelHeight = 5;         // hand Z between moves
constexpr int kSecondHandOffsetX = 6;    // zero or negative
constexpr int kApproachY = 7;            // zero or negative
constexpr int kPause = 9;      // above 0 holds the run
constexpr int kAbort = 10;     // code::kAbort ends the run at step 10
constexpr int kReserved = 28;  // read by nobody; the reset command clears it
constexpr int kApproachSide = 30;  // 1 = the approach lies at Y + d

// A hand's cells: its base plus the offsets below.
constexpr int kFirstHand = 10, kSecondHand = 20;
// kPlace (cells 10, 20) and kOrigin (17, 27) are the requester's notes: where
// the bottle goes and where it comes from. Cell 10 is also the abort cell.
constexpr int kPlace = 0, kSourceX = 1, kSourceY = 2, kSourceZ = 3, kDestinationX = 4, kDestinationY = 5,
              kDestinationZ = 6, kOrigin = 7;
// Y and Z of a source or destination follow its X; a destination follows its source.
constexpr int kOffsetY = 1, kOffsetZ = 2, kDestinationOffset = 3;

// The same cells by number.
constexpr int kFirstPlace = 10, kFirstSourceX = 11, kFirstSourceY = 12, kFirstSourceZ = 13,
              kFirstDestinationX = 14, kFirstDestinationY = 15, kFirstDestinationZ = 16, kFirstOrigin = 17;
constexpr int kSecondPlace = 20, kSecondSourceX = 21, kSecondSourceY = 22, kSecondSourceZ = 23,
              kSecondDestinationX = 24, kSecondDestinationY = 25, kSecondDestinationZ = 26, kSecondOrigin = 27;
static_assert(kFirstHand + kSourceX == kFirstSourceX && kSecondHand + kOrigin == kSecondOrigin);
static_assert(kFirstSourceX + kDestinationOffset == kFirstDestinationX && kSourceX + kOffsetZ == kSourceZ);
}  // namespace gantry

// `transferSequence`: the sequence that brings the gantry to a safe place.
namespace transfer {
constexpr int kStep = 0;       // 0 = idle; a requester writes it last
constexpr int kSpare = 1;      // cleared by the requesters, read by nobody
constexpr int kStepTime = 2;
constexpr int kTargetY = 3, kTargetX = 4;  // 0 = home the axis instead
constexpr int kHandHeight = 5;  // requesters copy gantry::kTravelHeight
constexpr int kRetried = 6;     // 1 once the hand check was retried
constexpr int kRequest = 7;     // stop marker: 10, 16; -10 when honoured
}  // namespace transfer

// `swapSequence`: the bottle exchange on a dosing head.
namespace bottleSwap {
constexpr int kStep = 1;  // 0 = idle; a requester writes it last
constexpr int kStepTime = 2;
constexpr int kSide = 11;  // 1: the first hand takes the new bottle
constexpr int kNewBottle = 12;  // rack place of the new bottle
constexpr int kChannel = 13;    // channel whose head receives it
constexpr int kCarryBack = 14;  // above 0: take the old bottle back
constexpr int kReturnPlace = 15;
constexpr int kSecondChannel = 16;  // 0 = none
constexpr int kSecondReturnPlace = 17;
}  // namespace bottleSwap

// `plcWriteMailbox`: register writes; a cell holds code::kEmptyCell while empty.
namespace plcWord {
constexpr int kCommand = 0;  // D1600
constexpr int kFastStir = 21;  // D1602
constexpr int kStirTime = 22, kStirPause = 23;  // D7000, sent together on kStirTime
constexpr int kStirSpeed = 26, kFastStirSpeed = 27, kStirAcceleration = 28;  // D7004.., sent on kStirSpeed
}  // namespace plcWord

// `plcAuxMailbox`: the pause words of the two stations (D300, D302).
namespace plcAux {
constexpr int kStation1Pause = 1, kStation2Pause = 2;
}  // namespace plcAux

// `plcTripleRequests`: three signal triples (D1648, D1654, D1660), each sent
// when its first cell is 0 or more; add 0..2 to the triple's first cell.
namespace triple {
constexpr int kFirst = 1, kSecond = 4, kThird = 7;
}  // namespace triple

// `alarmRequest`: a prompt request to the main screen.
namespace prompt {
constexpr int kState = 0;  // 0 none, 1 pending, 99 shown, 88 dismissed
constexpr int kCode = 1;
constexpr int kBlinkStart = 2;
}  // namespace prompt

// Cell 0 of `balanceZeroRequests` and `balanceCalibrateRequests`; cell b is
// the request of balance b.
namespace balanceRequest {
constexpr int kSend = 0;         // zero table: the balance whose requests go out next tick
constexpr int kCalibrating = 0;  // calibrate table: the balance being calibrated
}  // namespace balanceRequest

// `stationZeroRequests`: cell i is the zero request of head balance i (1..4).
namespace stationZero {
constexpr int kSentAt = 4;  // cell i + kSentAt: time of day the request went out, 0 = not sent
}  // namespace stationZero

// `fastStirTimer`.
namespace fastStir {
constexpr int kMinutes = 0;    // how long fast stirring runs
constexpr int kStartedAt = 3;  // time of day it was switched on; 0 = off
}  // namespace fastStir

// Timed outputs (cell i of `outputTimers` is output i's on-time).
namespace output {
constexpr int kStation1Water = 9, kStation2Water = 10;
}  // namespace output

}  // namespace qv
