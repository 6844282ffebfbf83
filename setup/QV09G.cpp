/*
 * Builds the gantry teach form, fills it from the settings file and routes clicks to saves, moves
 * and test runs. The constructor binds the handlers, and design creates the numbered controls that
 * the later code finds by index. Form_Load resets the screen state; Form_Activate shows travel
 * limits and distances. Typed numbers for moves and records go through steps, target or
 * positionText, which report a value that does not fit and return nothing, so callers must stop on
 * an empty result. Position saves write record by record, readjust the default heights and may set
 * reloadOnEnd, on which Form_Unload reloads the machine settings.
 */
#include "setup/QV09G.h"

#include "platform/Values.h"
#include "setup/GridGenerator.h"
#include "editing/SetupLog.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/PositionHelpers.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

using settings::kPositionFile;

// Layout (twips). The position grid top left, the jog and coordinate rows
// below it; distances, grid inputs and the code box in the middle; the units
// with their buttons and the live display on the right; the lower part (shown
// by the tall form) holds the test heights and the spare boxes.
constexpr int kCell = 330, kRow = 255;
constexpr int kGridLeft = 120, kGridTop = 120;
// Eleven rows are reserved: ten of rack places and one for the heads and cups. That gives 120 + 11
// * 255 + 120 = 3045, clear of the cup row, which ends at 2970.
constexpr int kBelowGrid = kGridTop + 11 * kRow + 120;
constexpr int kMid = 6420, kRight = 10620;
// Rows advance by 330 while controls are 300 high, which leaves a gap of 30 between them.
constexpr int kLine = 330, kH = 300;
// Lies below kFormHeight (6030), so this row comes into view only when the form is given its tall
// height.
constexpr int kLower = 6060;

// Gantry distances: box, record, the label that tries the distance out.
// The first four labels take their captions from messages, the last two keep theirs.
struct Distance {
    // Index in Text1; the label field below is an index in Label2, so equal numbers in the two
    // fields are different controls.
    int box;
    int16_t record;
    int label;
    const char* caption;
};
// The order matters twice: design lays the rows out in it, and pvbvb gives the first four labels
// messages 1945 to 1948 by position. An entry inserted among those four would shift the captions
// of the ones after it.
constexpr Distance kDistances[] = {{10, 2011, 14, ""},         {11, 2012, 15, ""},
                                   {12, 2013, 17, ""},         {13, 2014, 18, ""},
                                   {14, 2015, 25, "Z2 height"}, {24, 2016, 27, "Z of go-to moves"}};

}  // namespace

QV09G::QV09G(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09G"), services) {
    // The buttons in codeUnlocks are the four SAVE buttons for distances, positions, the grid and
    // the Z of all places. design creates them disabled, so a save with them first needs the
    // coordinates code.
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {37},
                .lastEnter = LastEnter::SaveIfEnabled,
                .keepsOldText = true,
                .saveButton = 1,  // Enter in the last box goes to the run-in start when it is enabled
                .code = AccessCode::Coordinates,
                .codeUnlocks = {9, 10, 11, 17}});
    onLoad([this] { Form_Load(); });
    onActivate([this] { Form_Activate(); });
    onClick([this] { Form_Click(); });
    // One handler serves the whole control array, and the index passed in tells which control was
    // clicked.
    Command1.onClick([this](int i) { Command1_Click(i); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label3.onClick([this](int i) { Label3_Click(i); });
    Label5.onClick([this](int i) { Label5_Click(i); });
    Label6.onClick([this](int i) { Label6_Click(i); });
    Timer1.onTimer([this] { Timer1_Timer(); });
    // The test steps are held as replaceable functions that take the screen as a parameter.
    // zCycleStep and runInStep are the defaults.
    toto5 = [](QV09G& g) { g.zCycleStep(); };
    toto = [](QV09G& g) { g.runInStep(); };
}

void QV09G::design() {
    setCaption(QStringLiteral("QV09G"));
    setGeometry(0, 0, kRight + 4740, kFormHeight);
    setBackColor(3);

    // The position grid: 18 columns of ten rack places, then the heads, the
    // drain cup and the calibration cup.
    for (int i = 0; i < 180; ++i)
        Label3.create(i, ControlSpec::at(kGridLeft + (i / 10) * kCell, kGridTop + (i % 10) * kRow, kCell - 15, kRow - 15)
                             .withFore(15)
                             .withBack(0)
                             .withFont(7)
                             .aligned(Alignment::Center));
    const int cupTop = kGridTop + 10 * kRow + 60;
    for (int i = 180; i < 186; ++i) {
        // The four heads are two cells wide and fill columns 0 to 7; the two cups are five cells
        // wide and fill columns 8 to 17. Label 185, for example, starts at 120 + 8 * 330 + 5 * 330
        // = 4410.
        const int left = i < 184 ? kGridLeft + (i - 180) * 2 * kCell : kGridLeft + 8 * kCell + (i - 184) * 5 * kCell;
        const int width = i < 184 ? 2 * kCell - 15 : 5 * kCell - 15;
        Label3.create(i, ControlSpec::at(left, cupTop, width, kRow - 15).withFore(15).withBack(0).withFont(7).aligned(Alignment::Center));
    }

    // Jog steps, jog unit, coordinates of the picked position.
    for (int k = 0; k < 12; ++k)
        Label5.create(k, ControlSpec::at(kGridLeft + k * 495, kBelowGrid, 465, kH)
                             .withCaption(QString::number(kJogSteps[k]))
                             .withBack(0)
                             .withFore(15)
                             .aligned(Alignment::Center));
    const int unitTop = kBelowGrid + kLine + 30;
    for (int k = 0; k < 6; ++k)
        Label6.create(k, ControlSpec::at(kGridLeft + k * 495, unitTop, 465, kH)
                             .withCaption(QString::number(k + 1))
                             .withBack(7)
                             .aligned(Alignment::Center));
    // The minus button is 40 and the plus button 22; Command1_Click turns these indexes into the
    // sign it hands to jog.
    Command1.create(40, ControlSpec::at(kGridLeft + 6 * 495 + 60, unitTop, 600, kH).withCaption(QStringLiteral("-")));
    Command1.create(22, ControlSpec::at(kGridLeft + 6 * 495 + 720, unitTop, 600, kH).withCaption(QStringLiteral("+")));
    const int coordTop = unitTop + kLine + 60;
    const char* coordNames[] = {"X", "Y", "Z1", "Z2"};
    for (int k = 0; k < 4; ++k) {
        const int left = kGridLeft + k * 1245;
        // The label and its box share the index 20 + k. boxName relies on this to name a
        // coordinate in a message, and savePosition relies on the order X, Y, Z1, Z2.
        Label2.create(20 + k, ControlSpec::at(left, coordTop, 420, kH).withCaption(QString::fromLatin1(coordNames[k])).withBack(7).aligned(Alignment::Center));
        Text1.create(20 + k, ControlSpec::at(left + 450, coordTop, 750, kH));
    }
    const int coordButtons = coordTop + kLine + 30;
    Command1.create(13, ControlSpec::at(kGridLeft, coordButtons, 600, kH).withCaption(QStringLiteral("-")));
    Command1.create(12, ControlSpec::at(kGridLeft + 660, coordButtons, 600, kH).withCaption(QStringLiteral("+")));
    Label2.create(24, ControlSpec::at(kGridLeft + 1380, coordButtons, 900, kH).withCaption(QStringLiteral("MOVE")).withBack(8).withFore(15).aligned(Alignment::Center));
    Label2.create(26, ControlSpec::at(kGridLeft + 2340, coordButtons, 900, kH).withCaption(QStringLiteral("GO")).withBack(8).withFore(15).aligned(Alignment::Center));
    Label2.create(40, ControlSpec::at(kGridLeft + 3300, coordButtons, 900, kH).withCaption(QStringLiteral("2")).withBack(8).withFore(15).aligned(Alignment::Center));
    Command1.create(10, ControlSpec::at(kGridLeft + 4980, coordTop, 1020, 2 * kLine).withCaption(QStringLiteral("SAVE")).disabled());
    const int stepTop = coordButtons + kLine + 30;
    Label1.create(15, ControlSpec::at(kGridLeft, stepTop, 600, kH).withCaption(QStringLiteral("Z  6")).withBack(7).aligned(Alignment::Center));
    Label1.create(16, ControlSpec::at(kGridLeft + 660, stepTop, 600, kH).withBack(7).aligned(Alignment::Center));
    Label1.create(17, ControlSpec::at(kGridLeft + 1320, stepTop, 420, kH).withBack(7).aligned(Alignment::Center));
    Label1.create(18, ControlSpec::at(kGridLeft + 1800, stepTop, 600, kH).withBack(7).aligned(Alignment::Center));
    for (int k = 19; k <= 30; ++k)
        Label1.create(k, ControlSpec::at(kGridLeft + (k - 19) * 495, stepTop + kLine, 465, kH).withBack(11).withFont(7).aligned(Alignment::Center));
    // Label 56 takes the third slot after 31 and 32, as its index does not follow on from theirs.
    for (int k : {31, 32, 56})
        Label1.create(k, ControlSpec::at(kGridLeft + 2460 + (k == 56 ? 2 : k - 31) * 495, stepTop, 465, kH).withBack(7).aligned(Alignment::Center));

    // Gantry distances, with the labels that try them out.
    int row = 0;
    for (const Distance& d : kDistances) {
        const int top = kGridTop + row++ * kLine;
        // Four of these captions are empty here and get their text from pvbvb.
        Label2.create(d.label, ControlSpec::at(kMid, top, 2280, kH).withCaption(QString::fromLatin1(d.caption)).withBack(7));
        Text1.create(d.box, ControlSpec::at(kMid + 2340, top, 900, kH));
    }
    Command1.create(9, ControlSpec::at(kMid + 3300, kGridTop, 840, 2 * kLine - 30).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(17, ControlSpec::at(kMid + 3300, kGridTop + 3 * kLine, 840, 2 * kLine - 30).withCaption(QStringLiteral("SAVE")).disabled());

    // Grid generator inputs and the column preview.
    const int gridTop = kGridTop + 6 * kLine + 90;
    Label2.create(30, ControlSpec::at(kMid, gridTop, 300, kH).withCaption(QStringLiteral("1")).withBack(7).aligned(Alignment::Center));
    // Boxes 0 to 5 hold X and Y of place 1, the two pitches and the two skews. PUT160 and boxName
    // depend on this order.
    for (int k = 0; k < 6; ++k) Text1.create(k, ControlSpec::at(kMid + 330 + k * 600, gridTop, 570, kH));
    Command1.create(11, ControlSpec::at(kMid + 330, gridTop + kLine, 840, kH).withCaption(QStringLiteral("SAVE")).disabled());
    const int previewTop = gridTop + 2 * kLine + 30;
    Label2.create(43, ControlSpec::at(kMid, previewTop, 540, kH).withBack(7).aligned(Alignment::Center));
    Text1.create(32, ControlSpec::at(kMid + 570, previewTop, 720, kH));
    Text1.create(33, ControlSpec::at(kMid + 1320, previewTop, 720, kH));
    Label2.create(44, ControlSpec::at(kMid, previewTop + kLine, 540, kH).withBack(7).aligned(Alignment::Center));
    Text1.create(34, ControlSpec::at(kMid + 570, previewTop + kLine, 720, kH));
    Text1.create(35, ControlSpec::at(kMid + 1320, previewTop + kLine, 720, kH));

    // The code box and its labels, the list, the signal triples, the PLC status.
    const int codeTop = previewTop + 2 * kLine + 60;
    Label2.create(2, ControlSpec::at(kMid, codeTop, 300, kH).withBack(7));
    Text1.create(kCodeBox, codeBox(ControlSpec::at(kMid + 330, codeTop, 1500, kH)));
    Label2.create(16, ControlSpec::at(kMid + 1860, codeTop, 300, kH).withBack(7));
    Label2.create(19, ControlSpec::at(kMid + 2220, codeTop, 900, kH).withCaption(QStringLiteral("XXYYZZ")).withBack(7).aligned(Alignment::Center));
    Label2.create(31, ControlSpec::at(kMid, codeTop + kLine, 2100, kH).withBack(7));
    Label2.create(34, ControlSpec::at(kMid + 2160, codeTop + kLine, 480, kH).withCaption(QStringLiteral("1")).withBack(7).aligned(Alignment::Center));
    Label2.create(35, ControlSpec::at(kMid + 2700, codeTop + kLine, 480, kH).withCaption(QStringLiteral("2")).withBack(7).aligned(Alignment::Center));
    Label2.create(6, ControlSpec::at(kMid + 3240, codeTop + kLine, 900, kH).withBack(7).aligned(Alignment::Right));

    // Balances and their sign errors.
    const int balTop = codeTop + 2 * kLine + 30;
    for (int b = 1; b <= 4; ++b) {
        const int left = kMid + (b - 1) * 1035;
        // Balance b uses three Label1 cells: 43 + b for its number, 37 + b for its value and 49 +
        // b below it for the sign error. Balance 1 therefore has labels 44, 38 and 50.
        Label1.create(43 + b, ControlSpec::at(left, balTop, 240, kH).withCaption(QString::number(b)));
        Label1.create(37 + b, ControlSpec::at(left + 240, balTop, 765, kH).withBack(7).aligned(Alignment::Right));
        Label1.create(49 + b, ControlSpec::at(left + 240, balTop + kLine, 765, kH).aligned(Alignment::Right));
    }

    // Units: name, live position, maximum travel and buttons, one row each.
    for (int u = 1; u <= 5; ++u) {
        const int top = kGridTop + (u - 1) * kLine;
        // Unit u has its name in label u - 1, its live position in u + 4 and its maximum travel in
        // u + 32. For unit 3 these are labels 2, 7 and 35, and Form_Activate reads label 35 back
        // for a button caption.
        Label1.create(u - 1, ControlSpec::at(kRight, top, 1080, kH));
        Label1.create(u + 4, ControlSpec::at(kRight + 1110, top, 960, kH).withBack(8).withFore(15).aligned(Alignment::Right));
        Label1.create(u + 32, ControlSpec::at(kRight + 2100, top, 720, kH).aligned(Alignment::Right));
    }
    // Places the buttons of one row from left to right in list order, 600 apart. The list order
    // sets the position alone; the index decides what a click does.
    auto buttonRow = [&](int top, std::initializer_list<std::pair<int, const char*>> buttons) {
        int left = kRight;
        for (const auto& [index, caption] : buttons) {
            Command1.create(index, ControlSpec::at(left, top, 570, kH).withCaption(QString::fromLatin1(caption)));
            left += 600;
        }
    };
    const int buttonsTop = kGridTop + 5 * kLine + 60;
    // Buttons 26, 30 and 34 have no caption yet, because the maximum travel of units 3 to 5 is
    // filled in by Form_Activate.
    buttonRow(buttonsTop, {{23, "3 ~ 0"}, {24, "2000"}, {25, "2/1"}, {26, ""}, {35, "-"}, {36, "+"}, {6, "0"}});
    buttonRow(buttonsTop + kLine, {{27, "4 ~ 0"}, {28, "600"}, {29, "2/1"}, {30, ""}, {37, "-"}, {38, "+"}, {7, "0"}});
    buttonRow(buttonsTop + 2 * kLine, {{31, "5 ~ 0"}, {32, "100"}, {33, "2/1"}, {34, ""}, {8, "0"}, {3, "0"}});
    buttonRow(buttonsTop + 3 * kLine, {{19, "6 ~ 0"}, {20, "100"}, {39, "---"}, {4, "0"}, {5, "0"}});
    Command1.create(18, ControlSpec::at(kRight + 3000, buttonsTop + 3 * kLine, 570, kH).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(21, ControlSpec::at(kRight + 3600, buttonsTop + 3 * kLine, 570, kH).withCaption(QStringLiteral("SAVE")).disabled());

    // Live unit states (units 3..5) and the hand's raise mark (Label2(17), the
    // travel height's label, is the other).
    const int liveTop = buttonsTop + 4 * kLine + 60;
    for (int u = 3; u <= 5; ++u) Label1.create(u + 54, ControlSpec::at(kRight + (u - 3) * 600, liveTop, 570, kH).withBack(7).aligned(Alignment::Center));
    Label1.create(43, ControlSpec::at(kRight + 2400, liveTop, 570, kH).withBack(7));

    // The other screens, the run-in test, END.
    int navTop = liveTop + kLine + 60;
    for (int k : {2, 14, 15}) {
        Command1.create(k, ControlSpec::at(kRight, navTop, 4290, kH));
        navTop += kLine;
    }
    navTop += 60;
    Command1.create(1, ControlSpec::at(kRight, navTop, 1410, kH + 60));
    Command1.create(16, ControlSpec::at(kRight + 1440, navTop, 1410, kH + 60).disabled());
    Command1.create(0, ControlSpec::at(kRight + 2880, navTop, 1410, kH + 60).withCaption(QStringLiteral("END")));
    designTests();

    // The lower part: test heights and the boxes that carry no function.
    Text1.create(36, ControlSpec::at(kGridLeft, kLower, 900, kH));
    Text1.create(37, ControlSpec::at(kGridLeft + 960, kLower, 900, kH));
    // These boxes must exist although they carry no function of their own: Form_Load clears boxes
    // 6 to 9 and checkEntry has a limit for box 25.
    int spare = 0;
    for (int i : {6, 7, 8, 9, 15, 16, 17, 18, 19, 25, 26, 28, 29, 30, 31})
        Text1.create(i, ControlSpec::at(kGridLeft + 2040 + spare++ * 540, kLower, 510, kH));
}

void QV09G::Form_Load() {
    setHeight(kFormHeight);
    centre();
    Timer1.setInterval(kTimerMs);
    // Stays 1 for as long as the screen is loaded; Form_Unload sets it back to 0.
    tables.teachMode = 1;
    moveOnPick = goOnPick = useSecondHand = 0;
    testKind = 0;
    tables.targetZMode = 0;
    loadTests();
    // The coordinate boxes do not show a position yet, so savePosition refuses until this becomes
    // true.
    pickedSinceLoad = false;
    flash_.fill(0);
    Command1[16].setEnabled(false);
    // Keeps boxLostFocus from treating the texts set below as entries of the operator. It must go
    // back to 0 before the load ends, or later entries would be ignored.
    loadingValues = 1;
    Text1[36].setText(recordNumberText(2036));
    Text1[37].setText(recordNumberText(2037));
    reloadOnEnd = 0;
    for (int i = 0; i < 184; ++i) Label3[i].setCaption(numberText(double(i + 1), "##0"));
    try {
        // A count that cannot be read becomes 0 instead of stopping the load, so the rest of the
        // screen stays usable. gridRows must be worked out after this, as it depends on the count.
        bottleCount = configuredBottleCount(store.settings);
    } catch (const std::exception& e) {
        bottleCount = 0;
        report(QStringLiteral("The highest bottle number could not be read (%1); no rack place can be picked.")
                   .arg(QString::fromLocal8Bit(e.what())));
    }
    gridRows = gridRowsFor(bottleCount);
    for (int i = 0; i <= 9; ++i) Text1[i].setText(QString());
    for (int k = 0; k < 4; ++k) {
        try {
            // Each record has its own try block, so one that cannot be read leaves its box empty
            // while the others still load. Boxes 0 and 1, the X and Y of place 1, are not stored
            // here and start empty.
            Text1[2 + k].setText(recordString(store.settings.readText(kPositionFile, int16_t(settings::kGantryGridFirst + k)).left(7)));
        } catch (const std::exception& e) {
            qCWarning(lcSetup) << "QV09G: grid record" << settings::kGantryGridFirst + k << "not read:" << e.what();
        }
    }
    loadingValues = 0;
    // Has to follow the numbering loop above, which would otherwise write the place numbers over
    // the dashes.
    markAbsentPlaces();
    // The starting choices go through the click handlers, so they take the same path as a click by
    // the operator.
    Label5_Click(0);
    Label2_Click(43);
    Label6_Click(2);
    pvbvb();
}

// Puts the message texts on the controls. Without message 1702 the caption set in design stays.
void QV09G::pvbvb() {
    if (const auto t = message(1702)) setCaption(*t);
    captionFrom(Command1, 1, 1959);
    captionFrom(Command1, 2, 1961);
    captionFrom(Command1, 14, 1962);
    captionFrom(Command1, 15, 1963);
    captionFrom(Command1, 16, 1960);
    captionFrom(Label3, 184, 614);
    captionFrom(Label3, 185, 567);
    for (int k = 0; k < 4; ++k) captionFrom(Label2, kDistances[k].label, int16_t(1945 + k));
    for (int u = 0; u < 5; ++u) captionFrom(Label1, u, int16_t(1949 + u));
    captionFrom(Label2, 31, 2327);
}

void QV09G::markAbsentPlaces() {
    // Places count from 1 and labels from 0, so place m is shown by Label3[m - 1].
    for (int m = 1; m <= 180; ++m)
        if (!rackPlacePresent(bottleCount, m)) Label3[m - 1].setCaption(QStringLiteral("-"));
}

void QV09G::Form_Activate() {
    for (int u = 1; u <= 5; ++u) Label1[u + 32].setCaption(numberText(double(unitCell(u, unit::kMaxTravel)), "#####0"));
    // Copies the travel just shown for units 3, 4 and 5, so the first loop of this method has to
    // run before these lines.
    Command1[26].setCaption(Label1[35].caption());
    Command1[30].setCaption(Label1[36].caption());
    Command1[34].setCaption(Label1[37].caption());
    loadingValues = 1;
    // The distances are read from the file on each activation, so numbers typed into these six
    // boxes but not saved are replaced.
    for (const Distance& d : kDistances) Text1[d.box].setText(recordNumberText(d.record));
    loadingValues = 0;
    // With six units, button 39 shows the travel of unit 6 and button 33 is switched off. With
    // another count, the three buttons of unit 6 are switched off instead.
    if (tables.unitCount == 6) {
        Command1[33].setEnabled(false);
        Command1[39].setCaption(numberText(double(unitCell(6, unit::kMaxTravel)), "#####0"));
    } else {
        for (int i : {19, 20, 39}) Command1[i].setEnabled(false);
    }
}

void QV09G::Form_Click() {
    // A click on the background acts only on a stopped machine. The reason is logged before the
    // stop is cleared.
    if (tables.machineStopped != 1) return;
    qCWarning(lcSetup) << "QV09G: machine stop cleared by a click on the teach screen; stop reason was" << tables.stopReason;
    tables.machineStopped = 0;
}

void QV09G::Form_Unload() {
    // Step 0 means that no test runs, so closing the screen also ends a running test.
    testState[kStep] = 0;
    tables.teachMode = 0;
    // The reload waits until the screen closes, so several saves in one session cost a single
    // reload.
    if (reloadOnEnd == 1) reloadMachineSettings();
}

// Boxes.

bool QV09G::gantryRuns() const { return tables.gantrySequence[gantry::kStep] > 0; }

void QV09G::boxGotFocus(int index) {
    // While a test or the gantry sequence runs, focus changes are not handed to the base class, so
    // its entry handling does not run in the middle of a movement.
    if (testRuns() || gantryRuns()) return;
    SetupScreen::boxGotFocus(index);
}

void QV09G::boxLostFocus(int index) {
    if (testRuns() || gantryRuns() || loadingValues == 1) return;
    SetupScreen::boxLostFocus(index);
}

void QV09G::checkEntry(int index, const QString& s) {
    // The length test comes first, so a test height of more than six characters is put back and
    // never reaches its record. A value of 100 in box 25 is kept, 101 is put back.
    if (s.size() > 6)
        restoreOldText(index);
    else if (index == 36 || index == 37)
        saveTestHeight(index, s);
    else if (index == 25 && valueOf(s) > 100)
        restoreOldText(index);
}

void QV09G::saveTestHeight(int index, const QString& s) {
    // The record number follows from the box: box 36 goes to record 2036 and box 37 to 2037, the
    // same two that Form_Load reads.
    writePositionRecord(int16_t(2000 + index), fitField(recordBytes(s), kRecordWidth));
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A number outside 32 bits gives
// 0 and cannot be told from a real 0, so moves that must tell them apart use steps or target.
int32_t QV09G::wholeOf(double v) { return toInt32Or(roundHalfEven(v), 0); }

QString QV09G::numberText(double v, const char* picture) { return QString::fromLatin1(formatPicture(v, picture)); }

int32_t QV09G::whole(int index) const {
    const TextBox* b = Text1.get(index);
    return b ? wholeOf(valueOf(b->text())) : 0;
}

// A missing or blank message falls back to the built-in English text. Callers fill %1, %2 and so
// on afterwards, so a message must keep the same placeholders as its fallback.
QString QV09G::say(int16_t n, const char* fallback) {
    const auto t = message(n);
    return t && !t->trimmed().isEmpty() ? t->trimmed() : QString::fromLatin1(fallback);
}

QString QV09G::boxName(int box) const {
    static const char* const kGridNames[] = {"X of place 1", "Y of place 1", "Row pitch X", "Column pitch Y", "Skew X", "Skew Y"};
    if (box >= 0 && box <= 5) return QString::fromLatin1(kGridNames[box]);
    if (box >= 20 && box <= 23) return Label2[box].caption();
    for (const Distance& d : kDistances)
        if (d.box == box) {
            // The caption on the screen is used so that the message names the box as the operator
            // sees it. If it is blank, the search ends without a name and the box number is given
            // instead.
            const QString c = Label2[d.label].caption().trimmed();
            if (!c.isEmpty()) return c;
        }
    return QStringLiteral("Box %1").arg(box);
}

std::optional<int32_t> QV09G::target(double v, int box) {
    // A value of 3000000000, for example, is above the 32-bit limit of 2147483647, so the operator
    // is told and the caller gets nothing. The box number serves just to name the source in the
    // message.
    if (const auto w = tryInt32(v)) return w;
    const TextBox* b = Text1.get(box);
    report(say(kMsgNoSteps, "%1 = %2 is beyond a whole number of motor steps: nothing done")
               .arg(boxName(box), b ? trimBlanks(b->text()) : QString()));
    return std::nullopt;
}

std::optional<int32_t> QV09G::steps(int box) {
    const TextBox* b = Text1.get(box);
    // A box that does not exist counts as 0, which is a valid target and not a refusal.
    return target(b ? valueOf(b->text()) : 0.0, box);
}

std::optional<QByteArray> QV09G::positionText(int box) {
    const TextBox* b = Text1.get(box);
    // The check is made on the finished record text, before anything is written, so callers can
    // test several boxes first and then write them together.
    if (auto t = positionFieldText(b ? valueOf(b->text()) : 0.0)) return t;
    report(say(kMsgNoPositionField, "%1 = %2 does not fit the position table (%3 to %4): not saved")
               .arg(boxName(box), b ? trimBlanks(b->text()) : QString())
               .arg(kLowestPositionField)
               .arg(kHighestPositionField));
    return std::nullopt;
}

// Records.

double QV09G::positionValue(int16_t rec) {
    try {
        return store.settings.readValue(kPositionFile, rec, 7);
    } catch (const std::exception& e) {
        qCWarning(lcSetup) << "QV09G: position record" << rec << "not read:" << e.what();
        // An unreadable record looks like a stored 0 to the caller; just the log tells them apart.
        return 0;
    }
}

QString QV09G::recordNumberText(int16_t rec) {
    const double v = positionValue(rec);
    // A record of 0 is shown as an empty box, and so is one that could not be read.
    return v == 0 ? QString() : numberText(v, "#####0");
}

// Reports a failure itself, so callers need only stop on false and should not report it again.
bool QV09G::writePositionRecord(int16_t rec, const QByteArray& text) {
    try {
        store.settings.writeText(kPositionFile, rec, text);
        return true;
    } catch (const std::exception& e) {
        report(QStringLiteral("SAVE FAILED: QV66.DAT record %1 was not written (%2).").arg(rec).arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}

// Called after position records have been written. A failure here is reported but does not undo
// them.
bool QV09G::adjustPositionDefaults() {
    try {
        initPositionDefaults(tables, store.settings);
        return true;
    } catch (const std::exception& e) {
        report(QStringLiteral("The heights of the first and last places could not be adjusted (%1).")
                   .arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}

// Buttons.

void QV09G::Command1_Click(int index) {
    // Checked for calls from code as well as for clicks, so a SAVE button still locked by the code
    // does nothing by either way.
    if (!enabledButton(index)) return;
    switch (index) {
    case 0:
        unload();
        return;
    case 1:
        startRunIn();
        return;
    case 16:
        stopRunIn();
        return;
    case 2:
        open(QStringLiteral("QV09A"));
        return;
    case 14:
        open(QStringLiteral("QV09B"));
        return;
    case 15:
        open(QStringLiteral("QV09D"));
        return;
    case 9:
        saveDistances();
        return;
    case 10:
        savePosition();
        return;
    case 11:
        runGrid();
        return;
    case 17:
        saveZOfAll();
        return;
    case 12:
    case 13:
        stepCoordinate(index == 12 ? 1 : -1);
        return;
    case 22:
    case 40:
        jog(index == 22 ? 1 : -1);
        return;
    default:
        // Reached by the indexes without a case of their own: 3 to 8 are home buttons, while 19,
        // 20 and 23 to 39 belong to the unit rows. The jog button 22 lies between these ranges and
        // is handled above.
        if (index >= 3 && index <= 8)
            home(index);
        else if (index == 19 || index == 20 || (index >= 23 && index <= 39))
            unitButton(index);
        return;
    }
}

void QV09G::saveDistances() {
    if (gantryRuns() || tables.transferSequence[transfer::kStep] > 0) {
        report(QStringLiteral("The gantry distances are not saved while the gantry moves: the running sequence "
                              "would take the new heights half-way. Save again when it has ended."));
        return;
    }
    std::vector<BoxRecord> map;
    for (const Distance& d : kDistances) map.push_back({d.box, d.record});
    // The table cells below change only after the file has been written, so a failed save leaves
    // the running values as they were.
    if (!saveBoxes(kPositionFile, map)) return;
    // The sign typed by the operator does not matter: 350 and -350 in record 2011 both give -350
    // in the table. The travel height below keeps its sign.
    tables.gantrySequence[gantry::kApproachY] = -float(std::abs(positionValue(2011)));
    tables.gantrySequence[gantry::kSecondHandOffsetX] = -float(std::abs(positionValue(2012)));
    tables.gantrySequence[gantry::kTravelHeight] = float(positionValue(2013));
}

void QV09G::savePosition() {
    if (testRuns()) return;
    // selectedPosition starts at 1, so the range test further down would let a save through before
    // a pick and write the empty boxes over place 1.
    if (!pickedSinceLoad) {
        report(QStringLiteral("Pick a position first: the coordinate boxes are empty and nothing was saved."));
        return;
    }
    const int p = selectedPosition;
    if (p < 1 || p > 186) return;
    // All four first: a coordinate the record cannot hold saves none of them.
    std::array<QByteArray, 4> texts;
    for (int k = 0; k < 4; ++k) {
        const auto t = positionText(20 + k);
        if (!t) return;
        texts[size_t(k)] = *t;
    }
    // Box 20 + k goes to field kPosX + k of the position. The first write that fails ends the
    // save, and coordinates written before it stay in the file.
    for (int k = 0; k < 4; ++k)
        if (!writePositionRecord(settings::positionRecord(p, settings::kPosX + k), texts[size_t(k)])) return;
    adjustPositionDefaults();
    reloadOnEnd = 1;
}

void QV09G::saveZOfAll() {
    // A Z1 below 500 after rounding ends the call without a message: 499.4 rounds to 499 and is
    // refused, 499.5 rounds to 500 and goes on. An empty or very small entry thus cannot overwrite
    // the heights of all places.
    if (roundHalfEven(valueOf(Text1[13].text())) < 500) return;
    const auto t1 = positionText(13);
    if (!t1) return;
    // Both heights are converted before the first write, so a Z2 that does not fit leaves the Z1
    // records untouched.
    const auto t2 = positionText(14);
    if (!t2) return;
    // Covers the 180 rack places and the four heads. Positions 185 and 186, the two cups, keep
    // their own heights.
    for (int p = 1; p <= 184; ++p) {
        if (!writePositionRecord(settings::positionRecord(p, settings::kPosZ1), *t1)) return;
        if (!writePositionRecord(settings::positionRecord(p, settings::kPosZ2), *t2)) return;
    }
    adjustPositionDefaults();
    // Only a complete run gets here, so after a failed write the button stays enabled for another
    // try.
    Command1[17].setEnabled(false);
}

void QV09G::runGrid() {
    loadingValues = 1;
    // PUT160 returns nothing and reports its result through this flag, so the flag must be cleared
    // before the call.
    gridWritten_ = false;
    PUT160();
    if (gridWritten_) {
        adjustPositionDefaults();
        reloadOnEnd = 1;
    }
    loadingValues = 0;
}

void QV09G::PUT160() {
    // A text that holds more than its number ("9e9", "2,5", "1.2.3") would
    // lay the whole grid out from another number than the one meant.
    for (int box : {0, 1, 2, 3, 4, 5, 13, 14}) {
        const QString t = trimBlanks(Text1[box].text());
        // An empty box passes this check; text such as "1.2.3" does not. The first bad box ends
        // the call, so nothing has been written at that point.
        if (!t.isEmpty() && !isPlainNumber(recordBytes(t))) {
            report(say(kMsgGridInput, "Bottle grid not generated: %1 = \"%2\" is not a plain number").arg(boxName(box), t));
            return;
        }
    }
    GridInputs in;
    in.x0 = float(valueOf(Text1[0].text()));
    in.y0 = float(valueOf(Text1[1].text()));
    in.pitchX = float(valueOf(Text1[2].text()));
    in.pitchY = float(valueOf(Text1[3].text()));
    in.skewX = float(valueOf(Text1[4].text()));
    in.skewY = float(valueOf(Text1[5].text()));
    // The heights come from the distance boxes 13 and 14 as they stand on the screen, whether or
    // not they have been saved.
    in.z1 = valueOf(Text1[13].text());
    in.z2 = valueOf(Text1[14].text());
    // The pitches and skews are also passed on as typed text. They come from boxes 2 to 5, which
    // Form_Load fills from the four grid records.
    for (int k = 0; k < 4; ++k) in.storedTexts[size_t(k)] = trimBlanks(Text1[2 + k].text());
    GridOutcome out;
    try {
        // The qv:: prefix is needed: inside the class the plain name would find this member, which
        // takes no arguments.
        out = qv::PUT160(store.settings, bottleCount, in);
    } catch (const std::exception& e) {
        report(QStringLiteral("GRID NOT COMPLETE: writing the position table failed (%1); the places written so far "
                              "hold the new grid. Generate it again once the fault is cleared.")
                   .arg(QString::fromLocal8Bit(e.what())));
        gridWritten_ = true;  // part of it is in the file: adjust and reload what is there
        return;
    }
    switch (out.kind) {
    // Nothing was generated and no message is shown. gridWritten_ stays false, so runGrid neither
    // adjusts heights nor asks for a reload.
    case GridOutcome::Kind::BelowLimits:
        return;
    case GridOutcome::Kind::Refused:
        report(QStringLiteral("The bottle grid was not generated: %1. Nothing was written.").arg(out.reason));
        return;
    case GridOutcome::Kind::Written:
        gridWritten_ = true;
        // A finished grid locks its SAVE button again, so a second click does not write the whole
        // table once more.
        Command1[11].setEnabled(false);
        return;
    }
}

void QV09G::autoppv() {
    // Box 12 is the travel height as shown on the screen, so a number typed but not yet saved is
    // used. An empty box gives 0 and causes no move.
    const int32_t z = whole(12);  // 0 also when it fits no whole number: nothing moves then
    if (unitIdle(unit::kZ) && z != 0) move(unit::kZ, z);
}

void QV09G::unlockByLabel() {
    fillCodeBox(AccessCode::Coordinates);
    unlockByCode();
}

}  // namespace qv
