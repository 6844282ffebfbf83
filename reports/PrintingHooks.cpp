/*
 * Carries out the history browser's print requests: it checks that there is something to print,
 * opens a job, draws it, ends it and reports failures on the screen. A request with nothing to
 * print is turned down before a job is opened. Label jobs and record pages use the shared paper
 * member, which setPrinterPaper() changes for later jobs, while the history report uses default
 * paper. Exceptions raised while printing a page or report are shown to the operator and go no
 * further.
 */
#include "reports/PrintingHooks.h"

#include "reports/HistoryReport.h"
#include "reports/HistoryScans.h"
#include "reports/RecordPagePrintout.h"
#include "reports/pp88.h"
#include "store/MachineTables.h"
#include "store/MonthHistory.h"
#include "store/Store.h"

#include <QStringList>
#include <exception>

namespace qv {

QString PrintingHooks::failureText(pp88& screen, const Printer& printer) {
    switch (printer.failure()) {
    case PrintFailure::NoPrinter: return screen.text(pp88::kNoPrinter);
    case PrintFailure::PrinterMissing: return screen.text(pp88::kPrinterMissing).arg(printer.targetName());
    case PrintFailure::PdfFolder: return screen.text(pp88::kPdfFolderMissing).arg(printer.targetName());
    case PrintFailure::NotStarted: return screen.text(pp88::kJobNotStarted);
    case PrintFailure::Failed: return screen.text(pp88::kPrintFailed);
    case PrintFailure::None: break;
    }
    return QString();
}

// PRINT5bb has already ended its document, so the isOpen() test avoids ending it twice. The
// failure is read after endDoc() so that one arising at the end of the job is reported too.
void PrintingHooks::finish(pp88& screen, Printer& printer) {
    if (printer.isOpen()) printer.endDoc();
    if (printer.failure() != PrintFailure::None) screen.report(failureText(screen, printer));
}

// On failure the operator has already been told when nullptr comes back, so callers just return
// without a second message.
std::unique_ptr<Printer> PrintingHooks::open(pp88& screen, const PaperSetup& setup, const QString& documentName) {
    auto printer = std::make_unique<Printer>(target_, setup, documentName);
    if (printer->begin()) return printer;
    screen.report(failureText(screen, *printer));
    return nullptr;
}

std::unique_ptr<Printer> PrintingHooks::openPrintJob(pp88& screen, const QString& documentName) {
    return open(screen, paper, documentName);
}

bool PrintingHooks::setPrinterPaper(int32_t orientation, int16_t paperLength, int16_t paperWidth) {
    // The qualifier selects the free function; a plain name would find this three-argument member
    // instead.
    return qv::setPrinterPaper(paper, orientation, paperLength, paperWidth);
}

void PrintingHooks::printRecordPage(pp88& screen, int32_t record, const QByteArray& monthKey) {
    try {
        // The record picked, read afresh from its month: the shared record
        // buffers may hold another slot's result by now.
        MonthHistory history(screen.store.root, screen.clock, screen.tables);
        // Evaluated left to right: the month key is checked before it is used for counting, and
        // the record is read last, only when its number is in range. The read fills the history
        // buffers that PRINT5bb is given below.
        if (record <= 0 || !MonthHistory::isMonthKey(monthKey) || record > monthRecordCount(history, monthKey) ||
            !readMonthRecord(history, monthKey, record)) {
            screen.report(screen.text(pp88::kUnreadable));
            return;
        }
        const auto printer = openPrintJob(screen, QStringLiteral("record page"));
        if (!printer) return;
        PRINT5bb(*printer, screen.store.settings, history.lineBuffer, history.nominalAmountsBuffer,
                 screen.tables.realRecipeFlag, screen.labelPrintFlag, screen.tables.recordText);
        finish(screen, *printer);
    } catch (const std::exception& e) {
        screen.report(QString::fromLocal8Bit(e.what()));
    }
}

void PrintingHooks::printHistoryReport(pp88& screen, const HistoryReportRequest& r) {
    try {
        MonthHistory history(screen.store.root, screen.clock, screen.tables);
        int32_t first = r.first, last = r.last;
        const auto pairs = historyReportPairs(history, first, last, r.year, r.month, r.batchRecords, r.batchMonthKeys);
        if (pairs.empty()) {
            screen.report(screen.text(pp88::kReportEmpty));
            return;
        }
        // A4 portrait, whatever the label stock is.
        const auto printer = open(screen, PaperSetup{}, QStringLiteral("history report"));
        if (!printer) return;
        // The qualifier again selects the free function over the member. Records that could not be
        // read come back as a list, to be named once the job has ended.
        const auto failed = qv::printHistoryReport(*printer, history, pairs, r.fontSize, screen.text(pp88::kUnreadable),
                                                   screen.tables.recordText);
        finish(screen, *printer);
        // Reported after finish(), so a printer failure is told first. The entries are joined with
        // commas into one message.
        if (!failed.empty()) screen.report(screen.text(pp88::kReportUnreadable).arg(QStringList(failed.begin(), failed.end()).join(QStringLiteral(", "))));
    } catch (const std::exception& e) {
        screen.report(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace qv
