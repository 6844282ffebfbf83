/*
 * Connects the label screen's controls to their handlers and moves the print layout between
 * settings file 80 and the boxes. Form_Load fills the boxes and options from the file, and the
 * first Form_Activate after it adds the line file choice, the log page and the help text. Clicks
 * on option labels change members or the shared tables at once, but reach the file only through
 * GETPUT(2). That save is started by button 1, or by a layout box edited while the lock is open
 * and a record is shown.
 */
#include "reports/PP88C.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "reports/PrintLayout.h"
#include "store/MachineTables.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <QPainter>
#include <cmath>
#include <exception>
#include <limits>

namespace qv {

namespace {

using settings::kPrintLayoutFile;

// English stand-ins for the texts this screen adds, when the message file lacks them.
QString fallbackText(int16_t n) {
    switch (n) {
    case PP88C::kRangeTooLong: return QStringLiteral("A batch prints at most 48 records: shorten the range NO.1 to NO.2.");
    case PP88C::kRecordSkipped: return QStringLiteral("Records that could not be read were not printed:");
    case PP88C::kBatchCancelled: return QStringLiteral("Batch stopped. Labels printed:");
    case PP88C::kCancelCaption: return QStringLiteral("STOP");
    case PP88C::kLocked: return QStringLiteral("Open the lock with the code first.");
    case PP88C::kRecordUnreadable: return QStringLiteral("Record not readable");
    case PP88C::kBatchFailed: return QStringLiteral("The batch could not be printed:");
    default: return QString();
    }
}

// The option labels that come in pairs: the clicked one light blue, its partner black.
int partnerOf(int index) {
    // The -1 also tells Label1_Click that a label is no option, so a new pair has to be entered
    // here in both directions.
    switch (index) {
    case 121: return 122;
    case 122: return 121;
    case 127: return 128;
    case 128: return 127;
    case 133: return 134;
    case 134: return 133;
    case 135: return 136;
    case 136: return 135;
    default: return -1;
    }
}

}  // namespace

PP88C::PP88C(WindowManager& windows, const LabelScreenServices& services)
    : SetupScreen(windows, QStringLiteral("PP88C"), services.setup),
      paper_(services.paper),
      printerTarget_(services.printer),
      launcher_(services.launcher),
      lines_(services.setup.store.root, services.setup.clock, services.setup.tables),
      renderer_(services.setup.store.settings, services.setup.store.ingredients, services.setup.tables) {
    // Button 1 is both the save button and the sign of the lock: the code enables it, and handlers
    // ask enabledButton(1) to learn whether changes are allowed.
    usePattern({.boxes = &Text1, .buttons = &Command1, .codeBox = 40, .lastBoxes = {50},
                .lastEnter = LastEnter::SaveElseFirstBox, .keepsOldText = true, .saveButton = 1, .endButton = 0,
                .code = AccessCode::Settings, .codeUnlocks = {1}});
    onLoad([this] { Form_Load(); });
    onActivate([this] { Form_Activate(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Command2.onClick([this](int i) { Command2_Click(i); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label3.onClick([this](int i) { Label3_Click(i); });
    Label4.onClick([this](int i) { Label4_Click(i); });
    Label5.onClick([this](int i) { Label5_Click(i); });
    Label6.onClick([this](int i) { Label6_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
    Label8.onClick([this](int i) { Label8_Click(i); });
    Label9.onClick([this](int i) { Label9_Click(i); });
    Label10.onClick([this](int i) { Label10_Click(i); });
    Timer1.onTimer([this] { Timer1_Timer(); });
    Timer2.onTimer([this] { Timer2_Timer(); });
    // Repaints from the stored preview, so a redraw of the box needs neither the record nor the
    // settings file. The background goes first, as it would cover the texts.
    Picture1.onPaint([this](int i, QPainter& p) {
        p.fillRect(QRect(0, 0, Picture1[i].scaleWidth(), Picture1[i].scaleHeight()), preview.back.toQColor());
        preview.paint(p);
    });
}

PP88C::~PP88C() = default;

QString PP88C::text(int16_t n) {
    const auto t = message(n);
    return t && !t->isEmpty() ? *t : fallbackText(n);
}

int32_t PP88C::wholeValue(const QString& s) {
    const double v = valueOf(s);
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<int32_t>::max()) return 0;
    return toInt32Or(v, 0);
}

// ---- lifecycle -------------------------------------------------------------

void PP88C::Form_Load() {
    setHeight(11400);
    centre();
    recordShown = 0;
    printingBatch = 0;
    // Its first tick finds no batch and stops it.
    Timer1.setInterval(1);
    // In 2024 the labels 91 to 94 read 2021 to 2024, so the click on 94 below picks the current
    // year.
    const int year = clock.parts().year;
    for (int k = 0; k < 4; ++k) Label1[91 + k].setCaption(pictureText(year - 3 + k, "0000"));
    activated = 0;
    // An unreadable language setting is only logged; the screen still opens.
    try {
        store.messages.adoptStoredLanguage();
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "PP88C: language not read:" << e.what();
    }
    // The first failed read skips the rest of this block: options not yet reached keep the values
    // they had, and the fault is reported once.
    try {
        const QByteArray mode = store.settings.readText(kPrintLayoutFile, settings::kAutoLabelMode);
        // Only four characters are compared, since GETPUT saves the automatic mode as "AUTO2" and
        // the other as an empty record.
        selectOption(mode.left(4) == "AUTO" ? 121 : 122);
        Label1_Click(94);
        GETPUT(0);
        const QByteArray real = store.settings.readText(kPrintLayoutFile, settings::kNominalInLineRecords);
        // Calls selectRealRecipe directly, not through Label1_Click, whose lock check would refuse
        // to restore the stored choice.
        selectRealRecipe(real.left(1) == "9" ? 128 : 127);
        selectOption(leadingValue(store.settings.readText(kPrintLayoutFile, 43), 1) > 1 ? 134 : 133);
        selectOption(store.settings.readText(kPrintLayoutFile, settings::kTagHistoryCode).left(1) == "9" ? 136 : 135);
    } catch (const std::exception& e) {
        report(QStringLiteral("QV80.DAT: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    Timer2.setInterval(1);
    const int32_t length = wholeValue(Text1[49].text()), width = wholeValue(Text1[50].text());
    // Boxes 49 and 50 come from records 63 and 64. The upper bound keeps both sizes within int16_t
    // for the casts; a size of 10 or less, such as the 0 of an unset record, leaves the paper
    // alone.
    if (length > 10 && width > 10 && length <= 30000 && width <= 30000)
        setPrinterPaper(paper_, 1, int16_t(length), int16_t(width));
    pvbvb();
}

void PP88C::Form_Activate() {
    if (activated == 1) return;
    showLineFileChoice();
    selectRangeSide(1);
    showNewestLogPage();
    print9();
    // Set last and cleared by Form_Load, so the steps above run once per load and later
    // activations keep what the operator sees.
    activated = 1;
}

void PP88C::Form_Unload() {
    // Labels printed so far stay printed; the rest of the range is not.
    closing_ = true;
    if (printingBatch == 1) endBatch(true);
    closing_ = false;
}

// Runs at the end of Form_Load, after the stored language has been adopted, so that the captions
// can follow it.
void PP88C::pvbvb() {
    const std::pair<int, int16_t> labels[] = {{0, 862},  {1, 863},   {2, 878},   {3, 865},   {4, 866},   {5, 880},
                                              {6, 1386}, {7, 868},   {8, 884},   {11, 867},  {12, 868},  {13, 884},
                                              {130, 892}, {124, 889}, {121, 173}, {122, 174}, {132, 251}};
    for (const auto& [index, n] : labels) captionFrom(Label1, index, n);
    captionFrom(Label2, 11, 887);
    captionFrom(Label2, 12, 890);
    const std::pair<int, int16_t> buttons[] = {{0, 898}, {8, 90}, {9, 90}, {5, 899}, {1, 895}};
    for (const auto& [index, n] : buttons) captionFrom(Command1, index, n);
    captionFrom(Command1, 6, kCancelCaption);
}

// ---- settings file 80 ------------------------------------------------------

bool PP88C::GETPUT(int16_t s) {
    // Box and record numbers differ by block: records 1 to 38 are boxes 0 to 37, 40 is 41, 42 is
    // 42, 45 to 48 are 43 to 46, and 61 to 64 are 47 to 50. Loading and saving must keep the same
    // mapping. Records 39, 41, 43 and 44 hold options, which Form_Load reads itself.
    SettingsDatabase& db = store.settings;
    if (s != 2) {
        const auto whole = [&](int16_t rec, int width) {
            const double v = db.readValue(kPrintLayoutFile, rec, width);
            // A half goes to the even neighbour, 2.5 to 2 and 3.5 to 4; a value that is not finite
            // counts as 0.
            return std::isfinite(v) ? roundHalfEven(v) : 0.0;
        };
        for (int16_t rec = 1; rec <= 38; ++rec) setBoxText(rec - 1, pictureText(whole(rec, 7), "######"));
        double linesPerLabel = db.readValue(kPrintLayoutFile, 40, 7);
        // Written as a negation so that NaN also ends at the minimum of 3.
        if (!(linesPerLabel > 3)) linesPerLabel = 3;
        if (linesPerLabel > 30) linesPerLabel = 30;
        setBoxText(41, pictureText(linesPerLabel, "#####0"));
        double perPage = whole(42, 2);
        // An unset record would give 0 labels per page, so 10 stands in; the label pitch below
        // falls back to 2000 in the same way.
        if (perPage < 1) perPage = 10;
        setBoxText(42, pictureText(perPage, "#####0"));
        double pitch = whole(45, 6);
        if (pitch < 1) pitch = 2000;
        setBoxText(43, pictureText(pitch, "#####0"));
        setBoxText(44, pictureText(whole(46, 6), "#####0"));
        setBoxText(45, pictureText(whole(47, 6), "#####0"));
        setBoxText(46, pictureText(whole(48, 7), "#####0"));
        setBoxText(47, pictureText(whole(61, 7), "#####0"));
        setBoxText(48, pictureText(whole(62, 7), "#####0"));
        for (int16_t rec : {int16_t(63), int16_t(64)}) {
            double v = whole(rec, 7);
            if (v > 30000) v = 30000;
            // Sizes under 10 become 0, which Form_Load takes as no paper size set.
            if (v < 10) v = 0;
            setBoxText(rec == 63 ? 49 : 50, pictureText(v, "#####0"));
        }
        return true;
    }

    // Every record from 20 blanks, in ascending order.
    const auto boxText = [&](int index) { return recordBytes(trimBlanks(Text1[index].text())); };
    std::vector<std::pair<int16_t, QByteArray>> records;
    for (int16_t rec = 1; rec <= 38; ++rec) records.emplace_back(rec, boxText(rec - 1));
    records.emplace_back(39, autoMode == 1 ? QByteArray("AUTO2") : QByteArray());
    records.emplace_back(40, boxText(41));
    records.emplace_back(41, tables.realRecipeFlag != 0 ? QByteArray("0") : QByteArray("9"));
    records.emplace_back(42, boxText(42));
    records.emplace_back(43, printMode == 2 ? QByteArray("2") : QByteArray("1"));
    records.emplace_back(44, historyTagOption == 2 ? QByteArray("9") : QByteArray("0"));
    for (int16_t rec = 45; rec <= 48; ++rec) records.emplace_back(rec, boxText(rec - 2));
    for (int16_t rec = 61; rec <= 64; ++rec) records.emplace_back(rec, boxText(rec - 14));
    int written = 0;
    // Writing stops at the first failure and earlier records keep their new contents. If record 42
    // fails, the report says 41 were written: 1 to 38, then 39, 40 and 41.
    for (const auto& [rec, bytes] : records) {
        try {
            db.writeText(kPrintLayoutFile, rec, bytes);
            ++written;
        } catch (const std::exception& e) {
            report(QStringLiteral("SAVE FAILED: QV80.DAT record %1 was not written (%2); %3 record(s) before it were. "
                                  "Save again once the fault is cleared.")
                       .arg(rec)
                       .arg(QString::fromLocal8Bit(e.what()))
                       .arg(written));
            return false;
        }
    }
    return true;
}

// ---- boxes -----------------------------------------------------------------

void PP88C::checkEntry(int index, const QString& s) {
    // Seven characters is the longest entry, matching the width at which records 1 to 38 are read
    // back.
    if (s.size() >= 8) {
        restoreOldText(index);
        return;
    }
    if (index == 38 || index == 39) {
        checkRange(index);
        return;
    }
    if (index >= 0 && index <= 37 && recordShown == 1) {
        // The save has to come before PRINT5, which lays the label out from the file and not from
        // the boxes. With the lock closed nothing is saved, and the preview keeps the stored
        // layout.
        if (enabledButton(1)) GETPUT(2);
        PRINT5();
    }
}

// ---- labels and buttons ----------------------------------------------------

void PP88C::Label1_Click(int index) {
    if (index == 0) {
        startLabelProgram();
    } else if (index >= 91 && index <= 94) {
        pickYear(index);
    } else if (index >= 107 && index <= 118) {
        pickMonth(index);
    } else if (index == 119 || index == 120) {
        selectRangeSide(index - 118);
    } else if (index == 127 || index == 128) {
        // The amounts of every record archived from now on: behind the lock.
        if (!enabledButton(1)) {
            report(text(kLocked));
            return;
        }
        selectRealRecipe(index);
    } else if (partnerOf(index) >= 0) {
        selectOption(index);
    }
}

// The index must be one of the paired labels, because the partner is used as an index unchecked.
// Option 121 also disables button 5, which starts a batch.
void PP88C::selectOption(int index) {
    Label1[index].setBackColor(9);
    Label1[partnerOf(index)].setBackColor(0);
    switch (index) {
    case 121:
        autoMode = 1;
        Command1[5].setEnabled(false);
        break;
    case 122: autoMode = 0; break;
    case 133: printMode = 1; break;
    case 134: printMode = 2; break;
    case 135: historyTagOption = 1; break;
    case 136: historyTagOption = 2; break;
    default: break;
    }
}

void PP88C::selectRealRecipe(int index) {
    Label1[index].setBackColor(9);
    Label1[partnerOf(index)].setBackColor(0);
    // Goes into the shared tables, so it counts at once, while record 41 keeps the old choice
    // until the next GETPUT(2).
    tables.realRecipeFlag = index == 127 ? 1 : 0;
}

void PP88C::Label2_Click(int index) {
    if (index == 13) unlockByLabel({1});
}

void PP88C::Command1_Click(int index) {
    // Checked here as well, so a direct call cannot run the action of a disabled button.
    if (!enabledButton(index)) return;
    switch (index) {
    case 0: unload(); break;
    case 1:
        // Closes the lock again: each save by button uses up one unlocking, and checkEntry stops
        // saving edits until the next one.
        Command1[1].setEnabled(false);
        GETPUT(2);
        break;
    case 2:
    case 3:
    case 4: pageList(index); break;
    case 5: lprint1(); break;
    case 6: endBatch(true); break;
    case 8: clearSelection(); break;
    case 9: clearSlots(); break;
    default: break;
    }
}

}  // namespace qv
