#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class Printer;

// The values of a label layout, element 1..60 (element 0 unused), in twips
// from the label's top left corner; 0 = the item is not printed.
using LabelLayoutValues = std::array<int16_t, 61>;

// What one label shows: the detail panel of its record.
struct LabelContent {
    int32_t record = 0;
    QString monthKey;
    std::array<QString, 7> titles;  // code, material, technician, liquor ratio, fabric weight, total bath, date
    QString price;
    std::array<QString, 6> header;  // code, material, technician, liquor ratio, fabric weight, total bath
    QString date;
    struct Line {
        QString code, unit, kind, bottle, longName, solutionGrams;
        double amount = 0, secondAmount = 0;
    };
    std::array<Line, 15> lines;
};

// An amount as a label prints it ("###0.0###").
QString amountText(double value);

// One label as it is drawn: its font size and each text where it stands on
// the sheet (twips, the text's top left).
struct LabelDrawing {
    struct Text {
        double x = 0, y = 0;
        QString text;
        // An amount of an amount column: placed by its decimal point, which
        // stands where the fifth character of a field of four digits before
        // the point would stand, x being the field's left edge.
        bool onPoint = false;
    };
    int fontSize = 6;
    std::vector<Text> texts;
};

// Where a text of a drawing starts, `width` measuring a text in the font it
// is drawn in. The points of one column line up in any font, proportional
// or not; an amount of 10000 or more starts at the column's edge and keeps
// its leading digits, its point further right.
double drawnLeft(const LabelDrawing::Text& text, const std::function<double(const QString&)>& width);

// The label with its origin at (x, y), from the layout values read at draw time.
LabelDrawing labelDrawing(const LabelLayoutValues& layout, const LabelContent& label, int16_t bottleColumnX, double x,
                          double y);
// Draws one label with its origin at (x, y).
void ppkkkk(Printer& printer, const LabelLayoutValues& layout, const LabelContent& label, int16_t bottleColumnX,
            double x, double y);

// Record range settled for a month of `count` records: last not below first,
// at most 100 labels, both within the month.
void settleLabelRange(int32_t& first, int32_t& last, int32_t count);

// Places the labels of the records in rows and columns from (300, 300):
// a preview stops when the first page is full, a print run goes on to new
// pages (none left blank at the end) and ends the document. `load` gives a
// record's label, `preview` receives each label drawn; returns the number of
// labels drawn.
int labelSheet(Printer* printer, const LabelLayoutValues& layout, const std::vector<int32_t>& records,
               const std::function<LabelContent(int32_t)>& load, int16_t bottleColumnX, bool print,
               const std::function<void(const LabelDrawing&)>& preview = {});

}  // namespace qv
