#pragma once

#include "editing/SetupScreen.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class pp88;
class Printer;

// The cells the history browser and the technician picker share: the month
// key with the day handed back ("yymm" + "dd" + two blanks; blanks = no
// request) and the technician picked.
struct HistoryHandBack {
    QByteArray reportDateKey = QByteArray(8, ' ');
    QByteArray pickedTechnician;
};

// What the history page report is asked to print.
struct HistoryReportRequest {
    int32_t first = 0, last = 0;  // the range of the month shown, when the batch is empty
    int32_t year = 0;
    int16_t month = 0;
    double fontSize = 0;
    std::vector<int32_t> batchRecords;  // element 0 = the number of entries
    std::vector<QByteArray> batchMonthKeys;
};

// The browser's printing, which other work provides. Until it does, the
// printing calls say that printing is not available.
class HistoryBrowserHooks {
public:
    virtual ~HistoryBrowserHooks() = default;
    // The full-page printout of a record of a month.
    virtual void printRecordPage(pp88& screen, int32_t record, const QByteArray& monthKey);
    virtual void printHistoryReport(pp88& screen, const HistoryReportRequest& request);
    // A print job on the paper set up for labels; nullptr when there is
    // nowhere to print (the operator has been told why).
    virtual std::unique_ptr<Printer> openPrintJob(pp88& screen, const QString& documentName);
    // The label stock for the later jobs; false when the size is refused.
    virtual bool setPrinterPaper(int32_t orientation, int16_t paperLength, int16_t paperWidth) {
        (void)orientation, (void)paperLength, (void)paperWidth;
        return false;
    }

protected:
    // Tells the operator that printing is not available yet.
    void notAvailable(pp88& screen);
};

// What the history screens work with.
struct ReportServices {
    SetupServices setup;
    HistoryHandBack& handBack;
    HistoryBrowserHooks& hooks;
};

}  // namespace qv
