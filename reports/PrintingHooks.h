#pragma once

#include "platform/printing/Printer.h"
#include "reports/ReportServices.h"

namespace qv {

// The browser's printing on the printing layer: where jobs go and the
// program's own paper set-up for the label stock, kept for every later job.
class PrintingHooks : public HistoryBrowserHooks {
public:
    explicit PrintingHooks(PrinterTarget target) : target_(std::move(target)) {}

    void printRecordPage(pp88& screen, int32_t record, const QByteArray& monthKey) override;
    void printHistoryReport(pp88& screen, const HistoryReportRequest& request) override;
    std::unique_ptr<Printer> openPrintJob(pp88& screen, const QString& documentName) override;
    bool setPrinterPaper(int32_t orientation, int16_t paperLength, int16_t paperWidth) override;

    void setTarget(PrinterTarget target) { target_ = std::move(target); }

    PaperSetup paper;

    // What the operator is told about a job that did not open or finish.
    static QString failureText(pp88& screen, const Printer& printer);
    // Ends the job and tells the operator when the printer reported a failure.
    static void finish(pp88& screen, Printer& printer);

private:
    std::unique_ptr<Printer> open(pp88& screen, const PaperSetup& paper, const QString& documentName);

    PrinterTarget target_;
};

}  // namespace qv
