#include "reports/LabelRenderer.h"
#include "tests/platform/PdfReadBack.h"
#include "tests/reports/LabelRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr double kPoint = 20;  // twips

// The renderer on its own: a fixture record, layouts written into settings
// file 80, the label printed to a PDF and read back.
class LabelRendering : public LabelRig {
protected:
    LabelRendering() {
        ingredients({{.code = "RED1", .concentration = 1, .bottle = 12, .longName = "Red one liquid"},
                     {.code = "SALT", .concentration = 10, .bottle = 161, .unit = "g/l", .kind = "A", .longName = "Glauber salt"}});
    }
    static LineRecord record() {
        LineRecord l;
        l.code = "RC42";
        l.material = "COTTON";
        l.technician = "ANNA";
        l.fabricWeight = "10.00";
        l.totalBath = "0200.00";
        l.price = "12.50";
        l.year = "2026", l.month = "03", l.day = "07", l.hour = "14", l.minute = "05";
        const char* codes[] = {"RED1", "XX9", "", "SALT"};
        const char* amounts[] = {"0001.50000", "0002.25000", "0000.00000", "0003.00000"};
        for (int i = 0; i < 4; ++i) l.ingredientCodes[size_t(i)] = codes[i], l.amounts[size_t(i)] = amounts[i];
        l.units = QByteArray("%%%g").leftJustified(15, ' ');
        l.kinds = QByteArray("DDDA").leftJustified(15, ' ');
        return l;
    }
    // A layout with every field placed, the lines from 12000 down (beyond 9999, as the old reading lost).
    void fullLayout() {
        layout({{1, "9"},  {2, "500"},   {3, "800"},   {4, "4"},    {5, "9"},    {6, "3000"}, {7, "800"},
                {29, "250"}, {30, "10"}, {31, "2"},    {32, "12000"}, {33, "500"}, {34, "3000"}, {35, "5000"},
                {36, "6000"}, {37, "10500"}, {61, "11000"}, {62, "13000"}});
    }
    struct Printed {
        PdfReadBack pdf;
        double endY;  // where the printer's next line would go
    };
    Printed print(const LabelRenderer::Input& in, LabelPreview& preview) {
        PaperSetup a3;
        setPrinterPaper(a3, 1, 4200, 2970);
        Printer p({QString(), pdf.path()}, a3, "label");
        EXPECT_TRUE(p.begin());
        renderer.PRINT5(in, preview, &p);
        const double y = p.currentY;
        const double line = p.textHeight();
        p.endDoc();
        return {PdfReadBack(p.outputFile()), y / line};
    }
    LabelRenderer::Input input(int16_t mode = 1) {
        LabelRenderer::Input in;
        in.line = &line;
        in.nominal = &nominal;
        in.printMode = mode;
        return in;
    }

    LineRecord line = record();
    NominalAmountsRecord nominal;
    LabelRenderer renderer{store.settings, store.ingredients, tables};
    LabelPreview preview;
};

struct At {
    const char* text;
    double x, y;
};

void expectAt(const PdfReadBack& back, std::initializer_list<At> cases) {
    for (const At& c : cases) {
        const auto* w = back.find(c.text);
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_NEAR(w->x, c.x, kPoint) << c.text;
        EXPECT_NEAR(w->y, c.y, kPoint) << c.text;
    }
}

// Print mode 1: every item at its layout position plus the offsets, the
// batch's label and page offsets on the printer only; the lines one spacing
// apart with no gap for the line without an amount; an unknown ingredient
// with its own code and neither grams nor the previous line's long name.
TEST_F(LabelRendering, ModeOnePrintsEveryItemAtItsPosition) {
    fullLayout();
    auto in = input(1);
    in.xOffset = 100;
    in.yOffset = 50;
    in.labelYOffset = 2000;
    in.pageYOffset = 300;
    const auto printed = print(in, preview);
    const double dy = 50 + 2000 + 300;
    expectAt(printed.pdf, {{"RC42", 600, 800 + dy},
                           {"COTTON", 3100, 800 + dy},
                           {"RED1", 600, 12000 + dy},
                           {"1.5", 3100, 12000 + dy},
                           {"%", 5100, 12000 + dy},
                           {"15.0", 11100, 12000 + dy},  // 10 g fabric x 1.5 % from a 1 % solution
                           {"Red", 13100, 12000 + dy},
                           {"XX9", 600, 12250 + dy},
                           {"2.25", 3100, 12250 + dy},
                           {"SALT", 600, 12500 + dy},
                           {"g/l", 5100, 12500 + dy},
                           {"A", 6100, 12500 + dy},
                           {"2026/03/07", 10600, 12750 + dy}});
    int reds = 0, glauber = 0;
    for (const auto& w : printed.pdf.words) reds += w.text == "Red", glauber += w.text == "Glauber";
    EXPECT_EQ(reds, 1);  // not again beside XX9
    EXPECT_EQ(glauber, 1);
    EXPECT_EQ(printed.pdf.find("ANNA"), nullptr);  // the technician has no font size
    // The preview: the same positions without the batch offsets, the layout's fonts and colours.
    const PreviewText* code = preview.find("RC42");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->x, 600);
    EXPECT_EQ(code->y, 850);
    EXPECT_EQ(code->fontSize, 9);
    EXPECT_EQ(code->colour, 4);
    const PreviewText* salt = preview.find("SALT");
    ASSERT_NE(salt, nullptr);
    EXPECT_EQ(salt->y, 12550);
    EXPECT_EQ(salt->fontSize, 10);
    EXPECT_EQ(salt->colour, 2);
    ASSERT_NE(preview.find("2026/03/07  14:05"), nullptr);
    EXPECT_EQ(preview.find("2026/03/07  14:05")->colour, 0);
    EXPECT_EQ(renderer.items(), 6);  // 2 fields, 3 lines, the date
}

// Print mode 2: a column of printed lines, filled up to the lines per label.
TEST_F(LabelRendering, ModeTwoPrintsLinesFilledUpToTheLabelsLength) {
    fullLayout();
    layout({{9, "9"}, {10, "500"}, {11, "1200"}});  // the technician too: 3 fields
    auto in = input(2);
    in.linesPerLabel = 12;
    in.labelYOffset = 5000;  // positions do not count in this mode
    const auto printed = print(in, preview);
    std::vector<QString> firsts;
    double lastY = -1;
    for (const auto& w : printed.pdf.words) {
        if (w.y > lastY + 1) firsts.push_back(w.text);
        if (w.y > lastY + 1) {
            EXPECT_NEAR(w.x, 0, kPoint) << w.text.toStdString();
        }
        lastY = std::max(lastY, w.y);
    }
    EXPECT_EQ(firsts, (std::vector<QString>{"RC42", "COTTON", "ANNA", "RED1", "XX9", "SALT", "2026/03/07"}));
    ASSERT_NE(printed.pdf.find("RED1"), nullptr);
    const double pitch = printed.pdf.find("COTTON")->y - printed.pdf.find("RC42")->y;
    EXPECT_GT(pitch, 100);
    EXPECT_NEAR(printed.pdf.find("RED1")->y, printed.pdf.find("RC42")->y + 3 * pitch, kPoint);
    EXPECT_EQ(printed.pdf.find("Red"), nullptr);  // no names or grams in this mode
    EXPECT_EQ(printed.pdf.find("15.0"), nullptr);
    EXPECT_NEAR(printed.endY, 12, 0.01);  // 7 items and 5 filler lines
    // A label longer than the lines per label gets no filler.
    in.linesPerLabel = 4;
    EXPECT_NEAR(print(in, preview).endY, 7, 0.01);
}

// Gates of the header fields, the date and the lines; nominal amounts.
TEST_F(LabelRendering, GatesAndNominalAmounts) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int16_t, QByteArray>> layout;
        const char* shown;
        const char* hidden;
    };
    const Case cases[] = {
        {"font 0", {{1, "0"}, {2, "500"}, {3, "800"}}, nullptr, "RC42"},
        {"font 81", {{1, "81"}, {2, "500"}, {3, "800"}}, nullptr, "RC42"},
        {"font 80", {{1, "80"}, {2, "500"}, {3, "800"}}, "RC42", nullptr},
        {"X 30000", {{1, "9"}, {2, "30000"}, {3, "800"}}, nullptr, "RC42"},
        {"Y 0", {{1, "9"}, {2, "500"}, {3, "0"}}, nullptr, "RC42"},
        {"date X 0", {{32, "1000"}, {37, "0"}}, "RED1", "2026/03/07  14:05"},
        {"line Y 0", {{29, "200"}, {32, "0"}, {37, "1500"}}, "2026/03/07  14:05", "RED1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int16_t none = 0;
        store.settings.accessSettingsFile(3, none, settings::kPrintLayoutFile);
        layout(c.layout);
        renderer.PRINT5(input(), preview, nullptr);
        if (c.shown) {
            EXPECT_NE(preview.find(c.shown), nullptr);
        }
        if (c.hidden) {
            EXPECT_EQ(preview.find(c.hidden), nullptr);
        }
    }
    // The date after four lines of 200 from 1000 (line 3 has no amount: three lines).
    layout({{29, "200"}, {32, "1000"}, {33, "500"}, {37, "1500"}});
    renderer.PRINT5(input(), preview, nullptr);
    EXPECT_EQ(preview.find("2026/03/07  14:05")->y, 1600);
    EXPECT_EQ(preview.find("XX9")->y, 1200);
    // A header colour of 15 keeps the colour taken before it.
    layout({{1, "9"}, {2, "500"}, {3, "800"}, {4, "12"}, {9, "9"}, {10, "500"}, {11, "1200"}, {12, "15"}});
    renderer.PRINT5(input(), preview, nullptr);
    EXPECT_EQ(preview.find("ANNA")->colour, 12);
    // Nominal amounts: the amount column follows the switch, the grams keep the record's amount.
    layout({{61, "9000"}});
    nominal.amounts[0] = 7.5f;
    auto in = input();
    in.realRecipeFlag = 0;
    renderer.PRINT5(in, preview, nullptr);
    EXPECT_NE(preview.find("7.5"), nullptr);
    EXPECT_EQ(preview.find("1.5"), nullptr);
    EXPECT_NE(preview.find("15.0"), nullptr);  // 10 g x 1.5 %, not 7.5 %
}

// A blank or absurd layout draws what it can and never fails.
TEST_F(LabelRendering, BlankAndHugeLayouts) {
    renderer.PRINT5(input(), preview, nullptr);
    EXPECT_EQ(preview.find("RC42"), nullptr);
    EXPECT_EQ(renderer.items(), 0);
    layout({{1, "9999999"}, {5, "9"}, {6, "9999999"}, {7, "-999999"}, {29, "9999999"}, {30, "9999999"},
            {31, "9999999"}, {32, "9999999"}, {33, "9999999"}, {37, "1E+9999"}});
    const auto printed = print(input(1), preview);
    EXPECT_TRUE(printed.pdf.words.empty());
    EXPECT_NE(preview.find("RED1"), nullptr);  // far outside the box, but drawn
}

}  // namespace
}  // namespace qv::test
