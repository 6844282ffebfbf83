/*
 * Edits the 48 general settings records, leads to the other setup screens and switches fast
 * stirring on for a limited time. Form_Load fills the boxes, starts the timer and replaces
 * captions with message texts. SAVE and END both go through endOrSave, while some captions act as
 * switches that open screens or unlock buttons. The stirring state lives in the shared machine
 * tables: Label2_Click sets the start time and the PLC word, and Timer1_Timer counts down and
 * clears both.
 */
#include "setup/QV09C.h"

#include "platform/Clock.h"
#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/SettingsRecordMap.h"

namespace qv {

namespace {

// Row captions of records 1..48: a message number, or a fixed text.
struct RowCaption {
    int16_t message;      // 0: the fixed text
    const char* text;     // fixed text, or what follows the message
};

// Entry i captions record i + 1, so the order must match the file. design shows the fixed text,
// and pvbvb then puts the message in front of it where a number is given. The backslashes between
// the question marks keep a compiler from reading them with the dash as a trigraph.
constexpr RowCaption kRows[QV09C::kRecords] = {
    {0, "COM"},
    {0, "Language  1 ~ 3"},
    {0, "no.  1 ~ 10"},
    {113, ""},
    {2108, ""},
    {421, ""},
    {431, ""},
    {432, ""},
    {433, ""},
    {423, ""},
    {0, "Water  -1 or -80  ~  -99"},
    {792, ""},
    {0, "<  0 ~ 200"},
    {0, "<A>  <D>  <AD>"},
    {786, ""},
    {567, ""},
    {1153, ""},
    {475, ""},
    {1785, ""},
    {1786, ""},
    {374, ""},
    {692, ""},
    {1520, "   <40>"},
    {0, "0111111110 "},
    {576, "  11 01 10 00"},
    {574, ""},
    {575, ""},
    {1799, ""},
    {0, "--?\?\?--"},
    {74, ""},
    {0, "--   8  ~  16  ~"},
    {0, " STOP ( ON = 999 )"},
    {0, "1 = auto 200g   "},
    {0, "+s 0.005 ~ 0.015"},
    {0, " Auto Second"},
    {0, "> 10  < 200  or  999"},
    {0, "100%  0 OR 1"},
    {775, ""},
    {0, "300g > ?"},
    {787, ""},
    {788, ""},
    {789, ""},
    {790, ""},
    {791, ""},
    {792, ""},
    {793, ""},
    {794, ""},
    {795, ""},
};

// Buttons and the screens they open.
struct Opener {
    int button;
    const char* screen;
};
// Buttons that need nothing but an open call. Those with a preparation, a modal screen or an
// unload have their own case in Command1_Click.
constexpr Opener kOpeners[] = {{4, "QV09A7"}, {6, "QV09D"}, {7, "QV09A2"}, {8, "QV09A3"}, {10, "QV09B"}, {11, "QV09A"}};

// Layout (twips): two columns of 24 rows, the buttons on the right, the
// stirring switch and the code box below.
constexpr int kRowTop = 240, kRowPitch = 360, kRowHeight = 330;
constexpr int kColumnWidth = 5100;
constexpr int kButtonLeft = 10440, kButtonWidth = 2520, kButtonPitch = 690;
constexpr int kBottomTop = kRowTop + 24 * kRowPitch + 240;

}  // namespace

QV09C::QV09C(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09C"), services) {
    // The code box releases buttons 1 and 5. The other two that start locked, 4 and 9, are enabled
    // by a click on caption 23.
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kCodeBox},
                .lastEnter = LastEnter::EndButton,
                .codeUnlocks = {1, 5}});
    onLoad([this] { Form_Load(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Timer1.onTimer([this] { Timer1_Timer(); });
}

void QV09C::design() {
    setCaption(QStringLiteral("QV09C"));
    setGeometry(0, 0, 13200, kFormHeight);
    // Rows run down 24 to a column: box 23 ends the left column at record 24, and box 24 starts
    // the right one at the top.
    for (int i = 0; i < kRecords; ++i) {
        const int left = 120 + (i / 24) * kColumnWidth;
        const int top = kRowTop + (i % 24) * kRowPitch;
        Label9.create(i, ControlSpec::at(left, top, 420, kRowHeight).withCaption(QString::number(i + 1)).aligned(Alignment::Right));
        Label7.create(i, ControlSpec::at(left + 480, top, 2820, kRowHeight).withCaption(QString::fromLatin1(kRows[i].text)));
        Text1.create(i, ControlSpec::at(left + 3360, top, 1620, kRowHeight));
    }
    Label7.create(48, ControlSpec::at(120, kBottomTop, 2400, kRowHeight));
    Label2.create(0, ControlSpec::at(2580, kBottomTop, 1080, kRowHeight).withFore(15).withBack(0).aligned(Alignment::Center));
    Label2.create(1, ControlSpec::at(3720, kBottomTop, 1080, kRowHeight).withFore(15).withBack(0).aligned(Alignment::Center));
    Label2.create(2, ControlSpec::at(4860, kBottomTop, 1080, kRowHeight).aligned(Alignment::Center));
    Text1.create(kCodeBox, codeBox(ControlSpec::at(8580, kBottomTop, 1620, kRowHeight)));

    int row = 0;
    // Buttons stack in the order of the calls, not by index. Moving a call moves the button, while
    // its index, which Command1_Click and pvbvb use, stays the same.
    auto button = [&](int index, const QString& caption, bool locked) {
        ControlSpec s = ControlSpec::at(kButtonLeft, kRowTop + row++ * kButtonPitch, kButtonWidth, 600).withCaption(caption);
        Command1.create(index, locked ? s.disabled() : s);
    };
    button(1, QStringLiteral("SAVE"), true);
    button(11, QStringLiteral("QV09A"), false);
    button(7, QStringLiteral("QV09A2"), false);
    button(8, QStringLiteral("QV09A3"), false);
    button(10, QStringLiteral("QV09B"), false);
    button(6, QStringLiteral("QV09D"), false);
    button(2, QStringLiteral("QV09A5"), false);
    button(9, QStringLiteral("QV09F"), true);
    button(4, QStringLiteral("~ "), true);
    button(5, QStringLiteral("~   xy"), true);
    // Leaves one empty place above END.
    ++row;
    button(0, QStringLiteral("END"), false);
}

void QV09C::Form_Load() {
    setHeight(kFormHeight);
    centre();
    fillBoxes(settings::kGeneralFile, consecutive(0, 1, kRecords));
    Timer1.setInterval(kTimerMs);
    pvbvb();
}

void QV09C::pvbvb() {
    // Without message 2238 the title stays the one set in design.
    if (const auto t = message(2238)) setCaption(*t + QString(30, QLatin1Char(' ')) + QStringLiteral("< 2011 12 29 >"));
    for (int i = 0; i < kRecords; ++i)
        if (kRows[i].message > 0) captionFrom(Label7, i, kRows[i].message, QString::fromLatin1(kRows[i].text));
    captionFrom(Label7, 48, 374);
    captionFrom(Label2, 0, 604);
    captionFrom(Label2, 1, 603);
    captionFrom(Command1, 0, 80);
    captionFrom(Command1, 1, 41);
    captionFrom(Command1, 2, 173);
    captionFrom(Command1, 6, 1963);
    captionFrom(Command1, 7, 2119);
    captionFrom(Command1, 8, 2120);
    captionFrom(Command1, 9, 1112);
    captionFrom(Command1, 10, 1962);
    captionFrom(Command1, 11, 1961);
}

// Corrects two of the records as they are entered, with the box index being the record number less
// one. Acceleration is held within 7 to 70, so 5 becomes 7 and 90 becomes 70; the pause is at
// least 3. Other boxes keep what was typed.
void QV09C::checkEntry(int index, const QString& s) {
    const double v = valueOf(s);
    if (index == settings::general::kStirrerAcceleration - 1) {
        if (v < 7) setBoxText(index, QStringLiteral("7"));
        if (v > 70) setBoxText(index, QStringLiteral("70"));
    } else if (index == settings::general::kStirringPause - 1) {
        if (v < 3) setBoxText(index, QStringLiteral("3"));
    }
}

void QV09C::Command1_Click(int index) {
    if (!enabledButton(index)) return;
    switch (index) {
    case 0:
    case 1:
        endOrSave(index, settings::kGeneralFile, consecutive(0, 1, kRecords));
        return;
    case 2:
        // Cleared before the open call, so the screen starts with 0 here.
        tables.balanceCheckLaunch = 0;
        open(QStringLiteral("QV09A5"));
        return;
    case 5:
        // The hub makes way for the teach screen; it stays when that screen is not there.
        if (open(QStringLiteral("QV09G"))) unload();
        return;
    case 9:
        open(QStringLiteral("QV09F"), Modality::Modal);
        return;
    default:
        // An index without an entry in the table opens nothing.
        for (const Opener& o : kOpeners)
            if (o.button == index) open(QString::fromLatin1(o.screen));
        return;
    }
}

// Caption i belongs to record i + 1. Captions 23 and 47 release buttons that design creates
// locked, and 24 and 26 open screens that have no button here.
void QV09C::Label7_Click(int index) {
    switch (index) {
    case 23:
        enableButtons({4, 9});
        break;
    case 24:
        open(QStringLiteral("QV09I"));
        break;
    case 26:
        open(QStringLiteral("QV09J"));
        break;
    case 47:
        unlockByLabel({1, 5});
        break;
    default:
        break;
    }
}

// Label 0 starts fast stirring; the other two, the countdown included, stop it. The start time
// doubles as the running flag, with 0 for stopped, so it must be set and cleared together with the
// PLC word. Colour 12 marks the chosen switch.
void QV09C::Label2_Click(int index) {
    if (index == 0) {
        tables.fastStirTimer[fastStir::kStartedAt] = clock.secondsSinceMidnight();
        tables.plcWriteMailbox[plcWord::kFastStir] = 1;
        Label2[0].setBackColor(12);
        Label2[1].setBackColor(0);
    } else {
        tables.plcWriteMailbox[plcWord::kFastStir] = 0;
        tables.fastStirTimer[fastStir::kStartedAt] = 0;
        Label2[0].setBackColor(0);
        Label2[1].setBackColor(12);
    }
}

void QV09C::Timer1_Timer() {
    const float start = tables.fastStirTimer[fastStir::kStartedAt];
    // A start time of 0 means no timed stirring is running, and the countdown is left alone.
    if (!(start > 0)) return;
    const float now = clock.secondsSinceMidnight();
    float elapsed = now - start;
    // The clock starts again at midnight. Started at 86000 and read at 200, the difference is
    // negative, and the true time is 400 + 200 = 600 seconds, or 10 minutes.
    if (elapsed < 0) elapsed = 86400.0f - start + now;
    const float minutes = elapsed / 60.0f;
    const float duration = tables.fastStirTimer[fastStir::kMinutes];
    // When the time is up, the start time is cleared along with the PLC word, so the next tick
    // returns early. Before that the label shows the minutes left: 15 minutes less 10 elapsed
    // gives 5.00.
    if (minutes >= duration) {
        tables.plcWriteMailbox[plcWord::kFastStir] = 0;
        tables.fastStirTimer[fastStir::kStartedAt] = 0;
        Label2[2].setCaption(QStringLiteral("-"));
    } else {
        Label2[2].setCaption(QString::fromLatin1(formatPicture(duration - minutes, "##0.00")));
    }
}

}  // namespace qv
