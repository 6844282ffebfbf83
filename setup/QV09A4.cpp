/*
 * Edits the cup geometry table as 128 text boxes in four half-tables, with one more box for the
 * access code. Form_Load fills the boxes from the settings file, and the SAVE button writes them
 * back through the same consecutive(0, 1, kRecords) mapping, so both calls must change together.
 * The FILL button puts the pattern of standardSlot into the boxes without writing the file. SAVE
 * and FILL start disabled, and each locks itself again after it has done its work.
 */
#include "setup/QV09A4.h"

#include "platform/Values.h"
#include "store/SettingsRecordMap.h"

namespace qv {

namespace {

// Start value of each box column in slot row 1.
constexpr int kStartValues[QV09A4::kColumns] = {15, 16, 3, 2, 15, 16, 3, 2};

// Layout (twips): four half-tables (station 1 head 1, station 1 head 2,
// station 2 head 1, station 2 head 2), each a slot column and two box columns.
constexpr int kTop = 720, kRowPitch = 300, kRowHeight = 285;
// A half-table is 420 + 2 x 600 + 180 = 1800 wide. With the extra 300 between the stations, the
// four left edges come out at 120, 1920, 4020 and 5820.
constexpr int kSlotWidth = 420, kBoxWidth = 600, kTableWidth = kSlotWidth + 2 * kBoxWidth + 180;
constexpr int tableLeft(int t) { return 120 + t * kTableWidth + (t >= 2 ? 300 : 0); }
constexpr int kBottomTop = kTop + QV09A4::kSlots * kRowPitch + 180;

}  // namespace

QV09A4::QV09A4(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09A4"), services) {
    // The code box lies in the same array as the grid, at index 128 right behind the last slot
    // box, so loops over the grid must stop at kRecords. A right code unlocks SAVE (1) and FILL
    // (2).
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kCodeBox},
                .lastEnter = LastEnter::FirstBox,
                .codeUnlocks = {1, 2}});
    onLoad([this] { Form_Load(); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Command1.onClick([this](int i) { Command1_Click(i); });
}

// Counts up from the column's start value and wraps from 16 to 1. Column 0 starts at 15: k = 1
// gives 14 % 16 + 1 = 15, k = 2 gives 16, k = 3 gives 16 % 16 + 1 = 1. With k from 1 up the
// remainder is taken of a positive number, so the result stays within 1..16.
int QV09A4::standardSlot(int column, int k) { return ((kStartValues[column] + k - 2) % kSlots) + 1; }

void QV09A4::design() {
    setCaption(QStringLiteral("Form1"));
    setGeometry(0, 0, tableLeft(3) + kTableWidth + 240, kBottomTop + 1300);
    for (int s = 0; s < 2; ++s)
        Label3.create(s, ControlSpec::at(tableLeft(2 * s), 120, 2 * kTableWidth, 285)
                             .withCaption(QString::number(s + 1))
                             .aligned(Alignment::Center));
    // Even half-tables belong to head 1 and odd ones to head 2. The heading "3" over the last
    // column is a start text that pvbvb replaces.
    for (int t = 0; t < 4; ++t) {
        const int left = tableLeft(t);
        const bool firstHead = t % 2 == 0;
        const QString own = firstHead ? QStringLiteral("1") : QStringLiteral("2");
        const QString other = firstHead ? QStringLiteral("2") : QStringLiteral("1");
        Label1.create(t * 3, ControlSpec::at(left, kTop - 330, kSlotWidth, 285).withCaption(own).aligned(Alignment::Center));
        Label1.create(t * 3 + 1, ControlSpec::at(left + kSlotWidth, kTop - 330, kBoxWidth, 285).withCaption(other).aligned(Alignment::Center));
        Label1.create(t * 3 + 2, ControlSpec::at(left + kSlotWidth + kBoxWidth, kTop - 330, kBoxWidth, 285)
                                     .withCaption(QStringLiteral("3"))
                                     .aligned(Alignment::Center));
        // Numbered through all half-tables: slot 16 of the first two gets index 15 and 31, the
        // numbers Label2_Click tests for.
        for (int k = 1; k <= kSlots; ++k)
            Label2.create(t * kSlots + k - 1, ControlSpec::at(left, kTop + (k - 1) * kRowPitch, kSlotWidth - 30, kRowHeight)
                                                  .withCaption(QString::number(k))
                                                  .aligned(Alignment::Right));
    }
    // Boxes are numbered down a column first. Column 5, slot 3 is box 5 x 16 + 2 = 82: half-table
    // 5 / 2 = 2, second box column because 5 % 2 = 1.
    for (int c = 0; c < kColumns; ++c)
        for (int k = 1; k <= kSlots; ++k)
            Text1.create(c * kSlots + k - 1, ControlSpec::at(tableLeft(c / 2) + kSlotWidth + (c % 2) * kBoxWidth,
                                                             kTop + (k - 1) * kRowPitch, kBoxWidth - 30, kRowHeight));
    Text1.create(kCodeBox, codeBox(ControlSpec::at(tableLeft(3), kBottomTop, 1500, 345)));
    Command1.create(2, ControlSpec::at(tableLeft(0), kBottomTop + 480, 1500, 480).withCaption(QStringLiteral("FILL")).disabled());
    Command1.create(1, ControlSpec::at(tableLeft(1), kBottomTop + 480, 1500, 480).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(0, ControlSpec::at(tableLeft(3), kBottomTop + 480, 1500, 480).withCaption(QStringLiteral("END")));
}

void QV09A4::Form_Load() {
    centre();
    fillBoxes(settings::kCupGeometryFile, consecutive(0, 1, kRecords));
    pvbvb();
}

void QV09A4::pvbvb() {
    // These are the third headings of the four half-tables, at index t x 3 + 2 as design numbers
    // them.
    for (int i : {2, 5, 8, 11}) captionFrom(Label1, i, 16);
    captionFrom(Command1, 1, 41);
    captionFrom(Command1, 0, 80);
}

void QV09A4::Label2_Click(int index) {
    // The "16" of either half-table of station 1.
    if (index != 15 && index != 31) return;
    unlockByLabel({1, 2});
}

void QV09A4::Command1_Click(int index) {
    CommandButton* b = enabledButton(index);
    if (!b) return;
    switch (index) {
    case 0:
        unload();
        break;
    case 1:
        // A save that failed keeps the button open for another try.
        if (saveBoxes(settings::kCupGeometryFile, consecutive(0, 1, kRecords))) b->setEnabled(false);
        break;
    case 2:
        // Overwrites the 128 slot boxes, typed values included, and leaves the code box alone. The
        // file keeps its old values until SAVE is pressed.
        for (int c = 0; c < kColumns; ++c)
            for (int k = 1; k <= kSlots; ++k)
                setBoxText(c * kSlots + k - 1, QString::fromLatin1(formatPicture(double(standardSlot(c, k)), "###0")));
        b->setEnabled(false);
        break;
    default:
        break;
    }
}

}  // namespace qv
