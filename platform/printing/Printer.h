#pragma once

#include <QFont>
#include <QPageLayout>
#include <QString>
#include <cstdint>
#include <memory>

class QPainter;
class QPrinter;

namespace qv {

class Config;

// Where print jobs go: the system's default printer, a printer named in the
// configuration, or PDF files in a folder (a machine without a printer, tests).
struct PrinterTarget {
    QString printerName;  // empty: the system's default printer
    QString pdfFolder;    // not empty: every job becomes a PDF file here
};

// The configuration keys "printing/printer" and "printing/pdfFolder"; a PDF
// folder given on the command line wins over both.
PrinterTarget printerTargetFrom(const Config& config, const QString& pdfFolderOption = QString());

// The program's own paper set-up, kept for every later job of the program.
// The system's stored printer settings are never rewritten.
struct PaperSetup {
    bool custom = false;
    int orientation = 1;           // 1 portrait, 2 landscape
    int16_t lengthTenthMm = 0;     // custom paper length and width, tenths of a millimetre
    int16_t widthTenthMm = 0;
    QPageLayout pageLayout() const;  // A4 portrait when not custom
};

// Sets orientation and custom paper size on the program's set-up. False when
// the size is refused (not positive or larger than a sheet can be); the
// set-up is then left as it was.
bool setPrinterPaper(PaperSetup& setup, int32_t orientation, int16_t paperLength, int16_t paperWidth);

// Why a job did not open or did not finish; the screens tell the operator
// in their own words.
enum class PrintFailure { None, NoPrinter, PrinterMissing, PdfFolder, NotStarted, Failed };

// One print job: fonts by name and size, bold, a current position in twips
// (1440 per inch, from the top left corner of the paper), texts, lines, pages.
class Printer {
public:
    Printer(const PrinterTarget& target, const PaperSetup& paper, const QString& documentName);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Opens the job; false with `error()` set when there is no printer to print on.
    bool begin();
    bool isOpen() const { return painter_ != nullptr; }
    QString error() const { return error_; }
    PrintFailure failure() const { return failure_; }
    // The printer named, or the PDF folder, for the operator's message.
    QString targetName() const { return target_.pdfFolder.isEmpty() ? target_.printerName : target_.pdfFolder; }
    QString outputFile() const { return outputFile_; }

    void setFontName(const QString& name);
    void setFontSize(double points);
    void setBold(bool bold);
    double fontSize() const { return font_.pointSizeF(); }

    double currentX = 0;  // twips
    double currentY = 0;

    // Prints the text with its top left at the current position, then moves
    // to the start of the next line (X = 0, Y one text height lower).
    void print(const QString& text);
    void printAt(double x, double y, const QString& text);
    double textHeight() const;  // twips
    double textWidth(const QString& text) const;
    void line(double x1, double y1, double x2, double y2);
    void newPage();
    // Ends the document; false when the printer reported a failure.
    bool endDoc();

    double pageWidth() const;  // twips
    double pageHeight() const;

private:
    double toDevice(double twips) const;
    void applyFont();

    PrinterTarget target_;
    PaperSetup paper_;
    QString documentName_;
    QString error_, outputFile_;
    PrintFailure failure_ = PrintFailure::None;
    QFont font_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
};

}  // namespace qv
