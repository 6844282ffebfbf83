#pragma once

#include "editing/SetupScreen.h"

#include <cstdint>

namespace qv {

// Balance calibration: calibrate, zero or "+1" one of the six balances through
// the balance request cells, log the reading a calibration ends with (logs
// 01..06), keep the interval in days between calibrations per balance (log
// 00) and show the days left. Opened modal.
//
// A calibration is logged against the balance it was posted for (cell 0 of
// balanceCalibrateRequests, which the automatic check also writes), and only
// once the controller has sent it and the balance has since settled above
// 50 g; then the screen closes.
class QV09F final : public SetupScreen {
public:
    QV09F(WindowManager& windows, const SetupServices& services);

    static constexpr int kCodeBox = 6;
    static constexpr int16_t kIntervalLog = 0;
    static constexpr float kLoggedAbove = 50.0f;

    void Form_Load();
    void Timer1_Timer();
    void Label1_Click(int index);
    void Label2_Click(int index);
    void Label4_Click(int index);
    void Label7_Click(int index);
    void Command1_Click(int index);
    void pvbvb();
    void PRINTWSS(int32_t n);
    void boxLostFocus(int index) override;

    int16_t selectedBalance() const { return selectedBalance_; }

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    FormTimer Timer1{*this, QStringLiteral("Timer1"), 0};

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;

private:
    int32_t logCount(int16_t log);
    float daysSinceLast(int16_t log, int32_t count);
    // The balance of the calibration in progress, 0 when none or not a balance.
    int calibratingBalance() const;
    void logCalibration(int b);
    void save();

    int16_t selectedBalance_ = 1;
    int16_t referenceState_ = 0;
    float lastDaysRefresh_ = 0;
    // The calibration request the controller has sent, for the balance in
    // sentFor_; its result is a stable reading taken after that.
    int sentFor_ = 0;
};

}  // namespace qv
