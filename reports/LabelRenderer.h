#pragma once

#include "platform/forms/Colour.h"

#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

namespace qv {

class IngredientDatabase;
class Printer;
class SettingsDatabase;
struct LineRecord;
struct MachineTables;
struct NominalAmountsRecord;

// One text of a preview, at its position in twips.
struct PreviewText {
    double x = 0, y = 0;
    double fontSize = 9;  // points
    int colour = 0;       // palette number
    QString text;
};

// What a preview box shows: its background and its texts.
struct LabelPreview {
    Colour back = Colour::rgb(255, 255, 255);
    std::vector<PreviewText> texts;

    void clear(Colour background = Colour::rgb(255, 255, 255)) {
        back = background;
        texts.clear();
    }
    // The first text that reads `t`; nullptr when none.
    const PreviewText* find(const QString& t) const;
    // Draws the texts on a painter in twips.
    void paint(QPainter& painter) const;
};

// The label of one line record, laid out by settings file 80 (read afresh
// at every call): the seven header fields, the ingredient lines with their
// solution grams and long names, the date. It is always drawn into the
// preview at the layout's fonts and colours; given a printer it is also
// printed, in black at 9 points: in print mode 1 every item at its position
// (moved down by the batch's label and page offsets), in print mode 2 as a
// column of lines filled up to the lines per label.
class LabelRenderer {
public:
    struct Input {
        const LineRecord* line = nullptr;
        const NominalAmountsRecord* nominal = nullptr;
        int16_t realRecipeFlag = 1;  // 1 the record's amounts, 0 the nominal ones
        int32_t xOffset = 0, yOffset = 0;
        int32_t linesPerLabel = 0;   // print mode 2
        int16_t printMode = 1;
        int32_t labelYOffset = 0, pageYOffset = 0;  // the printer only
    };

    LabelRenderer(SettingsDatabase& settings, IngredientDatabase& ingredients, MachineTables& tables);

    // Throws FileError when settings file 80 cannot be read.
    void PRINT5(const Input& in, LabelPreview& preview, Printer* printer);

    // Items PRINT5 put on the label at its last call (fields, lines and the date).
    int items() const { return count_; }

private:
    struct Field;
    void drawHeaderField(const Input& in, LabelPreview& preview, Printer* printer, int16_t base, double font,
                         const QString& text);
    void drawText(const Input& in, LabelPreview& preview, Printer* printer, double x, double y, double font,
                  const QString& text);

    SettingsDatabase& settings_;
    IngredientDatabase& ingredients_;
    MachineTables& tables_;
    int count_ = 0;
    int colour_ = 0;
};

}  // namespace qv
