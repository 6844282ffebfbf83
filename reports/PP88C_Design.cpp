/*
 * Creates the controls of the label screen at fixed positions and gives them the indexes by which
 * the handlers find them. The handlers calculate with these indexes, so a control may be moved
 * freely but not renumbered without changing its handlers. The arrays must be filled here before a
 * handler uses them. Captions and boxes start with fixed texts or empty, and the handlers fill in
 * the records, counts and jobs later.
 */
#include "reports/PP88C.h"

namespace qv {

namespace {

// Design positions in twips. Columns: the layout editor and the job slots at
// the left, the record view, the month browser, the preview at the right,
// the job log along the bottom.
constexpr int kLeft = 120;
constexpr int kViewLeft = 5300;
constexpr int kBrowserLeft = 9400;
constexpr int kPreviewLeft = 11500;
// Rows 330 apart leave a gap of 30 between boxes 300 high. Seven of them end at 420 + 6 * 330 +
// 300 = 2700, just above the line boxes at 2800.
constexpr int kRowTop = 420, kRowPitch = 330;

// Common look of the captions and value cells; a call that needs other colours chains them after
// this one. Back colour 0 is also what the handlers restore when they take a highlight off the
// year, month, range and log labels.
ControlSpec label(int left, int top, int width, int height = 255, const QString& caption = QString()) {
    return ControlSpec::at(left, top, width, height).withCaption(caption).withFore(15).withBack(0);
}
ControlSpec boxAt(int left, int top, int width = 850) { return ControlSpec::at(left, top, width, 300); }
ControlSpec button(int left, int top, int width, const QString& caption) {
    return ControlSpec::at(left, top, width, 360).withCaption(caption);
}

}  // namespace

void PP88C::design() {
    setCaption(QStringLiteral("PP88FC"));
    setBackColor(0);
    setGeometry(0, 0, 20300, 11400);

    // Header layout grid: seven rows of font size, X, Y, colour, with the
    // record view's header values beside them.
    const char* columns[] = {"Size", "X", "Y", "Color"};
    for (int c = 0; c < 4; ++c) Label2.create(c, label(1500 + c * 900, 120, 850, 255, QString::fromLatin1(columns[c])).aligned(Alignment::Center));
    const char* rows[] = {"Code", "Material", "Technician", "Ratio", "Bath", "Fabric", "Price"};
    for (int g = 0; g < 7; ++g) {
        const int top = kRowTop + g * kRowPitch;
        Label1.create(g, label(kLeft, top, 1350, 300, QString::fromLatin1(rows[g])));
        // Row g and column c give box 4 * g + c, so X of Technician is box 9. The seven rows use
        // boxes 0 to 27, and the titled boxes below continue at 28.
        for (int c = 0; c < 4; ++c) Text1.create(4 * g + c, boxAt(1500 + c * 900, top));
        // These are the cells print99 fills, from the code in 4 to the price in 10; an unreadable
        // record puts its message in 4.
        Label2.create(4 + g, label(kViewLeft, top, 3900, 300).withFore(14));
    }

    // Records 29..38: the ingredient lines, the date, the feed lines.
    const int linesTop = 2800;
    // Pairs a text box with its caption. The captions are spread over Label1 and Label2, so each
    // entry also says which array its caption index belongs to.
    struct Titled {
        int box;
        LabelArray* captions;
        int captionIndex;
        const char* caption;
    };
    // The order is that on the screen, five to a row, and not that of the box numbers: box 37
    // stands in the upper row beside 28 to 31.
    const Titled lineBoxes[] = {{28, &Label2, 11, "Spacing"}, {29, &Label2, 12, "Size"}, {30, &Label2, 13, "Color"},
                                {31, &Label2, 14, "Y"},       {37, &Label2, 15, "Feed"}, {32, &Label1, 7, "Code X"},
                                {33, &Label1, 8, "Amount X"}, {34, &Label1, 9, "Unit X"}, {35, &Label1, 10, "Kind X"},
                                {36, &Label1, 11, "Date X"}};
    // Two rows of five boxes, each with its caption above it.
    const auto titledBoxes = [&](const Titled (&boxes)[10], int top0) {
        for (int k = 0; k < 10; ++k) {
            const Titled& t = boxes[k];
            // The third box of the second row, k = 7, has its caption at 2180, 3400 when top0 is
            // 2800, and its box 260 lower. The parameter type demands exactly ten entries, so a
            // table of another length does not compile.
            const int left = kLeft + (k % 5) * 1030, top = top0 + (k / 5) * 600;
            t.captions->create(t.captionIndex, label(left, top, 1000, 255, QString::fromLatin1(t.caption)));
            Text1.create(t.box, boxAt(left, top + 260, 1000));
        }
    };
    titledBoxes(lineBoxes, linesTop);

    // Records 40, 42, 45..48, 61..64: batch and paper.
    const int batchTop = 4100;
    // The batch reads 42 as labels per page, 43 as the distance between labels, 46 as the step per
    // page, and 49 and 50 as paper length and width. Boxes 41, 44 and 45 go to the renderer for
    // each label.
    const Titled batchBoxes[] = {{41, &Label1, 130, "Lines"},     {42, &Label1, 131, "NewPage"}, {43, &Label1, 124, "Pitch"},
                                 {44, &Label1, 137, "ScaleLeft"}, {45, &Label1, 138, "ScaleTop"}, {46, &Label1, 140, "+ -"},
                                 {47, &Label1, 147, "g"},         {48, &Label1, 139, "Name"},    {49, &Label2, 20, "X"},
                                 {50, &Label2, 21, "Y"}};
    titledBoxes(batchBoxes, batchTop);
    // Their values before the load replaces them.
    Text1[41].setText(QStringLiteral("2"));
    Text1[42].setText(QStringLiteral("6"));
    Text1[43].setText(QStringLiteral("1000"));

    // Options: automatic / manual, real / nominal, print mode, history tag.
    const int optionsTop = 5400;
    Label1.create(121, label(kLeft, optionsTop, 1300, 300, QStringLiteral("AUTO")).aligned(Alignment::Center));
    Label1.create(122, label(1500, optionsTop, 1300, 300, QStringLiteral("MANUAL")).aligned(Alignment::Center));
    Label1.create(129, label(kLeft, optionsTop + 400, 1300, 300, QStringLiteral("真配方")));
    Label1.create(127, label(1500, optionsTop + 400, 500, 300, QStringLiteral("1")).aligned(Alignment::Center));
    Label1.create(128, label(2100, optionsTop + 400, 500, 300, QStringLiteral("0")).aligned(Alignment::Center));
    Label1.create(132, label(kLeft, optionsTop + 800, 1300, 300, QStringLiteral("Mode")));
    Label1.create(133, label(1500, optionsTop + 800, 500, 300, QStringLiteral("1")).aligned(Alignment::Center));
    Label1.create(134, label(2100, optionsTop + 800, 500, 300, QStringLiteral("2")).aligned(Alignment::Center));
    Label1.create(135, label(2800, optionsTop + 800, 500, 300, QStringLiteral("-")).aligned(Alignment::Center));
    Label1.create(136, label(3400, optionsTop + 800, 700, 300, QStringLiteral("- 9")).aligned(Alignment::Center));

    // The code box and the buttons of the layout.
    Text1.create(40, codeBox(ControlSpec::at(kLeft, 6700, 1800, 300)));
    // SAVE starts disabled, and its state is also the lock for the line file choice: Label4_Click
    // saves nothing while this button is off.
    Command1.create(1, button(2000, 6680, 1200, QStringLiteral("SAVE")).disabled());
    Command1.create(0, button(3300, 6680, 1200, QStringLiteral("END")));

    // Cumulative line file choice.
    for (int n = 0; n <= 12; ++n)
        Label4.create(n, label(kLeft + n * 400, 7300, 380, 270, QString::number(n)).aligned(Alignment::Center));
    // Shows the path of the file picked with the numbers above it; a click on this label saves the
    // pick.
    Label4.create(13, label(kLeft, 7650, 4000, 270).withFore(11));
    Label2.create(18, label(kLeft, 8000, 1800, 270, QStringLiteral("QVLINE.DAT")));
    // pickMonth writes the cumulative count here.
    Label2.create(19, label(2000, 8000, 1000, 270).aligned(Alignment::Right));

    // Job slots: numbers and counts, clearing, log paging.
    for (int i = 0; i < kSlots; ++i) {
        // The control index is one less than the slot number shown. A click on the number does the
        // same as one on the count below it.
        Label5.create(i, label(kLeft + i * 520, 8450, 480, 270, QString::number(i + 1)).aligned(Alignment::Center).withBack(8));
        Label6.create(i, label(kLeft + i * 520, 8750, 480, 270).aligned(Alignment::Center));
    }
    Command1.create(9, button(kLeft, 9100, 900, QStringLiteral("CLS")));
    // In index order: towards higher numbers, towards lower ones, and back to the newest. The
    // record list further down uses the same three captions for buttons 2 to 4, which pageList
    // tells apart by index.
    const char* paging[] = {"+", "-", "0"};
    for (int i = 0; i < 3; ++i) Command2.create(i, button(1100 + i * 560, 9100, 500, QString::fromLatin1(paging[i])));

    // Job log page: 12 columns of 3 entries.
    for (int k = 0; k < kLogEntries; ++k) {
        // Entries run down each column before going right: k = 4 is the second entry of the second
        // column, at 1770, 9900. Entry 0 at the upper left is the highest record of the page.
        const int left = kLeft + (k / 3) * 1650, top = 9600 + (k % 3) * 300;
        Label9.create(k, label(left, top, 600, 270).aligned(Alignment::Right));
        Label10.create(k, label(left + 640, top, 900, 270).withFore(7));
    }

    // Record view: the line table and the date.
    const int tableTop = linesTop;
    Label1.create(12, label(kViewLeft + 400, tableTop, 1500, 255, QStringLiteral("Ingredient")));
    Label1.create(13, label(kViewLeft + 1950, tableTop, 1000, 255, QStringLiteral("Amount")).aligned(Alignment::Right));
    Label1.create(14, label(kViewLeft + 3000, tableTop, 450, 255, QStringLiteral("Unit")));
    Label1.create(15, label(kViewLeft + 3500, tableTop, 300, 255, QStringLiteral("K")));
    for (int i = 0; i < 15; ++i) {
        const int top = tableTop + 280 + i * 250;
        // Line numbers take labels 16 to 30, and the four cells of line i start at 31 + 4 * i. The
        // last line ends at 90, right before the year labels at 91, so the table has no room for
        // another line without renumbering.
        Label1.create(16 + i, label(kViewLeft, top, 350, 240, QString::number(i + 1)).aligned(Alignment::Right).withFore(7));
        Label1.create(31 + 4 * i, label(kViewLeft + 400, top, 1500, 240));
        Label1.create(32 + 4 * i, label(kViewLeft + 1950, top, 1000, 240).aligned(Alignment::Right));
        Label1.create(33 + 4 * i, label(kViewLeft + 3000, top, 450, 240));
        Label1.create(34 + 4 * i, label(kViewLeft + 3500, top, 300, 240));
    }
    // Fifteen lines of 250 put the date at 6830, below the table and clear of the selection list
    // at 7300.
    Label1.create(123, label(kViewLeft + 400, tableTop + 280 + 15 * 250, 3000, 255).withFore(14));

    // Selection list: three columns of five entries, and its CLS.
    for (int i = 0; i < kSelectionEntries; ++i) {
        // Filled down the columns as well: i = 7 is the third entry of the second column, at 6650,
        // 7840. The number on the left shows the cursor by its colour, the cell on the right holds
        // the record number.
        const int left = kViewLeft + (i / 5) * 1350, top = 7300 + (i % 5) * 270;
        Label7.create(i, label(left, top, 350, 255, QString::number(i + 1)).aligned(Alignment::Right).withFore(0).withBack(7));
        Label8.create(i, label(left + 380, top, 900, 255).aligned(Alignment::Right));
    }
    Command1.create(8, button(kViewLeft, 8700, 900, QStringLiteral("CLS")));

    // Month browser: years, months with their counts, the range, LIST, the list.
    for (int k = 0; k < 4; ++k) Label1.create(91 + k, label(kBrowserLeft + k * 500, 120, 480, 270).aligned(Alignment::Center));
    // Each month has its name in 95 + m and its record count in 107 + m beneath it. June, m = 5,
    // has labels 100 and 112, and 112 is the index pickMonth expects for it.
    for (int m = 0; m < 12; ++m) {
        const int left = kBrowserLeft + (m % 4) * 500, top = 420 + (m / 4) * 560;
        Label1.create(95 + m, label(left, top, 480, 255, QString::number(m + 1)).aligned(Alignment::Center).withFore(7));
        Label1.create(107 + m, label(left, top + 265, 480, 255).aligned(Alignment::Center));
    }
    // The two captions are highlighted in turn to show which end of the range the next list click
    // fills.
    Label1.create(119, label(kBrowserLeft, 2150, 600, 300, QStringLiteral("NO.1")));
    Text1.create(38, boxAt(kBrowserLeft + 650, 2150, 900));
    Label1.create(120, label(kBrowserLeft, 2500, 600, 300, QStringLiteral("NO.2")));
    Text1.create(39, boxAt(kBrowserLeft + 650, 2500, 900));
    // LIST is enabled once a record or a permitted range is chosen, STOP while a batch runs; with
    // neither at the start, both are off.
    Command1.create(5, button(kBrowserLeft, 2900, 900, QStringLiteral("LIST")).disabled());
    Command1.create(6, button(kBrowserLeft + 1000, 2900, 1000, QStringLiteral("STOP")).disabled());
    // Columns of 14 rows: k = 15 is the second row of the second column. A full column ends at
    // 6750, above the paging buttons at 6850.
    for (int k = 0; k < kListRows; ++k)
        Label3.create(k, label(kBrowserLeft + (k / 14) * 670, 3400 + (k % 14) * 240, 640, 230).aligned(Alignment::Right));
    for (int i = 0; i < 3; ++i) Command1.create(2 + i, button(kBrowserLeft + i * 670, 6850, 640, QString::fromLatin1(paging[i])));

    // The label preview.
    Picture1.create(0, ControlSpec::at(kPreviewLeft, 120, 8535, 9135).withBack(rgb(255, 255, 255)));
}

}  // namespace qv
