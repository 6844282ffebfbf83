/*
 * Supplies the default printing calls for a browser without a printing layer: each alerts the
 * operator and prints nothing, and openPrintJob() also returns nullptr, which callers must check
 * for.
 */
#include "reports/ReportServices.h"

#include "platform/printing/Printer.h"
#include "reports/pp88.h"

namespace qv {

void HistoryBrowserHooks::notAvailable(pp88& screen) { screen.alert(screen.text(pp88::kPrintingNotAvailable)); }

void HistoryBrowserHooks::printRecordPage(pp88& screen, int32_t, const QByteArray&) { notAvailable(screen); }
std::unique_ptr<Printer> HistoryBrowserHooks::openPrintJob(pp88& screen, const QString&) {
    notAvailable(screen);
    return nullptr;
}
void HistoryBrowserHooks::printHistoryReport(pp88& screen, const HistoryReportRequest&) { notAvailable(screen); }

}  // namespace qv
