/*
 * Turns drawing calls measured in twips into a print job, either on a printer or as a numbered PDF
 * file. begin() picks the target, builds the QPrinter and opens a QPainter on it; that painter is
 * the mark of an open job, and without it the drawing calls only move the current position.
 * endDoc() drops the painter but keeps the printer, so text can still be measured afterwards.
 */
#include "platform/printing/Printer.h"

#include "platform/Config.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace qv {

namespace {
constexpr double kTwipsPerInch = 1440.0;
// Latin text in the Latin font; Qt falls back to the CJK font for Chinese captions.
const char* const kDefaultFont = "DejaVu Sans";
// The largest sheet a printer is asked for: 2 m.
constexpr int kLargestTenthMm = 20000;
}  // namespace

PrinterTarget printerTargetFrom(const Config& config, const QString& pdfFolderOption) {
    PrinterTarget t;
    t.printerName = config.value("printing/printer").toString().trimmed();
    t.pdfFolder = pdfFolderOption.isEmpty() ? config.value("printing/pdfFolder").toString().trimmed() : pdfFolderOption;
    return t;
}

QPageLayout PaperSetup::pageLayout() const {
    const auto orient = orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (!custom) return QPageLayout(QPageSize(QPageSize::A4), orient, QMarginsF());
    // The paper's own width and length; the orientation turns the sheet.
    const QPageSize size(QSizeF(widthTenthMm / 10.0, lengthTenthMm / 10.0), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    return QPageLayout(size, orient, QMarginsF(), QPageLayout::Millimeter);
}

bool setPrinterPaper(PaperSetup& setup, int32_t orientation, int16_t paperLength, int16_t paperWidth) {
    if (paperLength <= 0 || paperWidth <= 0 || paperLength > kLargestTenthMm || paperWidth > kLargestTenthMm)
        return false;
    setup.custom = true;
    // An orientation other than 2 counts as portrait; it is not refused.
    setup.orientation = orientation == 2 ? 2 : 1;
    setup.lengthTenthMm = paperLength;
    setup.widthTenthMm = paperWidth;
    return true;
}

Printer::Printer(const PrinterTarget& target, const PaperSetup& paper, const QString& documentName)
    : target_(target), paper_(paper), documentName_(documentName) {
    font_ = QFont(kDefaultFont);
    font_.setPointSizeF(9);
}

Printer::~Printer() {
    // A job dropped without endDoc() is finished here, not cancelled, and its result is lost.
    if (painter_) painter_->end();
}

bool Printer::begin() {
    if (painter_) return true;
    if (target_.pdfFolder.isEmpty()) {
        const QPrinterInfo info = target_.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                                : QPrinterInfo::printerInfo(target_.printerName);
        if (info.isNull()) {
            failure_ = target_.printerName.isEmpty() ? PrintFailure::NoPrinter : PrintFailure::PrinterMissing;
            error_ = target_.printerName.isEmpty()
                         ? QStringLiteral("No printer is set up on this machine and no PDF folder is configured.")
                         : QStringLiteral("The printer \"%1\" is not available.").arg(target_.printerName);
            return false;
        }
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    } else {
        QDir dir(target_.pdfFolder);
        if (!dir.mkpath(".")) {
            failure_ = PrintFailure::PdfFolder;
            error_ = QStringLiteral("The PDF folder \"%1\" cannot be created.").arg(target_.pdfFolder);
            return false;
        }
        QString base = documentName_;
        // Path separators and blanks become underscores, so "Batch 12/3" gives
        // Batch_12_3-0001.pdf. Percent signs go too, which the second arg() below could otherwise
        // take for a place marker.
        base.replace(QRegularExpression("[^A-Za-z0-9_-]"), "_");
        // Takes the first free number, so an existing PDF is kept. Four digits are only the
        // minimum width; 10000 simply grows longer.
        for (int n = 1;; ++n) {
            const QString path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(base).arg(n, 4, 10, QChar('0')));
            if (!QFileInfo::exists(path)) {
                outputFile_ = path;
                break;
            }
        }
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(outputFile_);
    }
    printer_->setDocName(documentName_);
    // Full page and the zero margins of pageLayout() put the origin at the corner of the paper,
    // from which the twips are counted.
    printer_->setFullPage(true);
    printer_->setPageLayout(paper_.pageLayout());
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        // Without this reset isOpen() would report a job, and a later begin() would return true
        // without starting one.
        painter_.reset();
        failure_ = PrintFailure::NotStarted;
        error_ = QStringLiteral("The print job could not be started.");
        return false;
    }
    painter_->setPen(Qt::black);
    painter_->setBrush(Qt::NoBrush);
    // Font choices made before the job opened are held in font_ and reach the painter here.
    applyFont();
    return true;
}

// Needs printer_, so callers check painter_ first, which is made only after it. At 1200 dots per
// inch, 720 twips become 600 dots.
double Printer::toDevice(double twips) const { return twips * printer_->resolution() / kTwipsPerInch; }

void Printer::applyFont() {
    // Binding the font to the printer makes its point size count in the printer's resolution, not
    // the screen's.
    if (painter_) painter_->setFont(QFont(font_, printer_.get()));
}

void Printer::setFontName(const QString& name) {
    font_.setFamily(name);
    applyFont();
}
void Printer::setFontSize(double points) {
    // A size out of range is ignored and the previous one stays.
    if (points > 0 && points < 1000) font_.setPointSizeF(points);
    applyFont();
}
void Printer::setBold(bool bold) {
    font_.setBold(bold);
    applyFont();
}

double Printer::textHeight() const {
    // With no printer to measure on, the height is estimated at 20 twips per point and 1.2 for
    // line spacing: 9 points give 216 twips.
    if (!printer_) return font_.pointSizeF() * 20 * 1.2;
    return QFontMetricsF(QFont(font_, printer_.get()), printer_.get()).height() * kTwipsPerInch / printer_->resolution();
}

double Printer::textWidth(const QString& text) const {
    // There is no estimate for widths, so text to be centred or right-aligned must be measured
    // after begin().
    if (!printer_) return 0;
    return QFontMetricsF(QFont(font_, printer_.get()), printer_.get()).horizontalAdvance(text) * kTwipsPerInch /
           printer_->resolution();
}

void Printer::printAt(double x, double y, const QString& text) {
    currentX = x;
    currentY = y;
    print(text);
}

void Printer::print(const QString& text) {
    if (painter_) {
        const QFontMetricsF fm(painter_->font(), printer_.get());
        // drawText() places the baseline; adding the ascent puts the top of the text at currentY.
        painter_->drawText(QPointF(toDevice(currentX), toDevice(currentY) + fm.ascent()), text);
    }
    currentX = 0;
    currentY += textHeight();
}

void Printer::line(double x1, double y1, double x2, double y2) {
    if (painter_) painter_->drawLine(QPointF(toDevice(x1), toDevice(y1)), QPointF(toDevice(x2), toDevice(y2)));
    currentX = x2;
    currentY = y2;
}

void Printer::newPage() {
    if (painter_) printer_->newPage();
    currentX = 0;
    currentY = 0;
}

bool Printer::endDoc() {
    // False here leaves failure_ untouched, so it can also mean that no job was open.
    if (!painter_) return false;
    const bool ok = painter_->end();
    painter_.reset();
    if (!ok) {
        failure_ = PrintFailure::Failed;
        error_ = QStringLiteral("The printer reported a failure.");
    }
    return ok;
}

// The size comes from the paper set-up and needs no open job. Points are whole numbers here: A4 is
// 595 points wide, so 11900 twips.
double Printer::pageWidth() const { return paper_.pageLayout().fullRectPoints().width() * 20.0; }
double Printer::pageHeight() const { return paper_.pageLayout().fullRectPoints().height() * 20.0; }

}  // namespace qv
