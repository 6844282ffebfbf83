/*
 * Lays out the label of one record as placed texts, for a preview and, when a printer is given,
 * for paper. PRINT5 goes through the header fields, the ingredient lines and the date, taking
 * positions, font sizes and colours from numbered layout values. Every text passes through
 * drawText, which adds it to the preview and, except in print mode 2, prints it at its place. Mode
 * 2 prints plain lines one after the other instead. colour_ and count_ carry over from field to
 * field, so the order of drawing matters.
 */
#include "reports/LabelRenderer.h"

#include "platform/Values.h"
#include "platform/printing/Printer.h"
#include "reports/AccuracyColour.h"
#include "reports/PrintLayout.h"
#include "store/DoseArithmetic.h"
#include "store/HistorySideRecords.h"
#include "store/IngredientDatabase.h"
#include "store/LineRecord.h"
#include "store/MachineTables.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Fields beyond these are left out.
constexpr int32_t kLargestFont = 80;
constexpr int32_t kPositionLimit = 30000;
constexpr int kHeaderGroups = 7;
// The printer prints every label in one size and in black.
constexpr double kPrinterFont = 9;
// Print mode 2 fills a label up with lines of this.
const QString kFillerLine(8, QLatin1Char(' '));

double numberOf(const QByteArray& field) {
    const double v = leadingValue(field);
    return std::isfinite(v) ? v : 0;
}

}  // namespace

const PreviewText* LabelPreview::find(const QString& t) const {
    // Gives the first match in drawing order. The pointer refers into texts and is valid only
    // until that list changes.
    for (const PreviewText& p : texts)
        if (p.text == t) return &p;
    return nullptr;
}

void LabelPreview::paint(QPainter& painter) const {
    QFont font(QStringLiteral("DejaVu Sans"));
    for (const PreviewText& p : texts) {
        // A font size the layout can hold but no screen can show is drawn at the largest that can.
        font.setPixelSize(int(std::clamp(p.fontSize, 1.0, 200.0) * 20));
        painter.setFont(font);
        painter.setPen(p.colour >= 0 && p.colour <= 15 ? Colour(p.colour).toQColor() : QColor(Qt::black));
        const QFontMetricsF fm(font);
        // The painter places text by its baseline, while y is the top of the text, hence the added
        // ascent.
        painter.drawText(QPointF(p.x, p.y + fm.ascent()), p.text);
    }
}

LabelRenderer::LabelRenderer(SettingsDatabase& settings, IngredientDatabase& ingredients, MachineTables& tables)
    : settings_(settings), ingredients_(ingredients), tables_(tables) {}

void LabelRenderer::drawText(const Input& in, LabelPreview& preview, Printer* printer, double x, double y, double font,
                             const QString& text) {
    // The preview entry leaves out the label and page offsets, which only move the label on paper.
    // It alone carries the font size and colour.
    preview.texts.push_back({x + in.xOffset, y + in.yOffset, font, colour_, text});
    if (printer && in.printMode != 2)
        printWithin(*printer, x + in.xOffset, y + double(in.labelYOffset) + double(in.pageYOffset) + in.yOffset, text);
}

void LabelRenderer::drawHeaderField(const Input& in, LabelPreview& preview, Printer* printer, int16_t base,
                                    double font, const QString& text) {
    // Returns before the colour is read, so an oversized field also leaves colour_ alone.
    if (font > kLargestFont) return;
    int32_t x = -999, y = -999;
    // A position of 30000 or more leaves the -999, which the test for x and y below then rejects.
    if (const int32_t v = printLayoutWhole(settings_, int16_t(base + 1)); v < kPositionLimit) x = v;
    if (const int32_t v = printLayoutWhole(settings_, int16_t(base + 2)); v < kPositionLimit) y = v;
    // A colour outside the palette leaves the one taken last.
    if (const int32_t c = printLayoutWhole(settings_, int16_t(base + 3)); c >= 0 && c < 15) colour_ = c;
    // A colour taken above stays in force even when the field is dropped here, and a later field
    // without a valid colour is drawn in it.
    if (x < 1 || y < 1) return;
    drawText(in, preview, printer, x, y, font, text);
    if (printer && in.printMode == 2) printer->print(text);
    ++count_;
}

// in.line must be set, and in.nominal as well unless realRecipeFlag is 1, as both are
// dereferenced. The preview is emptied first, so it holds one label at a time.
void LabelRenderer::PRINT5(const Input& in, LabelPreview& preview, Printer* printer) {
    const LineRecord& line = *in.line;
    if (printer) printer->setFontSize(kPrinterFont);
    count_ = 0;
    colour_ = 0;
    preview.clear();

    const QByteArray* header[kHeaderGroups] = {&line.code,        &line.material,  &line.technician, &line.liquorRatio,
                                               &line.totalBath,   &line.fabricWeight, &line.price};
    for (int g = 0; g < kHeaderGroups; ++g) {
        // Each header field owns four layout values: font, x, y and colour. The fifth field, with
        // g = 4, uses 17 to 20, and the seven fields together use 1 to 28. The order of the header
        // array is therefore part of the layout's numbering.
        const int16_t base = int16_t(4 * g + 1);
        const int32_t font = printLayoutWhole(settings_, base);
        const QString text = lineFieldText(tables_.recordText, *header[g]);
        if (!text.isEmpty() && font >= 1) drawHeaderField(in, preview, printer, base, font, text);
    }

    const int32_t spacing = printLayoutWhole(settings_, 29), lineFont = printLayoutWhole(settings_, 30);
    const int32_t lineColour = printLayoutWhole(settings_, 31);
    // Held in 64 bits because a spacing of any 32-bit size is added once per line.
    int64_t y = printLayoutWhole(settings_, 32);
    int32_t col[4];
    for (int c = 0; c < 4; ++c) col[c] = printLayoutWhole(settings_, int16_t(33 + c));
    const int32_t dateX = printLayoutWhole(settings_, 37);
    const int32_t gramsX = printLayoutWhole(settings_, 61), nameX = printLayoutWhole(settings_, 62);
    const float weight = float(numberOf(line.fabricWeight)), bath = float(numberOf(line.totalBath));

    for (int i = 0; i < LineRecord::kLines; ++i) {
        const double recorded = lineAmount(line, i);
        // Leaves before y is advanced, so a line without a recorded amount makes no gap. The
        // recorded amount decides this even when the nominal one is printed.
        if (!(recorded > 0)) continue;
        const size_t k = size_t(i);
        const QString codeText = lineFieldText(tables_.recordText, line.ingredientCodes[k]);
        const double amount = in.realRecipeFlag == 1 ? recorded : double(finiteOrZero(in.nominal->amounts[k]));
        const QString amountText = pictureText(amount, "###0.0####");
        const QString unitText = lineUnitText(line, i);
        const QString kindText = lineFieldText(tables_.recordText, line.kinds.mid(qsizetype(i), 1));
        // The ingredient of this line only: one the database does not know
        // has no grams and no long name, whatever was looked up before.
        int16_t found = 0, error = 0;
        QByteArray name = line.ingredientCodes[k].trimmed();
        float conc = 0;
        ingredients_.accessIngredientFile(7, found, name, conc, error);
        const bool known = !name.isEmpty() && error == 0 && found > 0;
        QString gramsText, nameText;
        if (known && gramsX >= 1) {
            // A fresh copy for each line keeps weight unchanged for the next one, whatever the
            // call does with its argument. The grams follow from the recorded amount, also when
            // the label shows the nominal one.
            float w = weight, concOut = 0, grams = 0;
            QByteArray kind, unit, unitRaw;
            int16_t bottle = 0;
            chooseBottleAndAmount(ingredients_, tables_, name, float(recorded), w, bath, kind, unit, unitRaw, bottle,
                                  concOut, grams);
            if (std::isfinite(grams)) gramsText = pictureText(double(grams), "###0.0#");
        }
        // ingredientBuffer belongs to the last lookup, so it is read only when this line's own
        // lookup succeeded.
        if (known && nameX > 0) nameText = lineFieldText(tables_.recordText, ingredients_.ingredientBuffer.longName());

        // A row above the label is not drawn but still takes its space: with a start of 0 and a
        // spacing of 300, the first row is missing and the second stands at 300.
        if (y >= 1) {
            colour_ = lineColour;
            const double yy = double(y);
            drawText(in, preview, printer, col[0], yy, lineFont, codeText);
            drawText(in, preview, printer, col[1], yy, lineFont, amountText);
            drawText(in, preview, printer, col[2], yy, lineFont, unitText);
            drawText(in, preview, printer, col[3], yy, lineFont, kindText);
            if (gramsX > 0 && !gramsText.isEmpty()) drawText(in, preview, printer, gramsX, yy, lineFont, gramsText);
            if (nameX > 0 && !nameText.isEmpty()) drawText(in, preview, printer, nameX, yy, lineFont, nameText);
            // Mode 2 prints only these four columns; grams and long name then appear in the
            // preview alone.
            if (printer && in.printMode == 2)
                printer->print(codeText + QStringLiteral("  ") + amountText + QStringLiteral("  ") + unitText +
                               QStringLiteral("  ") + kindText);
            ++count_;
        }
        y += spacing;
    }

    if (dateX > 0) {
        colour_ = 0;
        // By now y is one spacing below the last ingredient line, so the date follows the list
        // whatever its length.
        if (y >= 1) {
            drawText(in, preview, printer, dateX, double(y), lineFont, lineDateText(tables_.recordText, line));
            if (printer && in.printMode == 2) printer->print(lineDateText(tables_.recordText, line));
            ++count_;
        }
    }

    // In mode 2 count_ equals the lines printed, as each header field, row and date is one line.
    // With 10 printed and 12 per label, two filler lines follow; a label that is already full gets
    // none.
    if (printer && in.printMode == 2)
        for (int n = count_; n < in.linesPerLabel; ++n) printer->print(kFillerLine);
}

}  // namespace qv
