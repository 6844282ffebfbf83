/*
 * Edits the cup positions of two turntables and works the machine around them while the form is
 * open. Form_Load fills the boxes from the settings file, requests the first moves and starts the
 * timer. Clicks then place requests in the shared machine tables, and Timer1_Timer reads the
 * machine's answers back into the labels. The column picked by its header decides which box and
 * which turntable a row click uses. Moves, valves and balance zeroing pass benchFree first.
 * Filling a column and storing new steps per revolution need the Save label armed, while the
 * positions reach the file through the SAVE button.
 */
#include "setup/QV09B.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "editing/SetupLog.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/PositionHelpers.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <exception>

namespace qv {

namespace {

using settings::kCupPositionFile;

// Layout (twips): the table of ten columns by sixteen rows on the left, the
// bench on the right.
constexpr int kLeft = 120, kTop = 480, kRowPitch = 285, kRowHeight = 270;
constexpr int kRowLabelWidth = 420, kBoxWidth = 720;
// From column 5 on, 180 more twips set station 2 apart: column 4 starts at 3510, column 5 at 4425
// and the bench at 8340.
constexpr int columnLeft(int j) { return kLeft + kRowLabelWidth + 30 + j * (kBoxWidth + 15) + (j >= 5 ? 180 : 0); }
constexpr int kBench = columnLeft(10) + 240;
constexpr int kLine = 330, kH = 300;

// The two empty headers, 4 and 9, get their caption from message 16 in pvbvb.
const char* const kHeaders[QV09B::kColumns] = {"1 - 1", "1 - 2", "---", "---", "", "2 - 1", "2 - 2", "---", "---", ""};

// Timed outputs of the head valves behind Label3(0), (1), (5), (6), and the station of each.
int headValveOutput(int label) { return label <= 1 ? label + 1 : label; }

}  // namespace

QV09B::QV09B(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09B"), services) {
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kCodeBox},
                .lastEnter = LastEnter::SaveIfEnabled,
                .keepsOldText = true,
                .saveButton = 0,
                .endButton = 1,
                .codeUnlocks = {0}});
    onLoad([this] { Form_Load(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label3.onClick([this](int i) { Label3_Click(i); });
    Label4.onClick([this](int i) { Label4_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
    Timer1.onTimer([this] { Timer1_Timer(); });
}

void QV09B::design() {
    setCaption(QString::fromUtf8("轉盤 座標"));
    setGeometry(0, 0, kBench + 4500, kTop + kSlots * kRowPitch + 1500);
    setBackColor(3);
    for (int j = 0; j < kColumns; ++j) {
        Label7.create(j, ControlSpec::at(columnLeft(j), kTop - kLine, kBoxWidth, kH)
                             .withCaption(QString::fromLatin1(kHeaders[j]))
                             .withBack(8)
                             .withFore(15)
                             .aligned(Alignment::Center));
        // A box index plus one is its record number, which fillBoxes and saveBoxes rely on. Column
        // 5, row 0 is box 80 and record 81, the same as cupRecord(2, 0, 1).
        for (int k = 0; k < kSlots; ++k)
            Text1.create(j * kSlots + k, ControlSpec::at(columnLeft(j), kTop + k * kRowPitch, kBoxWidth, kRowHeight));
    }
    for (int k = 0; k < kSlots; ++k)
        Label2.create(k, ControlSpec::at(kLeft, kTop + k * kRowPitch, kRowLabelWidth, kRowHeight).withBack(8).withFore(15).aligned(Alignment::Center));
    const int below = kTop + kSlots * kRowPitch + 120;
    // Under each station: the stored steps per revolution, a box for a move target, and a button
    // that homes the turntable. The box also serves as the entry field for new steps per
    // revolution, see saveRevolution.
    for (int t = 0; t < 2; ++t) {
        const int left = columnLeft(t * 5);
        Label1.create(10 + t, ControlSpec::at(left, below, 2 * kBoxWidth, kH).withBack(0).withFore(15).aligned(Alignment::Right));
        Text1.create(kGoTo1 + t, ControlSpec::at(left + 2 * kBoxWidth + 60, below, kBoxWidth, kH));
        Command1.create(2 + t, ControlSpec::at(left + 3 * kBoxWidth + 120, below, 600, kH).withCaption(QStringLiteral("0")));
    }
    Label7.create(17, ControlSpec::at(kLeft, below + kLine, 900, kH).withCaption(QStringLiteral("Save")).withBack(0).withFore(15).aligned(Alignment::Center));
    Text1.create(kCodeBox, codeBox(ControlSpec::at(kLeft + 960, below + kLine, 1500, kH)).withCaption(QStringLiteral("*")));
    Command1.create(0, ControlSpec::at(kLeft + 2520, below + kLine, 1200, kH + 60).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(4, ControlSpec::at(kLeft + 3780, below + kLine, 600, kH + 60).withCaption(QStringLiteral("16")).disabled());
    Command1.create(1, ControlSpec::at(kLeft + 4440, below + kLine, 1200, kH + 60).withCaption(QStringLiteral("END")));

    // The bench, one turntable a column: pause, PLC state, travel, PLC value, handshake.
    int top = kTop;
    // The index gaps are deliberate: Label1(4) is the notice line and Label1(7) the water caption.
    // Timer1_Timer finds these labels again by offsets from turntable 1 or 2, so both places must
    // change together.
    for (int t = 0; t < 2; ++t) {
        const int left = kBench + t * 1500;
        Label1.create(t, ControlSpec::at(left, top, 1380, kH).withCaption(QString::number(t + 1)).withBack(9).aligned(Alignment::Center));
        Label1.create(2 + t, ControlSpec::at(left, top + kLine, 1380, kH).withBack(9).aligned(Alignment::Center));
        Label1.create(5 + t, ControlSpec::at(left, top + 2 * kLine, 1380, kH).withBack(7).aligned(Alignment::Right));
        Label1.create(8 + t, ControlSpec::at(left, top + 3 * kLine, 1380, kH).withBack(7).aligned(Alignment::Right));
        Label1.create(12 + t, ControlSpec::at(left, top + 4 * kLine, 1380, kH).withBack(7).aligned(Alignment::Center));
    }
    top += 5 * kLine + 120;
    // Head valves for half a second, each station's two heads.
    for (int s = 0; s < 2; ++s) {
        const int left = kBench + s * 1500;
        Label7.create(15 + s, ControlSpec::at(left, top, 1380, kH).withCaption(QStringLiteral("0.5")).aligned(Alignment::Center));
        // Station 2 starts at index 5, so the labels are 0, 1, 5 and 6, and headValveOutput turns
        // them into outputs 1, 2, 5 and 6.
        for (int h = 0; h < 2; ++h)
            Label3.create(s * 5 + h, ControlSpec::at(left + h * 700, top + kLine, 680, kH)
                                         .withCaption(QString::number(h + 1))
                                         .withBack(9)
                                         .aligned(Alignment::Center));
    }
    top += 2 * kLine + 120;
    // Water valves for ten seconds, with the seconds elapsed.
    Label1.create(7, ControlSpec::at(kBench, top, 1380, kH).withCaption(QString::fromUtf8("加水")).aligned(Alignment::Center));
    Label7.create(10, ControlSpec::at(kBench + 1500, top, 1380, kH).withCaption(QStringLiteral("10")).aligned(Alignment::Center));
    for (int s = 0; s < 2; ++s) {
        const int left = kBench + s * 1500;
        Label7.create(11 + s, ControlSpec::at(left, top + kLine, 680, kH).withCaption(QString::number(s + 1)).withBack(9).aligned(Alignment::Center));
        Label7.create(13 + s, ControlSpec::at(left + 700, top + kLine, 680, kH).withBack(7).aligned(Alignment::Right));
    }
    top += 2 * kLine + 120;
    // The four head balances.
    for (int b = 0; b < 4; ++b) {
        // Labels 0 to 3 carry the balance numbers, 4 to 7 the readings. A click on a reading asks
        // for zeroing.
        Label4.create(b, ControlSpec::at(kBench, top + b * kLine, 300, kH).withCaption(QString::number(b + 1)));
        Label4.create(4 + b, ControlSpec::at(kBench + 330, top + b * kLine, 1500, kH).withBack(7).aligned(Alignment::Right));
    }
    top += 4 * kLine + 120;
    Label1.create(4, ControlSpec::at(kBench, top, 4200, 2 * kH).withFore(12));
    // The interval stays 0 until Form_Load has filled the form and sets kTimerMs.
    Timer1.setInterval(0);
}

// Two digits for each turntable, each count held within 3 to 99. "0812" gives 8 and 12, "0212"
// gives 3 and 12. Unless the trimmed text has exactly four characters, the second turntable takes
// the first one's count, so "08" gives 8 and 8.
std::array<int16_t, 2> QV09B::cupCountsOf(const QString& record8) {
    auto atLeast3 = [](double v) { return int16_t(v < 3 ? 3 : v > 99 ? 99 : v); };
    const int16_t first = atLeast3(valueOf(record8.left(2)));
    const QString t = trimBlanks(record8);
    const int16_t second = t.size() == 4 ? atLeast3(valueOf(record8.mid(2, 2))) : first;
    return {first, second};
}

// Station 1 has dose channels 1 and 2, station 2 has 3 and 4; one nonzero flag is enough. The
// const_cast is there to call doseCell on a const table, and the cell is only compared.
bool QV09B::stationDosing(const MachineTables& t, int s) {
    auto& m = const_cast<MachineTables&>(t);
    for (int ch : {2 * s - 1, 2 * s})
        if (m.doseCell(ch, dose::kFlag) != 0) return true;
    return false;
}

QString QV09B::numberText(double v, const char* picture) { return QString::fromLatin1(formatPicture(v, picture)); }

void QV09B::Form_Load() {
    centre();
    try {
        // Read before the row captions and the first move, since both depend on the counts.
        cupCounts = cupCountsOf(recordText(settings::kGeneralFile, 8));
    } catch (const std::exception& e) {
        cupCounts = {3, 3};
        report(QStringLiteral("The cup counts could not be read (%1); 3 cups are assumed.").arg(QString::fromLocal8Bit(e.what())));
    }
    // Stays 1 while the form is open; Form_Unload sets it back to 0.
    tables.unitHandshakePoll = 1;
    // The row captions follow turntable 1's count, also while a column of station 2 is selected.
    // Rows above the count show a dash, and Label2_Click ignores them.
    for (int i = 0; i < kSlots; ++i)
        Label2[i].setCaption(i + 1 <= cupCounts[0] ? numberText(double(i + 1), "#0") : QStringLiteral("-"));
    fillBoxes(kCupPositionFile, consecutive(0, 1, kRecords));
    for (int t = 0; t < 2; ++t) {
        // An unread record leaves 0 in the caption, and pginnt then refuses to fill a column.
        double v = 0;
        try {
            v = store.settings.readValue(kCupPositionFile, int16_t(kRevolution1 + t), 7);
        } catch (const std::exception& e) {
            qCWarning(lcSetup) << "QV09B: steps per revolution" << t + 1 << "not read:" << e.what();
        }
        // The caption is more than display: pginnt reads the steps per revolution back from it.
        Label1[10 + t].setCaption(numberText(v, "#####0"));
    }
    // Opening the form already requests motion: turntable 1 to the first cup of column 0, then
    // both turntables home through buttons 2 and 3. A station that is dispensing gets no request.
    // The boxes must be filled by now, because the target comes from box 0.
    Label2_Click(0);
    Label7_Click(0);
    Timer1.setInterval(kTimerMs);
    Command1_Click(2);
    Command1_Click(3);
    pvbvb();
}

void QV09B::pvbvb() {
    captionFrom(Label7, 4, 16);
    captionFrom(Label7, 9, 16);
    captionFrom(Command1, 0, 41);
    captionFrom(Command1, 1, 80);
}

void QV09B::Form_Unload() { tables.unitHandshakePoll = 0; }

bool QV09B::benchFree(int s) {
    if (!stationDosing(tables, s)) return true;
    notice().setCaption(QStringLiteral("Station %1 is dispensing: its turntable, valves and balances are not worked from here "
                                       "until its doses have ended.")
                            .arg(s));
    return false;
}

// Turns a box text into a motor target. A number outside the 32-bit range, such as 3000000000, is
// reported and gives nothing, so callers must test the result before they move.
std::optional<int32_t> QV09B::turntableTarget(const QString& text) {
    // Not taken as 0: that would be a home run.
    if (const auto t = tryInt32(valueOf(text))) return t;
    // A missing or blank message falls back to the English sentence; either way the typed text
    // goes in for %1.
    const auto m = message(kMsgNoSteps);
    report((m && !m->trimmed().isEmpty() ? m->trimmed() : QStringLiteral("%1 is beyond a whole number of motor steps: turntable not moved"))
               .arg(trimBlanks(text)));
    return std::nullopt;
}

// Callers take 0 as accepted and anything else as not taken; -1 stands for a station that is
// dispensing.
int16_t QV09B::moveTurntable(int t, int32_t target) {
    if (!benchFree(t)) return -1;
    return requestUnitMove(tables, int16_t(t), target);
}

// The timer table has two halves: the entry at the output number takes the seconds wanted, and the
// one outputCount further on is read in waterValve and Timer1_Timer as the start time.
void QV09B::openOutput(int output, float seconds) { tables.outputTimers[output] = seconds; }

// Spreads a column's cups evenly from its first box. With 1000 steps, 4 cups and 600 in the first
// box the step is 250, so the next boxes get 850, 100 and 350. A zero first position or zero steps
// per revolution leaves the column untouched. Only the boxes change; the file waits for SAVE.
void QV09B::pginnt(int c) {
    if (c < 0 || c >= kColumns) return;
    const int n = cupCounts[c <= 4 ? 0 : 1];
    const float r = float(valueOf(Label1[c <= 4 ? 10 : 11].caption()));
    const float p1 = float(valueOf(Text1[c * kSlots].text()));
    if (p1 == 0 || n == 0 || r == 0) return;
    const float step = r / float(n);
    float p = p1;
    for (int i = 2; i <= kSlots; ++i) {
        // Boxes past the cup count are emptied, so a smaller count leaves no old positions behind.
        if (i > n) {
            setBoxText(c * kSlots + i - 1, QString());
            continue;
        }
        p += step;
        // A position equal to a full revolution stays as it is; only a larger one wraps. The sum
        // keeps its fraction and is rounded just for the box, so rounding errors do not add up
        // from cup to cup.
        if (p > r) p -= r;
        setBoxText(c * kSlots + i - 1, numberText(double(p), "####0"));
    }
}

void QV09B::Label7_Click(int index) {
    if (index >= 0 && index < kColumns) {
        for (int j = 0; j < kColumns; ++j) Label7[j].setBackColor(8);
        Label7[index].setBackColor(9);
        selectedColumn = int16_t(index);
        // Armed, a header click fills the column and disarms. SAVE is not locked again here, so
        // the new column can still be stored.
        if (editArmed == 1) {
            pginnt(index);
            Label7[17].setBackColor(0);
            editArmed = 0;
        }
        return;
    }
    switch (index) {
    case 17:
        // Toggles between 0 and 1. Arming offers buttons 0 and 4 for unlocking; disarming empties
        // the code box and locks both again.
        editArmed = int16_t(editArmed + 1 > 1 ? 0 : editArmed + 1);
        if (editArmed == 1) {
            Label7[17].setBackColor(12);
            unlockByLabel({0, 4});
        } else {
            Label7[17].setBackColor(0);
            Text1[kCodeBox].setText(QString());
            Command1[0].setEnabled(false);
            Command1[4].setEnabled(false);
        }
        return;
    case 11:
    case 13:
        waterValve(9, 11);
        return;
    case 12:
    case 14:
        waterValve(10, 12);
        return;
    default:
        return;
    }
}

void QV09B::waterValve(int output, int label) {
    // Water outputs 9 and 10 belong to stations 1 and 2.
    if (!benchFree(output - 8)) return;
    // A start time above 0 means the valve is already timed, so another click does not begin a new
    // ten seconds.
    if (tables.outputTimers[tables.outputCount + output] > 0) return;
    openOutput(output, kWaterValveSeconds);
    Label7[label].setBackColor(12);
}

// Sends the selected column's turntable to the position in the clicked row. Column 6, row 3 uses
// box 99 and turntable 2. The highlight and selectedRow change only after the request is accepted,
// so they keep the last accepted row.
void QV09B::Label2_Click(int index) {
    if (index < 0 || index >= kSlots || index >= cupCounts[0]) return;
    const auto target = turntableTarget(Text1[selectedColumn * kSlots + index].text());
    if (!target) return;
    const int t = selectedColumn < 5 ? 1 : 2;
    if (moveTurntable(t, *target) != 0) return;
    for (int k = 0; k < kSlots && k < cupCounts[0]; ++k) Label2[k].setBackColor(8);
    Label2[index].setBackColor(9);
    selectedRow = int16_t(index);
}

void QV09B::Label1_Click(int index) {
    switch (index) {
    case 0:
    case 1: {
        // The pause word toggles between 0 and 1 and goes straight to the mailbox, without asking
        // benchFree. Timer1_Timer colours the label from the flag.
        int16_t& f = pauseFlags[size_t(index)];
        f = int16_t(f + 1 > 1 ? 0 : f + 1);
        tables.plcAuxMailbox[index + 1] = f;
        return;
    }
    case 10:
    case 11:
        saveRevolution(index);
        return;
    default:
        return;
    }
}

// Index 10 or 11 reads go-to box 160 or 161 and writes record 161 or 162. It needs the Save label
// armed and a rounded value above 999: 999.4 is refused, 999.5 becomes 1000. Red marks a refusal
// or a failed write.
void QV09B::saveRevolution(int index) {
    Label& l = Label1[index];
    if (editArmed == 0) {
        l.setBackColor(12);
        return;
    }
    l.setBackColor(3);
    const QString typed = Text1[index + 150].text();
    const double v = roundHalfEven(valueOf(typed));
    if (v <= 999) {
        l.setBackColor(12);
        return;
    }
    try {
        // Stored as six digits, 3600 as "003600". The caption changes after the write, so pginnt
        // goes on using the old value if the write fails.
        store.settings.writeText(kCupPositionFile, int16_t(kRevolution1 + index - 10), formatPicture(v, "000000"));
        l.setCaption(typed);
    } catch (const std::exception& e) {
        l.setBackColor(12);
        report(QStringLiteral("SAVE FAILED: QV55.DAT record %1 was not written (%2).").arg(kRevolution1 + index - 10).arg(QString::fromLocal8Bit(e.what())));
    }
}

void QV09B::Label3_Click(int index) {
    if (index != 0 && index != 1 && index != 5 && index != 6) return;
    if (!benchFree(index <= 1 ? 1 : 2)) return;
    openOutput(headValveOutput(index), kHeadValveSeconds);
}

void QV09B::Label4_Click(int index) {
    if (index < 4 || index > 7) return;
    // Labels 4 to 7 are balances 1 to 4, the first two on station 1. A nonzero request entry means
    // zeroing is still pending, and the click is dropped.
    const int b = index - 3;
    if (!benchFree(b <= 2 ? 1 : 2)) return;
    if (tables.balanceZeroRequests[b] != 0) return;
    tables.balanceZeroRequests[b] = 0.5f;
    tables.balanceZeroRequests[balanceRequest::kSend] = float(b);
}

void QV09B::Command1_Click(int index) {
    CommandButton* b = enabledButton(index);
    if (!b) return;
    switch (index) {
    case 0:
        // SAVE locks itself first, so a further save needs a new unlock.
        b->setEnabled(false);
        save();
        return;
    case 1:
        unload();
        return;
    case 2:
    case 3:
        // Target 0 is the home run; button 2 homes turntable 1, button 3 turntable 2.
        moveTurntable(index - 1, 0);
        return;
    case 4:
        open(QStringLiteral("QV09A4"));
        return;
    default:
        return;
    }
}

void QV09B::save() {
    // The defaults are adjusted only once the boxes are in the file. If the adjustment fails, the
    // saved positions stay and the failure is reported.
    if (!saveBoxes(kCupPositionFile, consecutive(0, 1, kRecords))) return;
    try {
        initPositionDefaults(tables, store.settings);
    } catch (const std::exception& e) {
        report(QStringLiteral("The heights of the first and last places could not be adjusted (%1).").arg(QString::fromLocal8Bit(e.what())));
    }
}

// Seven or more characters empty the box. In a go-to box, a finished entry is itself the move
// command, and if the move is not taken the previous text returns.
void QV09B::checkEntry(int index, const QString& s) {
    if (s.size() >= 7) {
        emptyBox(index);
        return;
    }
    if (index != kGoTo1 && index != kGoTo2) return;
    const auto target = turntableTarget(s);
    if (!target || moveTurntable(index - kGoTo1 + 1, *target) != 0) restoreOldText(index);
}

void QV09B::Timer1_Timer() {
    for (int b = 1; b <= 4; ++b) {
        Label& l = Label4[b + 3];
        l.setCaption(numberText(double(tables.balanceCell(b, balance::kReading)), "####0.00#"));
        const float st = tables.balanceCell(b, balance::kStatus);
        const int n = int(st);
        // A whole status from 0 to 15 is used directly as the colour number; anything else, such
        // as 12.5, shows as 7.
        l.setBackColor(float(n) == st && n >= 0 && n <= 15 ? Colour(n) : Colour(7));
    }
    for (int t = 1; t <= 2; ++t) {
        Label1[11 + t].setCaption(numberText(double(tables.unitHandshakeFlags[t]), "0"));
        const float plc = tables.unitCell(t, unit::kPlcState);
        Label1[t + 1].setCaption(numberText(double(plc), "0"));
        Label1[t + 1].setBackColor(plc == 0 ? 12 : 9);
        Label1[t + 4].setCaption(numberText(double(tables.unitCell(t, unit::kMaxTravel)), "####0"));
        // Written only during a move, so the distance of the last one stays readable afterwards.
        if (tables.unitCell(t, unit::kBusy) > 0) Label1[t + 7].setCaption(numberText(double(tables.unitCell(t, unit::kTravelled)), "####0"));
        Label1[t - 1].setBackColor(pauseFlags[size_t(t - 1)] == 0 ? 9 : 12);
    }
    const float now = clock.secondsSinceMidnight();
    for (int k = 0; k < 2; ++k) {
        const float start = tables.outputTimers[tables.outputCount + 9 + k];
        Label7[13 + k].setCaption(start > 0 ? numberText(double(elapsedSince(start, now)), "##0.0") : QStringLiteral("-"));
    }
}

}  // namespace qv
