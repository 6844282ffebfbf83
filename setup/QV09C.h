#pragma once

#include "editing/SetupScreen.h"

namespace qv {

// The settings hub: the general machine settings (settings file 44 records
// 1..48), the buttons that open the other setup screens, and the stirring
// switch between fast and slow stirring.
class QV09C final : public SetupScreen {
public:
    QV09C(WindowManager& windows, const SetupServices& services);

    static constexpr int kRecords = 48;
    static constexpr int kCodeBox = 48;
    static constexpr int32_t kFormHeight = 10800;
    static constexpr int kTimerMs = 10;

    void Form_Load();
    void pvbvb();
    void Command1_Click(int index);
    void Label7_Click(int index);
    void Label2_Click(int index);
    void Timer1_Timer();

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    LabelArray Label9{*this, QStringLiteral("Label9")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    FormTimer Timer1{*this, QStringLiteral("Timer1")};

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;
};

}  // namespace qv
