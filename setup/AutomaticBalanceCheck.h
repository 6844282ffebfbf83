#pragma once

#include "setup/QV09A5.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace qv {

// The automatic balance check of the balance check screen: the reference
// weight of 1000 g is carried from its place P to each enabled head; each
// head's balance is zeroed with the weight held above it, calibrated, and
// verified with the weight set down on it; after the last head the four
// verified readings are evaluated (balance log 12) and the weight goes back
// to P. Before the first head the object at P is weighed for plausibility.
// One step per call of ttwwtts, from the screen's 10 ms timer; the machine is
// driven only through the request tables.
//
// Where the weight is, is kept by the check itself: every carry picks it up
// where it stands and with the hand that serves the head it goes to (head 4
// by the second hand unless the option string is "1111111111"), and every
// way out of the check (its end, a cancel, END or the close box, a failed
// test, a wait that times out) takes it back to P, or, when the check can no
// longer know or move it, tells the operator where it was last.
class ReferenceWeightCheck final : public AutomaticBalanceCheck {
public:
    static constexpr float kStepWait = 2.0f;
    static constexpr float kZeroWait = 4.0f;      // before a zero is judged on the first head
    static constexpr float kWeighWait = 3.0f;     // before the plausibility reading
    static constexpr float kSettleSeconds = 5.0f; // after a calibration request or a set-down
    static constexpr float kReferenceGrams = 1000.0f;
    static constexpr float kPlausibleWithin = 10.0f;
    static constexpr float kAcceptBelow = 0.025f;
    static constexpr float kCalibrateValue = 4.0f, kZeroValue = 0.5f;
    static constexpr int kSecondHandHead = 4;
    static constexpr int kLastHead = 4;

    // Bounds of an unattended check.
    static constexpr int kZeroAttempts = 5;           // zero requests in a row without a 0 before the check gives up
    static constexpr float kRunLimit = 240.0f;        // s, a gantry or transfer run
    static constexpr float kBalanceLimit = 60.0f;     // s, for a stable reading
    static constexpr float kRequestLimit = 30.0f;     // s, for the controller to take a balance request

    // The way out: step 30 (the check's own) waits for a run under way and
    // carries the weight back to P; step 20 parks the gantry; step 21 ends.
    static constexpr float kStepReturn = 30;
    static constexpr float kStepPark = 20;
    static constexpr float kStepEnd = 21;

    // Where the reference weight is, as far as the check knows.
    struct Place {
        enum class Kind { AtStart, Held, OnHead, Unknown };
        Kind kind = Kind::AtStart;
        int hand = 0;  // Held, OnHead: the hand that holds or set it down
        int head = 0;  // Held: the head it hangs above; OnHead: the head it stands on
        bool operator==(const Place&) const = default;
    };

    void ttwwtts(QV09A5& screen) override;
    bool stop(QV09A5& screen, CheckStop how) override;

    const Place& place() const { return place_; }
    // The text shown when the last check ended (empty after a plain end).
    const QString& endText() const { return endText_; }

private:
    enum class Wait { None, Transfer, Gantry, Stable, Request };

    void start();
    void tick();
    void runStep(int step);
    void step1();
    void step2();
    void step3();
    void requestZeroStep(float next);
    bool zeroJudged(float retry);
    void step448();
    void step5();
    void step6();
    void step8();
    void step86();
    void step9();
    void finish();
    void stepReturn();

    // Manual mode: the buttons are enabled and the check waits at step 100.
    bool awaitOperator(std::initializer_list<int> buttons);
    bool waited(float seconds = kStepWait) const;
    bool settled() const;
    // Whether cond holds; while it does not, the wait is shown, and once it
    // has not held for its limit the check ends.
    bool holds(bool cond, Wait what, int arg = 0);
    bool gantryIdle();
    bool stable();
    void next(float step, bool stamp = true);
    void lamp(int k);
    void lampsOff();
    float reading() const;
    bool enabled(int head) const;

    // The runs; each starts from where the weight stands.
    int servingHand(int head) const;
    void carryTo(int head);
    void setDown();
    void lift();
    void takeBack();
    void post(int hand, const QV09A5::Position& from, const QV09A5::Position& to, float start, float stop,
              const Place& result);
    const QV09A5::Position& positionOf(const Place& p) const;

    // Ways out.
    void bringBack(const QString& reason);
    void endNow(const QString& reason);
    void end(bool advanceHead = true);
    void lostInFlight();
    QString describe(const Place& p) const;
    QString whereText() const;
    QString text(int16_t n) const;

    QV09A5* s_ = nullptr;
    bool active_ = false;
    bool logged_ = false;
    bool returning_ = false;
    bool ending_ = false;
    bool moved_ = false;
    bool missing_ = false;
    int head_ = 0;
    int p_ = 0;
    QV09A5::Position atP_;
    std::array<QV09A5::Position, kLastHead + 1> heads_{};
    Place place_;
    Place from_;      // where the weight was when the run in flight started
    Place expected_;  // where that run leaves it
    bool inFlight_ = false;
    int zeroTries_ = 0;
    Wait waitingFor_ = Wait::None;
    float waitSince_ = 0;
    QString reason_;
    QString endText_;
    mutable QHash<int16_t, QString> texts_;
};

}  // namespace qv
