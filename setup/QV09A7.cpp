/*
 * Runs a bench panel for four channels: clicks set the fields of channelTest, and a timer tick
 * then steps the channels whose active is 1 through the valve time test or the weight test, as
 * testMode says. The two tests write back through the private ChannelTestView overrides, which
 * fill the grid, the header colours and the notices. Starts and balance zeroing ask stationHold
 * first, so a channel is left alone while its station runs or holds a dose the panel did not post.
 * Requests to the machine are plain writes into cells of tables, and grid columns travel to and
 * from store.testPanel one record at a time. Form_Load must run after design, since it works by
 * clicking labels that design creates.
 */
#include "setup/QV09A7.h"

#include "platform/Values.h"
#include "setup/BalanceLogText.h"
#include "editing/SetupLog.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

using balancelog::shown;
using testpanel::kChannels;
using testpanel::kRows;

// The grid: three cells per row and column.
constexpr int kGridLeft = 120, kGridTop = 660, kRowPitch = 195, kRowHeight = 195;
// With four channels the column pitch is 660 + 420 + 720 + 60 = 1860, so the right-hand part
// starts at 120 + 4 * 1860 + 180 = 7740 and the form is 12300 wide. The last 60 is the gap between
// columns.
constexpr int kAmountWidth = 660, kMiddleWidth = 420, kResultWidth = 720;
constexpr int kColumnPitch = kAmountWidth + kMiddleWidth + kResultWidth + 60;
constexpr int kRight = kGridLeft + kChannels * kColumnPitch + 180;
constexpr int kFormWidth = kRight + 4560;


// Only a whole number from 0 to 15 is used as a colour index: 2 gives Colour(2), while 2.5, -1, 16
// and NaN fail a comparison and come out light red.
Colour statusColour(float status) {
    return status >= 0 && status <= 15 && status == std::floor(status) ? Colour(int(status)) : Colour(testpanel::kLightRed);
}

}  // namespace

// These strings are both the captions of Label5 and the source of testValue, which Label5_Click
// parses back from the caption. Form_Load picks entry 21, "1", by its index, so an insertion
// before it changes the starting value.
const char* const QV09A7::kValues[kValueCount] = {"0.001", "0.002", "0.003", "0.004", "0.005", "0.01", "0.015", "0.02", "0.03",
                                                  "0.04",  "0.05",  "0.06",  "0.08",  "0.1",   "0.15", "0.2",   "0.25", "0.3",
                                                  "0.4",   "0.5",   "0.75",  "1",     "1.5",   "2",    "3",     "4",    "5",
                                                  "6",     "7",     "8",     "9",     "10",    "12",   "15",    "20",   "30"};

// The tests receive references to members of this object, so the declaration order in the class
// matters: channelTest and texts_ stand before timeTest_ and weightTest_ and are therefore
// constructed before them.
QV09A7::QV09A7(WindowManager& windows, const SetupServices& services, std::shared_ptr<TestPanelStation> station)
    : SetupScreen(windows, QStringLiteral("QV09A7"), services),
      station_(std::move(station)),
      texts_(store.messages),
      timeTest_(channelTest, tables, clock, texts_, *this),
      weightTest_(channelTest, tables, clock, texts_, *this, store.anomalies, continuousMode) {
    onLoad([this] { Form_Load(); });
    Timer1.onTimer([this] { Timer1_Timer(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label5.onClick([this](int i) { Label5_Click(i); });
    Label6.onClick([this](int i) { Label6_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
}

QV09A7::~QV09A7() = default;

// Creates every control at fixed coordinates. Label1 is one array with many roles, and its indices
// are the case numbers of Label1_Click, so a label's index cannot change here alone.
void QV09A7::design() {
    setCaption(QStringLiteral("QV09A7"));
    setGeometry(left(), top(), kFormWidth, kFormHeight);
    const auto plain = [](int l, int t, int w, const QString& caption = QString()) {
        return ControlSpec::at(l, t, w, 300).withCaption(caption).withBack(testpanel::kGrey).withFore(testpanel::kWhite).aligned(Alignment::Center);
    };
    for (int c = 1; c <= kChannels; ++c) {
        const int left = kGridLeft + (c - 1) * kColumnPitch;
        Label1.create(c - 1, plain(left, 300, kColumnPitch - 60, QString::number(c)).withBack(testpanel::kBlack));
        // One grid line is three labels sharing the index gridIndex(c, r), which is how setCell
        // and save find the same cell later.
        for (int r = 1; r <= kRows; ++r) {
            const int i = testpanel::gridIndex(c, r), top = kGridTop + (r - 1) * kRowPitch;
            const auto cell = [&](int l, int w) {
                return ControlSpec::at(l, top, w, kRowHeight).withBack(testpanel::kBlack).withFont(7).aligned(Alignment::Right);
            };
            Label2.create(i, cell(left, kAmountWidth).withFore(testpanel::kLightCyan));
            // The middle cell starts black on black, so text put there stays invisible until
            // setCellFore gives it another colour.
            Label3.create(i, cell(left + kAmountWidth, kMiddleWidth).withFore(testpanel::kBlack));
            Label4.create(i, cell(left + kAmountWidth + kMiddleWidth, kResultWidth).withFore(testpanel::kWhite));
        }
        const int below = kGridTop + kRows * kRowPitch + 60;
        Label7.create(c - 1, plain(left, below, kColumnPitch - 60, QString::number(c)).withBack(testpanel::kWhite).withFore(testpanel::kBlack));
        Label6.create(c - 1, plain(left, below + 360, kColumnPitch - 60, QString::number(c)));
    }
    // The 36 values fill four columns and nine rows, left to right. Index 21 lands in column 21 %
    // 4 = 1 and row 21 / 4 = 5, both counted from 0.
    for (int i = 0; i < kValueCount; ++i)
        Label5.create(i, plain(kRight + (i % 4) * 780, 300 + (i / 4) * 330, 720, QString::fromLatin1(kValues[i])));
    // From here top is a running position, raised after each row of controls. It starts below the
    // nine value rows: 300 + 2970 + 120 = 3390.
    int top = 300 + 9 * 330 + 120;
    Label1.create(6, plain(kRight, top, 1500, QStringLiteral("1")).withBack(testpanel::kBlack).withFont(12, true));
    Label1.create(4, plain(kRight + 1560, top, 1440));
    Label1.create(5, plain(kRight + 3060, top, 1440));
    top += 390;
    Text1.create(0, ControlSpec::at(kRight, top, 900, 330).withCaption(QStringLiteral("1")));
    // These four labels show the channel states on each tick, yet 21 and 24 also take clicks: 21
    // toggles continuousMode and 24 counts towards opening SAVE.
    for (int k = 21; k <= 24; ++k) Label1.create(k, plain(kRight + 1080 + (k - 21) * 540, top, 480, QStringLiteral("1")));
    Label1.create(25, plain(kRight + 3300, top, 480, QStringLiteral("1")).withBack(testpanel::kBlack));
    Command1.create(kSaveButton, ControlSpec::at(kRight + 3840, top, 720, 330).withCaption(QStringLiteral("SAVE")).disabled());
    top += 420;
    // Labels 11 to 14 show the balance readings, and a click on one asks for that balance to be
    // zeroed, hence index - 10 in Label1_Click.
    for (int b = 1; b <= 4; ++b)
        Label1.create(10 + b, plain(kRight + (b - 1) * 1140, top, 1080).withBack(testpanel::kBlack).aligned(Alignment::Right));
    top += 360;
    for (int k = 7; k <= 10; ++k) Label1.create(k, plain(kRight + (k - 7) * 1140, top, 1080, QString::number(k - 6)));
    top += 360;
    Label1.create(15, plain(kRight, top, 2160));
    Label1.create(16, plain(kRight + 2280, top, 1080, QStringLiteral("1")));
    Label1.create(17, plain(kRight + 3420, top, 1080, QStringLiteral("2")));
    top += 360;
    Label1.create(18, plain(kRight, top, 2160));
    Label1.create(19, plain(kRight + 2280, top, 1080, QStringLiteral("ON")).withBack(testpanel::kBlack));
    Label1.create(20, plain(kRight + 3420, top, 1080, QStringLiteral("OFF")).withBack(testpanel::kBlack));
    top += 480;
    const auto button = [](int l, int t, int w, const char* caption) {
        return ControlSpec::at(l, t, w, 450).withCaption(QString::fromLatin1(caption));
    };
    Command1.create(1, button(kRight, top, 2160, "START"));
    // Buttons 7 and 6 carry the caption 4 because they start and cancel all four channels, while
    // buttons 1 and 2 beside them act on the selected one.
    Command1.create(7, button(kRight + 2280, top, 1080, "4"));
    top += 510;
    Command1.create(2, button(kRight, top, 2160, "CANCEL"));
    Command1.create(6, button(kRight + 2280, top, 1080, "4"));
    top += 570;
    Command1.create(3, button(kRight, top, 2160, "QV09B"));
    Command1.create(4, button(kRight + 2280, top, 2160, "QV09A3"));
    top += 510;
    Command1.create(5, button(kRight, top, 2160, "QV09A2"));
    Command1.create(9, button(kRight + 2280, top, 2160, "QV09A"));
    top += 510;
    Command1.create(10, button(kRight, top, 2160, "2"));
    Command1.create(0, button(kRight + 2280, top, 2160, "END"));
    top += 570;
    // Notices 0 to 3 belong to one channel each, and the last, in light red, is shared by all
    // messages that go through notify.
    for (int k = 0; k <= kRefusal; ++k)
        Notice.create(k, ControlSpec::at(kRight, top + k * 300, 4440, 300).withFont(7).withFore(k == kRefusal ? testpanel::kLightRed : testpanel::kBlack));
}

// The starting choices go through the click handlers, so that colours, captions and fields are set
// together: value 1, time test, channel 1. Choosing the test also resets all four channels.
void QV09A7::Form_Load() {
    setHeight(kFormHeight);
    centre();
    Timer1.setInterval(kTimerMs);
    unlockClicks = 0;
    continuousMode = 0;
    Label5_Click(21);
    Label1_Click(kTimeTest);
    Label6_Click(0);
    pvbvb();
}

// A failure to read the stored language is only logged, and the captions are still filled
// afterwards. The texts are cleared after the language is adopted, not before, so the new language
// applies to what is fetched next.
void QV09A7::pvbvb() {
    try {
        store.messages.adoptStoredLanguage();
    } catch (const std::exception& e) {
        qCWarning(lcSetup) << "QV09A7: the stored language was not read:" << e.what();
    }
    texts_.clear();
    captionFrom(Command1, 1, 294);
    captionFrom(Command1, 2, 175);
    captionFrom(Command1, 3, 1962);
    captionFrom(Command1, 4, 2120);
    captionFrom(Command1, 5, 2119);
    captionFrom(Command1, 9, 1961);
    captionFrom(Label1, 4, 113);
    captionFrom(Label1, 5, 294);
    captionFrom(Label1, 15, 1793);
    captionFrom(Label1, 18, 438);
}

// Only the test state is cleared here. Unlike cancelChannel, this leaves the dose flags in tables
// as they are.
void QV09A7::Form_Unload() {
    // The timer stops with the unload; no test is left marked running.
    for (int c = 1; c <= kChannels; ++c) {
        channelTest[c].active = 0;
        channelTest[c].state = ChannelTest::kIdle;
        channelTest[c].repetition = 0;
    }
}

QString QV09A7::say(int16_t n, const char* fallback) { return texts_(n, fallback); }

// Each call replaces the text of the one refusal line, so a handler with several reasons has to
// join them first, as the start of all four channels does. The log keeps every message.
void QV09A7::notify(const QString& why) {
    qCInfo(lcSetup).noquote() << "QV09A7:" << why;
    if (Label* l = Notice.get(kRefusal)) l->setCaption(why);
}

// ---- The channel tests' view ----------------------------------------------

LabelArray& QV09A7::cells(Cell k) { return k == Amount ? Label2 : k == Middle ? Label3 : Label4; }

// A position without a label is skipped silently, because get is tested before use; the two
// setters below follow the same rule.
void QV09A7::setCell(Cell k, int c, int r, const QString& text) {
    if (Label* l = cells(k).get(testpanel::gridIndex(c, r))) l->setCaption(text);
}

void QV09A7::setCellFore(Cell k, int c, int r, int colour) {
    if (Label* l = cells(k).get(testpanel::gridIndex(c, r))) l->setForeColor(colour);
}

void QV09A7::setHeaderBack(int c, int colour) {
    if (Label* l = Label1.get(c - 1)) l->setBackColor(colour);
}

// The test value is handed out as the text on Label1(6), which save also parses, so the shown
// figure is the one that counts.
QString QV09A7::shownTestValue() const { return Label1[6].caption(); }
QString QV09A7::bottleText() const { return Text1[0].text(); }

// Without a station the call only logs a warning and returns normally, so the calling test is not
// stopped by the missing dialog.
void QV09A7::showDosingDialog(int16_t c) {
    if (station_)
        station_->showDosingDialog(c);
    else
        qCWarning(lcSetup) << "QV09A7: no dosing dialog for channel" << c << "(the station is not there)";
}

void QV09A7::showWaiting(int c, const QString& text) {
    if (Label* l = Notice.get(c - 1)) l->setCaption(text);
}

bool QV09A7::ownDose(int c) const { return weightTest_.ownDose(c); }

// A station s serves channels 2s - 1 and 2s, so channel 3 is also held by a foreign dose on
// channel 4. The panel's own dose on either channel does not hold it. A running station is
// reported before any dose. The const_cast is there because say is not const while this override
// must be.
QString QV09A7::stationHold(int c) const {
    const int s = testpanel::stationOf(c);
    auto* self = const_cast<QV09A7*>(this);
    if (station_ && station_->running(s)) return self->say(3357, "Station %1 is running").arg(s);
    for (int k : {2 * s - 1, 2 * s})
        if (tables.dosingRequests[rowBase(k, dose::kRowLength) + dose::kFlag] != 0 && !ownDose(k))
            return self->say(3358, "Station %1 has a dose posted on channel %2").arg(s).arg(k);
    return QString();
}

// ---- Timer -----------------------------------------------------------------

void QV09A7::Timer1_Timer() {
    for (int c = 1; c <= kChannels; ++c) {
        Label1[20 + c].setCaption(shown(channelTest[c].state, "#0"));
        Label& b = Label1[10 + c];
        b.setCaption(shown(tables.balanceCell(c, balance::kReading), "####0.00#"));
        b.setBackColor(statusColour(tables.balanceCell(c, balance::kStatus)));
        // Inactive channels are not stepped, so clearing active is enough to stop a test from the
        // next tick on.
        if (channelTest[c].active == 1) step(c);
    }
}

// The test is chosen by testMode at each tick. That is sound because changing the mode resets
// every channel first, so no channel moves from one test into the middle of the other.
void QV09A7::step(int c) {
    try {
        if (testMode == kTimeTest)
            timeTest_.valveTimeTestStep(c);
        else
            weightTest_.ADCCCP(c);
    } catch (const std::exception& e) {
        // A fault in one channel's step ends that test; its dose, if any, is the controller's to end.
        channelTest[c].active = 0;
        // The exception is caught per channel, so the loop in Timer1_Timer goes on to the
        // remaining channels, and the reason appears on this channel's own notice.
        channelTest[c].state = ChannelTest::kIdle;
        channelTest[c].repetition = 0;
        setHeaderBack(c, testpanel::kBlack);
        const QString why = say(3372, "The test of channel %1 was stopped: %2").arg(c).arg(QString::fromLocal8Bit(e.what()));
        qCWarning(lcSetup).noquote() << "QV09A7:" << why;
        showWaiting(c, why);
    }
}

// ---- Labels ----------------------------------------------------------------

void QV09A7::Label5_Click(int index) {
    if (index < 0 || index >= kValueCount) return;
    for (int i = 0; i < kValueCount; ++i) Label5[i].setBackColor(testpanel::kGrey);
    Label5[index].setBackColor(testpanel::kLightBlue);
    // The number is parsed from the caption and shown again with up to three decimals. No entry of
    // kValues has more, so 0.015 survives the way through Label1(6) unchanged.
    testValue = float(valueOf(Label5[index].caption()));
    Label1[6].setCaption(shown(testValue, "##0.0##"));
}

// Takes a 0-based index but stores the channel number 1 to 4, read from the caption. These
// captions must therefore stay plain numbers, and pvbvb does not translate them.
void QV09A7::Label6_Click(int index) {
    if (index < 0 || index >= kChannels) return;
    for (int i = 0; i < kChannels; ++i) Label6[i].setBackColor(testpanel::kGrey);
    Label6[index].setBackColor(testpanel::kLightBlue);
    selectedChannel = int16_t(valueOf(Label6[index].caption()));
}

void QV09A7::paintHeaders() {
    for (int c = 1; c <= kChannels; ++c) setHeaderBack(c, channelTest[c].active == 1 ? testpanel::kLightBlue : testpanel::kBlack);
}

// Ends all tests without touching the dose rows, which is the difference from calling
// cancelChannel for each channel.
void QV09A7::resetChannels() {
    for (int c = 1; c <= kChannels; ++c) {
        setHeaderBack(c, testpanel::kBlack);
        channelTest[c].state = ChannelTest::kIdle;
        channelTest[c].repetition = 0;
        channelTest[c].active = 0;
        showWaiting(c, QString());
    }
}

void QV09A7::Label1_Click(int index) {
    if (index >= 0 && index <= 3) {
        const int c = index + 1;
        ChannelTest& x = channelTest[c];
        // A click on a channel that is already testing is ignored without a notice.
        if (x.active == 1 || x.state > ChannelTest::kStarting) return;
        if (const QString why = stationHold(c); !why.isEmpty())
            return notify(say(3359, "%1: channel %2 was not started.").arg(why).arg(c));
        // The clicked channel also becomes the selected one, so a following press of CANCEL acts
        // on it.
        Label6_Click(c - 1);
        x.active = 1;
        x.state = ChannelTest::kStarting;
        paintHeaders();
        return;
    }
    switch (index) {
    case kTimeTest:
    case kWeightTest:
        // A posted dose and a running valve are left to finish.
        resetChannels();
        // The channels are reset before testMode changes, and exactly one of the two mode labels
        // ends up light blue.
        Label1[kTimeTest].setBackColor(index == kTimeTest ? testpanel::kLightBlue : testpanel::kBlack);
        Label1[kWeightTest].setBackColor(index == kWeightTest ? testpanel::kLightBlue : testpanel::kBlack);
        testMode = int16_t(index);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        if (station_)
            station_->showAnomalyViewer();
        else
            notify(say(3371, "The anomaly log viewer is not available."));
        break;
    case 11:
    case 12:
    case 13:
    case 14: zeroBalance(index - 10); break;
    case 16:
        tables.plcTripleRequests[triple::kFirst] = 2;
        tables.plcTripleRequests[triple::kFirst + 1] = 2;
        tables.plcTripleRequests[triple::kFirst + 2] = 0;
        break;
    case 17:
        tables.plcTripleRequests[triple::kSecond] = 2;
        tables.plcTripleRequests[triple::kSecond + 1] = 2;
        tables.plcTripleRequests[triple::kSecond + 2] = 0;
        break;
    case 19:
    case 20:
        // Label 19 writes 0 and label 20 writes 1. Both labels stay black until the first click,
        // since nothing here reads the present setting back.
        tables.plcWriteMailbox[plcWord::kCommand] = index == 19 ? 0 : 1;
        Label1[19].setBackColor(index == 19 ? testpanel::kLightRed : testpanel::kBlack);
        Label1[20].setBackColor(index == 20 ? testpanel::kLightRed : testpanel::kBlack);
        break;
    case 21:
        // Toggles between 0 and 1: from 0 the sum is 1 and is kept, from 1 the sum 2 exceeds 1 and
        // becomes 0.
        continuousMode = int16_t(continuousMode + 1 > 1 ? 0 : continuousMode + 1);
        Label1[21].setBackColor(continuousMode == 1 ? testpanel::kCyan : testpanel::kGrey);
        break;
    case 24:
        ++unlockClicks;
        // SAVE is enabled at exactly ten clicks, so the eleventh closes it again. The 21st click
        // sets the count to 0, and ten more clicks are then needed.
        Command1[kSaveButton].setEnabled(unlockClicks == kUnlockClicks);
        if (unlockClicks > kUnlockWrap) unlockClicks = 0;
        break;
    case 25: {
        // The target column for save cycles 1, 2, 3, 4 and back to 1.
        double n = valueOf(Label1[25].caption()) + 1;
        if (n > 4) n = 1;
        Label1[25].setCaption(shown(n, "##0"));
        // A successful save disables the button but leaves the count at ten, so choosing the next
        // column opens it again and several columns can be saved after one unlocking.
        if (unlockClicks == kUnlockClicks) Command1[kSaveButton].setEnabled(true);
        break;
    }
    default: break;
    }
}

// Balance b goes with channel b. stationHold lets the panel's own dose pass, so the dose flag is
// tested separately: zeroing is refused during any dose on that channel.
void QV09A7::zeroBalance(int b) {
    QString why = stationHold(b);
    if (why.isEmpty() && tables.doseCell(b, dose::kFlag) != 0)
        why = say(3364, "A dose is running on channel %1").arg(b);
    if (!why.isEmpty()) return notify(say(3363, "%1: balance %2 was not zeroed.").arg(why).arg(b));
    // A request cell that is not 0 yet is still waiting, and a second click must not overwrite it.
    if (tables.balanceZeroRequests[b] != 0) return notify(say(3365, "The zero request of balance %1 is still pending.").arg(b));
    // The balance's own cell is filled before the send cell that names it.
    tables.balanceZeroRequests[b] = 0.5f;
    tables.balanceZeroRequests[balanceRequest::kSend] = float(b);
}

void QV09A7::Label7_Click(int index) {
    if (index < 0 || index >= kChannels) return;
    for (int i = 0; i < kChannels; ++i) Label7[i].setBackColor(testpanel::kWhite);
    Label7[index].setBackColor(testpanel::kLightCyan);
    const int16_t column = int16_t(index + 1);
    TestPanelFile& file = store.testPanel;
    try {
        int16_t count = 0;
        // Mode 0 returns the number of records in count, and mode 1 reads one into
        // testPanelBuffer. Column c is record c, so a file with two records refuses columns 3 and
        // 4.
        file.accessTestPanelBlock(0, count);
        if (count < column) return notify(say(3367, "W4545.DAT holds no column %1.").arg(column));
        int16_t rec = column;
        file.accessTestPanelBlock(1, rec);
    } catch (const std::exception& e) {
        return notify(say(3368, "W4545.DAT could not be read: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    const TestPanelRecord& r = file.testPanelBuffer;
    // Only the amount and result cells are replaced. The middle cells and the test value on
    // Label1(6) keep what they showed.
    for (int row = 1; row <= kRows; ++row) {
        setCell(Amount, column, row, shown(r.dispensedValue(row), "##0.00"));
        setCell(Result, column, row, shown(r.resultValue(row), "##0.00"));
    }
}

// ---- Buttons ---------------------------------------------------------------

void QV09A7::startChannel(int c) {
    setHeaderBack(c, testpanel::kLightBlue);
    channelTest[c].state = ChannelTest::kStarting;
    channelTest[c].repetition = 0;
    channelTest[c].active = 1;
}

// The dose is dealt with before the channel state is reset, so that ownDose is asked while the
// test's state still stands. The test ends in either case; only the dose may be left running.
void QV09A7::cancelChannel(int c) {
    if (tables.doseCell(c, dose::kFlag) > 0 && !ownDose(c))
        notify(say(3366, "The dose on channel %1 is not the panel's: it was left running.").arg(c));
    else
        tables.doseCell(c, dose::kFlag) = 0;
    setHeaderBack(c, testpanel::kBlack);
    channelTest[c].active = 0;
    channelTest[c].state = ChannelTest::kIdle;
    channelTest[c].repetition = 0;
    showWaiting(c, QString());
}

void QV09A7::Command1_Click(int index) {
    const CommandButton* b = Command1.get(index);
    // A disabled button is refused here as well, so a direct call with kSaveButton does nothing
    // until SAVE has been opened.
    if (!b || !b->enabled()) return;
    const int c = selectedChannel;
    const bool channelOk = c >= 1 && c <= kChannels;
    switch (index) {
    case 0: unload(); break;
    case 1: {
        if (!channelOk) return;
        if (tables.stationBusyFlags[testpanel::stationOf(c)] == 1)
            return notify(say(3361, "The station was dispensing when the panel opened: channel %1 was not started.").arg(c));
        // Starting one channel refuses if it is already testing, whereas button 7 has no such test
        // and restarts running channels from the first repetition.
        if (channelTest[c].state > ChannelTest::kIdle)
            return notify(say(3362, "Channel %1 is testing already: it was not started again.").arg(c));
        if (const QString why = stationHold(c); !why.isEmpty())
            return notify(say(3359, "%1: channel %2 was not started.").arg(why).arg(c));
        startChannel(c);
        break;
    }
    case 2:
        if (channelOk) cancelChannel(c);
        break;
    case 6:
        for (int k = 1; k <= kChannels; ++k) cancelChannel(k);
        break;
    case 7: {
        // Every hold is taken before any channel restarts, so that a channel's
        // own dose still counts as the panel's.
        QString holds[kChannels + 1];
        for (int k = 1; k <= kChannels; ++k) holds[k] = stationHold(k);
        QStringList refused;
        for (int k = 1; k <= kChannels; ++k) {
            if (holds[k].isEmpty())
                startChannel(k);
            else
                refused << say(3359, "%1: channel %2 was not started.").arg(holds[k]).arg(k);
        }
        // The refusals are joined into one text because each notify replaces the line. If channels
        // 3 and 4 are held, 1 and 2 still start and both reasons are shown.
        if (!refused.isEmpty()) notify(refused.join(QLatin1Char(' ')));
        break;
    }
    case kSaveButton: save(); break;
    case 3: open(QStringLiteral("QV09B")); break;
    case 4: open(QStringLiteral("QV09A3")); break;
    case 5: open(QStringLiteral("QV09A2")); break;
    case 9: open(QStringLiteral("QV09A")); break;
    case 10: open(QStringLiteral("QV09F"), Modality::Modal); break;
    default: break;
    }
}

// Saves what the grid shows, parsed from the captions, so the stored figures have the rounding of
// the display. The middle cells are not saved.
void QV09A7::save() {
    const double n = valueOf(Label1[25].caption());
    // Written as a negated range so that NaN is refused too, before the conversion to int16_t.
    if (!(n >= 1 && n <= kChannels)) return;
    const int16_t column = int16_t(n);
    TestPanelFile& file = store.testPanel;
    TestPanelRecord r;
    r.setTestValue(float(valueOf(Label1[6].caption())));
    for (int row = 1; row <= kRows; ++row) {
        const int i = testpanel::gridIndex(column, row);
        r.setDispensedValue(row, float(valueOf(Label2[i].caption())));
        r.setResultValue(row, float(valueOf(Label4[i].caption())));
    }
    try {
        // The record is complete before it goes into testPanelBuffer, because mode 2 takes no
        // record argument and writes from that buffer.
        file.testPanelBuffer = r;
        int16_t rec = column;
        file.accessTestPanelBlock(2, rec);
    } catch (const std::exception& e) {
        // SAVE stays open for another try once the fault is cleared.
        report(say(3369, "Column %1 was not saved: %2").arg(column).arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    // Closing SAVE after success prevents a second write of the same column by a repeated press.
    Command1[kSaveButton].setEnabled(false);
    notify(say(3370, "Column %1 saved to W4545.DAT.").arg(column));
}

// ---- Registration ----------------------------------------------------------

}  // namespace qv
