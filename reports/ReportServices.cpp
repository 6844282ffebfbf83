#include "reports/ReportServices.h"

#include "reports/pp88.h"

namespace qv {

void HistoryBrowserHooks::notAvailable(pp88& screen) { screen.alert(screen.text(pp88::kPrintingNotAvailable)); }

void HistoryBrowserHooks::printRecordPage(pp88& screen, int32_t) { notAvailable(screen); }
void HistoryBrowserHooks::labelSheet(pp88& screen, bool) { notAvailable(screen); }
void HistoryBrowserHooks::printHistoryReport(pp88& screen, const HistoryReportRequest&) { notAvailable(screen); }

}  // namespace qv
