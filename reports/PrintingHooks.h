#pragma once

#include "platform/printing/Printer.h"
#include "reports/ReportServices.h"

namespace qv {

// The browser's printing on the printing layer: where jobs go and the
// program's own paper set-up, kept for every later job.
class PrintingHooks : public HistoryBrowserHooks {
public:
    explicit PrintingHooks(PrinterTarget target) : target_(std::move(target)) {}

    void printRecordPage(pp88& screen, int32_t record) override;

    PaperSetup paper;

private:
    PrinterTarget target_;
};

}  // namespace qv
