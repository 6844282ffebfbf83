#pragma once

// The cell numbers of StationState's tables and the states of the station
// sequencer and the bottle supervisor. The values are the system's own cell
// and state numbers: the screens show them, the PLC words and the tests use
// them, so they never change.
namespace qv {

// Cell b + k of stationRunState, b = (station - 1) x StationState::kRunBlockLength.
namespace runBlock {
constexpr int kState = 1;            // sequencer state (seq::), 0 = stopped
constexpr int kStepTime = 2;         // clock of the last stamped transition
constexpr int kChannel = 4;          // channel 1..4 of the current line
constexpr int kValve = 5;            // valve output of the current line, or the water valve
constexpr int kBottle = 6;           // bottle of the current line; 999 = valve water
constexpr int kGrams = 7;            // grams to dose; for valve water after its opening the valve time
constexpr int kCupSlot = 8;          // cup slot of the current line within the station (1..16)
constexpr int kRow = 11;             // job-table row of the current line; for valve water the cup slot 1..32
constexpr int kPause = 12;           // 1 = paused by the operator
constexpr int kWaterFlow = 13;       // water valve flow set at start-up; the sequencer does not read it
constexpr int kFirstSlot = 15;       // first and last occupied cup slot of the run (1..16)
constexpr int kLastSlot = 16;
constexpr int kWorkLeft = 18;        // 1 once the pass met an occupied cup slot
constexpr int kParallelRow = 19;     // job-table row of the parallel line, 0 = none
constexpr int kParallelChannel = 20; // channel of the parallel request, 0 = none
// The state cells of both stations as cells of the whole table.
constexpr int kStation1State = 1;
constexpr int kStation2State = 21;
}  // namespace runBlock

// States of the station sequencer DDCCWC (runBlock::kState).
namespace seq {
constexpr int kStopped = 0;
constexpr int kHome = 1;         // reference run of the turntable
constexpr int kPassStart = 2;    // bottle bookkeeping per channel, start a flush
constexpr int kFlush = 3;        // open the flushed head's valve
constexpr int kPickLine = 4;
constexpr int kPickWater = 5;    // valve-water pick
constexpr int kTurn = 7;         // turn the cup under the head or the water nozzle
constexpr int kOpenWater = 8;
constexpr int kWaitWater = 10;
constexpr int kParallel = 11;    // parallel water and parallel dose on the other head
constexpr int kPostRequest = 13; // fill the channel's dosing request
constexpr int kBook = 14;        // wait for the results and book them
constexpr int kArchive = 16;     // demand display and archive of finished cup slots
constexpr int kEndPass = 55;     // end of a pass or of the run
}  // namespace seq

// Cells of supervisorState.
namespace sup {
constexpr int kState = 1;              // supervisor state (supState::)
constexpr int kStepTime = 2;           // clock when the current wait began
constexpr int kPause = 4;              // 1 = paused; the station sequencers stop too
constexpr int kHand1Channel = 5;       // channel of hand 1's pair
constexpr int kHand2Channel = 6;
constexpr int kHand1Bottle = 7;        // bottle of hand 1's pair
constexpr int kHand2Bottle = 8;
constexpr int kResetMark = 9;          // cleared by the reset command, not read
constexpr int kEmptyBottleWeight = 10; // g
constexpr int kHand1ExchangeHead = 17; // head (180 + channel) awaiting hand 1's exchanged bottle, 0 = none
constexpr int kHand2ExchangeHead = 18;
}  // namespace sup

// States of the bottle supervisor dctoBBTT (sup::kState); there is no state 7.
namespace supState {
constexpr int kOff = 0;
constexpr int kZeroCheck = 1;
constexpr int kHeadChecks = 2;       // zero prompt, head checks and hand check
constexpr int kBring = 3;
constexpr int kArrival = 4;          // arrival and weigh-in
constexpr int kTakeBack = 5;         // retries, take-back, direct exchange and weigh-back
constexpr int kExchangeArrival = 6;  // arrival of directly exchanged bottles
constexpr int kPark = 8;             // re-homing and parking
}  // namespace supState

// Cells of zeroPromptState; cells 1..4 mark channel c done while zeroing.
namespace zeroPrompt {
constexpr int kPhase = 0;
constexpr int kStrayBanner = 5;  // 1 while the stray-weight banner is shown
// Phases, never reset while the program runs.
constexpr int kNotShown = 0;
constexpr int kShown = 1;
constexpr int kAcknowledged = 2;
constexpr int kZeroing = 3;
constexpr int kDone = 4;
}  // namespace zeroPrompt

// zeroCheck: cell c the reading when channel c's zero was accepted.
namespace zeroAccept {
constexpr int kFailures = 0;  // failed zero checks
constexpr int kAccepted = 4;  // cell c + kAccepted: 1 once channel c's zero is accepted
}  // namespace zeroAccept

// Cells of gantryParkFlags.
namespace gantryPark {
constexpr int kGantryRun = 0;  // 1 when the supervisor started a gantry run this cycle
constexpr int kParked = 1;     // 1 once the gantry was parked or the axes re-homed
}  // namespace gantryPark

// Cells of headStopMove.
namespace headMove {
constexpr int kPosition = 0;  // head position the gantry goes to before the machine stops
constexpr int kStep = 1;      // step of that move:
constexpr int kStepStart = 0;    // re-home Y and X
constexpr int kStepRehoming = 2; // then pick the bottle off the head
constexpr int kStepLifting = 3;  // then stop the machine
}  // namespace headMove

// channelWeights: cell c the reading of head c at its weigh-in less the allowance.
namespace chWeight {
constexpr int kDispensed = 4;  // cell c + kDispensed: grams dispensed since the weigh-in
}  // namespace chWeight

// channelTimes: cell c the clock when head c's settle period began.
namespace chTime {
constexpr int kSettleCount = 0;
constexpr int kStableTicks = 4;  // cell c + kStableTicks: ticks with a stable reading since then
}  // namespace chTime

// Cells of queueOrder beside the per-station ranks.
namespace queueOrderCell {
constexpr int kMode = 0;  // 1 = slots by queue time, 0 = by slot number
}  // namespace queueOrderCell

// queueTags beside the entries 1..120.
namespace queueTag {
constexpr int kOffered = 0;  // tag of the store slot the browser offered last
}  // namespace queueTag

// Cells of queuePanelFlags.
namespace queuePanel {
constexpr int kGet = 0;            // GET switch, above 0 = on
constexpr int kInput = 1;          // input switch, above 0 = on
constexpr int kRequest = 2;        // record to add (1..4608); 999 = redraw
constexpr int kTrayChanging = 3;   // 1 while the browser changes rack or tray
constexpr int kOff = 4;            // OFF switch
constexpr int kAttention = 5;      // 999 = the panel blinks its alarm
constexpr int kSelectedEntry = 6;  // entry of the selected row, 0 = none
constexpr int kCloseRequest = 7;
}  // namespace queuePanel

}  // namespace qv
