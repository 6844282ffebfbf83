#pragma once

#include "reports/HistoryScans.h"
#include "reports/LabelLayoutPanel.h"
#include "reports/LabelSheet.h"
#include "reports/ReportServices.h"
#include "reports/ScanRunner.h"
#include "editing/SetupScreen.h"
#include "store/MonthHistory.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

// The history browser: one month of the dispensing history at a time, 60
// records a page, newest first, each code coloured by how accurately it was
// dispensed; the detail panel of the record picked; the code and the
// technician searches; the bottle statistics and the deviation check; the
// record range, the multi-selection and the report batch that printing uses.
// It reads the month through its own accessor buffers, never those that
// archiving fills, and runs every scan over a whole month in slices.
class pp88 final : public SetupScreen {
public:
    pp88(WindowManager& windows, const ReportServices& services);
    ~pp88() override;

    static constexpr int kRows = 60;
    static constexpr int kMultiSlots = 100;
    static constexpr int kBatch = 24;
    static constexpr int kBottleButtons = 160;

    // Handlers.
    void Form_Load();
    void Form_Activate();
    void Command1_Click(int index);
    void Label1_Click(int index);
    void Label7_Click(int index);
    void Label8_Click(int index);
    void Label11_Click(int index);
    void Label12_Click(int index);
    void Label13_Click(int index);
    void Label15_Click(int index);
    void Label19_Click(int index);

    // The record list from the page top in Text1; s = 0 first reads the
    // month's count and starts at the newest record.
    void PRINTSS(int16_t s);
    // The detail panel: record rec of the month shown; 0 or less empties it.
    void PRINTS2(int32_t rec);
    // Price of the lines the panel shows.
    void code(float& price);
    // The code search over the month shown.
    void j8889();
    // Bottle statistics and deviation check: the runs and their displays.
    void print11();
    void print11b();
    void print22();
    void print22b();
    // Captions from the message texts.
    void pvbvb();

    // ---- job slots of the external label program (automatic label mode) ----
    // A click on slot index's count (or its number) queues the range
    // Text2(43)..Text2(44), at most 15 records, into slot index + 1 when it
    // is empty; Timer1 shows the slot counts, refreshed every 2 s.
    void Label18_Click(int index);
    void Timer1_Timer();
    // Clock seconds of the last count refresh, 0 at the first activation.
    float slotRefreshTime = 0;
    LabelArray Label17{*this, QStringLiteral("Label17")};
    LabelArray Label18{*this, QStringLiteral("Label18")};
    FormTimer Timer1{*this, QStringLiteral("Timer1"), 0};
    // ---- end of job slots ----

    // Whether a month scan is still going (searches, statistics, check).
    bool scanRunning() const { return runner_.running(); }
    ScanRunner& scans() { return runner_; }

    // Screen state.
    QByteArray browserYear;
    int16_t browserMonth = 1;
    QByteArray browserMonthKey;
    int32_t shownRecord = 0;
    int16_t detailMode = 0;
    int16_t listMode = 0;
    int16_t listRow = 0;
    int16_t firstActivationDone = 0;
    std::array<int32_t, kMultiSlots + 1> multiSelection{};
    int16_t reportBatchCount = 0;
    std::array<int32_t, kBatch + 1> reportBatchRecords{};
    std::array<QByteArray, kBatch + 1> reportBatchMonthKeys{};
    int16_t testRecordCounter = 0;
    int16_t selectedBottle = 1;
    int16_t firstHitIndex = 1;
    int32_t monthRecordCount = 0;
    // Bottle statistics rows 0..180, the lines of bottles outside them, and
    // the deviation check's hits.
    std::array<BottleUse, BottleStatistics::kBottles + 1> statsTable{};
    BottleUse statsOther;
    std::vector<DeviationHit> deviationHits;
    std::array<QString, 15> lineMaterialNames;
    int16_t previewShown = 0;
    int16_t labelPrintFlag = 0;
    int16_t layoutNumber = 1;

    // Controls.
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    LabelArray Label8{*this, QStringLiteral("Label8")};
    LabelArray Label9{*this, QStringLiteral("Label9")};
    LabelArray Label11{*this, QStringLiteral("Label11")};
    LabelArray Label12{*this, QStringLiteral("Label12")};
    LabelArray Label13{*this, QStringLiteral("Label13")};
    LabelArray Label14{*this, QStringLiteral("Label14")};
    LabelArray Label15{*this, QStringLiteral("Label15")};
    LabelArray Label16{*this, QStringLiteral("Label16")};
    LabelArray Label19{*this, QStringLiteral("Label19")};
    // The lines of bottles the statistics table has no row for.
    LabelArray Label20{*this, QStringLiteral("Label20")};
    TextBoxArray Text3{*this, QStringLiteral("Text3")};
    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    TextBoxArray Text2{*this, QStringLiteral("Text2")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    // Works the month scans a slice per tick.
    FormTimer ScanTimer{*this, QStringLiteral("ScanTimer"), 0, false};

    // Message numbers of the texts this screen adds to its captions.
    enum Text : int16_t {
        kUnreadable = 2601,
        kConfirmTestRecord = 2602,
        kConfirmKill = 2603,
        kPrintingNotAvailable = 2604,
        kOtherBottles = 2605,
        kKillFailed = 2606,
        kTestRecordFailed = 2607,
        kScanFailed = 2608,
    };
    // Message n, or the English text when the message file has none.
    QString text(int16_t n);

    // ---- label layouts and label sheets (pp88_Labels.cpp) --------------------
    void Label10_Click(int index);
    void Picture1_Click();
    // Layout layoutNumber of the layout file: s = 1 loads it into the boxes,
    // any other s saves the boxes (refused, with the boxes marked, when a
    // value does not fit).
    void lisepp(int16_t s);
    // s = 1 hides the label preview; s = 0 draws the label sheet of the range
    // or the multi-selection into the preview and, when labelPrintFlag is 1,
    // prints it. Returns whether a print run went to the printer.
    bool PUTPP(int16_t s);
    // The editing of every box Text2: emptied on entry, given back when left
    // blank, Enter and Up move between the layout boxes.
    void boxGotFocus(int index) override;
    void boxKeyPress(int index, int& key) override;
    void boxLostFocus(int index) override;

    LabelArray Label10{*this, QStringLiteral("Label10")};

    // Printing texts.
    enum PrintingText : int16_t {
        kNoPrinter = 3400,
        kPrinterMissing = 3401,
        kPdfFolderMissing = 3402,
        kJobNotStarted = 3403,
        kPrintFailed = 3404,
        kLayoutRefused = 3405,
        kLayoutFileFailed = 3406,
        kStockRefused = 3407,
        kReportEmpty = 3408,
        kReportUnreadable = 3409,
    };
    static QString printingFallbackText(int16_t n);
    // ---- end of label layouts and label sheets -------------------------------

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;
    void Form_Unload() override;

private:
    int32_t countOfMonth();
    // The number a caption or box shows, as a record number or index.
    static int32_t wholeValue(const QString& s);
    void emptyListRows();
    // Back to the month's records: any scan ended, the evaluation captions unmarked.
    void leaveEvaluations();
    void paintSelection();
    void writeTestRecord();
    void killMonth();
    void addToBatch();
    void clearBatch();
    void printReport();
    void pageList(int delta);
    void startTechnicianSearch();
    void showHits(const std::vector<int32_t>& hits, const char* pattern);
    // One line of the detail panel; returns whether it had an amount.
    bool showLine(int i);
    BottleChoiceCache newChoice();
    // Runs an evaluation with the progress box counting, then done.
    void startEvaluation(std::unique_ptr<HistoryScan> scan, int32_t count, const std::function<void(HistoryScan&)>& done);

    friend class PrintingHooks;  // prints from the screen's store, clock and tables

    // ---- label layouts and label sheets (pp88_Labels.cpp) --------------------
    void designLabelPanel();
    void connectLabelPanel();
    LayoutBoxes boxTexts() const;
    void markLayoutBoxes(const std::vector<int>& bad);
    // The label of record r as the detail panel shows it (PRINTS2 loads it);
    // the solution grams only when the layout prints them.
    LabelContent panelLabel(int32_t r, BottleChoiceCache& choice, bool grams);
    // The layout as it was read, for the elements no box edits.
    LabelLayoutRecord loadedLayout_;
    // What the preview shows: the labels of the sheet's first page.
    std::vector<LabelDrawing> preview_;
    // The record the full-page printout prints: the one last read into the
    // panel, with the month it was read from.
    int32_t pageRecord_ = 0;
    QByteArray pageMonthKey_;
    // ---- end of label layouts and label sheets -------------------------------

    HistoryHandBack& handBack_;
    HistoryBrowserHooks& hooks_;
    MonthHistory history_;
    ScanRunner runner_{ScanTimer};
    // The amounts of the panel's lines, which the price is computed from.
    std::array<float, 15> shownAmounts_{};

public:
    // The label preview. The view stacks arrays in the order they are
    // declared: keep it the last, so that it lies over every other control.
    PictureBoxArray Picture1{*this, QStringLiteral("Picture1")};
};

}  // namespace qv
