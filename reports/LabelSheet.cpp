/*
 * Turns layout values and label contents into positioned texts and sets the labels out in a grid
 * on pages. labelDrawing collects the texts of one label; ppkkkk prints that drawing, measuring
 * amounts in the printer's font, while the preview callback receives the drawing unmeasured.
 * labelSheet walks the records, loads the content of each label it draws and moves the origin
 * passed to both. No state is kept between calls.
 */
#include "reports/LabelSheet.h"

#include "platform/Values.h"
#include "platform/printing/Printer.h"

#include <algorithm>

namespace qv {

namespace {
constexpr double kOrigin = 300;
constexpr int kMaxLabels = 100;
}  // namespace

QString amountText(double value) { return QString::fromLatin1(formatPicture(value, "###0.0###")); }

double drawnLeft(const LabelDrawing::Text& t, const std::function<double(const QString&)>& width) {
    if (!t.onPoint) return t.x;
    const qsizetype point = t.text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t.text : t.text.left(point);
    // With digits 100 wide and x = 1000, "12.5" starts at 1000 + 400 - 200 = 1200. For "12345.0"
    // the sum gives 900, so max holds it at 1000.
    return std::max(t.x, t.x + width(QStringLiteral("0000")) - width(whole));
}

LabelDrawing labelDrawing(const LabelLayoutValues& e, const LabelContent& l, int16_t bottleColumnX, double x0,
                          double y0) {
    LabelDrawing d;
    d.fontSize = std::clamp<int>(e[23], 6, 36);
    auto item = [&](double x, double y, const QString& text) {
        if (x != 0 && y != 0) d.texts.push_back({x0 + x, y0 + y, text});
    };
    item(e[40], e[41], QStringLiteral("No. ") + l.monthKey.trimmed() + QString::fromLatin1(formatPicture(double(l.record), "#####0")));
    for (int k = 0; k < 7; ++k) item(e[26 + 2 * k], e[27 + 2 * k], l.titles[size_t(k)].trimmed());
    // The price has no layout element of its own: it stands 500 twips right of the third header
    // field, on the same line.
    item(double(e[5]) + 500, e[6], QStringLiteral("Price: ") + l.price.trimmed());
    for (int k = 0; k < 6; ++k) item(e[1 + 2 * k], e[2 + 2 * k], l.header[size_t(k)].trimmed());
    item(e[13], e[14], l.date);
    double y = e[16], offset = 0;
    for (int i = 1; i <= 15; ++i) {
        if (e[47] > 0 && e[48] > 0 && offset == 0 && i == e[48]) {
            y = e[16];
            offset = e[47];
        }
        const LabelContent::Line& line = l.lines[size_t(i - 1)];
        // A skipped line leaves no gap, since y advances only after a drawn one; the negated test
        // also drops a NaN amount.
        if (line.code.trimmed().isEmpty() || !(line.amount > 0)) continue;
        auto column = [&](double x, const QString& text, bool onPoint = false) {
            if (x > 0) d.texts.push_back({x0 + x + offset, y0 + y, text, onPoint});
        };
        column(e[15], line.code.trimmed());
        column(e[17], amountText(line.amount), true);
        column(e[42], amountText(line.secondAmount), true);
        column(e[18], line.unit.trimmed());
        column(e[19], line.kind.trimmed());
        column(bottleColumnX, line.bottle.trimmed());
        column(e[51], line.longName);
        column(e[52], line.solutionGrams);
        y += e[20];
    }
    return d;
}

void ppkkkk(Printer& p, const LabelLayoutValues& e, const LabelContent& l, int16_t bottleColumnX, double x0,
            double y0) {
    const LabelDrawing d = labelDrawing(e, l, bottleColumnX, x0, y0);
    // Must come before the loop, because drawnLeft measures with the printer's current font.
    p.setFontSize(d.fontSize);
    const auto width = [&p](const QString& text) { return p.textWidth(text); };
    for (const LabelDrawing::Text& t : d.texts) p.printAt(drawnLeft(t, width), t.y, t.text);
}

void settleLabelRange(int32_t& first, int32_t& last, int32_t count) {
    if (last < first) last = first;
    // The 64-bit difference cannot overflow. A range 5..250 becomes 5..104, and with 60 records
    // then 5..60.
    if (int64_t(last) - first > kMaxLabels - 1) last = first + kMaxLabels - 1;
    if (first > count) first = count;
    if (last > count) last = count;
    if (last < first) last = first;
}

int labelSheet(Printer* printer, const LabelLayoutValues& e, const std::vector<int32_t>& records,
               const std::function<LabelContent(int32_t)>& load, int16_t bottleColumnX, bool print,
               const std::function<void(const LabelDrawing&)>& preview) {
    const int perRow = std::clamp<int>(e[24], 1, 5);
    const int rows = std::max<int>(e[25], 1);
    double x = kOrigin, y = kOrigin;
    int column = 1, row = 1, drawn = 0;
    bool pageBreakDue = false;
    for (int32_t r : records) {
        if (drawn >= kMaxLabels) break;
        if (pageBreakDue && printer) printer->newPage();
        pageBreakDue = false;
        const LabelContent label = load(r);
        if (preview) preview(labelDrawing(e, label, bottleColumnX, x, y));
        if (print && printer) ppkkkk(*printer, e, label, bottleColumnX, x, y);
        ++drawn;
        // With 2 labels per row and 3 rows, record 7 is the first to open a new page.
        if (column < perRow) {
            x += e[21];
            ++column;
            continue;
        }
        x = kOrigin;
        column = 1;
        if (++row > rows) {
            if (!print) break;
            pageBreakDue = true;  // the next label starts the page: none left blank at the end
            y = kOrigin;
            row = 1;
        } else {
            y += e[22];
        }
    }
    if (print && printer) printer->endDoc();
    return drawn;
}

}  // namespace qv
