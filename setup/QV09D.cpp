/*
 * Shows and edits the bottle positions one page at a time, beside data on the bottle at each
 * position. A page button sets currentPage, from which rows and boxes get their position and
 * record numbers, and PRINT96 redraws the page. SAVE goes through PRINT96 as well: shelf lives
 * first, then changed positions, then a reload of the machine tables, because the coordinates are
 * shown from those tables and not from the file. The texts last shown are kept in shown_, so that
 * a save can tell which boxes were typed into.
 */
#include "setup/QV09D.h"

#include "platform/Values.h"
#include "platform/forms/KeyCodes.h"
#include "editing/SetupLog.h"
#include "store/BottleFile.h"
#include "store/MachineTables.h"
#include "store/PositionHelpers.h"
#include "store/SettingsRecordMap.h"
#include "store/StampHours.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

using settings::kBottleDateFile;
using settings::kPositionFile;
using settings::kWeighBackFile;

// Layout (twips): one row per position, the page buttons and the buttons below.
constexpr int kLeft = 120, kTop = 420, kRowPitch = 255, kRowHeight = 240;
constexpr int kNumberWidth = 480, kFieldWidth = 720;
constexpr int kFieldsLeft = kLeft + kNumberWidth + 30;
constexpr int kDataLeft = kFieldsLeft + QV09D::kFields * (kFieldWidth + 15) + 60;
// Columns of the bottle data: weigh-back, last use, refill stamp, shelf life, left, preparation date.
constexpr int kDataWidths[] = {720, 900, 1800, 600, 900, 1800};
// Adds up the widths before column k, with a gap of 15 after each. dataLeft(6) is the right edge
// of the last column and sets the form's width.
constexpr int dataLeft(int k) {
    int left = kDataLeft;
    for (int i = 0; i < k; ++i) left += kDataWidths[i] + 15;
    return left;
}
constexpr int kBottom = kTop + QV09D::kRows * kRowPitch + 120;

const char* const kFieldHeaders[QV09D::kFields] = {"X", "Y", "Z 1", "Z 2", "~ 2", "000-0"};
// Label7 index of each field header: X is label 3, Z 2 is label 0. The data headers follow from
// index 6.
constexpr int kFieldHeaderLabels[QV09D::kFields] = {3, 4, 5, 0, 1, 2};

// Cuts or fills a record to exactly kRecordWidth, so that a short record can be read and replaced
// at fixed offsets.
QByteArray padded(QByteArray r) { return r.leftJustified(SetupScreen::kRecordWidth, ' ', true); }

}  // namespace

QV09D::QV09D(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09D"), services) {
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kBoxes - 1, kCodeBox},
                .lastEnter = LastEnter::SaveElseFirstBox,
                .saveButton = 1,
                .codeUnlocks = {1}});
    // The shelf-life boxes follow the same typing rules; the last one goes to SAVE when it is open.
    Text2.onGotFocus([this](int i) {
        Text2[i].setMaxLength(0);
        Text2[i].setSelStart(0);
    });
    Text2.onKeyDown([this](int i, int& k, int) {
        if (k == key::Up && i > 0) Text2[i - 1].setFocus();
    });
    Text2.onKeyPress([this](int i, int& k) { shelfKeyPress(i, k); });
    // Three characters are enough for the longest shelf life, 720, and for the -99 shown when none
    // is set. Longer entries are emptied.
    Text2.onLostFocus([this](int i) {
        if (trimBlanks(Text2[i].text()).size() > 3) Text2[i].setText(QString());
    });
    onLoad([this] { Form_Load(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label5.onClick([this](int i) { Label5_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
}

void QV09D::design() {
    setCaption(QStringLiteral("QV09D"));
    setGeometry(0, 0, dataLeft(6) + 240, kBottom + 1200);
    for (int f = 0; f < kFields; ++f)
        Label7.create(kFieldHeaderLabels[f], ControlSpec::at(kFieldsLeft + f * (kFieldWidth + 15), kTop - 300, kFieldWidth, kRowHeight)
                                                 .withCaption(QString::fromLatin1(kFieldHeaders[f]))
                                                 .aligned(Alignment::Center));
    const char* dataHeaders[] = {"", "", "--", "h", "h", "--"};
    for (int k = 0; k < 6; ++k)
        Label7.create(6 + k, ControlSpec::at(dataLeft(k), kTop - 300, kDataWidths[k], kRowHeight)
                                 .withCaption(QString::fromLatin1(dataHeaders[k]))
                                 .aligned(Alignment::Center));
    for (int r = 0; r < kRows; ++r) {
        const int top = kTop + r * kRowPitch;
        Label4.create(r, ControlSpec::at(kLeft, top, kNumberWidth, kRowHeight).withBack(7).aligned(Alignment::Right));
        for (int f = 0; f < kFields; ++f)
            Text1.create(r * kFields + f, ControlSpec::at(kFieldsLeft + f * (kFieldWidth + 15), top, kFieldWidth, kRowHeight));
        // The empty entry is the shelf life, the one data column that can be typed into, so it
        // gets a Text2 box instead of a label.
        LabelArray* data[] = {&Label1, &Label2, &Label3, nullptr, &Label6, &Label8};
        for (int k = 0; k < 6; ++k) {
            if (data[k])
                data[k]->create(r, ControlSpec::at(dataLeft(k), top, kDataWidths[k], kRowHeight).withBack(7).aligned(k == 2 || k == 5 ? Alignment::Left : Alignment::Right));
            else
                Text2.create(r, ControlSpec::at(dataLeft(k), top, kDataWidths[k], kRowHeight));
        }
    }
    for (int p = 0; p < kPages; ++p)
        Label5.create(p, ControlSpec::at(kLeft + p * 540, kBottom, 510, 300).withCaption(QString::number(p + 1)).withBack(0).withFore(15).aligned(Alignment::Center));
    const int buttons = kBottom + 420;
    Text1.create(kCodeBox, codeBox(ControlSpec::at(kLeft, buttons, 1500, 345)));
    Command1.create(1, ControlSpec::at(kLeft + 1620, buttons, 1500, 420).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(3, ControlSpec::at(kLeft + 3240, buttons, 1200, 420).withCaption(QStringLiteral("DEL")).disabled());
    Command1.create(2, ControlSpec::at(kLeft + 4560, buttons, 900, 420).withCaption(QStringLiteral("~")));
    Command1.create(0, ControlSpec::at(kLeft + 5580, buttons, 1500, 420).withCaption(QStringLiteral("END")));
}

QString QV09D::numberText(double v, const char* picture) { return QString::fromLatin1(formatPicture(v, picture)); }

// Gives exactly four bytes, the width of the field in the record. 48 becomes "0048"; anything that
// rounds to less than 1 or more than 720 becomes " -99", which showBottleData counts as no shelf
// life.
QByteArray QV09D::shelfLifeField(const QString& typed) {
    const double v = roundHalfEven(valueOf(typed));
    return v < 1 || v > 720 ? QByteArray(" -99") : formatPicture(v, "0000");
}

// Bytes 13 and 14 are shown as they stand, followed by the time from the five digits of seconds
// since midnight at byte 15. 45000 seconds are 750 minutes and show as "12 30".
QString QV09D::lastUseText(const QByteArray& record56) {
    const QByteArray r = padded(record56);
    const double s = leadingValue(r.mid(15, 5));
    QString time = QStringLiteral("-- --");  // not a time of day
    if (s >= 0 && s < 86400) {
        const int m = int(std::floor(s / 60));  // cut to the minute: 23:59:30 is 23:59
        time = numberText(m / 60, "00") + QLatin1Char(' ') + numberText(m % 60, "00");
    }
    return QString::fromLatin1(r.mid(13, 2)) + QLatin1Char(' ') + time;
}

void QV09D::Form_Load() {
    centre();
    Label5_Click(0);
    pvbvb();
}

void QV09D::pvbvb() {
    if (const auto t = message(440)) setCaption(*t);
    captionFrom(Label7, 6, 443);
    captionFrom(Label7, 7, 444);
    captionFrom(Command1, 1, 41);
    captionFrom(Command1, 0, 80);
}

// Positions count from 1 and run on across the pages, so row 0 of the second page is kRows + 1.
int QV09D::rowPosition(int r) const { return currentPage * kRows + r + 1; }

// Switching pages saves nothing: the redraw replaces entries typed but not saved.
void QV09D::Label5_Click(int index) {
    if (index < 0 || index >= kPages) return;
    Label5.forEach([](Label& l) { l.setBackColor(0); });
    Label5[index].setBackColor(9);
    currentPage = int16_t(index);
    for (int j = 1; j <= kRows; ++j) Label4[j - 1].setCaption(QString::number(index * kRows + j));
    PRINT96(0);
}

// Mode 2 saves before drawing; mode 0 only draws. The && keeps the order: positions are written
// only after all shelf lives of the page, and links are cleared and settings reloaded only after
// both succeeded.
void QV09D::PRINT96(int mode) {
    if (mode == 2 && saveShelfLives() && savePositions()) {
        try {
            clearAssignedPositionBottles(store.settings, store.ingredients);
        } catch (const std::exception& e) {
            report(QStringLiteral("The linked bottles that are ingredient bottles could not be cleared (%1).").arg(QString::fromLocal8Bit(e.what())));
        }
        // Must come before showPage, which takes the coordinates from the reloaded tables. It also
        // runs when clearing the links failed, since the positions are already in the file.
        reloadMachineSettings();
    }
    showPage();
}

// Writes the shelf life of each rack row on the page, changed or not, at byte 16 behind the refill
// stamp. The first failure ends the loop, and PRINT96 then leaves the positions alone.
bool QV09D::saveShelfLives() {
    for (int r = 0; r < kRows; ++r) {
        const int n = rowPosition(r);
        if (n > kShelfRecords) continue;  // file 87 serves the rack bottles only
        if (!rewriteBottleDate(n, 16, shelfLifeField(Text2[r].text()),
                               QStringLiteral("SAVE FAILED: QV87.DAT record %1 was not written (%2); nothing of this page's positions was saved.")))
            return false;
    }
    return true;
}

bool QV09D::savePositions() {
    for (int i = 1; i <= kBoxes; ++i) {
        const QString& text = Text1[i - 1].text();
        if (text == shown_[size_t(i - 1)]) continue;  // not typed into: the file keeps what it holds
        // A position takes kFields records in a row, and a page kBoxes of them, so box 1 of the
        // second page is record kBoxes + 1.
        const int16_t rec = int16_t(currentPage * kBoxes + i);
        try {
            store.settings.writeText(kPositionFile, rec, recordBytes(trimBlanks(text)).left(kRecordWidth));
        } catch (const std::exception& e) {
            report(QStringLiteral("SAVE FAILED: QV66.DAT record %1 was not written (%2); the boxes before it were saved.")
                       .arg(rec)
                       .arg(QString::fromLocal8Bit(e.what())));
            return false;
        }
    }
    return true;
}

void QV09D::showPage() {
    for (int i = 0; i < kBoxes; ++i) Text1[i].setText(QString());
    // The last field of each row comes straight from the file, as text. The other five are numbers
    // from the machine tables, filled in below.
    for (int i = kFields; i <= kBoxes; i += kFields) {
        try {
            Text1[i - 1].setText(recordText(kPositionFile, int16_t(currentPage * kBoxes + i)));
        } catch (const std::exception& e) {
            qCWarning(lcSetup) << "QV09D: position record" << currentPage * kBoxes + i << "not read:" << e.what();
        }
    }
    for (int r = 0; r < kRows; ++r) {
        const int n = rowPosition(r);
        // Rows past the table's end keep their first five boxes empty.
        if (n > kTablePositions) continue;
        const double fields[5] = {double(tables.positionX[n]), double(tables.positionY[n]), double(tables.positionZ1[n]),
                                  double(tables.positionZ2[n]), double(tables.station2BottleMap[n])};
        for (int f = 0; f < 5; ++f) Text1[r * kFields + f].setText(numberText(fields[f], "#######"));
    }
    // Taken once all boxes are filled. Done earlier, savePositions would see the later fills as
    // typed entries and write them to the file.
    for (int i = 0; i < kBoxes; ++i) shown_[size_t(i)] = Text1[i].text();
    for (int r = 0; r < kRows; ++r) {
        // Caught row by row, so one unreadable bottle does not keep the rows below it from being
        // filled.
        try {
            showBottleData(r, rowPosition(r));
        } catch (const std::exception& e) {
            qCWarning(lcSetup) << "QV09D: bottle data of position" << rowPosition(r) << "not read:" << e.what();
        }
    }
}

void QV09D::showBottleData(int r, int n) {
    // Loads the bottle into the shared bottleBuffer, which the next line reads, so no other bottle
    // access may come between them.
    store.bottles.accessBottleFile(1, int16_t(n));
    Label8[r].setCaption(trimBlanks(QString::fromLatin1(store.bottles.bottleBuffer.preparedAt())));
    const QByteArray rec87 = padded(store.settings.readText(kBottleDateFile, int16_t(n)));
    Label3[r].setCaption(QString::fromLatin1(rec87.left(16)));
    double v = roundHalfEven(leadingValue(rec87.mid(16, 4)));
    Text2[r].setText(numberText(v, "###0"));
    // The box has already received the stored value, so -99 stays visible there while the
    // calculation goes on with 0.
    if (v < 0) v = 0;
    // A temporary record carries the refill stamp, because hoursSinceStamp takes its time from a
    // bottle record. The bottle's own preparation date is not used here.
    BottleRecord stamp;
    stamp.setPreparedAt(rec87.left(16));
    float hours = 0;
    hoursSinceStamp(clock, store.balanceLogs, stamp, n, -99, hours);
    const float left = float(v) - hours;
    Label6[r].setCaption(numberText(double(left), "###0.00"));
    // With 48 hours of shelf life, 47.75 hours since the refill leave 0.25 and give colour 14, and
    // 50 hours leave -2 and give colour 12. Half an hour or more gives 0.
    if (v > 0) Label6[r].setForeColor(left < 0 ? 12 : left < 0.5f ? 14 : 0);
    const QByteArray rec56 = store.settings.readText(kWeighBackFile, int16_t(n));
    Label1[r].setCaption(numberText(leadingValue(padded(rec56).left(7)), "##0.00"));
    Label2[r].setCaption(lastUseText(rec56));
}

// Reads the whole record, replaces one field in place and writes it back, so a new shelf life
// keeps the refill stamp and the reverse. The failure text takes the record number for %1 and the
// error for %2.
bool QV09D::rewriteBottleDate(int n, int offset, const QByteArray& field, const QString& failure) {
    try {
        QByteArray rec = padded(store.settings.readText(kBottleDateFile, int16_t(n)));
        rec.replace(offset, field.size(), field);
        store.settings.writeText(kBottleDateFile, int16_t(n), rec);
        return true;
    } catch (const std::exception& e) {
        report(failure.arg(n).arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}

// Blanks the 16 stamp bytes of all rack bottles, not just those on the page, and keeps their shelf
// lives. It stops at the first failed record; the redraw then drops unsaved entries.
void QV09D::clearRefillStamps() {
    for (int n = 1; n <= kShelfRecords; ++n) {
        if (!rewriteBottleDate(n, 0, QByteArray(16, ' '),
                               QStringLiteral("DEL FAILED: QV87.DAT record %1 was not written (%2); the refill stamps before it are blank.")))
            break;
    }
    PRINT96(0);
}

void QV09D::Command1_Click(int index) {
    if (!enabledButton(index)) return;
    switch (index) {
    case 0:
        unload();
        return;
    case 1:
        PRINT96(2);
        return;
    case 2:
        open(QStringLiteral("XXYYZZ"));
        return;
    case 3:
        clearRefillStamps();
        return;
    default:
        return;
    }
}

void QV09D::Label7_Click(int index) {
    // Label7(8) heads the refill stamp column and releases SAVE and DEL; the weigh-back label of
    // row 30 releases SAVE alone.
    if (index == 8) unlockByLabel({1, 3});
}

void QV09D::Label1_Click(int index) {
    if (index == 29) unlockByLabel({1});
}

void QV09D::checkEntry(int index, const QString& s) {
    // Only the fifth field, the linked bottle, is checked. It must be a number above 0 of at most
    // three characters, and its bottle must have no concentration in the ingredient database.
    // PRINT96 clears links to ingredient bottles again after a save.
    if (index >= kBoxes || index % kFields != 4) return;
    bool refused = s.size() >= 4 || valueOf(s) <= 0;
    if (!refused) {
        try {
            refused = store.ingredients.concentrationOfBottle(int16_t(valueOf(s))) > 0;
        } catch (const std::exception& e) {
            // A failed lookup counts as a refusal, so an unchecked link does not stay in the box.
            refused = true;
            report(QStringLiteral("Bottle %1 could not be looked up in the ingredient database (%2); the link was not taken.")
                       .arg(s, QString::fromLocal8Bit(e.what())));
        }
    }
    if (refused) emptyBox(index);
}

void QV09D::shelfKeyPress(int index, int& k) {
    // One character is selected ahead of the key, so that typing replaces characters instead of
    // inserting them.
    Text2[index].setSelLength(1);
    if (k != key::Enter) return;
    if (index < kRows - 1) {
        Text2[index + 1].setFocus();
        return;
    }
    // From the last row Enter goes to SAVE, but only while it is unlocked; otherwise the focus
    // stays in the box.
    if (CommandButton* save = Command1.get(1); save && save->enabled()) save->setFocus();
}

}  // namespace qv
