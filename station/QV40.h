#pragma once

#include "platform/forms/Form.h"
#include "platform/forms/FormTimer.h"

#include <QString>
#include <cstdint>

namespace qv {

class Clock;
class MessageFiles;
class RecipeStore;
struct MachineTables;
struct StationState;

// The queue side panel: up to 120 main-store recipes waiting for a cup slot,
// 40 a page, beside the main screen. It talks to the main screen only
// through the queue tables of StationState, which its timer polls.
class QV40 final : public Form {
public:
    static constexpr int kRows = 40;
    static constexpr int kPages = 3;
    static constexpr int32_t kClientWidth = 3150;
    static constexpr int32_t kClientHeight = 11415;
    static constexpr int32_t kMainWidthAlone = 15945;
    static constexpr int32_t kMainWidthBeside = 13560;

    QV40(WindowManager& windows, StationState& state, MachineTables& tables, RecipeStore& recipes,
         MessageFiles& messages, const Clock& clock, Form& mainScreen);

    // Captions.
    void pvbvb();
    // Reads record recordNumber of store (0 main): code trimmed; when it has
    // one, dispensedLines = its lines with a nominal and a dispensed amount.
    void pxxoo22(int16_t recordNumber, QString& code, int16_t store, int16_t& dispensedLines);
    // Compacts the queue and redraws the page.
    void prints333();

    void Form_Load();
    void Form_Unload();
    void Timer1_Timer();
    void Label1_Click(int row);
    void Label2_Click(int row);
    void Label3_Click(int row) { Label2_Click(row); }
    void Label4_Click(int index);
    void Label5_Click(int page);
    void Command1_Click(int index);

    int16_t panelDeleteMode = 0;
    int16_t panelSelectedRow = 0;
    float panelBlinkStart = 0;

    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    FormTimer Timer1{*this, QStringLiteral("Timer1")};

    // The queue entry that row k (0..39) shows.
    int entryOfRow(int k) const { return page_ * kRows + k + 1; }
    int page() const { return page_; }

protected:
    void design() override;

private:
    void drawRows(int& codeless);
    void compact();
    bool anyEntry() const;
    void addPosted(int16_t record);
    QString message(int16_t n, const char* fallback);

    StationState& s_;
    MachineTables& t_;
    RecipeStore& recipes_;
    MessageFiles& messages_;
    const Clock& clock_;
    Form& main_;
    int page_ = 0;
    bool ending_ = false;
};

}  // namespace qv
