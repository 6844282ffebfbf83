#pragma once

#include "setup/SetupScreen.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace qv {

class pp88;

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

// The browser's printing and label layouts, which other work
// provides. Until it does, the printing calls say that printing is not
// available and the others do nothing.
class HistoryBrowserHooks {
public:
    virtual ~HistoryBrowserHooks() = default;
    // The full-page printout of a record of the month shown.
    virtual void printRecordPage(pp88& screen, int32_t record);
    // The label sheet: preview (print false) or print of the range or the multi-selection.
    virtual void labelSheet(pp88& screen, bool print);
    // Hides the label preview.
    virtual void hidePreview(pp88& screen) { (void)screen; }
    virtual void printHistoryReport(pp88& screen, const HistoryReportRequest& request);
    // Label layout index (0..7) picked, or the layout saved.
    virtual void selectLayout(pp88& screen, int index) { (void)screen, (void)index; }
    virtual void saveLayout(pp88& screen) { (void)screen; }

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
