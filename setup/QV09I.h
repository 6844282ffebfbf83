#pragma once

#include "editing/SetupScreen.h"

namespace qv {

// The water-bottle groups of the two stations, settings file 93: ten
// entries per station, each a bottle number (blank or 0 = empty), and the
// current entry of each group, which this screen marks but does not edit.
// An entry whose bottle an ingredient uses is refused.
class QV09I final : public SetupScreen {
public:
    QV09I(WindowManager& windows, const SetupServices& services);

    static constexpr int kEntries = 20;
    static constexpr int kCodeBox = 20;

    void Form_Load();
    void Label1_Click(int index);
    void Command1_Click(int index);

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;

private:
    // The current entry (1..10) of group 1 or 2 as its record holds it; 1
    // when the record holds anything else or cannot be read.
    int currentEntry(int group);
};

}  // namespace qv
