#pragma once

#include "editing/SetupScreen.h"

namespace qv {

// The paged coefficient editors: ten values per device, one device per page,
// pages 1..16 of a 160-record settings file (page p holds records
// p x 10 + 1 .. p x 10 + 10). Only the page shown is saved.
class CoefficientEditor : public SetupScreen {
public:
    static constexpr int kPages = 16;
    static constexpr int kRows = 10;
    static constexpr int kCodeBox = 10;

    // What distinguishes the three editors.
    struct Member {
        int16_t file;
        int16_t formCaption;
        std::vector<std::pair<int, int16_t>> rowCaptions;  // Label7 index, message
        std::vector<std::pair<int, const char*>> fixedCaptions;  // Label7 index, text
    };

    CoefficientEditor(WindowManager& windows, QString name, const SetupServices& services, Member member);

    void Form_Load();
    void pvbvb();
    // Shows page p (0..15); unsaved edits of the page shown are dropped.
    void Label8_Click(int index);
    void Label7_Click(int index);
    void Command1_Click(int index);

    int currentPage() const { return page_; }

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label8{*this, QStringLiteral("Label8")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label7{*this, QStringLiteral("Label7")};

protected:
    void design() override;
    // Row captions that depend on the page (the stepper editor).
    virtual void pageCaptions(int /*page*/) {}
    std::vector<BoxRecord> pageRecords() const;

private:
    Member member_;
    int page_ = 0;
};

// Stepper-axis coefficients, settings file 11, one page per unit.
class QV09A final : public CoefficientEditor {
public:
    QV09A(WindowManager& windows, const SetupServices& services);

protected:
    void pageCaptions(int page) override;
    void checkEntry(int index, const QString& s) override;
};

// Balance coefficients, settings file 22, one page per balance. Accepts the
// second balance-coefficient code beside the settings code; with it in the
// code box, balance 5 takes a stability difference up to 0.03 g.
class QV09A2 final : public CoefficientEditor {
public:
    QV09A2(WindowManager& windows, const SetupServices& services);

protected:
    bool codeOpens(const QString& typed) const override;
    void checkEntry(int index, const QString& s) override;
};

// Solenoid-valve coefficients, settings file 33, one page per timed output.
class QV09A3 final : public CoefficientEditor {
public:
    QV09A3(WindowManager& windows, const SetupServices& services);

protected:
    void checkEntry(int index, const QString& s) override;
};

}  // namespace qv
