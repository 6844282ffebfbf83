#include "reports/PrintingHooks.h"

#include "reports/HistoryScans.h"
#include "reports/RecordPagePrintout.h"
#include "reports/pp88.h"
#include "store/MachineTables.h"
#include "store/MonthHistory.h"
#include "store/Store.h"

#include <QLoggingCategory>

namespace qv {

void PrintingHooks::printRecordPage(pp88& screen, int32_t record) {
    try {
        // The record picked, read afresh from its month: the shared record
        // buffers may hold another slot's result by now.
        MonthHistory history(screen.store.root, screen.clock, screen.tables);
        if (record <= 0 || !readMonthRecord(history, screen.browserMonthKey, record)) {
            screen.report(screen.text(pp88::kUnreadable));
            return;
        }
        Printer printer(target_, paper, QStringLiteral("record page"));
        if (!printer.begin()) {
            screen.report(printer.error());
            return;
        }
        PRINT5bb(printer, screen.store.settings, history.lineBuffer, history.nominalAmountsBuffer,
                 screen.tables.realRecipeFlag, screen.labelPrintFlag);
        if (!printer.error().isEmpty()) screen.report(printer.error());
    } catch (const std::exception& e) {
        screen.report(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace qv
