#include "platform/printing/Printer.h"
#include "reports/PrintingHooks.h"
#include "reports/RecordPagePrintout.h"
#include "store/HistorySideRecords.h"
#include "store/LineRecord.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"
#include "tests/platform/PdfReadBack.h"
#include "tests/reports/HistoryRig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr double kPoint = 20;

class RecordPage : public HistoryRig {
protected:
    void layout(std::initializer_list<std::pair<int16_t, int>> values) {
        for (const auto& [rec, v] : values) store.settings.writeText(settings::kPrintLayoutFile, rec, QByteArray::number(v));
    }
    // The record printed to a PDF and read back.
    PdfReadBack print(const LineRecord& line, const NominalAmountsRecord& nominal, int16_t real = 1, int16_t label = 0) {
        Printer p({QString(), pdf.path()}, PaperSetup{}, "page");
        EXPECT_TRUE(p.begin());
        PRINT5bb(p, store.settings, line, nominal, real, label, tables.recordText);
        return PdfReadBack(p.outputFile());
    }
    static LineRecord record() {
        LineRecord l;
        l.code = "RC42";
        l.price = "12.50";
        l.year = "2026", l.month = "03", l.day = "15", l.hour = "09", l.minute = "30";
        const char* codes[] = {"RED1", "BLUE2", "", "YEL4"};
        const char* amounts[] = {"0001.50000", "0002.25000", "0000.00000", "0003.00000"};
        for (int i = 0; i < 4; ++i) l.ingredientCodes[size_t(i)] = codes[i], l.amounts[size_t(i)] = amounts[i];
        l.units = QByteArray("%g%g").leftJustified(15, ' ');
        l.kinds = QByteArray("DAAD").leftJustified(15, ' ');
        return l;
    }
    QTemporaryDir pdf;
};

// Header fields at their layout positions, the lines one spacing apart with
// no gap for the undispensed line, the date after the last line; positions
// of 10000 or more kept whole.
TEST_F(RecordPage, FieldsLinesAndDateStandWhereTheLayoutPutsThem) {
    layout({{1, 9}, {2, 500}, {3, 800}, {25, 9}, {26, 10000}, {27, 800}, {29, 250}, {32, 12000}, {33, 500},
            {34, 3000}, {35, 5000}, {36, 6000}, {37, 700}});
    NominalAmountsRecord nominal;
    const auto pdfBack = print(record(), nominal);
    EXPECT_EQ(pdfBack.pages, 1);
    struct Case {
        const char* text;
        double x, y;
    };
    for (const Case& c : {Case{"RC42", 500, 800}, Case{"12.50", 10000, 800}, Case{"RED1", 500, 12000},
                          Case{"1.5", 3000, 12000}, Case{"%", 5000, 12000}, Case{"D", 6000, 12000},
                          Case{"BLUE2", 500, 12250}, Case{"g/l", 5000, 12250}, Case{"YEL4", 500, 12500},
                          Case{"3.0", 3000, 12500}, Case{"2026/03/15", 700, 12750}, Case{"09:30", 0, 12750}}) {
        const auto* w = pdfBack.find(c.text);
        ASSERT_NE(w, nullptr) << c.text;
        if (c.x > 0) {
            EXPECT_NEAR(w->x, c.x, kPoint) << c.text;
        }
        EXPECT_NEAR(w->y, c.y, kPoint) << c.text;
    }
}

TEST_F(RecordPage, NominalAmountsAndGates) {
    layout({{25, 9}, {26, 30000}, {27, 800}, {1, 81}, {2, 500}, {3, 800}, {29, 250}, {32, 12000}, {33, 500}, {34, 3000}});
    NominalAmountsRecord nominal;
    nominal.amounts[0] = 7.5f;
    const auto back = print(record(), nominal, 0);
    EXPECT_EQ(back.find("RC42"), nullptr);   // switch 81
    EXPECT_EQ(back.find("12.50"), nullptr);  // X 30000
    EXPECT_EQ(back.find("RED1"), nullptr);   // the last header field's X gates the lines off
    layout({{26, 1000}});
    const auto shown = print(record(), nominal, 0);
    ASSERT_NE(shown.find("7.5"), nullptr);  // the nominal amount
    EXPECT_EQ(shown.find("1.5"), nullptr);
}

TEST_F(RecordPage, BlankLayoutPrintsNothing) {
    const auto back = print(record(), NominalAmountsRecord{});
    EXPECT_EQ(back.pages, 1);
    EXPECT_TRUE(back.words.empty());
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The browser's button prints the record picked, read again from the month
// it was picked in, whatever the shared buffers or the month shown hold by
// then; with no printer the operator is told.
class RecordPageFromBrowser : public HistoryRig {};

TEST_F(RecordPageFromBrowser, PrintsThePickedRecordOrSaysWhyNot) {
    add({.code = "FIRST", .lines = {{.code = "RED1", .amount = 1.5}}});
    add({.code = "SECOND", .lines = {{.code = "BLUE2", .amount = 2.0}}});
    store.settings.writeText(settings::kPrintLayoutFile, 1, "9");
    store.settings.writeText(settings::kPrintLayoutFile, 2, "500");
    store.settings.writeText(settings::kPrintLayoutFile, 3, "800");
    pp88& s = browser();
    s.Text3[0].setText("FIRST");
    s.Command1_Click(2);
    finish(s);
    ASSERT_TRUE(s.Command1[13].enabled());
    writer.lineBuffer.code = "ARCHIVED";  // another slot's result in the writer's buffers
    s.Label13_Click(1);                   // February: no records, the panel empty
    s.Command1_Click(13);
    EXPECT_FALSE(s.Command1[13].enabled());
    ASSERT_EQ(pdfFiles().size(), 1);
    const PdfReadBack back(pdfFiles()[0]);
    ASSERT_NE(back.find("FIRST"), nullptr);
    EXPECT_NEAR(back.find("FIRST")->x, 500, 20);
    EXPECT_NEAR(back.find("FIRST")->y, 800, 20);

    hooks.setTarget({QStringLiteral("no such printer"), QString()});
    wm.recordedAlerts().clear();
    s.Command1[13].setEnabled(true);
    s.Command1_Click(13);
    EXPECT_TRUE(wm.recordedAlerts().lastText().contains("not available")) << wm.recordedAlerts().lastText().toStdString();
    EXPECT_EQ(pdfFiles().size(), 1);
}

}  // namespace
}  // namespace qv::test
