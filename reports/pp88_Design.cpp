/*
 * Builds the browser's screen by creating its indexed control arrays, with positions in twips. The
 * indexes given here are the contract with the other methods: PRINTS2 writes captions by number,
 * panelLabel reads them back by number, and the button and box handlers address controls the same
 * way. The control arrays must therefore be filled before those methods run. Groups are created in
 * order of their place on the screen, so the indexes of Label1, Text2 and Command1 jump about. The
 * label layout panel continues the same arrays in designLabelPanel, called last.
 */
#include "reports/pp88.h"

namespace qv {

namespace {

// Design positions in twips; the window's client area is 14,505 by 10,530.
constexpr int kPanelLeft = 1200;
// Thirty rows from 1440 at a pitch of 270 put the last one at 9270; with a height of 255 it ends
// at 9525, just above the buttons at 9700.
constexpr int kListTop = 1440, kListPitch = 270;
// Fifteen lines from 2970 at a pitch of 300 end at 2970 + 14 * 300 + 285 = 7455, which leaves room
// for the presets at 7700.
constexpr int kLineTop = 2970, kLinePitch = 300;

// Supplies the usual look, foreground 15 on background 0. Callers chain further with... calls on
// the result to change a colour or the alignment for a single label.
ControlSpec label(int left, int top, int width, int height = 255, const QString& caption = QString()) {
    return ControlSpec::at(left, top, width, height).withCaption(caption).withFore(15).withBack(0);
}

}  // namespace

void pp88::design() {
    setCaption(QStringLiteral("pp88"));
    setBackColor(0);
    // Controls placed past 14505 across or 10530 down still exist and work by index; they only
    // come into view when the window is enlarged.
    setGeometry(0, 0, 14505, 10530);

    // Search key and hit list at the left edge.
    Text3.create(0, ControlSpec::at(120, 120, 1500, 330));
    // The Command1 indexes 0 to 13 are each created once, spread over this method by screen
    // position. Check the whole method before giving out a new index.
    Command1.create(2, ControlSpec::at(1680, 120, 450, 330).withCaption(QStringLiteral("~")));
    // Forty rows at a pitch of 240: the last starts at 540 + 39 * 240 = 9900 and ends at 10125,
    // inside the window.
    Label15.createRange(0, 39, [](int i) { return label(120, 540 + i * 240, 960, 225).aligned(Alignment::Right); });

    // Detail panel: header titles and values.
    const int titleW = 1300, valueLeft = kPanelLeft + 1360;
    // Steps of 330 with labels 300 high leave a gap of 30 between header rows.
    const int headerTop[] = {540, 870, 1200, 1530, 1860, 2190};
    // From here to index 14, even indexes are titles and odd ones the values. PRINTS2 blanks and
    // fills by that scheme, and panelLabel takes header value k from index 1 + 2 * k, so a new
    // field cannot simply be inserted in the middle.
    Label1.create(0, label(kPanelLeft, headerTop[0], titleW, 300, QStringLiteral("Code")).withBack(8));
    Label1.create(1, label(valueLeft, headerTop[0], 4100, 300));
    Label1.create(2, label(kPanelLeft, headerTop[1], titleW, 300, QStringLiteral("Material")));
    Label1.create(3, label(valueLeft, headerTop[1], 4100, 300));
    Label1.create(4, label(kPanelLeft, headerTop[2], titleW, 300, QStringLiteral("Technician")).withBack(8));
    Label1.create(5, label(valueLeft, headerTop[2], 4100, 300));
    Label1.create(6, label(kPanelLeft, headerTop[3], titleW, 300, QStringLiteral("Ratio")));
    Label1.create(7, label(valueLeft, headerTop[3], 900, 300));
    Label1.create(8, label(3900, headerTop[3], titleW, 300, QStringLiteral("Fabric")));
    Label1.create(9, label(5260, headerTop[3], 1200, 300));
    Label1.create(10, label(kPanelLeft, headerTop[4], titleW, 300, QStringLiteral("Bath")));
    Label1.create(11, label(valueLeft, headerTop[4], 1200, 300));
    Label1.create(12, label(3900, headerTop[4], titleW, 300, QStringLiteral("Price")));
    // The price is computed by code() from the lines shown, unlike its neighbours, which come
    // straight from the record.
    Label1.create(13, label(5260, headerTop[4], 1200, 300));
    Label1.create(14, label(kPanelLeft, headerTop[5], titleW, 300, QStringLiteral("Date")));
    // The date is split over five labels, 15 to 19: year, month, day, hour and minute. The last
    // starts at 2560 + 4 * 620 = 5040.
    for (int k = 0; k < 5; ++k) Label1.create(15 + k, label(valueLeft + k * 620, headerTop[5], 580, 300).aligned(Alignment::Center));

    // Detail panel: the 15 lines and their column titles.
    struct Column {
        LabelArray* array;
        int left, width;
        Alignment align;
    };
    // Each entry starts 50 or 60 twips after the previous one ends: the line number covers 1200 to
    // 1620 and the code starts at 1680. Widening a column means moving those to its right; the
    // last ends at 7050, and the list begins at 7200.
    const Column columns[] = {{&Label2, kPanelLeft, 420, Alignment::Right},  {&Label3, 1680, 1750, Alignment::Left},
                              {&Label4, 3480, 1000, Alignment::Right},       {&Label5, 4530, 550, Alignment::Left},
                              {&Label6, 5130, 300, Alignment::Center},       {&Label9, 5480, 1000, Alignment::Right},
                              {&Label16, 6530, 520, Alignment::Right}};
    for (const Column& c : columns)
        c.array->createRange(0, 14, [&](int i) {
            // Only Label2 gets a fixed caption, the line number 1 to 15. PRINTS2 never clears that
            // array, while it empties the other six for each record.
            return label(c.left, kLineTop + i * kLinePitch, c.width, 285).aligned(c.align).withCaption(
                c.array == &Label2 ? QString::number(i + 1) : QString());
        });
    const int titleTop = kLineTop - 330;
    Label1.create(50, label(kPanelLeft, titleTop, 420, 300, QStringLiteral("c")).aligned(Alignment::Center).withBack(0));
    Label1.create(20, label(1680, titleTop, 1750, 300, QStringLiteral("Ingredient")));
    Label1.create(21, label(3480, titleTop, 1000, 300, QStringLiteral("Amount")).aligned(Alignment::Right));
    Label1.create(22, label(4530, titleTop, 550, 300, QStringLiteral("Unit")));
    Label1.create(23, label(5130, titleTop, 300, 300, QStringLiteral("K")));
    Label1.create(26, label(5480, titleTop, 1000, 300, QStringLiteral("Nominal")).aligned(Alignment::Right));
    Label1.create(48, label(6530, titleTop, 520, 300, QStringLiteral("Bottle")).aligned(Alignment::Right));

    // Range presets, range boxes, record count, label and report buttons.
    const char* presets[] = {"48", "36", "30", "24", "18", "8", "12", "4", "2", "1"};
    // The position in presets becomes the Label11 index, so reordering the texts changes which
    // index carries which number.
    Label11.createRange(0, 9, [&](int i) {
        return label(kPanelLeft + i * 570, 7700, 520, 300, QString::fromLatin1(presets[i])).aligned(Alignment::Center);
    });
    // Boxes 43 and 44 hold the first and last record of a range. Both the job slots and the label
    // sheets read them and write the settled range back.
    Text2.create(43, ControlSpec::at(kPanelLeft, 8100, 900, 330));
    Text2.create(44, ControlSpec::at(kPanelLeft + 1000, 8100, 900, 330));
    Label1.create(24, label(3400, 8130, 1200, 300, QStringLiteral("Records")));
    Label1.create(25, label(4650, 8130, 900, 300).aligned(Alignment::Right));
    // Preview and Print start disabled. Enter in box 44 enables both, while showing a record or
    // leaving a layout box enables Print alone.
    Command1.create(6, ControlSpec::at(kPanelLeft, 8600, 1300, 450).withCaption(QStringLiteral("Preview")).disabled());
    Command1.create(7, ControlSpec::at(kPanelLeft + 1400, 8600, 1300, 450).withCaption(QStringLiteral("Print")).disabled());
    Command1.create(9, ControlSpec::at(kPanelLeft + 2800, 8600, 2900, 450).withCaption(QStringLiteral("Report")));
    // boxLostFocus empties this box when its text is longer than five characters or its value is
    // above 24.
    Text2.create(48, ControlSpec::at(kPanelLeft, 9200, 700, 330));
    Label1.create(54, label(kPanelLeft + 800, 9230, 1800, 300, QStringLiteral("Font size")));
    Command1.create(8, ControlSpec::at(kPanelLeft + 2800, 9200, 1300, 450).withCaption(QStringLiteral("Save")));
    Command1.create(13, ControlSpec::at(kPanelLeft + 4200, 9200, 1500, 450).withCaption(QStringLiteral("list 2")).disabled());
    Command1.create(4, ControlSpec::at(kPanelLeft + 4200, 9800, 1500, 480).withCaption(QStringLiteral("END")));

    // Year and month buttons with the month counts.
    Label12.createRange(0, 9, [](int i) { return label(7200 + i * 720, 60, 680, 300).aligned(Alignment::Center); });
    // Captions are padded to two digits: i = 0 gives "01" and i = 11 gives "12".
    Label13.createRange(0, 11, [](int i) {
        return label(7200 + i * 600, 420, 560, 300, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))).aligned(Alignment::Center);
    });
    Label14.createRange(0, 11, [](int i) { return label(7200 + i * 600, 750, 560, 270).aligned(Alignment::Center).withFore(7); });

    // The list: two columns of 30 rows.
    Label1.create(46, label(7200, 1080, 800, 300, QStringLiteral("Month")).withFore(14));
    // This caption is also data: PUTPP reads it as the number of picked records in multiSelection,
    // and only at zero does the range in boxes 43 and 44 count.
    Label1.create(51, label(8080, 1080, 600, 300, QStringLiteral("0")).aligned(Alignment::Right).withFore(9));
    // Heads the rows of print11b, which show a count and then grams; the next label heads those of
    // print22b, with grams, signed difference and signed percent.
    Label1.create(58, label(8900, 1080, 1300, 300, QStringLiteral("n - g")).aligned(Alignment::Center).withFore(11));
    Label1.create(59, label(10300, 1080, 2300, 300, QStringLiteral("g - +-g - +-%")).aligned(Alignment::Center).withFore(11));
    Text1.create(0, ControlSpec::at(12700, 1060, 900, 330));
    // Rows 0 to 29 fill the left column and later ones the right: r = 35 gives top 1440 + 5 * 270
    // = 2790 and left 10080. The left column ends at 7200 + 720 + 2100 = 10020, so the two do not
    // touch.
    for (int r = 0; r < kRows; ++r) {
        const int top = kListTop + (r % 30) * kListPitch;
        const int left = r < 30 ? 7200 : 10080;
        Label7.create(r, label(left, top, 680, 255).aligned(Alignment::Right).withBack(8));
        Label8.create(r, label(left + 720, top, 2100, 255).withFore(7));
    }
    Command1.create(1, ControlSpec::at(7200, 9700, 1200, 480).withCaption(QStringLiteral("-60")));
    Command1.create(0, ControlSpec::at(8500, 9700, 1200, 480).withCaption(QStringLiteral("+60")));
    Command1.create(11, ControlSpec::at(9800, 9700, 600, 480).withCaption(QStringLiteral("+")));
    // Stays hidden until print11b finds lines of bottles that have no row in the list.
    Label20.create(0, label(10500, 9800, 3600, 300).withFore(14).hidden());

    // Beyond the design width: bottle selector, progress and threshold, report batch.
    Label19.createRange(0, kBottleButtons - 1, [](int i) {
        // Ten buttons to a row: i = 37 lands at left 14700 + 7 * 400 = 17500 and top 540 + 3 * 300
        // = 1440. Label19_Click turns the index into bottle number index + 1.
        return label(14700 + (i % 10) * 400, 540 + (i / 10) * 300, 380, 270).aligned(Alignment::Center);
    });
    // startEvaluation writes the record count and then the progress here, and blanks the box when
    // the scan is done. Box 51 beside it is input, the threshold print22 reads.
    Text2.create(50, ControlSpec::at(14700, 5500, 900, 330));
    Text2.create(51, ControlSpec::at(15700, 5500, 900, 330));
    Command1.create(10, ControlSpec::at(14700, 6000, 600, 450).withCaption(QStringLiteral("+")));
    Command1.create(12, ControlSpec::at(15400, 6000, 600, 450).withCaption(QStringLiteral("0")));
    Label1.create(56, label(16100, 6060, 800, 300).aligned(Alignment::Right));
    Label1.create(57, label(17000, 6060, 600, 300, QStringLiteral("0")).aligned(Alignment::Right));

    // Job slots: the slot numbers and, beside each, its count (under the list's buttons).
    Label17.createRange(0, 9, [](int i) {
        return label(7200 + i * 720, 10230, 300, 255, QString::number(i + 1)).aligned(Alignment::Right).withBack(8);
    });
    // Timer1_Timer writes the counts, and a click on one queues a job into that slot. Number and
    // count together take 690 of the 720 pitch.
    Label18.createRange(0, 9, [](int i) { return label(7530 + i * 720, 10230, 360, 255).aligned(Alignment::Right).withFore(14); });

    // Below the design height.
    Command1.create(3, ControlSpec::at(7200, 10800, 1600, 450).withCaption(QStringLiteral("test save")));
    Command1.create(5, ControlSpec::at(9000, 10800, 1200, 450).withCaption(QStringLiteral("KILL")));

    // ---- label layouts and label sheets: the layout panel beyond the design
    // width, and the preview.
    designLabelPanel();
    // ---- end of label layouts and label sheets
}

}  // namespace qv
