/*
 * Tests the balances one head after another by having the gantry carry a reference weight from its
 * position onto each enabled head, as a step machine advanced by a periodic call. The step number
 * and its time stamps live in autoCheckState, so the rest of the program can read or set them.
 * Each gantry run is posted with the place the weight will have afterwards, and that place is
 * believed only once the gantry is idle again. Trouble while the weight's place is known leads
 * through bringBack(), which returns the weight first; otherwise endNow() ends the check on the
 * spot. Both lead to end(), which resets the screen and says where the weight is.
 */
#include "setup/AutomaticBalanceCheck.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "setup/BalanceLogText.h"
#include "editing/SetupLog.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <cmath>
#include <exception>
#include <initializer_list>
#include <stdexcept>

namespace qv {

namespace {

using balancelog::shown;
using Kind = ReferenceWeightCheck::Place::Kind;

// Keys into the message file, counting up from 3300 to 3325 for kEndPressed. A name inserted in
// the middle shifts the numbers after it away from their messages, so new ones belong at the end.
enum : int16_t {
    kWaits = 3300,
    kWaitTransfer,
    kWaitGantry,
    kWaitStable,
    kWaitRequest,
    kWaitOperator,
    kNoHead,
    kBadPosition,
    kTimedOut,
    kNoZero,
    kImplausible,
    kNothingCarried,
    kMachineStopped,
    kCancelled,
    kFault,
    kBackAtStart,
    kOnHead,
    kHeld,
    kBetween,
    kPutBack,
    kStaysDue,
    kPositionName,
    kHeadName,
    kHandName,
    kTakingBack,
    kEndPressed,
};

// One fallback text. The %1, %2 and %3 marks are filled by chained QString::arg calls, so a
// changed text has to keep the marks its callers fill.
struct Text {
    int16_t number;
    const char* text;
};

// The texts as shipped in language 2, for a message file that lacks them.
constexpr Text kTexts[] = {
    {kWaits, "Step %1 waits for %2 (%3 s)"},
    {kWaitTransfer, "the transfer run to end"},
    {kWaitGantry, "the gantry run (step %1)"},
    {kWaitStable, "balance %1 to settle"},
    {kWaitRequest, "the controller to take the request of balance %1"},
    {kWaitOperator, "the operator's confirmation"},
    {kNoHead, "CHECK ENDED: no head is enabled (QV44.DAT record 9)."},
    {kBadPosition, "NO CHECK: reference weight position %1 is not 1..186."},
    {kTimedOut, "CHECK ENDED: %1 did not come within %2 s."},
    {kNoZero, "CHECK ENDED: balance %1 did not zero after %2 requests (%3 g)."},
    {kImplausible, "CHECK ENDED: the object from position %1 weighs %2 g, not 1000 g."},
    {kNothingCarried, "CHECK ENDED: no weight came from position %1 (head %2: %3 g)."},
    {kMachineStopped, "CHECK ENDED: the machine stopped."},
    {kCancelled, "CHECK CANCELLED."},
    {kFault, "CHECK ENDED: %1."},
    {kBackAtStart, "The reference weight is back at position %1."},
    {kOnHead, "The reference weight stands on head %1."},
    {kHeld, "The reference weight hangs in hand %1 above head %2."},
    {kBetween, "The reference weight is somewhere between %1 and %2."},
    {kPutBack, "Put it back at position %1 by hand before the next check."},
    {kStaysDue, "The check stays due."},
    {kPositionName, "position %1"},
    {kHeadName, "head %1"},
    {kHandName, "hand %1 above head %2"},
    {kTakingBack, "Taking the reference weight back to position %1."},
    {kEndPressed, "CHECK ENDED: END was pressed."},
};

QString grams(float v) { return shown(v, "####0.00#"); }

}  // namespace

// Looks in the cache first, then in the message file, then in kTexts. A number known to none of
// them is cached as an empty string.
QString ReferenceWeightCheck::text(int16_t n) const {
    if (auto it = texts_.constFind(n); it != texts_.constEnd()) return *it;
    QString t;
    // s_ is null until the first tick or stop; the built-in texts serve then.
    if (s_)
        if (const auto m = s_->message(n)) t = m->trimmed();
    // A message of blanks only counts as absent, because it was trimmed above.
    if (t.isEmpty())
        for (const Text& k : kTexts)
            if (k.number == n) t = QString::fromLatin1(k.text);
    texts_.insert(n, t);
    return t;
}

// ---- The tick ----

void ReferenceWeightCheck::ttwwtts(QV09A5& s) {
    // The helpers use s_ without checking it, so both ways in, this one and stop(), set it first.
    s_ = &s;
    auto& st = s.autoCheckState;
    s.repeatTestState[seqcell::kStep] = 0;
    // Step 1 is the request for a new check, so what was remembered of the last one is wiped
    // before tick() runs.
    if (st[seqcell::kStep] == 1) {
        start();
    } else if (!active_) {
        // A step set with no check of this object running (a confirmation
        // pressed after the end): nothing is moved from a guess.
        st[seqcell::kStep] = 0;
        return;
    }
    s.Label2[0].setCaption(shown(st[seqcell::kStep], "#0"));
    s.Label2[15].setCaption(shown(s.tables.gantrySequence[gantry::kStep], "#0"));
    s.Label4[0].setCaption(QString());
    try {
        tick();
    } catch (const std::exception& e) {
        // A fault on the way back ends the check where it stands.
        const QString why = text(kFault).arg(QString::fromLocal8Bit(e.what()));
        // At step 1 nothing has been carried yet, and from an unknown place no run can be planned,
        // so there is nothing to bring back in these cases.
        if (returning_ || place_.kind == Kind::Unknown || int(st[seqcell::kStep]) == 1)
            endNow(why);
        else
            bringBack(why);
    }
}

void ReferenceWeightCheck::start() {
    active_ = true;
    logged_ = returning_ = ending_ = moved_ = missing_ = inFlight_ = false;
    // The operator was told to put the weight back when an earlier check could not.
    place_ = from_ = expected_ = Place{};
    zeroTries_ = 0;
    waitingFor_ = Wait::None;
    reason_.clear();
    endText_.clear();
    // Emptying the cache makes a new check read the message file again.
    texts_.clear();
}

void ReferenceWeightCheck::tick() {
    auto& t = s_->tables;
    // Tested before the arrival below, so a run cut off by the stop still counts as in flight and
    // endNow() marks the weight's place as unknown.
    if (t.machineStopped > 0) {
        endNow(text(kMachineStopped));
        return;
    }
    // Gantry step 0 means that the posted run is over, and only now does the weight count as
    // moved. After carryTo(2), for instance, place_ stays at the old place during the run and then
    // becomes a hand above head 2.
    if (inFlight_ && t.gantrySequence[gantry::kStep] == 0) {
        inFlight_ = false;
        place_ = expected_;
    }
    // No step runs during a transfer run, not even the way back.
    if (!holds(!(t.transferSequence[transfer::kStep] > 0), Wait::Transfer)) return;
    runStep(int(s_->autoCheckState[seqcell::kStep]));
}

// The first head goes 1, 2, 3, then 444 to 449 to prove that the carried object is the reference
// weight, then 4, 5, 6, 66, 7, 8, 86 and 9. Further heads enter at 10 and go from 3 straight to
// 449. A rejected result loops through 88 and 89 back to 4. Steps 20 and 21 close the check, 30 is
// the way back and 100 the pause for the operator.
void ReferenceWeightCheck::runStep(int step) {
    QV09A5& s = *s_;
    switch (step) {
    case 1: step1(); break;
    case 2:
        if (waited()) step2();
        break;
    case 3:
        // The order of the conditions matters: gantryIdle() shows a waiting text and starts a time
        // limit, so it is asked only after the minimum wait has passed. The other steps follow the
        // same pattern.
        if (waited() && gantryIdle()) step3();
        break;
    case 444:
        if (waited()) requestZeroStep(445);
        break;
    case 445:
        // zeroJudged() chooses the following step itself when it returns false, so next() may run
        // only on true.
        if (waited(kZeroWait) && stable() && zeroJudged(444)) next(446);
        break;
    case 446:
    case 7:
        // Both steps set the weight down from the hand: 446 for the trial weighing, 7 for the
        // check proper. The ramp parked here is restored in 447 or 8, or in stepReturn() if the
        // check breaks off in between.
        if (!waited()) break;
        s.Command1[5].setEnabled(false);
        setDown();
        s.parkRamp();
        next(step == 7 ? 8 : 447);
        break;
    case 447:
        if (!(waited() && gantryIdle())) break;
        s.restoreRamp();
        s.autoCheckState[seqcell::kSettleStart] = s.clock.secondsSinceMidnight();
        next(448);
        break;
    case 448:
        if (waited(kWeighWait) && stable()) step448();
        break;
    case 449:
        if (waited() && gantryIdle()) next(4);
        break;
    case 4:
        if (waited()) requestZeroStep(5);
        break;
    case 5:
        if (waited() && stable()) step5();
        break;
    case 6:
        if (waited()) step6();
        break;
    case 66:
        if (!(waited() && settled())) break;
        lamp(12);
        // Written directly instead of through next(), which would stamp the time anew. The wait
        // just passed in 66 therefore still counts in step 7, and the set-down starts without
        // another tick.
        s.autoCheckState[seqcell::kStep] = 7;  // step 7 in this tick
        runStep(7);
        break;
    case 8:
        if (waited() && gantryIdle()) step8();
        break;
    case 86:
        if (waited() && settled()) step86();
        break;
    case 88:
        // The result was rejected: the weight is lifted off so that the same head can be zeroed
        // and calibrated again from step 4.
        if (!waited()) break;
        lift();
        next(89);
        break;
    case 89:
        if (!(waited() && gantryIdle())) break;
        if (s.manualMode == 1)
            for (int i : {5, 6}) s.Command2[i].setEnabled(true);
        next(4);
        break;
    case 9:
        if (waited()) step9();
        break;
    case 10:
        // The weight still stands on the previous head, so this carry goes from head to head
        // without a stop at the start position.
        if (!waited()) break;
        lamp(9);
        carryTo(head_);
        next(3);
        break;
    case 20:
        if (!(waited() && gantryIdle())) break;
        s.restoreRamp();
        s.startTransferRun();
        next(kStepEnd);
        break;
    case 21:
        if (waited()) end();
        break;
    case 30: stepReturn(); break;
    case 100:
        // Stamped on each tick, so the minimum wait of the step that follows counts from the end
        // of the pause. This wait has no time limit, and its text shows 0 s throughout.
        s.autoCheckState[seqcell::kStepTime] = s.clock.secondsSinceMidnight();
        s.Label4[0].setCaption(text(kWaits).arg(100).arg(text(kWaitOperator)).arg(0));
        break;
    // ttwwtts() catches this and turns it into the reason for ending, so a step number unknown
    // here still gets the weight taken back where possible.
    default: throw std::logic_error("the check has no step " + std::to_string(step));
    }
}

// ---- The steps ----

bool ReferenceWeightCheck::enabled(int head) const {
    // Character 0 of the mask belongs to head 1. Heads beyond the end of a short mask count as
    // disabled.
    const QByteArray& mask = s_->headMask;
    return head >= 1 && head <= mask.size() && mask[head - 1] == '1';
}

void ReferenceWeightCheck::step1() {
    QV09A5& s = *s_;
    while (s.checkHead <= kLastHead && !enabled(s.checkHead)) ++s.checkHead;
    if (s.checkHead > kLastHead) {
        endNow(text(kNoHead));
        return;
    }
    head_ = s.checkHead;
    // Publishes the head in the shared state; the steps themselves work with head_.
    s.autoCheckState[seqcell::kHead] = float(head_);
    const QString typed = s.text(QV09A5::kPositionBox).trimmed();
    // Halves go to the even neighbour: 0.5 becomes 0 and is refused, 1.5 becomes 2. The negated
    // range test below also refuses a NaN.
    const double p = roundHalfEven(leadingValue(typed.toLatin1()));
    if (!(p >= 1 && p <= QV09A5::kLastPosition)) {
        endNow(text(kBadPosition).arg(typed));
        return;
    }
    p_ = int(p);
    // The places of the whole check, read once before anything moves.
    atP_ = s.position(p_);
    // Head h has its place at position 180 + h, so head 1 is position 181. Index 0 of heads_ stays
    // unused.
    for (int h = 1; h <= kLastHead; ++h) heads_[size_t(h)] = s.position(180 + h);
    // Step 2 cannot begin before this run is over, because tick() holds back the steps during a
    // transfer.
    s.startTransferRun();
    s.Command2[0].setEnabled(true);
    s.Command1[4].setEnabled(false);
    if (!awaitOperator({1})) next(2);
}

void ReferenceWeightCheck::step2() {
    QV09A5& s = *s_;
    // Step 3 reads this flag: 0 sends the first head through the trial weighing, after which
    // step448() sets it to 1 and later heads skip that part.
    s.referenceWeightChecked = 0;
    if (!stable()) return;
    // Taken before the carry starts, while the balance has no reference weight on it. For head 2
    // the reading goes to Label1[9].
    s.Label1[head_ + 7].setCaption(shown(reading(), "###0.00"));
    lamp(9);
    carryTo(head_);
    next(3);
}

void ReferenceWeightCheck::step3() {
    if (!awaitOperator({2})) next(s_->referenceWeightChecked == 0 ? 444 : 449);
}

// Sends one zero request and moves on to nextStep. While an earlier calibration request of this
// balance is still pending the step stays as it is, so the request is tried again on the next
// tick.
void ReferenceWeightCheck::requestZeroStep(float nextStep) {
    auto& t = s_->tables;
    lamp(10);
    if (!holds(t.balanceCalibrateRequests[head_] == 0, Wait::Request, head_)) return;
    t.balanceZeroRequests[head_] = kZeroValue;
    t.balanceZeroRequests[balanceRequest::kSend] = float(head_);
    // Counts requests across the retry loop; zeroJudged() compares the count with kZeroAttempts.
    ++zeroTries_;
    next(nextStep);
}

// Accepts only a reading of exactly zero. Otherwise it goes back to the step given in retry, or
// gives up once kZeroAttempts requests have been sent. On false the next step is already chosen,
// so the caller must leave it alone.
bool ReferenceWeightCheck::zeroJudged(float retry) {
    const float r = reading();
    if (r == 0.0f) {
        zeroTries_ = 0;
        return true;
    }
    if (zeroTries_ >= kZeroAttempts)
        bringBack(text(kNoZero).arg(head_).arg(zeroTries_).arg(grams(r)));
    else
        next(retry);
    return false;
}

void ReferenceWeightCheck::step448() {
    QV09A5& s = *s_;
    const float r = reading();
    // Three outcomes: near kReferenceGrams the weight is genuine, near zero nothing was carried,
    // and anything else is a wrong object that goes back to where it was picked up.
    if (std::fabs(kReferenceGrams - r) <= kPlausibleWithin) {
        s.referenceWeightChecked = 1;
        lift();
        next(449);
        return;
    }
    if (std::fabs(r) <= kPlausibleWithin) {
        // Nothing came from P: there is nothing to take back.
        missing_ = true;
        // Makes stepReturn() skip the carry back. Since this place alone would read as a weight
        // safely home, missing_ keeps end() reporting it.
        place_ = Place{};
        bringBack(text(kNothingCarried).arg(p_).arg(head_).arg(grams(r)));
        return;
    }
    // This way does not pass through bringBack(), so the reason for end() is set here.
    reason_ = text(kImplausible).arg(p_).arg(grams(r));
    takeBack();
    next(kStepPark);
}

void ReferenceWeightCheck::step5() {
    // The order matters: the operator is asked only after the balance has shown zero.
    if (zeroJudged(4) && !awaitOperator({3})) next(6);
}

void ReferenceWeightCheck::step6() {
    QV09A5& s = *s_;
    auto& t = s.tables;
    lamp(11);
    if (!holds(t.balanceCalibrateRequests[head_] == 0, Wait::Request, head_)) return;
    t.balanceCalibrateRequests[head_] = kCalibrateValue;
    t.balanceZeroRequests[balanceRequest::kSend] = float(head_);
    t.balanceCalibrateRequests[balanceRequest::kCalibrating] = float(head_);
    if (s.manualMode == 1) s.Command1[5].setEnabled(true);
    if (awaitOperator({4})) return;
    // Step 66 measures the settling time from here, the moment the calibration request goes out.
    s.autoCheckState[seqcell::kSettleStart] = s.clock.secondsSinceMidnight();
    next(66);
}

void ReferenceWeightCheck::step8() {
    QV09A5& s = *s_;
    s.restoreRamp();
    if (awaitOperator({5, 6})) return;
    s.autoCheckState[seqcell::kSettleStart] = s.clock.secondsSinceMidnight();
    next(86);
}

void ReferenceWeightCheck::step86() {
    QV09A5& s = *s_;
    lamp(13);
    // Both sides are read back from the screen: the weight typed in the box and the value in this
    // head's label, Label1[5] for head 2.
    const float reference = float(leadingValue(s.text(QV09A5::kWeightBox).toLatin1()));
    const float verified = float(leadingValue(s.Label1[head_ + 3].caption().toLatin1()));
    if (std::fabs(reference - verified) < kAcceptBelow)
        next(9, false);
    else
        next(88);
}

void ReferenceWeightCheck::step9() {
    QV09A5& s = *s_;
    s.Label1[head_ + 11].setCaption(s.Label1[head_ + 3].caption());
    lampsOff();
    int h = s.checkHead + 1;
    while (h <= kLastHead && !enabled(h)) ++h;
    if (h > kLastHead) {
        // One past the last head means that all have been visited. When end() advances from there
        // it wraps to head 1.
        s.checkHead = int16_t(h);
        finish();
        return;
    }
    head_ = h;
    // The labels count from 0, so head 2 is label 1.
    s.Label3_Click(h - 1);
    zeroTries_ = 0;
    next(10);
}

void ReferenceWeightCheck::finish() {
    QV09A5& s = *s_;
    // A failure here must not leave the weight standing on the last head, so it is only noted as
    // the reason and the way back goes on. logged_ then stays false and end() adds that the check
    // stays due.
    try {
        s.auto33(2);
        logged_ = true;
    } catch (const std::exception& e) {
        reason_ = text(kFault).arg(QString::fromLocal8Bit(e.what()));
    }
    for (int i : {5, 6}) s.Command2[i].setEnabled(false);
    takeBack();
    next(kStepPark);
}

void ReferenceWeightCheck::stepReturn() {
    QV09A5& s = *s_;
    // A run under way ends first; then the weight is where it left it.
    if (!gantryIdle()) return;
    s.restoreRamp();
    if (place_.kind == Kind::Unknown) {
        endNow(reason_);
        return;
    }
    // A weight already at its start needs no run; the check then goes straight on to parking.
    if (place_.kind != Kind::AtStart) {
        s.Label4[0].setCaption(text(kTakingBack).arg(p_));
        takeBack();
    }
    next(kStepPark);
}

// ---- Conditions ----

bool ReferenceWeightCheck::awaitOperator(std::initializer_list<int> buttons) {
    if (s_->manualMode != 1) return false;
    for (int i : buttons) s_->Command2[i].setEnabled(true);
    next(100);
    return true;
}

bool ReferenceWeightCheck::waited(float seconds) const {
    // The clock falls back at midnight. With a stamp of 86399 and a time of 1 the absolute
    // difference is 86398, so the wait ends early instead of lasting for most of a day.
    return std::fabs(s_->clock.secondsSinceMidnight() - s_->autoCheckState[seqcell::kStepTime]) > seconds;
}

bool ReferenceWeightCheck::settled() const {
    return std::fabs(s_->clock.secondsSinceMidnight() - s_->autoCheckState[seqcell::kSettleStart]) >= kSettleSeconds;
}

bool ReferenceWeightCheck::gantryIdle() {
    const float step = s_->tables.gantrySequence[gantry::kStep];
    return holds(step == 0, Wait::Gantry, int(step));
}

bool ReferenceWeightCheck::stable() {
    // Any status other than kUnstable counts as settled. As with the other conditions built on
    // holds(), false can also mean that the time limit has just ended or turned back the check.
    return holds(s_->tables.balanceCell(head_, balance::kStatus) != balance::kUnstable, Wait::Stable, head_);
}

float ReferenceWeightCheck::reading() const { return s_->tables.balanceCell(head_, balance::kReading); }

// Returns cond, and while it is false shows what is awaited and for how long. Past the limit it
// ends the check or starts the way back itself, so on false a caller has to return without
// choosing a step.
bool ReferenceWeightCheck::holds(bool cond, Wait what, int arg) {
    if (cond) {
        // Only the wait of the same kind is cleared. The transfer condition is met on most ticks,
        // and if it cleared any wait, the time of a balance still settling would start over on
        // each tick.
        if (waitingFor_ == what) waitingFor_ = Wait::None;
        return true;
    }
    const float now = s_->clock.secondsSinceMidnight();
    // A different kind of wait starts its own time, so limits do not add up across waits.
    if (waitingFor_ != what) {
        waitingFor_ = what;
        waitSince_ = now;
    }
    const float since = elapsedSince(waitSince_, now);
    QString whatText;
    float limit = kRunLimit;
    switch (what) {
    case Wait::Transfer: whatText = text(kWaitTransfer); break;
    case Wait::Gantry: whatText = text(kWaitGantry).arg(arg); break;
    case Wait::Stable:
        whatText = text(kWaitStable).arg(arg);
        limit = kBalanceLimit;
        break;
    case Wait::Request:
        whatText = text(kWaitRequest).arg(arg);
        limit = kRequestLimit;
        break;
    case Wait::None: break;
    }
    s_->Label4[0].setCaption(text(kWaits)
                                 .arg(int(s_->autoCheckState[seqcell::kStep]))
                                 .arg(whatText)
                                 .arg(QString::fromLatin1(formatPicture(since, "###0"))));
    if (since > limit) {
        waitingFor_ = Wait::None;
        const QString why = text(kTimedOut).arg(whatText).arg(int(limit));
        // A run that does not end leaves the weight where nobody knows.
        if (what == Wait::Gantry || what == Wait::Transfer)
            endNow(why);
        else
            bringBack(why);
    }
    return false;
}

// Sets the step and, unless stamp is false, the time from which waited() counts.
void ReferenceWeightCheck::next(float step, bool stamp) {
    s_->autoCheckState[seqcell::kStep] = step;
    if (stamp) s_->autoCheckState[seqcell::kStepTime] = s_->clock.secondsSinceMidnight();
}

void ReferenceWeightCheck::lamp(int k) {
    // All five go back to colour 8 first, so that only lamp k stands out.
    for (int i = 9; i <= 13; ++i) s_->Label2[i].setBackColor(8);
    s_->Label2[k].setBackColor(12);
}

void ReferenceWeightCheck::lampsOff() {
    for (int i = 9; i <= 13; ++i) s_->Label2[i].setBackColor(8);
}

// ---- The runs ----

int ReferenceWeightCheck::servingHand(int head) const {
    // The && binds tighter than the ?:, so hand 2 serves only kSecondHandHead, and only while the
    // option string is not ten ones. Hand 1 serves the rest.
    return head == kSecondHandHead && s_->tables.optionString != "1111111111" ? 2 : 1;
}

// Has no answer for an unknown place, whose head is 0. The callers rule that out before they ask.
const QV09A5::Position& ReferenceWeightCheck::positionOf(const Place& p) const {
    return p.kind == Kind::AtStart ? atP_ : heads_[size_t(p.head)];
}

// Picks the standing weight up and leaves it hanging above the head; setDown() is a separate run.
// Hand 1 runs from gantry step 5 to 21, hand 2 from 10 to 27.
void ReferenceWeightCheck::carryTo(int head) {
    if (place_.kind != Kind::AtStart && place_.kind != Kind::OnHead)
        throw std::logic_error("a carry with the reference weight not standing");
    const int hand = servingHand(head);
    post(hand, positionOf(place_), heads_[size_t(head)], hand == 1 ? 5 : 10, hand == 1 ? 21 : 27,
         Place{Kind::Held, hand, head});
}

void ReferenceWeightCheck::setDown() {
    if (place_.kind != Kind::Held) throw std::logic_error("a set-down with the reference weight not in a hand");
    // The hand is kept although the weight no longer hangs in it, because lift() and takeBack()
    // use the same hand again.
    const Place on{Kind::OnHead, place_.hand, place_.head};
    // Source and destination are the same head, since the weight only goes down. The start value
    // picks up where the carry stopped, 21 for hand 1.
    post(place_.hand, positionOf(place_), positionOf(place_), place_.hand == 1 ? 21 : 26, 31, on);
}

void ReferenceWeightCheck::lift() {
    if (place_.kind != Kind::OnHead) throw std::logic_error("a lift with the reference weight not on a head");
    const Place held{Kind::Held, place_.hand, place_.head};
    post(place_.hand, positionOf(place_), positionOf(place_), place_.hand == 1 ? 5 : 10, place_.hand == 1 ? 21 : 27,
         held);
}

// Posts the run to the start position. The caller chooses the next step.
void ReferenceWeightCheck::takeBack() {
    // From a head: the hand that set it there picks it up and sets it at P.
    // From a hand above a head: that hand travels to P and sets it down.
    float start = 0;
    switch (place_.kind) {
    case Kind::OnHead: start = 5; break;
    case Kind::Held: start = place_.hand == 1 ? 20 : 26; break;
    // Lets finish() and others call this without first asking whether there is anything to carry.
    case Kind::AtStart: return;
    case Kind::Unknown: throw std::logic_error("the reference weight is not where the check knows");
    }
    post(place_.hand, positionOf(place_), atP_, start, 31, Place{});
}

// Writes the targets, records the expected result and starts the run. place_ keeps the old place
// until tick() sees the gantry idle.
void ReferenceWeightCheck::post(int hand, const QV09A5::Position& from, const QV09A5::Position& to, float start,
                                float stop, const Place& result) {
    QV09A5& s = *s_;
    auto& g = s.tables.gantrySequence;
    // Each target takes three cells, and the height depends on the hand: z1 for hand 1, z2 for
    // hand 2.
    const auto leg = [&](int cell, const QV09A5::Position& p) {
        g[cell] = float(p.x);
        g[cell + gantry::kOffsetY] = float(p.y);
        g[cell + gantry::kOffsetZ] = float(hand == 1 ? p.z1 : p.z2);
    };
    s.tables.targetZMode = 0;
    // Has to come before the legs are written, or it would wipe them. The other hand's targets are
    // left cleared.
    s.clearGantryTargets();
    const int first = hand == 1 ? gantry::kFirstSourceX : gantry::kSecondSourceX;
    leg(first, from);
    leg(first + gantry::kDestinationOffset, to);
    // Together with expected_ this names both ends of the run, for the report if the weight is
    // lost on the way.
    from_ = place_;
    expected_ = result;
    inFlight_ = true;
    moved_ = true;
    s.startGantryRun(start, stop);
}

// ---- Ways out ----

bool ReferenceWeightCheck::stop(QV09A5& s, CheckStop how) {
    s_ = &s;
    // ending_ catches a stop that comes in from the button click inside end().
    if (!active_ || ending_) return false;
    if (how == CheckStop::Unload) {
        // The screen goes away now: nothing more can be moved.
        if (reason_.isEmpty()) reason_ = text(kEndPressed);
        if (inFlight_) lostInFlight();
        ending_ = true;
        active_ = false;
        endText_ = reason_ + QLatin1Char(' ') + whereText();
        if (place_.kind != Kind::AtStart)
            s.report(endText_);
        else
            qCWarning(lcSetup).noquote() << "QV09A5:" << endText_;
        ending_ = false;
        return false;
    }
    if (returning_) {
        // The step may have been cleared from outside during the way back; it is set again so that
        // the return carries on.
        if (!(s.autoCheckState[seqcell::kStep] > 0)) next(kStepReturn);
        return true;
    }
    bringBack(text(how == CheckStop::Cancel ? kCancelled : kEndPressed));
    return true;
}

// Starts no run itself. It only sets the return step, and stepReturn() waits for a run under way
// before it moves the weight.
void ReferenceWeightCheck::bringBack(const QString& reason) {
    QV09A5& s = *s_;
    // The first reason wins, so a later fault or cancel does not hide what started the way back.
    if (reason_.isEmpty()) reason_ = reason;
    returning_ = true;
    // Gives the way back its full time limit instead of the rest of an earlier wait.
    waitingFor_ = Wait::None;
    // Nothing may start, confirm or redo while the weight goes back.
    for (int i : {1, 2, 4, 5}) s.Command1[i].setEnabled(false);
    for (int i = 0; i <= 6; ++i) s.Command2[i].setEnabled(false);
    next(kStepReturn);
}

// from_ and expected_ are left alone, because whereText() names them as the two ends between which
// the weight must be.
void ReferenceWeightCheck::lostInFlight() {
    inFlight_ = false;
    place_ = Place{Kind::Unknown, 0, 0};
}

void ReferenceWeightCheck::endNow(const QString& reason) {
    if (reason_.isEmpty()) reason_ = reason;
    if (inFlight_) lostInFlight();
    // A check that fails in step 1 has tested nothing, so its head stays selected; later failures
    // move on to the following head.
    end(int(s_->autoCheckState[seqcell::kStep]) != 1);
}

void ReferenceWeightCheck::end(bool advanceHead) {
    QV09A5& s = *s_;
    ending_ = true;
    s.Command2[0].setEnabled(true);
    // Runs the same code as the button. ending_ is set around it so that a stop() from there is
    // ignored.
    s.Command2_Click(0);
    ending_ = false;
    active_ = false;
    returning_ = false;
    // The check is over: nothing of it may be confirmed or redone.
    for (int i : {5, 6}) s.Command2[i].setEnabled(false);
    s.Command1[5].setEnabled(false);
    s.autoCheckState[seqcell::kStep] = 0;
    s.Label2[0].setCaption(QStringLiteral("---"));
    if (advanceHead) {
        // Moves to the next head and wraps to 1 after kLastHead, so a head that broke off the
        // check does not block the others next time.
        s.checkHead = int16_t(s.checkHead + 1 > kLastHead ? 1 : s.checkHead + 1);
        s.Label3_Click(s.checkHead - 1);
    }
    // A weight that never came has place_ at the start but still needs looking for, so missing_
    // counts as strayed as well.
    const bool strayed = place_.kind != Kind::AtStart || missing_;
    if (reason_.isEmpty() && !strayed) {
        endText_.clear();
        s.Label4[0].setCaption(QString());
        return;
    }
    QStringList parts;
    if (!reason_.isEmpty()) parts << reason_;
    if (const QString where = whereText(); !where.isEmpty()) parts << where;
    // Without a completed log entry the check counts as not done, and the operator is told so.
    if (!logged_) parts << text(kStaysDue);
    endText_ = parts.join(QLatin1Char(' '));
    s.Label4[0].setCaption(endText_);
    // The operator has to look for the weight (the report logs it too).
    if (strayed)
        s.report(endText_);
    else
        qCWarning(lcSetup).noquote() << "QV09A5:" << endText_;
}

QString ReferenceWeightCheck::describe(const Place& p) const {
    switch (p.kind) {
    case Kind::AtStart: return text(kPositionName).arg(p_);
    case Kind::OnHead: return text(kHeadName).arg(p.head);
    case Kind::Held: return text(kHandName).arg(p.hand).arg(p.head);
    case Kind::Unknown: break;
    }
    return QString();
}

// Says where the weight is and, unless it is at its start, asks for it to be put back by hand. A
// lost carry from position 12 reads, for instance, "somewhere between position 12 and hand 1 above
// head 2".
QString ReferenceWeightCheck::whereText() const {
    const QString putBack = text(kPutBack).arg(p_);
    switch (place_.kind) {
    case Kind::AtStart:
        // Nothing is said when no run was posted or no weight was found, since "is back" would be
        // untrue.
        if (missing_ || !moved_) return QString();
        return text(kBackAtStart).arg(p_);
    case Kind::OnHead: return text(kOnHead).arg(place_.head) + QLatin1Char(' ') + putBack;
    case Kind::Held: return text(kHeld).arg(place_.hand).arg(place_.head) + QLatin1Char(' ') + putBack;
    case Kind::Unknown: return text(kBetween).arg(describe(from_)).arg(describe(expected_)) + QLatin1Char(' ') + putBack;
    }
    return QString();
}

}  // namespace qv
