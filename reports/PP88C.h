#pragma once

#include "platform/printing/Printer.h"
#include "reports/LabelRenderer.h"
#include "editing/SetupScreen.h"
#include "store/MonthHistory.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class Launcher;

// What the label screen works with beyond the setup screens' services.
struct LabelScreenServices {
    SetupServices setup;
    PrinterTarget printer;  // where batch labels go
    PaperSetup& paper;      // the program's paper set-up, kept for later jobs
    Launcher& launcher;     // starts the external label program
};

// The label screen: the print layout of settings file 80 and the printing
// options, the label preview, the month line files with batch printing of a
// range, the selection list, the ten job slots and the job log of the
// external label program, and the choice of the cumulative line file. It
// stays open beside the main screen; it reads the line files through its
// own accessor buffers, never those that archiving fills.
class PP88C final : public SetupScreen {
public:
    PP88C(WindowManager& windows, const LabelScreenServices& services);
    ~PP88C() override;

    // The longest batch, in records; the range boxes and LIST hold to it.
    static constexpr int32_t kMaxBatchRecords = 48;
    static constexpr int kListRows = 42;
    static constexpr int kSelectionEntries = 15;
    static constexpr int kSlots = 10;
    static constexpr int kLogEntries = 36;

    // ---- frame and print layout ------------------------------------------
    void Form_Load();
    void Form_Activate();
    void pvbvb();
    // s = 2 saves every box and option into settings file 80 (false when a
    // record could not be written); any other value loads the boxes.
    bool GETPUT(int16_t s);
    void Label1_Click(int index);
    void Label2_Click(int index);
    void Command1_Click(int index);

    // ---- label renderer --------------------------------------------------
    // Draws the label of the record last read into the preview; the batch
    // alone also prints it (a redraw asked for by any other handler while a
    // batch runs goes to the preview only).
    void PRINT5();

    // ---- line-file browser and batch printing ----------------------------
    void Label3_Click(int index);
    void Label7_Click(int index);
    void Label8_Click(int index);
    // The list from the newest record of the month.
    void PRINT2(int16_t s);
    // Shows record rec of a month in the record view; false when it cannot be read.
    bool print99(int32_t rec, const QByteArray& monthKey);
    // The help text of the line record in the preview.
    void print9();
    // Starts a batch of NO.1..NO.2.
    void lprint1();
    // The batch: one label per tick, at least 1 s apart.
    void Timer1_Timer();
    // Ends a running batch; cancelled says the operator stopped it.
    void endBatch(bool cancelled);
    bool batchRunning() const { return printingBatch == 1; }
    // Records in a month's line file (0 when it cannot be counted).
    int32_t monthCount(const QByteArray& monthKey);
    int32_t monthCount() { return monthCount(browseMonthKey); }

    // ---- print-job slots and line-file choice ----------------------------
    // Defined in PP88C_Jobs.cpp, which the job-slot work owns; the screen's
    // handlers and its first activation reach that work only through these.
    void Label4_Click(int index);   // 0..12 pick a cumulative line file, 13 save the choice
    void Label5_Click(int index);   // slot number i + 1
    void Label6_Click(int index);   // slot i + 1
    void Label9_Click(int index);   // view a logged job
    void Label10_Click(int index);  // view a logged job (its stamp)
    void Command2_Click(int index); // job log paging
    void Timer2_Timer();            // slot count refresh
    void clearSlots();              // Command1(9)
    void startLabelProgram();       // Label1(0)
    // Label7 / Label8 click while a logged job is viewed (viewedLogEntry > 0).
    void loggedJobEntryClick(int index);
    // First activation: the cumulative line file shown, the job log page from its newest entry.
    void showLineFileChoice();
    void showNewestLogPage();
    // The 36 log entries from record top down ("-" below record 1).
    void fillLogPage(int32_t top);
    // Cost of the recipe in the record view.
    void code(float& price);
    // Whether a record of month monthKey may join the selection: not while it
    // holds records of another month (a slot's job of that month), which is said.
    bool selectionTakesFrom(const QByteArray& monthKey);
    // Job slot state.
    int32_t viewedLogEntry = 0;
    QByteArray viewedLogMonthKey;
    float slotRefreshTime = 0;
    int16_t lineFileNumber = 0;
    // Month of the records a slot's job put into the selection; empty: the
    // selection holds records of the month browsed.
    QByteArray selectionMonthKey;
    // ---- end of print-job slots and line-file choice ---------------------

    // Screen state.
    int16_t autoMode = 0;
    int16_t printMode = 1;
    int16_t historyTagOption = 1;
    int16_t recordShown = 0;
    int16_t printingBatch = 0;
    int16_t rangeSide = 1;
    int16_t selectionMode = 0;
    int16_t selectionCursor = 0;
    QByteArray yearText;
    QByteArray browseMonthKey;
    int32_t labelYOffset = 0;
    int32_t pageCount = 0;
    int32_t pageYOffset = 0;
    int16_t activated = 0;

    // What the preview box shows.
    LabelPreview preview;

    // Where the batch stands (valid while printingBatch = 1).
    struct Batch {
        QByteArray monthKey;  // the month picked when the batch started
        int32_t first = 0, last = 0, next = 0;
        int32_t pageStep = 0, labelPitch = 0, labelsPerPage = 0, labelsOnPage = 0;
        bool newPagePending = false;
        bool started = false;
        float lastTime = 0;
        int printed = 0;
        std::vector<int32_t> skipped;  // records that could not be read
        std::unique_ptr<Printer> printer;
    };
    const Batch& batch() const { return batch_; }
    // The PDF of the last batch when labels go to a folder.
    QString lastBatchOutput() const { return lastBatchOutput_; }

    // Controls.
    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    LabelArray Label8{*this, QStringLiteral("Label8")};
    LabelArray Label9{*this, QStringLiteral("Label9")};
    LabelArray Label10{*this, QStringLiteral("Label10")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    ButtonArray Command2{*this, QStringLiteral("Command2")};
    PictureBoxArray Picture1{*this, QStringLiteral("Picture1")};
    FormTimer Timer1{*this, QStringLiteral("Timer1"), 0};
    FormTimer Timer2{*this, QStringLiteral("Timer2"), 0};

    // Message numbers of the texts this screen adds.
    enum Text : int16_t {
        kRangeTooLong = 3500,
        kRecordSkipped = 3501,
        kBatchCancelled = 3502,
        kCancelCaption = 3504,
        kLocked = 3505,
        kRecordUnreadable = 3506,
        kBatchFailed = 3507,
    };
    // Message n, or the English text when the message file has none.
    QString text(int16_t n);

    // The whole number a box or caption shows (0 for no number; beyond the 32-bit range 0).
    static int32_t wholeValue(const QString& s);

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;
    void Form_Unload() override;

private:
    void selectOption(int index);
    void selectRealRecipe(int index);
    void pickYear(int index);
    void pickMonth(int index);
    void pageList(int index);
    void checkRange(int index);
    void selectRangeSide(int side);
    void clearSelection();
    void emptyLineCells();
    void printBatchRecord(int32_t rec);
    void drawPreviewInto(QPainter& painter);
    LabelRenderer::Input renderInput() const;

    PaperSetup& paper_;
    PrinterTarget printerTarget_;
    Launcher& launcher_;
    MonthHistory lines_;
    LabelRenderer renderer_;
    Batch batch_;
    QString lastBatchOutput_;
    bool closing_ = false;  // the screen unloads: what a batch has to say goes to the log
};

}  // namespace qv
