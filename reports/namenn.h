#pragma once

#include "reports/ReportServices.h"
#include "reports/ScanRunner.h"
#include "editing/SetupScreen.h"
#include "store/MonthHistory.h"

#include <QByteArray>
#include <array>
#include <cstdint>

namespace qv {

// The technician picker of the history browser: the records of the month
// the browser shows, counted per technician, for every day or one; a name
// picked is handed back with the day through the shared hand-back cells.
// It writes no file.
class namenn final : public SetupScreen {
public:
    namenn(WindowManager& windows, const ReportServices& services);
    ~namenn() override;

    void Form_Load();
    void Form_Activate();
    void Label2_Click(int index);
    void Label3_Click(int index);
    void Command1_Click(int index);
    // The rescan of the month with the filters.
    void PRINTS2();

    bool scanRunning() const { return runner_.running(); }
    ScanRunner& scans() { return runner_; }

    int16_t dayFilter = 0;
    QByteArray nameFilter;
    std::array<QByteArray, 21> technicianNames;
    std::array<int32_t, 21> technicianCounts{};

    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    FormTimer ScanTimer{*this, QStringLiteral("ScanTimer"), 0, false};

protected:
    void design() override;
    void Form_Unload() override;

private:
    HistoryHandBack& handBack_;
    MonthHistory history_;
    ScanRunner runner_{ScanTimer};
};

}  // namespace qv
