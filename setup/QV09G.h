#pragma once

#include "platform/Yield.h"
#include "editing/SetupScreen.h"

#include <array>
#include <functional>
#include <optional>

namespace qv {

// The gantry teach screen: moves every unit with fixed-target buttons, a
// chosen step or to a typed coordinate; picks a position (rack place, head,
// drain cup, calibration cup) and saves its X, Y, Z1 and Z2 in the position
// table (settings file 66); runs single steps of the controller's gantry
// sequence; saves the gantry distances, the Z of all positions and the bottle
// grid (GridGenerator). Its timer shows the machine live. It reaches the
// machine only through the request tables.
//
// Departures from the plain form, each because the plain one loses work or
// hides a fault: a position save before any pick since this load is refused
// (the boxes are empty then); a grid the generator cannot lay out is refused
// with its reason; a clearing of the machine stop by a background click is
// logged with the stop reason; the close box cleans up as END does; a move
// the unit-move request refuses makes the unit's live label flash; a box
// whose number fits no whole number of steps moves nothing (it is not taken
// as 0, a home run), a number that the position table's record cannot hold
// is not saved, and the grid generator takes only plain numbers (so "9e9"
// is not read as 9), each refusal told in a message.
class QV09G final : public SetupScreen {
public:
    QV09G(WindowManager& windows, const SetupServices& services);

    static constexpr int32_t kFormHeight = 6030;
    static constexpr int32_t kTallFormHeight = 6915;
    static constexpr int kTimerMs = 10;
    static constexpr int kCodeBox = 27;
    static constexpr int kFlashTicks = 50;  // timer ticks a refused move's label stays red
    static constexpr int kJogSteps[12] = {1, 3, 5, 10, 15, 20, 50, 200, 500, 1000, 2000, 5000};
    // Refusals of entries.
    static constexpr int16_t kMsgNoSteps = 3590, kMsgNoPositionField = 3591, kMsgGridInput = 3592;

    // Public procedures.
    void PUT160();
    void pvbvb();
    void autoppv();

    void Form_Load();
    void Form_Activate();
    void Form_Click();
    void Command1_Click(int index);
    void Label1_Click(int index);
    void Label2_Click(int index);
    void Label3_Click(int index);
    void Label5_Click(int index);
    void Label6_Click(int index);
    void Timer1_Timer();

    // Screen state; kept across openings where the screen keeps it.
    int16_t selectedPosition = 1;
    int16_t jogStep = 0;
    int16_t jogUnit = 0;
    int16_t selectedCoordinate = 0;
    int16_t bottleCount = 0;
    int16_t gridRows = 0;
    int16_t reloadOnEnd = 0;
    int16_t moveOnPick = 0, goOnPick = 0, useSecondHand = 0;
    int16_t loadingValues = 0;
    int16_t testKind = 0;
    std::array<int16_t, 3> turntableExcluded{};
    // The endurance tests' state; cell 0 is the step of the running test (0 = none).
    enum TestCell { kStep = 0, kShortCycle, kTargetCycles, kCycle, kCountingOff, kZEvents, kStepTime,
                    kLeaveOutY, kLeaveOutX, kLeaveOutZ, kNextStep };
    std::array<float, 11> testState{};
    int16_t eventLogIndex = 0;  // next Label4 cell of the Z event list
    // Whether a position was picked since this load (a save needs one).
    bool pickedSinceLoad = false;

    // One step of the running test, called by the timer while testState is
    // above 0 (toto5 when testKind is above 0, else toto). Unset: no test
    // procedure is there, and the step is left as it stands.
    std::function<void(QV09G&)> toto5, toto;
    // The two endurance tests, one step per call (the default toto5 and toto).
    void zCycleStep();
    void runInStep();

    // Where the timer's tick yields to the event loop (tests script it).
    void setYielder(Yielder& y) { yielder_ = &y; }

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    FormTimer Timer1{*this, QStringLiteral("Timer1")};

    void boxGotFocus(int index) override;
    void boxLostFocus(int index) override;

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;
    void Form_Unload() override;

private:
    bool testRuns() const { return testState[kStep] > 0; }
    bool gantryRuns() const;
    // The whole number of a box (0 for text that is not a number).
    int32_t whole(int box) const;
    // The same for a move or a record: nothing, and the operator told, when
    // it fits no 32-bit whole number of steps.
    std::optional<int32_t> steps(int box);
    // A target worked out from box `box`; nothing (told) when it does not fit.
    std::optional<int32_t> target(double v, int box);
    // The position record text of a box's whole number; nothing (told) when
    // the record cannot hold it.
    std::optional<QByteArray> positionText(int box);
    QString boxName(int box) const;
    QString say(int16_t n, const char* fallback);
    static int32_t wholeOf(double v);
    // A number as a picture pattern shows it.
    static QString numberText(double v, const char* picture);
    float unitCell(int u, int k) const;
    bool unitIdle(int u) const;
    bool handRaised() const;
    // requestUnitMove; a refusal makes the unit's live label flash.
    void move(int u, int32_t target);
    void transferMove(float y, float x, float z);
    void flashRefused(int u);

    void unitButton(int index);
    void sixUnitButton(int index);
    void jog(int sign);
    void home(int index);
    void stepCoordinate(int sign);
    void pickCoordinate(int index);
    void trialMove(int index);
    void loadPickPlace(int index);
    void singleStep(int index);
    void columnPreview(int index);
    void toggle(int16_t& value, int label);
    void highlightStep(int k, bool on);
    void unlockByLabel();

    void markAbsentPlaces();
    void savePosition();
    void saveDistances();
    void saveZOfAll();
    void runGrid();
    void saveTestHeight(int index, const QString& s);
    // Z1 and Z2 records of the position table changed in bulk.
    bool adjustPositionDefaults();
    // Writes one record of settings file 66; false (reported) when it fails.
    bool writePositionRecord(int16_t rec, const QByteArray& text);
    // The number of a settings file 66 record (first 7 characters); 0 when unreadable.
    double positionValue(int16_t rec);
    QString recordNumberText(int16_t rec);

    void showLive();

    // The endurance tests.
    void designTests();
    void loadTests();
    void startZCycleOrStop();
    void startRunIn();
    void stopRunIn();
    void toggleTest(int cell, Label& label);
    void toggleTurntable(int t);
    void pickCycles(int32_t value);
    void enableUnitButtons(bool on);
    // One run-in step action; true when the tick goes on at once with the new step.
    bool runInAction();
    // Yields to the event loop inside a step; false when the test was stopped or the screen closed meanwhile.
    bool yieldInStep();
    void moveYX(float y, float x);
    void moveTurntables(float v);
    void moveHands(float v);

    bool gridWritten_ = false;
    EventLoopYielder eventLoop_;
    Yielder* yielder_ = &eventLoop_;
    std::array<int, 7> flash_{};  // ticks left of each unit's refused-move flash
};

}  // namespace qv
