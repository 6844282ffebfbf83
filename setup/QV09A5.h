#pragma once

#include "setup/CheckEvaluation.h"
#include "setup/RepeatDispense.h"
#include "editing/SetupScreen.h"
#include "store/Cells.h"

#include <QByteArray>
#include <cstdint>
#include <memory>

namespace qv {

class QV09A5;
struct MainScreenPlugins;

// Fills the main screen's hook: its balance-check scheduler shows QV09A5
// (modeless) through the screen registry.
void plugScheduledBalanceCheck(MainScreenPlugins& plugins, ScreenRegistry& screens);

// How the operator or the screen stops a running check.
enum class CheckStop {
    Cancel,  // Command2(0)
    End,     // END or the close box: the screen waits, hidden, while the check keeps stepping
    Unload,  // the screen goes away at once (the program's end)
};

// The automatic balance check, run by the balance check screen: one call per
// tick of the screen's timer while autoCheckState.step > 0. It works the
// screen's state and grid (autoCheckState, checkHead, headMask, manualMode,
// the ramp parking, Label1 and the lamps Label2(9..13)) and ends with
// auto33(2). Without one installed the screen's check does not start.
class AutomaticBalanceCheck {
public:
    virtual ~AutomaticBalanceCheck() = default;
    virtual void ttwwtts(QV09A5& screen) = 0;
    // A stop of the running check. True when the check goes on stepping
    // (autoCheckState.step > 0) to bring the machine back first.
    virtual bool stop(QV09A5& /*screen*/, CheckStop /*how*/) { return false; }
};

// Cells of repeatTestState and autoCheckState.
namespace seqcell {
constexpr int kStep = 0, kStepTime = 2, kHead = 3, kCycle = 9, kSettleStart = 9;
}

// The balance check screen: live readings of balances 1..4, the result grid
// of four head columns, the repeat-dispense test and the automatic check,
// the browser of balance log 10. Opened modeless, by hand or by the main
// screen's scheduler (balanceCheckLaunch 9), which starts the automatic check.
//
// Cancelling a sequence, END and the close box stop the steps at once (the
// automatic check first brings its reference weight back); a gantry or
// transfer run already started goes on to its end, and the settings the
// sequences changed (the ramp of unit 5, the gantry's target mode, the
// stirrers) are put back: at once when no run is going on, else when it has
// ended (END and the close box hide the screen until then; an unload, which
// cannot wait, puts them back at once).
class QV09A5 final : public SetupScreen, public CheckGrid {
public:
    QV09A5(WindowManager& windows, const SetupServices& services);

    static constexpr int kBottleBox = 0, kPositionBox = 1, kWeightBox = 2, kCodeBox = 3, kCyclesBox = 4;
    static constexpr int kLastPosition = 186;

    void setAutomaticCheck(std::shared_ptr<AutomaticBalanceCheck> check) { check_ = std::move(check); }

    // Handlers and public procedures.
    void Form_Load();
    void Timer1_Timer();
    void Command1_Click(int index);
    void Command2_Click(int index);
    void Command3_Click(int index);
    void Label1_Click(int index);
    void Label2_Click(int index);
    void Label3_Click(int index);
    void pvbvb();
    void get666(int32_t k);
    void auto33(int16_t kind);
    void AUADD(float& sum, int16_t reference);
    void AA11() { repeat_.AA11(); }
    void ttwwtts();

    // The grid.
    QString cell(int index) const override;
    void setCell(int index, const QString& text) override;

    // What the sequences use.
    struct Position {
        int32_t x = 0, y = 0, z1 = 0, z2 = 0;
    };
    // Settings file 66: X, Y, Z1, Z2 of position p (first 7 characters of
    // each record). Throws FileError.
    Position position(int p);
    // The first 6 characters of settings file 55 record rec.
    int32_t turntableTarget(int16_t rec);
    void setFirstHand(int cell, const Position& p);  // cells cell..cell+2 := X, Y, Z1
    // Both hands' source and destination cells := 0.
    void clearGantryTargets();
    void startGantryRun(float start, float stop);
    void startTransferRun();
    bool runsIdle() const;
    // The ramp of unit 5 set to 50 for a set-down, and put back.
    void parkRamp();
    void restoreRamp();
    bool rampParked() const { return rampParked_; }
    QString text(int box) const;
    void setText(int box, const QString& t);
    const RepeatDispense& repeatTest() const { return repeat_; }

    Cells<float, 10> repeatTestState;
    Cells<float, 10> autoCheckState;
    int16_t referenceHead = 1;
    int16_t checkHead = 1;
    int16_t manualMode = 0;
    int32_t parkedRamp = 0;
    QByteArray headMask;
    int16_t referenceWeightChecked = 0;

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    ButtonArray Command2{*this, QStringLiteral("Command2")};
    ButtonArray Command3{*this, QStringLiteral("Command3")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};  // (0): what a sequence waits for
    FormTimer Timer1{*this, QStringLiteral("Timer1"), 0};

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;
    void Form_Unload() override;

private:
    friend class RepeatDispense;
    friend class ReferenceWeightCheck;
    bool press(ButtonArray& array, int index) const;
    void endScreen();
    void putSettingsBack();
    void cancelTest();

    RepeatDispense repeat_{*this};
    std::shared_ptr<AutomaticBalanceCheck> check_;
    bool rampParked_ = false;
    bool closing_ = false;
};

}  // namespace qv
