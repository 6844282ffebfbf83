#pragma once

#include "editing/SetupScreen.h"

namespace qv {

// The cup geometry table, settings file 88: for each station, head and cup
// slot, the slot under the station's other head and the slot under the
// water nozzle, as a grid of 16 slots by 8 columns. Its readers read the
// file themselves, so Save reloads nothing. Save and Fill lock themselves
// again after use.
class QV09A4 final : public SetupScreen {
public:
    QV09A4(WindowManager& windows, const SetupServices& services);

    static constexpr int kColumns = 8;
    static constexpr int kSlots = 16;
    static constexpr int kRecords = kColumns * kSlots;
    static constexpr int kCodeBox = kRecords;

    // The standard pattern: the value of box column c (0..7) in slot row k (1..16).
    static int standardSlot(int column, int k);

    void Form_Load();
    void pvbvb();
    void Label2_Click(int index);
    void Command1_Click(int index);

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label1{*this, QStringLiteral("Label1")};

protected:
    void design() override;
};

}  // namespace qv
