#pragma once

#include "platform/Launch.h"
#include "platform/printing/Printer.h"
#include "reports/PP88C.h"
#include "reports/ReportScreens.h"
#include "store/LineFiles.h"
#include "store/SettingsRecordMap.h"
#include "tests/reports/HistoryRig.h"

#include <QTemporaryDir>

namespace qv::test {

// The label screen on a temporary data root; fixture months go into the
// monthly line files through the line-file accessor, labels into PDFs.
class LabelRig : public HistoryRig {
protected:
    LabelRig() {
        tables.cumulativeLinePath = cumulativeLineFilePath(0).toLatin1();
        tables.realRecipeFlag = 1;
        tables.minDoseAmount = 3;
        registerLabelScreen(registry, wm, labelServices);
    }

    // Writes record rec of a month's line files (the writer's buffers as add() fills them).
    void addLine(const Recipe& r, const char* month = kMonth) {
        add(r, month);
        int32_t rec = 0, cumulative = 0;
        writer.accessMonthHistory(MonthHistory::kCount, rec, month);
        writer.accessLineFiles(MonthHistory::kWrite, rec, month, cumulative);
    }
    void addLines(int n, const char* month = kMonth) {
        for (int i = 1; i <= n; ++i) addLine({.code = "L" + QByteArray::number(i), .lines = {{"RED1", 1.0 * i}}}, month);
    }
    void layout(std::initializer_list<std::pair<int16_t, QByteArray>> values) {
        for (const auto& [rec, v] : values) write(settings::kPrintLayoutFile, rec, v);
    }

    // The label screen shown and activated.
    PP88C& labels() { return show<PP88C>(QStringLiteral("PP88C")); }

    QTemporaryDir pdf;
    RecordingLauncher launcher;
    PaperSetup paper;
    LabelScreenServices labelServices{services, {QString(), pdf.path()}, paper, launcher};
};

}  // namespace qv::test
