/*
 * Edits the label layouts, and previews or prints label sheets. The Text2 boxes hold the working
 * layout: lisepp moves it between them and the layout file, and PUTPP draws from the boxes, so
 * unsaved changes already show in a preview. For each label, panelLabel shows the record through
 * PRINTS2 and reads the captions back. labelSheet then places the texts, either on the printer or
 * into preview_, which the paint handler of Picture1 draws. Leaving, entering and stepping through
 * the boxes is handled here too.
 */
#include "reports/pp88.h"

#include "platform/Values.h"
#include "platform/forms/KeyCodes.h"
#include "platform/printing/Printer.h"
#include "reports/BottleChoiceCache.h"
#include "reports/PrintLayout.h"
#include "store/LabelLayoutFile.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

// The layout panel lies right of the bottle selector, reached by enlarging the window.
constexpr int kPanelX = 18900, kPanelY = 540, kRowPitch = 360;
constexpr int kTitleWidth = 1500, kBoxWidth = 700, kBoxHeight = 330;
// Boxes 700 wide at steps of 760 leave a gap of 60.
constexpr int kColumns[] = {kPanelX + 1560, kPanelX + 2320, kPanelX + 3080, kPanelX + 3840};
// The second group of rows: heading, then its boxes.
constexpr int kRightTitle = kPanelX + 3080, kRightBoxes[] = {kPanelX + 4540, kPanelX + 5300};

constexpr int kLayouts = 8;
// PUTPP reaches both records by adding 0 or 1 to the first, so the two numbers have to stay
// consecutive.
constexpr int kStockLengthRecord = 63, kStockWidthRecord = 64;
// A size below the smallest counts as not set, and a larger one is cut to 30000, which still fits
// a 16-bit integer.
constexpr double kLargestStock = 30000, kSmallestStock = 10;
// The preview: where it stands when shown, and its colour.
constexpr int kPreviewLeft = 10, kPreviewTop = 10, kPreviewWidth = 11400, kPreviewHeight = 88000;
const Colour kPreviewBack = rgb(220, 220, 220);
const char* const kPreviewFont = "DejaVu Sans";

ControlSpec heading(int x, int y, const QString& caption, int width = kTitleWidth) {
    return ControlSpec::at(x, y, width, 300).withCaption(caption).withFore(15).withBack(0);
}
ControlSpec boxAt(int x, int y) { return ControlSpec::at(x, y, kBoxWidth, kBoxHeight); }

// A row of the panel: a heading and up to two boxes.
struct PanelRow {
    int heading;
    const char* caption;
    // Text2 indexes; -1 leaves that place without a box.
    int boxes[2];
};

}  // namespace

// ---- design ----------------------------------------------------------------

void pp88::designLabelPanel() {
    // Caption and layout number are both index + 1, so the eight buttons stand for layouts 1 to 8.
    Label10.createRange(0, kLayouts - 1, [](int i) {
        return heading(kPanelX + i * 500, kPanelY, QString::number(i + 1), 460).aligned(Alignment::Center);
    });
    int y = kPanelY + 400;
    Label1.create(34, heading(kColumns[0], y, QStringLiteral("X"), kBoxWidth).aligned(Alignment::Center));
    Label1.create(35, heading(kColumns[1], y, QStringLiteral("Y"), kBoxWidth).aligned(Alignment::Center));
    // The seven header items: X and Y of the value, X and Y of its title.
    const char* items[] = {"Recipe code", "Material", "Technician", "Liquor ratio", "Fabric g", "Total bath", "Date"};
    for (int k = 0; k < 7; ++k) {
        y += kRowPitch;
        Label1.create(27 + k, heading(kPanelX, y, QString::fromLatin1(items[k])));
        // The value position uses boxes 0 to 13 and the title position 25 to 38: for k = 2 these
        // are 4 and 5, then 29 and 30. Saved layouts are matched to boxes by these indexes, so
        // they must not be renumbered.
        Text2.create(2 * k, boxAt(kColumns[0], y));
        Text2.create(2 * k + 1, boxAt(kColumns[1], y));
        Text2.create(25 + 2 * k, boxAt(kColumns[2], y));
        Text2.create(26 + 2 * k, boxAt(kColumns[3], y));
    }
    y += kRowPitch;
    Label1.create(53, heading(kPanelX, y, QStringLiteral("No.")));
    Text2.create(39, boxAt(kColumns[0], y));
    Text2.create(40, boxAt(kColumns[1], y));
    // The ingredient lines and the sheet.
    const PanelRow left[] = {{36, "Code X / line Y", {14, 15}}, {37, "Amount X", {16, -1}}, {47, "Amount X2", {41, -1}},
                             {38, "Unit X", {17, -1}},          {39, "Kind X", {18, -1}},   {49, "Bottle", {45, -1}},
                             {61, "Name", {52, -1}},            {62, "g", {53, -1}}};
    const PanelRow right[] = {{40, "Line spacing", {19, -1}}, {52, "X2", {46, 47}},           {41, "X pitch", {20, -1}},
                              {42, "Y pitch", {21, -1}},      {43, "Font size", {22, -1}},    {44, "Labels per row", {23, -1}},
                              {45, "Rows per page", {24, -1}}, {55, "dat", {42, 49}}};
    // y is 3820 after the "No." row, so this block starts at 4300.
    const int top = y + kRowPitch + 120;
    // The loop is bounded by left but reads right as well; both tables need the same number of
    // rows, eight now.
    for (size_t r = 0; r < std::size(left); ++r) {
        const int rowY = top + int(r) * kRowPitch;
        Label1.create(left[r].heading, heading(kPanelX, rowY, QString::fromLatin1(left[r].caption)));
        Label1.create(right[r].heading, heading(kRightTitle, rowY, QString::fromLatin1(right[r].caption), 1400));
        for (int b = 0; b < 2; ++b) {
            if (left[r].boxes[b] >= 0) Text2.create(left[r].boxes[b], boxAt(kColumns[b], rowY));
            if (right[r].boxes[b] >= 0) Text2.create(right[r].boxes[b], boxAt(kRightBoxes[b], rowY));
        }
    }
    // Kept at one twip square while hidden; PUTPP enlarges it and shrinks it again.
    Picture1.create(0, ControlSpec::at(1, 1, 1, 1).withBack(kPreviewBack));
}

void pp88::connectLabelPanel() {
    Label10.onClick([this](int i) { Label10_Click(i); });
    Picture1.onClick([this](int) { Picture1_Click(); });
    // Draws preview_ afresh on each paint, so code that changes the list has to refresh the
    // picture afterwards.
    Picture1.onPaint([this](int, QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        for (const LabelDrawing& d : preview_) {
            QFont font(QString::fromLatin1(kPreviewFont));
            font.setPixelSize(d.fontSize * 20);  // points in twips
            p.setFont(font);
            const QFontMetricsF metrics(font);
            const auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
            // t.y is the top of the text, while drawText at a point expects the baseline; adding
            // the ascent converts one to the other. The width function lets drawnLeft work with
            // the font actually used.
            for (const LabelDrawing::Text& t : d.texts) p.drawText(QPointF(drawnLeft(t, width), t.y + metrics.ascent()), t.text);
        }
    });
}

// ---- layouts ---------------------------------------------------------------

void pp88::Label10_Click(int index) {
    if (!Label10.contains(index)) return;
    Label10.forEach([](Label& l) { l.setBackColor(0); });
    Label10[index].setBackColor(rgb(255, 0, 0));
    // Must be set before lisepp(1), which loads the layout with this number.
    layoutNumber = int16_t(index + 1);
    lisepp(1);
}

// Position i in the result is the text of box i; indexes without a box stay empty.
LayoutBoxes pp88::boxTexts() const {
    LayoutBoxes b;
    for (int i = 0; i < int(b.size()); ++i)
        if (const TextBox* t = Text2.get(i)) b[size_t(i)] = t->text();
    return b;
}

// Boxes not in the list go back to the default colour, so an empty list removes earlier marks.
void pp88::markLayoutBoxes(const std::vector<int>& bad) {
    Text2.forEach([&](TextBox& t) {
        t.setBackColor(std::find(bad.begin(), bad.end(), t.index()) != bad.end() ? Colour(12) : Colour());
    });
}

// With s = 1 reads the chosen layout into the boxes; with another value saves the boxes to it.
// Without a layout number from 1 to 8 it does nothing.
void pp88::lisepp(int16_t s) {
    if (layoutNumber < 1 || layoutNumber > kLayouts) return;
    LabelLayoutFile& file = store.labelLayout;
    int16_t rec = layoutNumber;
    try {
        if (s == 1) {
            // Save stays off until the layout is read: it would write another one's hidden values.
            Command1[8].setEnabled(false);
            file.accessLabelLayoutFile(1, rec, LabelLayoutFile::kFileName);
            loadedLayout_ = file.labelLayout;
            // Starting from the present texts keeps the boxes that layoutToBoxes does not write as
            // they are.
            LayoutBoxes boxes = boxTexts();
            layoutToBoxes(loadedLayout_, boxes);
            for (int i = 0; i < int(boxes.size()); ++i)
                if (TextBox* t = Text2.get(i)) t->setText(boxes[size_t(i)]);
            markLayoutBoxes({});
            Command1[8].setEnabled(true);
            return;
        }
        // Starts from the record as loaded, so that fields no box shows are written back
        // unchanged.
        LabelLayoutRecord next = loadedLayout_;
        const std::vector<int> bad = boxesToLayout(boxTexts(), next);
        markLayoutBoxes(bad);
        // One bad box stops the whole save, and the file is left as it was.
        if (!bad.empty()) {
            report(text(kLayoutRefused));
            return;
        }
        file.labelLayout = next;
        file.accessLabelLayoutFile(2, rec, LabelLayoutFile::kFileName);
        // Reached only when the write did not throw. After a failure the loaded copy stays as it
        // was and Save remains enabled for another try.
        loadedLayout_ = next;
        Command1[8].setEnabled(false);
    } catch (const std::exception& e) {
        report(text(kLayoutFileFailed).arg(QString::fromLocal8Bit(e.what())));
    }
}

// ---- box editing -----------------------------------------------------------

void pp88::boxGotFocus(int index) {
    SetupScreen::boxGotFocus(index);
    // The box is emptied for typing. Leaving it blank brings the old text back in boxLostFocus,
    // which is why a lone 0 is the way to clear one.
    emptyBox(index);
}

// Enter moves through the boxes; other keys go to the base class.
void pp88::boxKeyPress(int index, int& key) {
    if (key != key::Enter) {
        SetupScreen::boxKeyPress(index, key);
        return;
    }
    box(index).setSelLength(1);
    // The end of the record range is the last entry before printing, so Enter here enables both
    // buttons and moves on to Preview.
    if (index == 44) {
        Command1[6].setEnabled(true);
        Command1[7].setEnabled(true);
        Command1[6].setFocus();
        return;
    }
    // Enter goes from 43 to 44 and from 46 to 47, then back to 45. From 45, 48 and above the
    // result is -1, no box is found and the focus stays put.
    const int next = index <= 43 || index == 46 ? index + 1 : index == 47 ? 45 : -1;
    if (TextBox* b = Text2.get(next)) b->setFocus();
}

void pp88::boxLostFocus(int index) {
    TextBox* b = Text2.get(index);
    if (!b) return;
    Command1[7].setEnabled(true);
    const QString t = trimBlanks(b->text());
    if (t.isEmpty())
        restoreOldText(index);
    else if (t == QLatin1String("0"))
        emptyBox(index);
    // The text is read again because the step above may have restored or emptied it. A size of 24
    // is kept, 24.5 is cleared.
    if (index == 48) {
        const QString size = trimBlanks(b->text());
        if (size.size() > 5 || valueOf(size) > 24) emptyBox(index);
    }
    // Comes last so that the base class sees the text as finally settled.
    SetupScreen::boxLostFocus(index);
}

// ---- label sheets ----------------------------------------------------------

void pp88::Picture1_Click() { PUTPP(1); }

// Showing the record is part of the method: the detail panel changes to record r, and the amounts
// follow the panel's current mode, grams when detailMode is 1. The caller supplies the choice
// cache, so it is shared between labels.
LabelContent pp88::panelLabel(int32_t r, BottleChoiceCache& choice, bool grams) {
    PRINTS2(r);
    LabelContent l;
    l.record = r;
    l.monthKey = Label1[46].caption();
    for (int k = 0; k < 7; ++k) l.titles[size_t(k)] = Label1[27 + k].caption();
    l.price = Label1[13].caption();
    // Takes captions 1, 3, 5, 7, 9 and 11; the price at 13 is fetched separately above.
    for (int k = 0; k < 6; ++k) l.header[size_t(k)] = Label1[1 + 2 * k].caption();
    auto part = [&](int i) { return trimBlanks(Label1[i].caption()); };
    // Joins the five date labels as year\month\day hour:minute.
    l.date = part(15) + QLatin1Char('\\') + part(16) + QLatin1Char('\\') + part(17) + QLatin1Char(' ') + part(18) +
             QLatin1Char(':') + part(19);
    const float weight = float(valueOf(Label1[9].caption())), bath = float(valueOf(Label1[11].caption()));
    for (int i = 0; i < 15; ++i) {
        LabelContent::Line& line = l.lines[size_t(i)];
        line.code = Label3[i].caption();
        line.amount = valueOf(Label4[i].caption());
        line.secondAmount = valueOf(Label9[i].caption());
        line.unit = Label5[i].caption();
        line.kind = Label6[i].caption();
        line.bottle = Label16[i].caption();
        line.longName = lineMaterialNames[size_t(i)];
        const QString code = trimBlanks(line.code);
        // The grams are worked out only on request, and only for lines with a code and a positive
        // amount. They come from the second amount, the Label9 caption, not from the one tested
        // here.
        if (grams && !code.isEmpty() && line.amount > 0)
            line.solutionGrams =
                pictureText(choice.choose(recordBytes(code), float(line.secondAmount), weight, bath).grams, "###0.0#");
    }
    return l;
}

// With s = 1 hides the preview; otherwise shows it and draws or prints the chosen records. Returns
// true only when a print job ran through without a reported failure.
bool pp88::PUTPP(int16_t s) {
    // Emptied before the refresh, so old labels are not painted while the new ones are being
    // prepared.
    preview_.clear();
    PictureBox& pictureBox = Picture1[0];
    pictureBox.setBackColor(kPreviewBack);
    pictureBox.refresh();
    if (s == 1) {
        previewShown = 0;
        pictureBox.setGeometry(1, 1, 1, 1);
        return false;
    }
    previewShown = 1;
    pictureBox.setGeometry(kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
    pictureBox.raise();  // over the whole browser: a click anywhere on it hides it
    try {
        // The label stock, in tenths of a millimetre.
        int16_t stock[2] = {};
        for (int i = 0; i < 2; ++i) {
            double v = store.settings.readValue(settings::kPrintLayoutFile, int16_t(kStockLengthRecord + i), 7);
            // 5 or a NaN becomes 0, and 40000 is later cut to 30000. A value of exactly 10 passes
            // here but fails the test below, so the paper size is left alone.
            if (!std::isfinite(v) || v < kSmallestStock) v = 0;
            stock[i] = toInt16(std::min(v, kLargestStock));
        }
        // Starts as true so that printing is not barred when no stock size is set.
        bool stockTaken = true;
        if (stock[0] > kSmallestStock && stock[1] > kSmallestStock) stockTaken = hooks_.setPrinterPaper(1, stock[0], stock[1]);

        const LabelLayoutValues layout = layoutFromBoxes(boxTexts());
        const double bottleX = valueOf(Text2[45].text());
        // Limited before the conversion to 16 bits; a value that is not finite becomes 0.
        const int16_t bottleColumnX = toInt16(std::isfinite(bottleX) ? std::clamp(bottleX, -32768.0, 32767.0) : 0.0);

        int32_t first = wholeValue(Text2[43].text()), last = wholeValue(Text2[44].text());
        // Adjusts both ends in place against the month's record count; the boxes then show the
        // range really used.
        settleLabelRange(first, last, countOfMonth());
        Text2[43].setText(pictureText(first, "####0"));
        Text2[44].setText(pictureText(last, "####0"));
        // The limit keeps a wrong caption from reading past the slots. Entry 0 of multiSelection
        // is passed over: n = 3 takes entries 1 to 3.
        const int n = std::clamp(wholeValue(Label1[51].caption()), 0, kMultiSlots);
        std::vector<int32_t> records;
        // Picked records take precedence, and the range is used only when none are picked.
        if (n >= 1)
            records.assign(multiSelection.begin() + 1, multiSelection.begin() + 1 + n);
        else if (first > 0)
            for (int32_t r = first; r <= last; ++r) records.push_back(r);
        // With nothing to draw, the empty preview stays open until it is clicked.
        if (records.empty()) return false;

        std::unique_ptr<Printer> printer;
        if (labelPrintFlag == 1) {
            // Labels on a sheet of another size would be lost: the preview only.
            if (!stockTaken)
                report(text(kStockRefused).arg(stock[0]).arg(stock[1]));
            else
                printer = hooks_.openPrintJob(*this, QStringLiteral("labels"));
        }
        BottleChoiceCache choice = newChoice();
        const bool grams = layout[52] > 0;
        auto load = [&](int32_t r) { return panelLabel(r, choice, grams); };
        // Reached without a printer when only a preview was asked for, when the stock was refused
        // or when no job could be opened. In those cases the labels are collected in preview_ and
        // the refresh paints them.
        if (!printer) {
            labelSheet(nullptr, layout, records, load, bottleColumnX, false,
                       [this](const LabelDrawing& d) { preview_.push_back(d); });
            pictureBox.refresh();
            return false;
        }
        labelSheet(printer.get(), layout, records, load, bottleColumnX, true);
        // The printer is asked after the whole run. On a failure the preview stays up and the
        // caller gets false, so the labels do not count as printed.
        if (printer->failure() != PrintFailure::None) {
            report(text(kPrintFailed));
            return false;
        }
        PUTPP(1);
        return true;
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// ---- texts -----------------------------------------------------------------

QString pp88::printingFallbackText(int16_t n) {
    // The callers fill %1 and %2 through arg(), so a changed text must keep the same placeholders.
    // A number not listed gives an empty string.
    switch (n) {
    case kNoPrinter: return QStringLiteral("No printer is set up and no PDF folder is configured: not printed.");
    case kPrinterMissing: return QStringLiteral("The printer \"%1\" is not available: nothing was printed.");
    case kPdfFolderMissing: return QStringLiteral("The PDF folder \"%1\" cannot be made: nothing was printed.");
    case kJobNotStarted: return QStringLiteral("The print job could not be started: nothing was printed.");
    case kPrintFailed: return QStringLiteral("The printer reported a failure: the printout may be incomplete.");
    case kLayoutRefused: return QStringLiteral("Not saved: the marked boxes hold values beyond -32768..32767.");
    case kLayoutFileFailed: return QStringLiteral("The label layout file failed: %1");
    case kStockRefused: return QStringLiteral("Label stock %1 x %2 (0.1 mm) is refused: only the preview is drawn.");
    case kReportEmpty: return QStringLiteral("No record of the month in that range: the report is not printed.");
    case kReportUnreadable: return QStringLiteral("Records not read, printed as unreadable (record/month): %1");
    default: return QString();
    }
}

}  // namespace qv
