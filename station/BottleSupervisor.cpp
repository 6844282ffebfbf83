/*
 * Runs the cycle that carries bottles between the rack and the four heads. Each call of dctoBBTT
 * does one step of a state machine: zero check, head checks, bring, arrival, take back, exchange
 * arrival, park, and head checks again. The states choose bottles through choice and start
 * movements by writing into the gantry, transfer and swap sequences of MachineTables; step then
 * does nothing more until those sequences are back at 0. The cells of supervisorState carry
 * channels and bottles from the state that starts a movement to the one that checks its result.
 */
#include "station/BottleSupervisor.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"
#include "store/SequenceCells.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

// A head's position number is kHead plus its channel, so subtracting it gives back channel 1 to 4.
constexpr int kHead = BottleChoice::kHeadBase;
// With this option string state3 leaves hand 2 out of a bring and state5 starts no exchange.
const QByteArray kSingleBottleMachine = "1111111111";

QString shown(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }

}  // namespace

BottleSupervisor::BottleSupervisor(StationState& state, MachineTables& tables, SettingsDatabase& settings,
                                   const Clock& clock, SupervisorView& view, SupervisorCalls& calls)
    : choice(state, tables, view, calls),
      headStop(state, tables, clock, view, choice),
      s_(state),
      t_(tables),
      settings_(settings),
      clock_(clock),
      view_(view),
      calls_(calls) {}

// An exception ends the step but not the supervisor: whatever the step had already written stays,
// and the next call goes on from the state held then.
void BottleSupervisor::dctoBBTT(int16_t) {
    try {
        step();
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "bottle supervisor: step in state" << s_.supervisorState[sup::kState]
                             << "failed:" << e.what();
    }
}

// One character per channel: "1011" switches channel 2 off. A channel beyond the end of the string
// counts as off.
bool BottleSupervisor::enabled(int ch) const {
    return s_.channelEnableFlags.size() >= ch && s_.channelEnableFlags.at(ch - 1) == '1';
}

// Channels 1 and 2 belong to side 1, channels 3 and 4 to side 2; 0 means that the side is
// supervised.
bool BottleSupervisor::sideSupervised(int ch) const { return s_.sideSupervisionOff[ch <= 2 ? 1 : 2] == 0; }

// The reading goes into v even when the result is false, so callers must test the result before
// they use it.
bool BottleSupervisor::reading(int ch, float& v) const {
    v = t_.balanceCell(ch, balance::kReading);
    return std::isfinite(v) && std::fabs(v) < 1e6f;
}

// A request that has already been sent is left alone, so calling this again on later steps does
// not start it over.
void BottleSupervisor::postZero(int ch) {
    if (t_.stationZeroRequests[ch + stationZero::kSentAt] == 0) t_.stationZeroRequests[ch] = 0.5f;
}

QString BottleSupervisor::zeroBanner() { return view_.message(supervisorText::kZeroPrompt); }

void BottleSupervisor::step() {
    auto& sv = s_.supervisorState;
    if (sv[sup::kState] == supState::kOff) return;
    // A stop drops the gantry run, its places and the heads awaiting an exchange, so that no
    // arrival is waited for afterwards and the cycle begins again at the head checks.
    if (t_.machineStopped > 0) {
        t_.gantrySequence[gantry::kStep] = 0;
        t_.gantrySequence[gantry::kFirstPlace] = 0;
        t_.gantrySequence[gantry::kSecondPlace] = 0;
        sv[sup::kHand1ExchangeHead] = 0;
        sv[sup::kHand2ExchangeHead] = 0;
        sv[sup::kState] = supState::kHeadChecks;
        return;
    }
    const float t = clock_.secondsSinceMidnight();
    // Taken once, before a state sets a new step time, so states that run one after the other in
    // this call share the same elapsed time.
    elapsed_ = elapsedSince(sv[sup::kStepTime], t);
    if (s_.sideSupervisionOff[1] > 0 && s_.sideSupervisionOff[2] > 0) return;

    view_.setLabel1(40, shown(sv[sup::kState], "#0"));
    view_.setLabel1(37, shown(t_.gantrySequence[gantry::kStep], "#0"));
    view_.setLabel1(38, shown(t_.transferSequence[transfer::kStep], "#0"));
    // These two labels count down to the limits that state8 compares with: after 97 moves of unit
    // 5 the second shows 3.
    view_.setLabel19(9, shown(double(s_.gantryRehomeLimit) - t_.unit3MoveCount, "###0"));
    view_.setLabel4(1, shown(100.0 - t_.unit5MoveCount, "###0"));

    const float plc1 = t_.unitCell(1, unit::kPlcState);
    // This gate makes the states wait for their own movements: a state that sets a sequence step
    // is not followed by another until that step is 0 again. The PLC state is tested as a negated
    // range so that a NaN also holds the cycle.
    if (sv[sup::kPause] == 1 || t_.alarmRequest[prompt::kCode] > 0 || t_.transferSequence[transfer::kStep] > 0 || t_.handsState > 0 ||
        t_.gantrySequence[gantry::kStep] > 0 || t_.swapSequence[bottleSwap::kStep] > 0 || !(plc1 >= 0 && plc1 <= 5))
        return;
    t_.targetZMode = 1;
    stuckCheck(t);

    const bool due = elapsed_ > kStepSeconds;
    if (sv[sup::kState] == supState::kZeroCheck) {
        state1(t);
        return;
    }
    // Separate tests in cycle order, not a switch: a state that returns true has set the next one,
    // which then runs in this same call. When state3 finds nothing to bring, for example, state5
    // follows at once. A false result ends the call.
    if (sv[sup::kState] == supState::kHeadChecks && due && !state2(t)) return;
    if (sv[sup::kState] == supState::kBring && due && !state3(t)) return;
    if (sv[sup::kState] == supState::kArrival && due && !state4(t)) return;
    if (sv[sup::kState] == supState::kTakeBack && due && !state5(t)) return;
    if (sv[sup::kState] == supState::kExchangeArrival && due && !state6(t)) return;
    if (sv[sup::kState] == supState::kPark && due) state8(t);
}

// Looks for a bottle that has been on a head longer than the limit without one stable tick, and
// then lists and blocks it so that state3 turns to taking it back.
void BottleSupervisor::stuckCheck(float t) {
    // Settings from 8 to 16 seconds are used as they are; any other value gives 12.
    int16_t limit = t_.channelStuckSeconds;
    if (limit < 8 || limit > 16) limit = 12;
    for (int ch = 1; ch <= 4; ++ch) {
        // Boxes 0 to 3 show the bottles on the heads of channels 1 to 4.
        const int16_t v = choice.boxNumber(ch - 1);
        if (!(s_.channelTimes[ch] > 0 && t_.channelUseFlags[ch] == 0 && v > 0 &&
              s_.channelTimes[ch + chTime::kStableTicks] == 0))
            continue;
        if (choice.channelBusy(ch) || !choice.validBottle(v)) continue;
        // The wrap rule: a bottle set on at 23:59:58 is not stuck at 00:00:01.
        if (!(elapsedSince(s_.channelTimes[ch], t) > float(limit))) continue;
        // Boxes 4 to 27 are tried in order until one holds this bottle already or is blank. If one
        // holds it, nothing is blocked again; if none is blank, the bottle is not blocked either.
        for (int box = 4; box <= 27; ++box) {
            if (choice.boxNumber(box) == v) break;
            if (!view_.boxText(box).trimmed().isEmpty()) continue;
            view_.setBoxText(box, shown(double(v), "##0"));
            calls_.lostFocus(box);
            s_.channelBlockedBottle[ch] = v;
            s_.channelHaltBottle[ch] = v;
            if (calls_.prererer) calls_.prererer(int16_t(code::kNotSettling), int16_t(ch), v);
            break;
        }
    }
}

// Accepts or requests a zero for each channel not accepted yet, then hands over to state2, which
// counts the channels still waiting and sends the cycle back here.
void BottleSupervisor::state1(float t) {
    view_.setFormColour(0);
    for (int ch = 1; ch <= 4; ++ch) {
        if (s_.zeroCheck[ch + zeroAccept::kAccepted] != 0 ||
            t_.balanceCell(ch, balance::kStatus) == balance::kUnstable)
            continue;
        float v = 0;
        if (!reading(ch, v)) {
            qCWarning(lcStation) << "bottle supervisor: balance" << ch << "reads no number; its zero is not judged";
            continue;
        }
        // A channel that is switched off is accepted with whatever it reads, so it does not hold
        // up the others.
        if (enabled(ch) && v != 0) {
            postZero(ch);
        } else {
            s_.zeroCheck[ch + zeroAccept::kAccepted] = 1;
            s_.zeroCheck[ch] = v;
        }
    }
    // Restarting the step time makes state2 wait kStepSeconds, which leaves a requested zero time
    // to take effect before a failure is counted.
    s_.supervisorState[sup::kStepTime] = t;
    s_.supervisorState[sup::kState] = supState::kHeadChecks;
}

// The checks build on each other: operator prompt, accepted zeros, heads recorded as empty, hands,
// stray weights. A false result leaves the cycle short of the bring; state3 is allowed once the
// last check is behind.
bool BottleSupervisor::state2(float t) {
    auto& z = s_.zeroPromptState;
    switch (z[zeroPrompt::kPhase]) {
    case zeroPrompt::kNotShown:
        view_.setFormColour(9);
        view_.showBanner(9, zeroBanner() + QStringLiteral("?"));
        z[zeroPrompt::kPhase] = zeroPrompt::kShown;
        return false;
    // Stays here on every call until the phase is set to acknowledged from outside this class.
    case zeroPrompt::kShown: return false;
    case zeroPrompt::kAcknowledged:
        view_.hideBanner();
        z[zeroPrompt::kPhase] = zeroPrompt::kZeroing;
        [[fallthrough]];
    case zeroPrompt::kZeroing:
        view_.setFormColour(12);
        for (int ch = 1; ch <= 4; ++ch) {
            if (!enabled(ch) || z[ch] != 0) continue;
            float v = 0;
            const bool ok = reading(ch, v);
            // A reading of 0.05 g or less either way is taken as zero; a steady 0.06 g requests a
            // new one.
            if (ok && std::fabs(v) > 0.05f && t_.balanceCell(ch, balance::kStatus) != balance::kUnstable)
                postZero(ch);
            else if (ok)
                z[ch] = 1;
        }
        // One pass only: the phase moves on even when a zero was just requested. The accepted
        // flags tested below keep the bring waiting.
        z[zeroPrompt::kPhase] = zeroPrompt::kDone;
        return false;
    default: break;
    }

    // Each channel counts its own failed checks: one bad balance switches off
    // its own head, not the first one still waiting for its zero.
    bool waiting = false;
    for (int ch = 1; ch <= 4; ++ch) {
        if (s_.zeroCheck[ch + zeroAccept::kAccepted] != 0) continue;
        // Also set for a head switched off in this loop: the cycle goes once more through state1,
        // which accepts a disabled channel without a zero.
        waiting = true;
        s_.zeroFailures[ch] = int16_t(s_.zeroFailures[ch] + 1);
        // kZeroFailureLimit failures are put up with; the next one switches the head off.
        if (s_.zeroFailures[ch] <= kZeroFailureLimit) continue;
        qCWarning(lcStation) << "bottle supervisor: balance" << ch << "does not come to zero; head" << ch
                             << "is switched off";
        s_.channelEnableFlags[ch - 1] = '0';
        view_.setLabel19Colour(ch - 1, 5);
        view_.setLabel19(ch - 1, QStringLiteral("OFF"));
        view_.setBoxText(ch - 1, QStringLiteral("---"));
        t_.alarmRequest[prompt::kState] = 1;
        t_.alarmRequest[prompt::kCode] = 8;
        const float pattern[] = {6, 2, 1, 6, 2, 1};
        for (int i = 0; i < 6; ++i) t_.plcTripleRequests[triple::kFirst + i] = pattern[i];
        s_.zeroFailures[ch] = 0;
    }
    if (waiting) {
        s_.supervisorState[sup::kState] = supState::kZeroCheck;
        return false;
    }

    for (int ch = 1; ch <= 4; ++ch) {
        // Both the box on the screen and the recorded bottle must be empty before a channel's
        // times and flags are cleared, otherwise a bottle still in use would lose its history.
        if (!enabled(ch) || !sideSupervised(ch) || choice.boxNumber(ch - 1) != 0 || s_.channelBottle[ch] != 0) continue;
        if (choice.channelBusy(ch)) continue;
        s_.channelTimes[ch] = 0;
        s_.channelTimes[ch + chTime::kStableTicks] = 0;
        s_.channelExtraFlushBottle[ch] = 0;
        t_.channelUseFlags[ch] = 0;
        t_.channelUseFlags[ch + 4] = 0;
        view_.setLabel19(ch + 3, QStringLiteral("---"));
        float v = 0;
        if (!reading(ch, v)) continue;
        // A weight this large on a head recorded as empty means a bottle nobody entered. The state
        // is left as it is, so the head is checked again after the stop.
        if (v > kUnrecordedBottleGrams) {
            qCWarning(lcStation) << "bottle supervisor: head" << kHead + ch << "is recorded empty but carries" << v
                                 << "g; the bottle is lifted off and the machine stops";
            headStop.start(kHead + ch);
            return false;
        }
        // A small remainder on an empty head is zeroed before a bottle is set on; up to 0.01 g is
        // left as it is.
        if (std::fabs(v) > 0.01f) {
            if (calls_.twbttwbt) calls_.twbttwbt(int16_t(ch));
            postZero(ch);
        }
    }
    view_.setFormColour(8);

    const float p = t_.unitCell(unit::kZ, unit::kPlcState);
    // Outside 0 to 5 the Z unit has no usable state; the step time is restarted and the check
    // repeated later.
    if (!(p >= 0 && p <= 5)) {
        s_.supervisorState[sup::kStepTime] = t;
        return false;
    }
    int h = int(roundHalfEven(p));
    // Brings both hand modes to one scale on which 2 is the wanted state: with handsMode above 0,
    // PLC state 0 becomes 2 and anything else 0.
    if (t_.handsMode > 0) h = p == 0 ? 2 : 0;
    // A transfer run is started when the hands are not at 2 and the Z unit is free. The step cell
    // then holds the gate in step, and this state runs again afterwards. If the unit is not free
    // the checks go on, with the label in colour 12.
    if (t_.unitCell(unit::kZ, unit::kState) == 0 && t_.unitCell(unit::kZ, unit::kBusy) == 0 && h != 2) {
        auto& x = t_.transferSequence;
        x[transfer::kRequest] = 10;
        x[transfer::kSpare] = 0;
        x[transfer::kRetried] = 0;
        x[transfer::kStep] = 1;
        ++s_.handCheckCount;
        view_.setLabel4(7, shown(double(s_.handCheckCount), "###0"));
        return false;
    }
    view_.setLabel4Colour(7, h == 2 ? 9 : 12);

    // With several stray weights the highest channel is the one shown: heads 2 and 4 give 4. This
    // only warns; the bring goes ahead.
    int stray = 0;
    for (int ch = 1; ch <= 4; ++ch) {
        float v = 0;
        if (choice.shownReading(ch, v) && v >= kStrayWeightGrams && s_.channelBottle[ch] == 0) stray = ch;
    }
    if (stray > 0) {
        // Marks the banner as put up by this check, so that the branch below does not hide a
        // banner that came from elsewhere.
        s_.zeroPromptState[zeroPrompt::kStrayBanner] = 1;
        view_.showBanner(12, zeroBanner() + QStringLiteral("-") + shown(double(stray), "0"));
    } else if (s_.zeroPromptState[zeroPrompt::kStrayBanner] == 1) {
        view_.hideBanner();
        s_.zeroPromptState[zeroPrompt::kStrayBanner] = 0;
    }

    headStop.swap99();
    // Cleared at the start of a round and set when a gantry run starts, which is how state8 knows
    // whether this round moved the gantry.
    s_.gantryParkFlags[gantryPark::kGantryRun] = 0;
    s_.supervisorState[sup::kState] = supState::kBring;
    return true;
}

// Channel and bottle are cleared together, so a hand is either fully assigned or idle.
void BottleSupervisor::dropUnsupervised(int16_t& c, int16_t& b) const {
    if (c > 0 && !sideSupervised(c)) c = b = 0;
}

// Plans a bring for up to two hands, each with a channel and a bottle. If a run comes out of it
// state4 waits for the arrival; if not, state5 looks for bottles to take back.
bool BottleSupervisor::state3(float t) {
    auto& sv = s_.supervisorState;
    auto& g = t_.gantrySequence;
    t_.slowHandMove = 0;
    for (int k = gantry::kFirstSourceX; k <= gantry::kFirstDestinationZ; ++k) g[k] = 0;
    for (int k = gantry::kSecondSourceX; k <= gantry::kSecondDestinationZ; ++k) g[k] = 0;
    // A block on a station without supervision cannot be served; it does not
    // hold the other station's bring.
    for (int ch = 1; ch <= 4; ++ch) {
        // A blocked bottle goes before any bring. Setting bottleBroughtFlag also keeps state5 from
        // choosing an exchange in this round.
        if (s_.channelBlockedBottle[ch] > 0 && sideSupervised(ch)) {
            sv[sup::kHand1Channel] = sv[sup::kHand2Channel] = 0;
            s_.bottleBroughtFlag = 1;
            sv[sup::kState] = supState::kTakeBack;
            return false;
        }
    }
    int16_t c1 = 0, c2 = 0, b1 = 0, b2 = 0;
    choice.WPWPWP(c1, c2, b1, b2);
    dropUnsupervised(c1, b1);
    dropUnsupervised(c2, b2);
    for (int k = sup::kHand1Channel; k <= sup::kHand2Bottle; ++k) sv[k] = 0;
    // 0 says that nothing was brought in this round, which state5 requires for an exchange.
    s_.bottleBroughtFlag = 0;
    g[gantry::kFirstPlace] = g[gantry::kSecondPlace] = g[gantry::kFirstOrigin] = g[gantry::kSecondOrigin] = 0;
    // A channel that is busy must not have a bottle set on it now; its hand is dropped and the
    // other may still go.
    if (c1 > 0 && choice.channelBusy(c1)) c1 = b1 = 0;
    if (c2 > 0 && choice.channelBusy(c2)) c2 = b2 = 0;
    if (c1 > 0 || c2 > 0) {
        view_.setCommand2Enabled(7, false);
        if (t_.optionString == kSingleBottleMachine) c2 = b2 = 0;
        // The leading 1 asks for a bring, where state5 passes 0 for taking back. A hand that did
        // not fit the run comes back with its place at 0 and is dropped below.
        if (choice.getputww(1, c1, c2, b1, b2)) {
            if (g[gantry::kFirstPlace] <= 0) c1 = b1 = 0;
            if (g[gantry::kSecondPlace] <= 0) c2 = b2 = 0;
            s_.arrivalWaitStart = 0;
            s_.bottleBroughtFlag = 1;
            // Kept for state4 and state5: a channel cell still above 0 in state5 means that this
            // hand's bottle did not show on its head.
            sv[sup::kHand1Channel] = c1;
            sv[sup::kHand2Channel] = c2;
            sv[sup::kHand1Bottle] = b1;
            sv[sup::kHand2Bottle] = b2;
            g[gantry::kEndCode] = 31;
            g[gantry::kStep] = 5;
            s_.gantryParkFlags[gantryPark::kGantryRun] = 1;
            sv[sup::kStepTime] = t;
            sv[sup::kState] = supState::kArrival;
            return false;
        }
    }
    sv[sup::kHand1Channel] = sv[sup::kHand2Channel] = 0;
    sv[sup::kState] = supState::kTakeBack;
    return true;
}

// Starts a channel's record afresh for a bottle that its balance has shown. state4 passes useFlags
// as true for a bring, state6 passes false for an exchange, which leaves the use flags as they
// are.
void BottleSupervisor::recordArrival(int ch, int16_t bottle, float t, bool useFlags) {
    choice.showOnHead(ch, bottle);
    if (useFlags) {
        t_.channelUseFlags[ch + 8] = bottle;
        t_.channelUseFlags[ch + 4] = 0;
    }
    // stuckCheck measures from this time, as long as the stable ticks stay 0.
    s_.channelTimes[ch] = t;
    s_.channelTimes[ch + chTime::kStableTicks] = 0;
    s_.channelExtraFlushBottle[ch] = 0;
    // -99 stands for not weighed in yet; writeWeighBack looks for a weight above 0.
    s_.channelWeights[ch] = -99;
    s_.channelWeights[ch + chWeight::kDispensed] = 0;
    s_.unseenBottle[ch] = 0;
    s_.unseenBottleHand[ch] = 0;
    if (calls_.k100d100) calls_.k100d100(int16_t(ch), bottle);
}

// Waits until each brought bottle shows as weight on its head. A place cell above 0 is a hand
// still awaited, and clearing it keeps an arrival from being recorded twice.
bool BottleSupervisor::state4(float t) {
    auto& sv = s_.supervisorState;
    auto& g = t_.gantrySequence;
    for (int hand : {1, 2}) {
        const int cell = hand == 1 ? gantry::kFirstPlace : gantry::kSecondPlace;
        if (g[cell] <= 0) continue;
        const int ch = int(roundHalfEven(g[cell])) - kHead;
        if (ch < 1 || ch > 4) {
            qCWarning(lcStation) << "bottle supervisor: hand" << hand << "brought to position" << g[cell]
                                 << ", which is no head; ignored";
            g[cell] = 0;
            sv[hand == 1 ? sup::kHand1Channel : sup::kHand2Channel] = 0;
            continue;
        }
        float v = 0;
        // A bottle counts as arrived when the head reads more than an empty bottle weighs; a
        // missing reading just means waiting on.
        if (!choice.shownReading(ch, v) || !(v > sv[sup::kEmptyBottleWeight])) continue;
        // The bottle number lies seven cells after the hand's place cell.
        recordArrival(ch, toInt16Or(g[cell + 7], 0), t, true);
        g[cell] = 0;
        sv[hand == 1 ? sup::kHand1Channel : sup::kHand2Channel] = 0;
        s_.bottleBroughtFlag = 1;
    }
    if (g[gantry::kFirstPlace] <= 0 && g[gantry::kSecondPlace] <= 0) {
        s_.arrivalWaitStart = 0;
        sv[sup::kState] = supState::kTakeBack;
        return true;
    }
    // 0 means that the wait has not begun; the first call without both bottles starts it.
    if (s_.arrivalWaitStart == 0) {
        s_.arrivalWaitStart = t;
        return false;
    }
    if (elapsedSince(s_.arrivalWaitStart, t) < kArrivalWaitSeconds) return false;
    s_.arrivalWaitStart = 0;
    // Time is up: the missing hand's channel cell is left set, so state5 passes its bottle to
    // pbterr.
    sv[sup::kState] = supState::kTakeBack;
    return false;
}

// The counterpart of recordArrival: with the time at 0 stuckCheck passes the head over, and the
// weight is again marked as not weighed in.
void BottleSupervisor::recordEmpty(int ch) {
    choice.showOnHead(ch, 0);
    s_.channelTimes[ch] = 0;
    s_.channelTimes[ch + chTime::kStableTicks] = 0;
    s_.channelWeights[ch] = -99;
    s_.channelWeights[ch + chWeight::kDispensed] = 0;
    s_.channelExtraFlushBottle[ch] = 0;
}

// Stores what is left in a bottle before it leaves the head: 1250 g weighed in, less 300 g
// dispensed and 200 g for the empty bottle, gives 750 g, written as 0750.00. It needs the
// channel's weights, so it must run before they are cleared.
void BottleSupervisor::writeWeighBack(int ch, int16_t bottle) {
    const float empty = s_.supervisorState[sup::kEmptyBottleWeight];
    float d = 0;
    if (s_.channelWeights[ch] > 0) {
        d = s_.channelWeights[ch] - s_.channelWeights[ch + chWeight::kDispensed] - empty;
    } else {
        // Never weighed in: the content is what the head holds now.
        float v = 0;
        if (!reading(ch, v) || t_.balanceCell(ch, balance::kStatus) != balance::kStable) {
            qCWarning(lcStation) << "bottle supervisor: bottle" << bottle << "was never weighed in and head" << ch
                                 << "has no stable reading; its weigh-back value is kept";
            return;
        }
        // A head that reads less than an empty bottle gives 0, not a negative content.
        d = v - empty > 0 ? v - empty : 0.0f;
    }
    try {
        QByteArray record = fitField(settings_.readText(settings::kWeighBackFile, bottle), SettingsDatabase::kRecordLength);
        // Replaces the first seven characters and keeps the rest of the record, where the day and
        // time of last use stand that the bottle panel reads.
        record.replace(0, 7, formatPicture(d, "0000.00").left(7).leftJustified(7, ' '));
        settings_.writeText(settings::kWeighBackFile, bottle, record);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "bottle supervisor: weigh-back of bottle" << bottle << "(" << d
                             << "g) not written to settings file 56:" << e.what();
        // The take-back goes on after a failed write, so the operator is given the bottle number
        // and the amount.
        view_.tellOperator(view_.message(supervisorText::kWeighBackNotWritten) + QStringLiteral(" ") +
                           shown(double(bottle), "##0") + QStringLiteral(": ") + shown(double(d), "0000.00"));
    }
}

// Drops a hand's take-back when its bottle has to stay on the head, and returns true then.
// Clearing the block matters as much as dropping the hand: state3 turns away from every bring
// while a supervised head is blocked.
bool BottleSupervisor::leaveForOperator(int16_t& c, int16_t& b) {
    if (c <= 0) return false;
    if (s_.unseenBottle[c] == b && b > 0) {
        // Picking it would be a pick from a head that shows nothing. The head
        // keeps the bottle recorded (listed, so never dosed from, and no other
        // bottle is set onto it) until the operator clears its box.
        if (s_.channelBlockedBottle[c] == b) {
            const int hand = s_.unseenBottleHand[c];
            qCWarning(lcStation).noquote()
                << QStringLiteral("bottle supervisor: bottle %1 never showed on head %2; it is not picked from the "
                                  "head and is left for the operator. Last known: taken from rack place %1%3")
                       .arg(b)
                       .arg(kHead + c)
                       .arg(hand > 0 ? QStringLiteral(" by hand %1 to set on head %2").arg(hand).arg(kHead + c)
                                     : QString());
            s_.channelBlockedBottle[c] = 0;
        }
        c = b = 0;
        return true;
    }
    if (b > choice.highestBottle() || b < 1) {
        // It cannot go back to a rack place; a block on it would hold every bring.
        if (s_.channelBlockedBottle[c] == b) {
            qCWarning(lcStation) << "bottle supervisor: blocked bottle" << b << "on head" << kHead + c
                                 << "has no rack place; it stays on the head for the operator";
            s_.channelBlockedBottle[c] = 0;
        }
        c = b = 0;
        return true;
    }
    return false;
}

// Settles brought bottles that never showed, then chooses what to take back and does it either as
// an exchange, where a new bottle replaces one on a head, or as a plain gantry run.
bool BottleSupervisor::state5(float t) {
    auto& sv = s_.supervisorState;
    auto& g = t_.gantrySequence;
    // Also gives state6 a fresh start for its own wait.
    s_.arrivalWaitStart = 0;
    for (int hand : {1, 2}) {
        const int chCell = hand == 1 ? sup::kHand1Channel : sup::kHand2Channel;
        const int bottleCell = hand == 1 ? sup::kHand1Bottle : sup::kHand2Bottle;
        if (sv[chCell] <= 0) continue;
        const int16_t ch = toInt16Or(sv[chCell], 0);
        const int16_t bottle = toInt16Or(sv[bottleCell], 0);
        int16_t result = BottleChoice::kDone;
        choice.pbterr(ch, bottle, result);
        // The state is not changed, so the same hand is asked about again on a later step.
        if (result == BottleChoice::kNotYet) return false;
        // Remembers which hand carried the unseen bottle, for the message in leaveForOperator.
        if (ch >= 1 && ch <= 4 && s_.unseenBottle[ch] == bottle) s_.unseenBottleHand[ch] = int16_t(hand);
        s_.bottleBroughtFlag = 1;
        sv[chCell] = 0;  // done with it: not looked at again while the other hand retries
    }
    for (int k = gantry::kFirstSourceX; k <= gantry::kFirstDestinationZ; ++k) g[k] = 0;
    for (int k = gantry::kSecondSourceX; k <= gantry::kSecondDestinationZ; ++k) g[k] = 0;
    for (int k : {sup::kHand1Channel, sup::kHand2Channel, sup::kHand1Bottle, sup::kHand2Bottle, sup::kHand1ExchangeHead,
                  sup::kHand2ExchangeHead})
        sv[k] = 0;

    int16_t c1 = 0, c2 = 0, b1 = 0, b2 = 0;
    // From here on the channels are heads to be emptied, not filled; the cells left from the bring
    // were cleared just above.
    choice.TOEEEE(c1, c2, b1, b2);
    dropUnsupervised(c1, b1);
    dropUnsupervised(c2, b2);
    if (c1 > 0 && choice.channelBusy(c1)) c1 = b1 = 0;
    if (c2 > 0 && choice.channelBusy(c2)) c2 = b2 = 0;
    leaveForOperator(c1, b1);
    leaveForOperator(c2, b2);
    // A blocked bottle that neither hand can carry would hold every bring.
    bool anyBlocked = false;
    for (int ch = 1; ch <= 4; ++ch) {
        const int16_t n = s_.channelBlockedBottle[ch];
        if (n <= 0 || !sideSupervised(ch)) continue;
        if (ch == c1 || ch == c2) {
            anyBlocked = true;
            continue;
        }
        // A busy channel keeps its block, and the reach of the hands is judged once it is free.
        if (!choice.channelBusy(ch) && !choice.reaches(1, n, ch) && !choice.reaches(2, n, ch)) {
            qCWarning(lcStation) << "bottle supervisor: blocked bottle" << n << "on head" << kHead + ch
                                 << "cannot be carried by either hand; it stays for the operator";
            s_.channelBlockedBottle[ch] = 0;
            continue;
        }
        anyBlocked = true;
    }

    auto& sw = t_.swapSequence;
    bool exchange = false;
    // An exchange needs both sides supervised, a round in which nothing was brought, and no
    // blocked bottle waiting.
    if (s_.sideSupervisionOff[1] == 0 && s_.sideSupervisionOff[2] == 0 && s_.bottleBroughtFlag == 0 && !anyBlocked &&
        (c1 > 0 || c2 > 0)) {
        int16_t k1 = 0, m1 = 0, k2 = 0, m2 = 0;
        choice.WPWPbb(c1, c2, b1, b2, k1, m1, k2, m2);
        for (int k = 1; k <= 20; ++k) sw[k] = 0;
        if (t_.optionString != kSingleBottleMachine && (k1 > 0 || k2 > 0)) {
            // Hand 1 is preferred when both have a new bottle. The hands work crosswise: if hand 1
            // carries the new bottle m1, it goes to channel c2, from which b2 is taken away, and
            // c1 with b1 follows as the second place.
            const bool first = k1 > 0;
            sw[bottleSwap::kSide] = first ? 1 : 2;
            sw[bottleSwap::kNewBottle] = first ? m1 : m2;
            sw[bottleSwap::kChannel] = sw[bottleSwap::kCarryBack] = first ? c2 : c1;
            sw[bottleSwap::kReturnPlace] = first ? b2 : b1;
            sw[bottleSwap::kSecondChannel] = first ? c1 : c2;
            sw[bottleSwap::kSecondReturnPlace] = first ? b1 : b2;
            // Tells state6 on which head the new bottle has to show.
            sv[first ? sup::kHand1ExchangeHead : sup::kHand2ExchangeHead] = float(kHead + (first ? c2 : c1));
            // Written after the other cells, because a step above 0 marks the sequence as running
            // and holds the gate in step.
            sw[bottleSwap::kStep] = 1;
            exchange = true;
        }
    }
    bool gantryRun = false;
    if (c1 > 0 || c2 > 0) {
        if (!exchange) gantryRun = choice.getputww(0, c1, c2, b1, b2);
        // A hand the run left out keeps its bottle on the head.
        if (!exchange && g[gantry::kFirstPlace] <= 0) c1 = b1 = 0;
        if (!exchange && g[gantry::kSecondPlace] <= 0) c2 = b2 = 0;
        for (auto [c, b] : {std::pair{c1, b1}, {c2, b2}}) {
            if (c <= 0 || b <= 0) continue;
            // Comes first, since it works from the weights that the next lines and recordEmpty
            // wipe out.
            writeWeighBack(c, b);
            s_.channelWeights[c] = 0;
            s_.channelWeights[c + chWeight::kDispensed] = 0;
            // Taken back for good now: its block goes with it.
            if (s_.channelBlockedBottle[c] == b) s_.channelBlockedBottle[c] = 0;
        }
        // Written again after the drops above, so the cells name just the hands that take part.
        sv[sup::kHand1Channel] = c1;
        sv[sup::kHand2Channel] = c2;
        sv[sup::kHand1Bottle] = b1;
        sv[sup::kHand2Bottle] = b2;
        for (int16_t c : {c1, c2})
            if (c > 0) recordEmpty(c);
    }
    // recordEmpty has already run for both channels, so the head that gets the new bottle counts
    // as empty until state6 sees it arrive.
    if (exchange) {
        sv[sup::kStepTime] = t;
        sv[sup::kState] = supState::kExchangeArrival;
        return false;
    }
    if (gantryRun) {
        sv[sup::kStepTime] = t;
        g[gantry::kEndCode] = 31;
        g[gantry::kStep] = 5;
        s_.gantryParkFlags[gantryPark::kGantryRun] = 1;
    }
    // Without an exchange both exchange cells are 0, and state6 passes straight on to parking.
    sv[sup::kState] = supState::kExchangeArrival;
    return false;
}

// The head keeps the bottle on record although no weight was seen, so it is not treated as free.
// unseenBottle later lets leaveForOperator recognise it and refuse to pick it.
void BottleSupervisor::giveUpArrival(int ch, int16_t bottle, int hand) {
    qCWarning(lcStation) << "bottle supervisor: exchanged bottle" << bottle << "did not show on head" << kHead + ch
                         << "; blocked and listed";
    choice.showOnHead(ch, bottle);
    s_.channelBlockedBottle[ch] = bottle;
    calls_.list(0, bottle);
    t_.alarmRequest[prompt::kState] = 1;
    t_.alarmRequest[prompt::kCode] = 7;
    s_.unseenBottle[ch] = bottle;
    s_.unseenBottleHand[ch] = int16_t(hand);
}

// Does for an exchange what state4 does for a bring, but on a timeout it settles the missing
// bottle itself instead of leaving that to state5.
bool BottleSupervisor::state6(float t) {
    auto& sv = s_.supervisorState;
    auto newBottle = [&](int fallbackCell) {
        // The number in the swap sequence comes first; the hand's own bottle cell serves when that
        // is not above 0.
        const float n = t_.swapSequence[bottleSwap::kNewBottle] > 0 ? t_.swapSequence[bottleSwap::kNewBottle] : sv[fallbackCell];
        return toInt16Or(n, 0);
    };
    for (int cell : {sup::kHand1ExchangeHead, sup::kHand2ExchangeHead}) {
        if (sv[cell] <= 0) continue;
        const int ch = int(roundHalfEven(sv[cell])) - kHead;
        if (ch < 1 || ch > 4) {
            sv[cell] = 0;
            continue;
        }
        float v = 0;
        if (!choice.shownReading(ch, v) || !(v > sv[sup::kEmptyBottleWeight])) continue;
        recordArrival(ch, newBottle(cell == sup::kHand1ExchangeHead ? sup::kHand1Bottle : sup::kHand2Bottle), t, false);
        sv[cell] = 0;
    }
    if (sv[sup::kHand1ExchangeHead] <= 0 && sv[sup::kHand2ExchangeHead] <= 0) {
        s_.arrivalWaitStart = 0;
        sv[sup::kState] = supState::kPark;
        return false;
    }
    if (s_.arrivalWaitStart == 0) {
        s_.arrivalWaitStart = t;
        return false;
    }
    if (elapsedSince(s_.arrivalWaitStart, t) < kArrivalWaitSeconds) return false;
    // Treated like a bring that never arrived.
    for (int cell : {sup::kHand1ExchangeHead, sup::kHand2ExchangeHead}) {
        if (sv[cell] <= 0) continue;
        // Not checked against 1 to 4 again: the loop above has already cleared cells with any
        // other channel.
        const int ch = int(roundHalfEven(sv[cell])) - kHead;
        const bool hand1 = cell == sup::kHand1ExchangeHead;
        giveUpArrival(ch, newBottle(hand1 ? sup::kHand1Bottle : sup::kHand2Bottle), hand1 ? 1 : 2);
        sv[cell] = 0;
    }
    s_.arrivalWaitStart = 0;
    sv[sup::kState] = supState::kPark;
    return false;
}

// Ends the round with upkeep of the gantry and then returns to the head checks. At most one
// transfer is started per call.
void BottleSupervisor::state8(float t) {
    auto& sv = s_.supervisorState;
    auto& x = t_.transferSequence;
    auto& g = t_.gantrySequence;
    // After more than 100 moves of unit 5 the hands are checked, provided the gantry limit is
    // above 100 as well. In hands mode 1 this is only flagged and the rest of the state still
    // runs.
    if (t_.unit5MoveCount > 100 && s_.gantryRehomeLimit > 100) {
        if (t_.handsMode == 1) {
            t_.handsState = 1;
        } else {
            x[transfer::kRequest] = 10;
            x[transfer::kHandHeight] = g[gantry::kTravelHeight];
            x[transfer::kSpare] = 0;
            x[transfer::kRetried] = 0;
            // The state stays at park, so this state runs again when the transfer is finished.
            x[transfer::kStep] = 1;
            return;
        }
    }
    // Past its limit the gantry is sent to 0, 0 and its count starts over. It then counts as
    // parked, so it is not sent to the middle as well.
    if (t_.unit3MoveCount > s_.gantryRehomeLimit) {
        x[transfer::kTargetY] = 0;
        x[transfer::kTargetX] = 0;
        x[transfer::kHandHeight] = g[gantry::kTravelHeight];
        x[transfer::kSpare] = 0;
        x[transfer::kRetried] = 0;
        x[transfer::kStep] = 2;
        t_.unit3MoveCount = 0;
        s_.gantryParkFlags[gantryPark::kParked] = 1;
        sv[sup::kStepTime] = t;
        view_.setCommand2Enabled(2, true);
        sv[sup::kState] = supState::kHeadChecks;
        return;
    }
    // A run in this round has moved the gantry away, so it is not parked any more; the move to the
    // middle waits for a round without a run.
    if (s_.gantryParkFlags[gantryPark::kGantryRun] == 1) s_.gantryParkFlags[gantryPark::kParked] = 0;
    if (s_.gantryParkFlags[gantryPark::kGantryRun] == 0 && x[transfer::kStep] <= 0 && s_.gantryParkFlags[gantryPark::kParked] == 0) {
        // Half of the travel on both axes: 800 would give 400.
        x[transfer::kTargetY] = t_.unitCell(unit::kY, unit::kMaxTravel) / 2;
        x[transfer::kTargetX] = t_.unitCell(unit::kX, unit::kMaxTravel) / 2;
        x[transfer::kHandHeight] = g[gantry::kTravelHeight];
        x[transfer::kSpare] = 0;
        x[transfer::kRetried] = 0;
        x[transfer::kStep] = 2;
        sv[sup::kStepTime] = t;
        // Keeps the idle rounds that follow from sending the gantry to the middle again.
        s_.gantryParkFlags[gantryPark::kParked] = 1;
    }
    sv[sup::kState] = supState::kHeadChecks;
}

}  // namespace qv
