// Layout of the main screen (twips). Four columns: the recipe-store browser,
// the line panels of the two stations, their cup slots and cup grid, and the
// channels with the problem list, the bottle list and the screen buttons.
// Station 1 fills the upper half of the middle columns, station 2 the lower.
#include "station/QV09E.h"

namespace qv {

namespace {

constexpr int kText = 15;        // white on the black window
constexpr int kPanel = 0;
constexpr int kSwitch = 8;       // dark grey: a label that is also a switch
constexpr int kRow = 255;         // pitch of a list row
constexpr int kRowHeight = 240;

ControlSpec box(int left, int top, int width, int height) {
    return ControlSpec::at(left, top, width, height).withFore(kText).withBack(kPanel);
}
ControlSpec switchBox(int left, int top, int width, int height, const QString& caption = {}) {
    return box(left, top, width, height).withBack(kSwitch).withCaption(caption).aligned(Alignment::Center);
}
ControlSpec button(int left, int top, int width, int height, const QString& caption = {}) {
    return ControlSpec::at(left, top, width, height).withCaption(caption);
}

// Columns.
constexpr int kBrowserLeft = 60;
constexpr int kLinesLeft = 4800;
constexpr int kCupsLeft = 8880;
constexpr int kSideLeft = 13000;
// Top of the two stations' halves.
constexpr int stationTop(int s) { return s == 1 ? 60 : 5400; }

}  // namespace

void QV09E::design() {
    setCaption(kProductTitle);
    setBackColor(0);
    setGeometry(0, 0, kWindowWidth, kWindowHeight);

    // Recipe-store browser.
    const int b = kBrowserLeft;
    Label4.create(3, switchBox(b, 60, 1100, 360));            // main store
    Label4.create(2, switchBox(b + 1140, 60, 1100, 360));     // waiting store
    Label4.create(4, box(b + 2280, 60, 1100, 360).aligned(Alignment::Center));  // record number
    Label4.create(7, box(b + 3420, 60, 560, 360).aligned(Alignment::Center));   // hand checks
    Label4.create(1, box(b + 4020, 60, 600, 360).aligned(Alignment::Center));   // hand moves left
    Label3.createRange(0, 23, [b](int r) {
        return switchBox(b + (r % 12) * 385, 480 + (r / 12) * 330, 370, 300, QString(QChar('A' + r)));
    });
    Label7.createRange(0, 7, [b](int t) { return switchBox(b + t * 580, 1200, 560, 300, QString::number(t + 1)); });
    for (int k = 0; k < 24; ++k) {
        const int y = 1560 + k * kRow;
        Label11.create(k, box(b, y, 330, kRowHeight).withCaption(QString::number(k + 1)).aligned(Alignment::Right));
        Label12.create(k, box(b + 360, y, 1920, kRowHeight));
        Label13.create(k, box(b + 2300, y, 760, kRowHeight).aligned(Alignment::Right));
        Label14.create(k, box(b + 3080, y, 760, kRowHeight).aligned(Alignment::Right));
        Label15.create(k, box(b + 3860, y, 760, kRowHeight).aligned(Alignment::Right));
    }
    Label4.create(5, switchBox(b, 7800, 1100, 360));          // delete mode
    Label4.create(6, switchBox(b + 1140, 7800, 1100, 360));   // clear mode
    Label4.create(0, switchBox(b + 2280, 7800, 560, 360));    // END arming
    Command1.create(6, button(b, 8280, 1100, 450));           // delete
    Command1.create(3, button(b + 1140, 8280, 1560, 450));    // import tray
    Command1.create(7, button(b + 2740, 8280, 1880, 450));    // recipe entry
    Command1.create(0, button(b, 8820, 1100, 450));           // END
    Command1.create(14, button(b + 1140, 8820, 1560, 450));   // settings
    Command2.create(2, button(b + 2740, 8820, 560, 450, QStringLiteral("0")));  // reset after a stop

    // Line panels and run controls of the two stations.
    for (int s = 1; s <= 2; ++s) {
        const int y0 = stationTop(s), x = kLinesLeft;
        Command1.create(s == 1 ? 1 : 4, button(x, y0, 960, 420));       // start
        Command1.create(s == 1 ? 2 : 5, button(x + 1000, y0, 960, 420));  // stop
        Label1.create(s == 1 ? 33 : 34, switchBox(x + 2000, y0, 900, 420));  // pause
        Command2.create(s == 1 ? 0 : 1, button(x + 2940, y0, 460, 420, QStringLiteral("0")));   // home
        Command2.create(s == 1 ? 3 : 4, button(x + 3440, y0, 520, 420, QStringLiteral("+3")));  // step
        const int y1 = y0 + 480;
        Label19.create(s == 1 ? 16 : 18, switchBox(x, y1, 420, 300));         // first slot of the run
        Label19.create(s == 1 ? 17 : 19, switchBox(x + 440, y1, 420, 300));   // last slot of the run
        Label1.create(s == 1 ? 43 : 44, switchBox(x + 880, y1, 700, 300));    // run time, Y jog
        Label1.create(s == 1 ? 35 : 36, box(x + 1600, y1, 460, 300).aligned(Alignment::Center));  // sequencer state
        Label18.create(s == 1 ? 20 : 21, switchBox(x + 2080, y1, 920, 300));  // water target
        Label18.create(s == 1 ? 24 : 25, switchBox(x + 3020, y1, 940, 300));  // remaining water
        const int yh = y0 + 840;
        Label1.create(s == 1 ? 50 : 15, box(x + 320, yh, 1500, 270));
        Label1.create(s == 1 ? 51 : 16, box(x + 1840, yh, 880, 270).aligned(Alignment::Right));
        Label1.create(s == 1 ? 52 : 17, box(x + 2740, yh, 880, 270).aligned(Alignment::Right));
        for (int n = 0; n < 15; ++n) {
            const int p = (s - 1) * 15 + n, y = y0 + 1140 + n * 270;
            Label1.create(s == 1 ? n : 18 + n, box(x, y, 300, kRowHeight).withCaption(QString::number(n + 1)).aligned(Alignment::Right));
            Label2.create(p, box(x + 320, y, 1500, kRowHeight));
            Label10.create(p, box(x + 1840, y, 880, kRowHeight).aligned(Alignment::Right));
            Label16.create(p, box(x + 2740, y, 880, kRowHeight).aligned(Alignment::Right));
            Label17.create(p, box(x + 3640, y, 320, kRowHeight).aligned(Alignment::Center));
        }
    }

    // Cup slots of both stations beside their shared cup numbers, then the cup grid.
    const int c = kCupsLeft;
    Label19.create(8, switchBox(c, 60, 2000, 330));                        // queue order
    Label19.create(9, box(c + 2040, 60, 700, 330).aligned(Alignment::Center));  // moves to re-homing
    Label1.create(45, switchBox(c + 2780, 60, 600, 330, QStringLiteral("Q")));  // queue panel
    for (int k = 0; k < 16; ++k) {
        const int y = 420 + k * 300;
        Label20.create(k, box(c, y, 280, 285).aligned(Alignment::Center));
        Label5.create(k, box(c + 300, y, 1460, 285));
        Label8.create(k, switchBox(c + 1780, y, 380, 285, QString::number(k + 1)));
        Label5.create(16 + k, box(c + 2180, y, 1460, 285));
        Label20.create(16 + k, box(c + 3660, y, 280, 285).aligned(Alignment::Center));
    }
    for (int slot = 0; slot < 32; ++slot)
        for (int line = 0; line < 8; ++line) {
            const int station = slot / 16, row = slot % 16;
            Label9.create(slot * 8 + line, box(c + station * 2000 + line * 240, 5400 + row * 310, 230, 295)
                                               .withBack(7).aligned(Alignment::Center).withFont(6.5));
        }

    // Channels: state, bottle box, reading and stable ticks of heads 1..4.
    const int d = kSideLeft;
    for (int h = 0; h < 4; ++h) {
        const int y = 60 + h * 390;
        Label19.create(h, switchBox(d, y, 460, 360, QString::number(h + 1)));
        Text1.create(h, ControlSpec::at(d + 480, y, 580, 360));
        Label18.create(h, box(d + 1080, y, 1100, 360).aligned(Alignment::Right).withFont(10, true));
        Label19.create(h + 4, box(d + 2200, y, 680, 360).aligned(Alignment::Right));
    }
    // Status figures: gantry, transfer, supervisor state and pause, stop reason.
    Label1.create(37, box(d, 1680, 440, 330).aligned(Alignment::Center));
    Label1.create(38, box(d + 460, 1680, 440, 330).aligned(Alignment::Center));
    Label1.create(40, box(d + 920, 1680, 440, 330).aligned(Alignment::Center));
    Label1.create(39, switchBox(d + 1380, 1680, 1000, 330));
    Label1.create(48, switchBox(d + 2400, 1680, 480, 330));
    // Unit states and the invalid state counter.
    for (int i = 57; i <= 60; ++i) Label1.create(i, box(d + (i - 57) * 360, 2070, 340, 300).aligned(Alignment::Center));
    Label1.create(61, switchBox(d + 1440, 2070, 640, 300));
    Label1.create(62, box(d + 2100, 2070, 380, 300).aligned(Alignment::Center));
    Label1.create(63, box(d + 2500, 2070, 380, 300).aligned(Alignment::Center));
    Label1.create(41, switchBox(d, 2430, 700, 300, QStringLiteral("S1")));   // serial list station 1
    Label1.create(42, switchBox(d + 720, 2430, 700, 300, QStringLiteral("S2")));  // serial list station 2
    Label1.create(47, box(d + 1440, 2430, 1440, 300).aligned(Alignment::Center));  // countdown
    // The problem list: bottles barred from dosing, and the check position.
    for (int i = 4; i <= 27; ++i) Text1.create(i, ControlSpec::at(d + ((i - 4) % 4) * 720, 2790 + ((i - 4) / 4) * 330, 700, 315));
    Text1.create(28, ControlSpec::at(d, 4800, 700, 315));
    Command1.create(10, button(d + 1440, 4800, 1440, 330));   // clear the problem list
    for (int i = 4; i <= 7; ++i) Label18.create(i, switchBox(d + (i - 4) * 720, 5220, 700, 300, QStringLiteral("T%1").arg(i - 3)));
    Label18.create(8, switchBox(d, 5580, 1420, 300, QStringLiteral("1")));
    Label18.create(9, switchBox(d + 1460, 5580, 1420, 300, QStringLiteral("2")));
    // Bottle list.
    for (int i = 0; i <= 128; ++i) Label6.create(i, box(d + (i % 9) * 320, 5940 + (i / 9) * 250, 310, 240).withFont(6.5));
    Command2.create(5, button(d, 9780, 940, 420));                       // history
    Command2.create(6, button(d + 960, 9780, 940, 420));                 // status
    Command2.create(9, button(d + 1920, 9780, 440, 420, QStringLiteral("2")));     // label screen
    Command2.create(7, button(d + 2380, 9780, 500, 420, QStringLiteral("~ 0")));   // release and park
    Command1.create(8, button(d, 10260, 1420, 420, QStringLiteral("TO 1")));
    Command1.create(9, button(d + 1460, 10260, 1420, 420, QStringLiteral("TO 2")));

    // Banners, out of view until they are raised: the prompt and the four
    // dosing anomalies, the missing machine link and the full problem list.
    Label1.create(46, box(-20000, 8400, 9600, 600).withBack(9).withFont(14, true).aligned(Alignment::Center));
    for (int i = 53; i <= 56; ++i)
        Label1.create(i, box(-20000, 9600 + (i - 53) * 360, 9000, 340).withBack(12).withFont(10, true));
    LinkBanner.create(0, box(-20000, 9360, 4620, 1000).withBack(12).withFont(9, true).aligned(Alignment::Center));
    ProblemListBanner.create(0, box(kHiddenLeft, 9240, 9000, 340).withBack(14).withFore(0).withFont(10, true));

    // Station sequencer notices, one per station.
    for (int s = 1; s <= 2; ++s)
        SequencerNotice.create(s, box(-20000, 7740 + (s - 1) * 330, 9000, 320).withBack(14).withFont(9, true));
}

}  // namespace qv
