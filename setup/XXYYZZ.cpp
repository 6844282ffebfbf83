/*
 * Shows the position tables as a fixed grid of labels, with one button that closes the form. The
 * constructor only hooks up the handlers; design() creates the controls, and Form_Load() centres
 * the form and fills the captions. The tables are held by reference, so they must outlive the
 * form, and a later change in them does not reach captions already set.
 */
#include "setup/XXYYZZ.h"

#include "platform/Values.h"
#include "store/MachineTables.h"

namespace qv {

namespace {

// Layout (twips): per block a number column and five value columns.
constexpr int kTop = 60, kRowPitch = 225, kRowHeight = 210;
constexpr int kNumberWidth = 390, kValueWidth = 600;
constexpr int kBlockWidth = kNumberWidth + 5 * kValueWidth + 150;
constexpr int kLeft = 60;

QString picture(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }

}  // namespace

XXYYZZ::XXYYZZ(WindowManager& windows, const MachineTables& tables) : Form(windows, QStringLiteral("XXYYZZ")), tables_(tables) {
    onLoad([this] { Form_Load(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
}

void XXYYZZ::design() {
    setCaption(QStringLiteral("Form1"));
    // Rounded up so that a part-filled block still gets its width: (190 + 39) / 40 = 5, the last
    // block holding 30 rows.
    const int blocks = (kPositions + kRowsPerBlock - 1) / kRowsPerBlock;
    const int bottom = kTop + kRowsPerBlock * kRowPitch + 60;
    setGeometry(0, 0, kLeft + blocks * kBlockWidth + 120, bottom + 900);
    LabelArray* values[] = {&Label2, &Label3, &Label4, &Label5, &Label6};
    for (int p = 1; p <= kPositions; ++p) {
        // Position 41 gives 40 / 40 = 1 and 40 % 40 = 0: the top row of the second block, at left
        // 60 + 3540 = 3600 and top 60.
        const int left = kLeft + ((p - 1) / kRowsPerBlock) * kBlockWidth;
        const int top = kTop + ((p - 1) % kRowsPerBlock) * kRowPitch;
        Label1.create(p - 1, ControlSpec::at(left, top, kNumberWidth - 30, kRowHeight).withFont(7).aligned(Alignment::Right));
        for (int k = 0; k < 5; ++k)
            values[k]->create(p - 1, ControlSpec::at(left + kNumberWidth + k * kValueWidth, top, kValueWidth - 30, kRowHeight)
                                         .withFont(7)
                                         .aligned(Alignment::Right));
    }
    Command1.create(0, ControlSpec::at(kLeft + (blocks - 1) * kBlockWidth + 2 * kValueWidth, bottom + 120, 1200, 480)
                           .withCaption(QStringLiteral("END")));
}

void XXYYZZ::Form_Load() {
    // Uses the size set in design(), which has to come first.
    setLeft((screenWidth() - width()) / 2);
    setTop((screenHeight() - height()) / 2);
    for (int p = 1; p <= kPositions; ++p) {
        // Labels are indexed from 0 but the tables from 1, hence p - 1 on the left and p on the
        // right.
        Label1[p - 1].setCaption(picture(double(p), "###"));
        Label2[p - 1].setCaption(picture(double(tables_.positionX[p]), "#####"));
        Label3[p - 1].setCaption(picture(double(tables_.positionY[p]), "#####"));
        Label4[p - 1].setCaption(picture(double(tables_.positionZ1[p]), "#####"));
        Label5[p - 1].setCaption(picture(double(tables_.positionZ2[p]), "#####"));
        Label6[p - 1].setCaption(picture(double(tables_.station2BottleMap[p]), "#####"));
    }
}

void XXYYZZ::Command1_Click(int) { unload(); }

}  // namespace qv
