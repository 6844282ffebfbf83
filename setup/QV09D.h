#pragma once

#include "editing/SetupScreen.h"

#include <array>

namespace qv {

// The bottle position pages: the position table (settings file 66) thirty
// positions a page, beside each position its bottle's weigh-back value and
// last use (settings file 56, shown only), refill stamp and shelf life
// (settings file 87), the shelf life left and the bottle's preparation date.
// SAVE writes the page's shelf lives and its position fields, then reloads
// the shared tables; DEL blanks every refill stamp.
//
// Departures from the plain form, each because the plain one damages stored
// data: SAVE writes only the position boxes that were changed since the page
// was shown, so values the shared tables hold clamped or stale never
// overwrite taught positions; shelf lives are written only for the positions
// file 87 serves, so it never grows; the time of last use is cut to the
// minute (a rounded 23:59:30 read hour 24); the close box cleans up as END does.
class QV09D final : public SetupScreen {
public:
    QV09D(WindowManager& windows, const SetupServices& services);

    static constexpr int kRows = 30;
    static constexpr int kFields = 6;
    static constexpr int kBoxes = kRows * kFields;  // Text1(0..179)
    static constexpr int kCodeBox = kBoxes;
    static constexpr int kPages = 10;
    static constexpr int kShelfRecords = 180;  // positions settings file 87 serves
    static constexpr int kTablePositions = 190;

    // Characters 17-20 of a settings file 87 record for a shelf life typed as `typed`.
    static QByteArray shelfLifeField(const QString& typed);
    // "dd hh mm" of the last use from characters 14-20 of a settings file 56 record.
    static QString lastUseText(const QByteArray& record56);

    void Form_Load();
    void pvbvb();
    void PRINT96(int mode);
    void Command1_Click(int index);
    void Label1_Click(int index);
    void Label5_Click(int index);
    void Label7_Click(int index);

    int16_t currentPage = 0;

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    TextBoxArray Text2{*this, QStringLiteral("Text2")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    LabelArray Label8{*this, QStringLiteral("Label8")};

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;

private:
    int rowPosition(int r) const;
    bool saveShelfLives();
    bool savePositions();
    void showPage();
    void showBottleData(int r, int n);
    void clearRefillStamps();
    // Replaces characters offset.. of settings file 87 record n; false (reported with `failure`) when it fails.
    bool rewriteBottleDate(int n, int offset, const QByteArray& field, const QString& failure);
    void shelfKeyPress(int index, int& key);
    static QString numberText(double v, const char* picture);

    std::array<QString, kBoxes> shown_;  // each position box as the page showed it
};

}  // namespace qv
