/*
 * Prints small jobs into PDF files and reads those files back to check page count, page size and
 * text positions in twips, 1440 to the inch. A job is built from a target, a paper set-up and a
 * title, then goes through begin(), the print calls and endDoc(); its file is opened for checking
 * only after that. The remaining tests follow the target from the configuration and the command
 * line, and a job whose printer does not exist.
 */
#include "platform/Config.h"
#include "platform/printing/Printer.h"
#include "tests/platform/PdfReadBack.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr double kPoint = 20;  // one point in twips: the tolerance of a position read back

TEST(Printer, TextsAndPagesStandWhereTheyWerePrinted) {
    // The folder is deleted with its contents when this goes out of scope, so the PDF has to be
    // read back inside the test.
    QTemporaryDir dir;
    Printer p({QString(), dir.path()}, PaperSetup{}, "page test");
    ASSERT_TRUE(p.begin()) << p.error().toStdString();
    p.setFontSize(9);
    p.printAt(500, 800, "Alpha");
    p.print("Below");  // the next line, at X = 0
    p.setBold(true);
    p.setFontSize(14);
    p.printAt(3000, 4000, "Bold");
    p.line(0, 5000, 2000, 5000);
    p.newPage();
    p.printAt(1440, 1440, "Second");
    p.printAt(2000, 2000, "蓝色");
    ASSERT_TRUE(p.endDoc());

    // endDoc() comes first because the file is complete only once the job has ended.
    test::PdfReadBack pdf(p.outputFile());
    EXPECT_EQ(pdf.pages, 2);
    // 210 mm is about 11906 twips and 297 mm about 16838.
    EXPECT_NEAR(pdf.widthTwips, 210 / 25.4 * 1440, kPoint);  // A4 when no paper is set up
    EXPECT_NEAR(pdf.heightTwips, 297 / 25.4 * 1440, kPoint);
    struct Case {
        const char* text;
        int page;
        double x, y;
    };
    for (const Case& c : {Case{"Alpha", 1, 500, 800}, Case{"Bold", 1, 3000, 4000}, Case{"Second", 2, 1440, 1440},
                          Case{"蓝色", 2, 2000, 2000}}) {
        const auto* w = pdf.find(QString::fromUtf8(c.text), c.page);
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_NEAR(w->x, c.x, kPoint) << c.text;
        EXPECT_NEAR(w->y, c.y, kPoint) << c.text;
    }
    const auto* b = pdf.find("Below", 1);
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->x, 0, kPoint);
    // The two bounds put the line between 960 and 1070 twips: 180 below the first one, less the
    // tolerance, up to one and a half line heights.
    EXPECT_GT(b->y, 800 + 9 * 20 - kPoint);  // one 9-point line lower
    EXPECT_LT(b->y, 800 + 9 * 20 * 1.5);
}

TEST(Printer, EachJobGetsItsOwnFile) {
    QTemporaryDir dir;
    QString first;
    for (int i = 0; i < 2; ++i) {
        // Folder and title are the same both times, so a name built from these two alone would
        // overwrite the first file.
        Printer p({QString(), dir.path()}, PaperSetup{}, "job");
        ASSERT_TRUE(p.begin());
        p.printAt(100, 100, "x");
        ASSERT_TRUE(p.endDoc());
        if (i == 0) first = p.outputFile();
        else EXPECT_NE(p.outputFile(), first);
    }
    // Counting the files also shows that the first job's PDF is still there after the second.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf"}).size(), 2);
}

TEST(Printer, NoPrinterIsReportedNotCrashedOn) {
    Printer p({"no such printer here", QString()}, PaperSetup{}, "job");
    EXPECT_FALSE(p.begin());
    EXPECT_FALSE(p.error().isEmpty());
    p.printAt(100, 100, "ignored");  // harmless on a job that did not open
    EXPECT_FALSE(p.endDoc());
}

TEST(Printer, TargetFromConfigurationAndOption) {
    Config c;
    c.setValue("printing/printer", "Lab");
    c.setValue("printing/pdfFolder", "/tmp/a");
    EXPECT_EQ(printerTargetFrom(c).printerName, "Lab");
    EXPECT_EQ(printerTargetFrom(c).pdfFolder, "/tmp/a");
    // A folder given as the option wins over the configured one.
    EXPECT_EQ(printerTargetFrom(c, "/tmp/b").pdfFolder, "/tmp/b");
}

// Custom paper in portrait and landscape: the job's page takes the size and
// orientation; sizes that cannot be paper are refused and leave the set-up.
TEST(PaperSetUp, CustomSizesInBothOrientations) {
    struct Case {
        int orientation;
        // Both are tenths of a millimetre: 500 by 1000 prints as 50 by 100 mm.
        int16_t length, width;
        bool taken;
        double pageW, pageH;  // mm, of the page as printed
    };
    // Orientation 1 makes the width the horizontal side, so length 500 and width 1000 give a page
    // 100 mm wide and 50 high; orientation 2 swaps them. The refused sizes print on A4, which
    // shows that the set-up was left alone.
    for (const Case& c : {Case{1, 500, 1000, true, 100, 50}, Case{2, 500, 1000, true, 50, 100},
                          Case{1, 0, 1000, false, 210, 297}, Case{1, 1000, -5, false, 210, 297},
                          Case{1, 30000, 1000, false, 210, 297}}) {
        PaperSetup setup;
        EXPECT_EQ(setPrinterPaper(setup, c.orientation, c.length, c.width), c.taken);
        QTemporaryDir dir;
        Printer p({QString(), dir.path()}, setup, "paper");
        ASSERT_TRUE(p.begin());
        p.printAt(200, 200, "Label");
        ASSERT_TRUE(p.endDoc());
        test::PdfReadBack pdf(p.outputFile());
        EXPECT_EQ(pdf.pages, 1);
        EXPECT_NEAR(pdf.widthTwips, c.pageW / 25.4 * 1440, kPoint) << c.orientation << " " << c.length;
        EXPECT_NEAR(pdf.heightTwips, c.pageH / 25.4 * 1440, kPoint) << c.orientation << " " << c.length;
        ASSERT_NE(pdf.find("Label"), nullptr);
        EXPECT_NEAR(pdf.find("Label")->y, 200, kPoint);
    }
}

}  // namespace
}  // namespace qv

#include "platform/Options.h"

namespace qv {
namespace {
TEST(Printer, PdfFolderOption) {
    const auto o = parseProgramOptions({"qv09", "--print-to-pdf", "/tmp/pages"}, "d", "1");
    EXPECT_EQ(o.printToPdf, "/tmp/pages");
    // The configuration is empty here, so the folder can only come from the option.
    EXPECT_EQ(printerTargetFrom(Config(), o.printToPdf).pdfFolder, "/tmp/pages");
}
}  // namespace
}  // namespace qv
