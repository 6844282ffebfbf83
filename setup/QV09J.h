#pragma once

#include "editing/SetupScreen.h"

#include <array>

namespace qv {

// The per-bottle valve calibration values of W190.DAT: seconds and grams of
// bottles 1..190, with a fill for all seconds and one for all grams. Save
// writes the file and sets the shared per-bottle tables itself, record by
// record; it writes only the values that were typed or filled, so every
// other value and each record's spare characters stay as the file holds them.
class QV09J final : public SetupScreen {
public:
    QV09J(WindowManager& windows, const SetupServices& services);

    static constexpr int kBottles = 190;
    static constexpr int kFirstGramsBox = 190;  // box 189 + n = grams of bottle n
    static constexpr int kFillSecondsBox = 380;
    static constexpr int kFillGramsBox = 381;
    static constexpr int kCodeBox = 382;

    void Form_Load();
    void Label1_Click(int index);
    void Command1_Click(int index);
    void boxGotFocus(int index) override;

    // Whether the value of box index (0..379) was typed or filled since the load.
    bool changed(int index) const { return index >= 0 && index < kFillSecondsBox && changed_[size_t(index)]; }

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;

private:
    void save();
    void fill(int fillBox, int firstBox, int shorterThan, double below);

    std::array<bool, kFillSecondsBox> changed_{};
    bool changedAtFocus_ = false;
    bool loading_ = false;
};

}  // namespace qv
