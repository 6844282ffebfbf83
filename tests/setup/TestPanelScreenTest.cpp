/*
 * Drives the test panel, in all but the last test without a window, and checks what it writes. A
 * click on a control array runs the panel's handler, which consults the station double and the
 * shared tables, then starts channels, posts requests or shows a notice. A started channel moves
 * on when tick() advances the test clock and fires Timer1, so a dose or a valve opening takes a
 * start, one tick to begin and a later one after settling. Reopening the panel keeps the tables
 * and the station double, so tests that loop over cases reset those themselves.
 */
#include "platform/forms/FormView.h"
#include "setup/QV09A7.h"
#include "store/MessageInstall.h"
#include "tests/setup/SetupRig.h"
#include "tests/setup/TestPanelRig.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The test panel on its own tables with no controller: each test sees what
// the panel posts, and plays the station and the controller by hand.
class TestPanel : public SetupRig {
protected:
    // The member p is constructed by now but not yet shown, so the messages are installed and the
    // tables filled before the panel loads.
    TestPanel() {
        const QString shipped = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/messages"));
        installMessageFiles(root, config, shipped);
        tables.outputCount = 13;
        for (int b = 1; b <= 4; ++b) {
            tables.balanceCell(b, balance::kReading) = 50.0f;
            tables.balanceCell(b, balance::kStatus) = balance::kStable;
        }
        p.show();
    }

    // Resets only what the panel itself holds. Flags, requests and station runs in the tables and
    // the double survive, and a loop over cases has to clear them.
    void reopen() {
        p.unload();
        p.show();
    }
    static int back(const Label& l) { return l.backColor().paletteNumber(); }
    // The clock moves before the timer fires, so the handler sees the new time. One call is one
    // firing however long the step: tick(2.5) is a single firing 2.5 seconds later, not 250 of
    // them at the 10 ms interval.
    void tick(double seconds = 0.01) {
        clock.advance(seconds);
        p.Timer1.fire();
    }
    QString notice() const { return p.Notice[QV09A7::kRefusal].caption(); }
    int16_t active(int c) const { return p.channelTest[c].active; }
    // Returns a reference, so a test can post or end a dose by assigning 1 or 0 and read the same
    // cell to see what the panel did.
    float& flag(int c) { return tables.doseCell(c, dose::kFlag); }
    // Gives each row its own value, so a shifted row or swapped column shows up. With base 10, row
    // 1 holds 11.00 and -0.01, and row 45 holds 55.00 and -0.45.
    void fillColumn(int c, float base) {
        for (int r = 1; r <= 45; ++r) {
            p.Label2[testpanel::gridIndex(c, r)].setCaption(QString::number(double(base + r), 'f', 2));
            p.Label4[testpanel::gridIndex(c, r)].setCaption(QString::number(double(-r) / 100, 'f', 2));
        }
    }

    // Must stay declared before p: members are initialised in declaration order, and p receives
    // this pointer in its initialiser.
    std::shared_ptr<StationDouble> station = std::make_shared<StationDouble>();
    QV09A7 p{wm, services, station};
};

TEST_F(TestPanel, LoadsReadyForAValveTimeTestOnChannelOne) {
    EXPECT_EQ(p.height(), QV09A7::kFormHeight);
    EXPECT_EQ(p.Timer1.interval(), 10);
    EXPECT_EQ(p.testValue, 1.0f);
    EXPECT_EQ(p.Label1[6].caption(), "1.0");
    EXPECT_EQ(p.testMode, QV09A7::kTimeTest);
    EXPECT_EQ(p.selectedChannel, 1);
    // Exactly one value is highlighted when the panel opens, the one at index 21; the others keep
    // colour 8.
    for (int i = 0; i < QV09A7::kValueCount; ++i) EXPECT_EQ(back(p.Label5[i]), i == 21 ? 9 : 8) << i;
    EXPECT_EQ(back(p.Label1[4]), 9);
    EXPECT_EQ(back(p.Label1[5]), 0);
    EXPECT_EQ(back(p.Label6[0]), 9);
    EXPECT_FALSE(p.Command1[QV09A7::kSaveButton].enabled());
    EXPECT_EQ(p.Command1[1].caption(), "WEIGHT TEST");  // message 294
    EXPECT_EQ(p.Command1[3].caption(), "TURNTABLE POSITIONS");
    EXPECT_EQ(p.Label1[18].caption(), "STIRRER");
    // The value list reads as numbers, shown with "##0.0##".
    const struct {
        int index;
        const char* shown;
    } values[] = {{0, "0.001"}, {5, "0.01"}, {6, "0.015"}, {20, "0.75"}, {35, "30.0"}};
    // The format keeps at least one decimal and at most three, so 30 shows as 30.0 and 0.015 keeps
    // all its digits.
    for (const auto& v : values) {
        p.Label5.click(v.index);
        EXPECT_EQ(p.Label1[6].caption(), v.shown);
    }
}

// Which channels a start press leaves running, from the station's state.
TEST_F(TestPanel, StartsAreRefusedForABusyStationAndTheOtherStaysFree) {
    // The active array is indexed by channel, with entry 0 unused. An empty notice is a demand
    // too: the panel must then show no refusal.
    struct Case {
        const char* what;
        std::function<void()> state;
        std::function<void(QV09A7&)> press;
        std::array<int16_t, 5> active;
        const char* notice;  // part of the refusal, "" for none
    };
    // Label6 counts from 0, so channel c is picked with index c - 1 before the start button is
    // pressed.
    const auto select = [](int c) { return [c](QV09A7& p) { p.Label6.click(c - 1); p.Command1.click(1); }; };
    // Channels 1 and 2 share station 1, channels 3 and 4 share station 2, and a dose on one
    // channel blocks its neighbour as well: a dose on 4 also keeps 3 from starting. The busy flags
    // stop only the start button; the all-four button and the header clicks start despite them. A
    // channel already in state 2 gets a notice from the start button but a header click on it is
    // ignored silently.
    const Case cases[] = {
        {"start, idle", [] {}, select(2), {0, 0, 1, 0, 0}, ""},
        {"start, station 1 flagged busy", [this] { tables.stationBusyFlags[1] = 1; }, select(1), {0, 0, 0, 0, 0}, "busy when the panel opened"},
        {"start on 3, station 1 flagged busy", [this] { tables.stationBusyFlags[1] = 1; }, select(3), {0, 0, 0, 1, 0}, ""},
        {"start on 4, station 2 flagged busy", [this] { tables.stationBusyFlags[2] = 1; }, select(4), {0, 0, 0, 0, 0}, "busy when"},
        {"start, station 1 runs", [this] { station->runs[1] = true; }, select(2), {0, 0, 0, 0, 0}, "Station 1 is running"},
        {"start on 3, station 1 runs", [this] { station->runs[1] = true; }, select(3), {0, 0, 0, 1, 0}, ""},
        {"start, a station dose on channel 2", [this] { flag(2) = 1; }, select(1), {0, 0, 0, 0, 0}, "dose posted on channel 2"},
        {"start on 4, a station dose on channel 2", [this] { flag(2) = 1; }, select(4), {0, 0, 0, 0, 1}, ""},
        {"start, channel testing", [this] { p.channelTest[1].state = 2; }, select(1), {0, 0, 0, 0, 0}, "testing already"},
        {"all four, station 2 runs", [this] { station->runs[2] = true; }, [](QV09A7& p) { p.Command1.click(7); }, {0, 1, 1, 0, 0}, "Station 2 is running: channel 3"},
        {"all four, flags set", [this] { tables.stationBusyFlags[1] = tables.stationBusyFlags[2] = 1; }, [](QV09A7& p) { p.Command1.click(7); }, {0, 1, 1, 1, 1}, ""},
        {"all four, a station dose on 4", [this] { flag(4) = 1; }, [](QV09A7& p) { p.Command1.click(7); }, {0, 1, 1, 0, 0}, "channel 4"},
        {"header 3, station 2 flagged busy", [this] { tables.stationBusyFlags[2] = 1; }, [](QV09A7& p) { p.Label1.click(2); }, {0, 0, 0, 1, 0}, ""},
        {"header 1, station 1 runs", [this] { station->runs[1] = true; }, [](QV09A7& p) { p.Label1.click(0); }, {0, 0, 0, 0, 0}, "Station 1 is running"},
        {"header 2, channel in state 2", [this] { p.channelTest[2].state = 2; }, [](QV09A7& p) { p.Label1.click(1); }, {0, 0, 0, 0, 0}, ""},
        {"header 4, idle", [] {}, [](QV09A7& p) { p.Label1.click(3); }, {0, 0, 0, 0, 1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The panel opens first and the state is set afterwards, so a refusal has to come from
        // what the press itself reads. Clearing in between keeps one case from leaking into the
        // next.
        reopen();
        tables.stationBusyFlags.fill(0);
        tables.dosingRequests.fill(0);
        station->runs[1] = station->runs[2] = false;
        c.state();
        c.press(p);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(active(k), c.active[k]) << k;
        // The header colour must follow the active mark on all four channels, including those the
        // press did not concern.
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(back(p.Label1[k - 1]), c.active[k] ? 9 : 0) << k;
        if (*c.notice)
            EXPECT_TRUE(notice().contains(QString::fromLatin1(c.notice))) << notice().toStdString();
        else
            EXPECT_EQ(notice(), "");
        // A station's dose is never taken over.
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(tables.doseCell(k, dose::kTarget), 0.0f) << k;
    }
    // A header click selects its channel; the start button goes by the selection.
    reopen();
    // Index 2 is channel 3, and the selection has to move with it, or a following press of the
    // start or cancel button would act on another channel.
    p.Label1.click(2);
    EXPECT_EQ(p.selectedChannel, 3);
    EXPECT_EQ(back(p.Label6[2]), 9);
}

TEST_F(TestPanel, ZeroClicksAndCancelsSpareTheStationsWork) {
    // Zero: posted for a free balance, refused while pending or while its station is busy.
    p.Label1.click(13);
    // Label1 11 to 14 belong to balances 1 to 4, so index 13 is balance 3. The request goes into
    // the balance's own slot, and slot 0 holds the number of the balance asked for.
    EXPECT_EQ(tables.balanceZeroRequests[3], 0.5f);
    EXPECT_EQ(tables.balanceZeroRequests[0], 3.0f);
    p.Label1.click(13);
    EXPECT_TRUE(notice().contains(QStringLiteral("still pending")));
    station->runs[1] = true;
    p.Label1.click(11);
    EXPECT_EQ(tables.balanceZeroRequests[1], 0.0f);
    // A refused click must leave slot 0 alone too. It still names balance 3, whose request is
    // pending.
    EXPECT_EQ(tables.balanceZeroRequests[0], 3.0f);
    EXPECT_TRUE(notice().contains(QStringLiteral("balance 1 was not zeroed")));
    station->runs[1] = false;
    flag(4) = 1;
    p.Label1.click(14);
    EXPECT_EQ(tables.balanceZeroRequests[4], 0.0f);

    // Cancel: the station's dose on channel 4 goes on; the panel's own is withdrawn.
    p.Label6.click(3);
    // Channel 4 is selected first because this button cancels the selected channel only.
    p.Command1.click(2);
    EXPECT_EQ(flag(4), 1.0f);
    EXPECT_TRUE(notice().contains(QStringLiteral("not the panel's")));
    flag(4) = 0;
    p.Label1.click(QV09A7::kWeightTest);
    p.Label1.click(3);
    // The first tick starts the channel's sequence and the second, 2.5 seconds on, lets it post
    // the dose. Without both there would be no dose of the panel's own to withdraw below.
    tick();
    tick(2.5);
    ASSERT_EQ(p.channelTest[4].state, ChannelTest::kDosePosted);
    EXPECT_EQ(station->dialogs, std::vector<int16_t>{4});
    EXPECT_TRUE(p.ownDose(4));
    p.Command1.click(2);
    EXPECT_EQ(flag(4), 0.0f);
    EXPECT_EQ(active(4), 0);
    EXPECT_EQ(p.channelTest[4].state, 0.0f);
    // Cancel all: every channel stops; a station's dose stays.
    p.Command1.click(7);
    // Set after the start, since a dose already on channel 2 would have kept channels 1 and 2 from
    // starting. No tick runs in between, so this flag cannot be a dose posted by the panel.
    flag(2) = 1;
    p.Command1.click(6);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(active(k), 0) << k;
    EXPECT_EQ(flag(2), 1.0f);
}

TEST_F(TestPanel, SwitchingTestsAbandonsEveryChannelButLeavesAPostedDose) {
    p.Label1.click(QV09A7::kWeightTest);
    p.Command1.click(7);
    tick();
    tick(2.5);
    ASSERT_EQ(flag(1), 1.0f);
    // A marker in the grid, to show that a change of test does not wipe results already on the
    // screen.
    p.Label2[0].setCaption(QStringLiteral("kept"));
    p.Label1.click(QV09A7::kTimeTest);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(active(k), 0);
        EXPECT_EQ(p.channelTest[k].state, 0.0f);
        EXPECT_EQ(back(p.Label1[k - 1]), 0);
    }
    // The switch clears the channel's state but not its flag in the tables, so the dose outlives
    // the test that posted it.
    EXPECT_EQ(flag(1), 1.0f);
    EXPECT_EQ(p.Label2[0].caption(), "kept");
    EXPECT_EQ(back(p.Label1[4]), 9);
    EXPECT_EQ(back(p.Label1[5]), 0);
    // The dose is still the panel's: channel 2 of its station starts, and a
    // cancel of channel 1 would withdraw it; channel 1's valve stays shut until it ends.
    p.Label1.click(1);
    EXPECT_EQ(active(2), 1);
    EXPECT_EQ(notice(), "");
    p.Label1.click(0);
    tick();
    tables.balanceCell(1, balance::kStatus) = balance::kStable;
    // Settling is over by now, yet the output timer stays 0 because the dose flag is still set.
    // The wait is shown in the channel's own notice, not in the refusal notice.
    tick(3.5);
    EXPECT_EQ(tables.outputTimers[1], 0.0f);
    EXPECT_TRUE(p.Notice[0].caption().contains(QStringLiteral("dose on channel 1 to end")));
    flag(1) = 0;
    tick();
    // Once the flag drops, the next tick opens the valve, with the timer at 1.0, the test value
    // the panel opened with.
    EXPECT_EQ(tables.outputTimers[1], 1.0f);
}

TEST_F(TestPanel, TheTenthClickOpensSaveAndTheEleventhClosesIt) {
    for (int click = 1; click <= 32; ++click) {
        p.Label1.click(24);
        // The count repeats every 21 clicks, so SAVE opens at click 10 and again at 10 + 21 = 31.
        // After click 32 the count is 32 - 21 = 11, which is checked below.
        const bool open = click == 10 || click == 31;
        EXPECT_EQ(p.Command1[QV09A7::kSaveButton].enabled(), open) << click;
    }
    EXPECT_EQ(p.unlockClicks, 11);
    // The column label wraps 1..4 and opens SAVE again while the count stands at 10.
    reopen();
    for (int i = 0; i < 10; ++i) p.Label1.click(24);
    p.Command1.click(QV09A7::kSaveButton);
    EXPECT_FALSE(p.Command1[QV09A7::kSaveButton].enabled());
    const char* shown[] = {"2", "3", "4", "1", "2"};
    for (const char* s : shown) {
        p.Label1.click(25);
        EXPECT_EQ(p.Label1[25].caption(), s);
        EXPECT_TRUE(p.Command1[QV09A7::kSaveButton].enabled());
    }
    // Closing and opening locks it again.
    reopen();
    EXPECT_FALSE(p.Command1[QV09A7::kSaveButton].enabled());
    // Opening the panel anew has dropped the count, so a click on the column label alone no longer
    // enables SAVE.
    p.Label1.click(25);
    EXPECT_FALSE(p.Command1[QV09A7::kSaveButton].enabled());
}

TEST_F(TestPanel, SavesAColumnAndLoadsItBack) {
    fillColumn(2, 10);
    p.Label5.click(23);  // 2 g
    // Moves the column label from 1 to 2, so the save goes to the column that was filled.
    p.Label1.click(25);
    for (int i = 0; i < 10; ++i) p.Label1.click(24);
    p.Command1.click(QV09A7::kSaveButton);
    EXPECT_FALSE(p.Command1[QV09A7::kSaveButton].enabled());
    const QByteArray bytes = bytesOf(TestPanelFile::systemPath());
    ASSERT_EQ(bytes.size(), 2 * TestPanelRecord::kLength);  // record 1 made blank
    // Column c is record c, at offset (c - 1) * kLength, so column 2 begins after one full record.
    // Saving it into an absent file has to create record 1 first.
    const TestPanelRecord r(bytes.mid(TestPanelRecord::kLength));
    EXPECT_EQ(r.testValue(), 2.0f);
    EXPECT_EQ(r.dispensedValue(1), 11.0f);
    EXPECT_EQ(r.dispensedValue(45), 55.0f);
    // Results come from Label4, where row 3 holds -3 / 100.
    EXPECT_EQ(r.resultValue(3), -0.03f);

    // Loaded into column 3: Label2 and Label4 only, "##0.00".
    p.Label3[testpanel::gridIndex(3, 1)].setCaption(QStringLiteral("x"));
    p.Label7.click(2);  // record 3: not there
    EXPECT_EQ(p.Label2[testpanel::gridIndex(3, 1)].caption(), "");
    EXPECT_TRUE(notice().contains(QStringLiteral("no column 3")));
    // The clicked column is highlighted even though its record was missing.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back(p.Label7[i]), i == 2 ? 11 : 15);
    p.Label7.click(1);
    EXPECT_EQ(p.Label2[testpanel::gridIndex(2, 1)].caption(), "11.00");
    EXPECT_EQ(p.Label4[testpanel::gridIndex(2, 45)].caption(), "-0.45");
    EXPECT_EQ(p.Label3[testpanel::gridIndex(3, 1)].caption(), "x");
    EXPECT_EQ(p.Label1[6].caption(), "2.0");  // the test value is not shown
    p.Label7.click(0);
    // Record 1 exists only as the blank made by the save, so its cells read as zeros rather than
    // staying empty as for a missing record.
    EXPECT_EQ(p.Label2[testpanel::gridIndex(1, 7)].caption(), "0.00");
}

TEST_F(TestPanel, AShortOrGarbageFileLoadsWithoutHarm) {
    QByteArray garbage(4 * TestPanelRecord::kLength, '\0');
    // A fixed pattern rather than random bytes, so a failure can be repeated. The first five
    // floats are then overwritten with the awkward ones: not a number, both infinities, one near
    // the largest float and one too small to be a normal float.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 73 + 11) & 0xff);
    const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 3.4e38f, -1e-40f};
    for (int k = 0; k < 5; ++k) std::memcpy(garbage.data() + 4 * k, &odd[k], 4);
    // The 100 bytes are too few to load and leave the cells empty, while 200 bytes are accepted as
    // a record.
    const struct {
        const char* what;
        QByteArray bytes;
        bool loads;
    } files[] = {
        {"short", QByteArray(100, 'x'), false},
        {"one short record", QByteArray(200, '\x01'), true},
        {"garbage", garbage, true},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        reopen();
        // Written while the panel is already open, so the click must read the file at that moment.
        writeBytes(TestPanelFile::systemPath(), f.bytes);
        p.Label7.click(0);
        const QString first = p.Label2[0].caption();
        EXPECT_EQ(first.isEmpty(), !f.loads);
        for (int r = 1; r <= 45; ++r) {
            const QString s = p.Label2[testpanel::gridIndex(1, r)].caption() + p.Label4[testpanel::gridIndex(1, r)].caption();
            EXPECT_FALSE(s.contains(QStringLiteral("nan")) || s.contains(QStringLiteral("inf"))) << r;
        }
    }
    EXPECT_EQ(p.Label2[0].caption(), "0.00");  // a value that is no number shows as 0
    // A column saved over a garbage file keeps the other columns as they were.
    for (int i = 0; i < 10; ++i) p.Label1.click(24);
    p.Command1.click(QV09A7::kSaveButton);
    const QByteArray after = bytesOf(TestPanelFile::systemPath());
    // Compared byte for byte from record 2 on. A save that read all columns as numbers and wrote
    // them back formatted could change these bytes.
    EXPECT_EQ(after.mid(TestPanelRecord::kLength), garbage.mid(TestPanelRecord::kLength));
}

TEST_F(TestPanel, OutputsAndStirrerAsTheLabelsAsk) {
    // Fills the slots with a value the clicks do not write, so a written 0 differs from a slot
    // left alone. The first label fills slots 1 to 3 and must not reach slot 4, where the next
    // label's three begin.
    tables.plcTripleRequests.fill(-1);
    p.Label1.click(16);
    EXPECT_EQ(tables.plcTripleRequests[1], 2.0f);
    EXPECT_EQ(tables.plcTripleRequests[2], 2.0f);
    EXPECT_EQ(tables.plcTripleRequests[3], 0.0f);
    EXPECT_EQ(tables.plcTripleRequests[4], -1.0f);
    p.Label1.click(17);
    EXPECT_EQ(tables.plcTripleRequests[4], 2.0f);
    EXPECT_EQ(tables.plcTripleRequests[6], 0.0f);
    p.Label1.click(19);
    EXPECT_EQ(tables.plcWriteMailbox[0], 0);
    EXPECT_EQ(back(p.Label1[19]), 12);
    EXPECT_EQ(back(p.Label1[20]), 0);
    p.Label1.click(20);
    EXPECT_EQ(tables.plcWriteMailbox[0], 1);
    EXPECT_EQ(back(p.Label1[19]), 0);
    EXPECT_EQ(back(p.Label1[20]), 12);
    // Each click flips the mode, starting from off; the colour is 3 when it is on and 8 when off.
    for (int16_t expected : {1, 0, 1}) {
        p.Label1.click(21);
        EXPECT_EQ(p.continuousMode, expected);
        EXPECT_EQ(back(p.Label1[21]), expected ? 3 : 8);
    }
}

TEST_F(TestPanel, TheTimerShowsStatesAndBalances) {
    tables.balanceCell(2, balance::kReading) = 123.456f;
    tables.balanceCell(2, balance::kStatus) = balance::kUnstable;
    tables.balanceCell(3, balance::kReading) = std::nanf("");
    tables.balanceCell(3, balance::kStatus) = 7.5f;  // no colour: shown as unstable
    // The state of channel c shows in Label1[20 + c], so channel 4 appears in 24 and channel 1 in
    // 21. Both labels also take clicks for other purposes.
    p.channelTest[4].state = 3;
    tick();
    // Readings show two decimals and a third only when needed: 123.456 keeps it, 50 becomes 50.00.
    // A reading that is no number shows as 0.00.
    EXPECT_EQ(p.Label1[12].caption(), "123.456");
    EXPECT_EQ(back(p.Label1[12]), 12);
    EXPECT_EQ(p.Label1[11].caption(), "50.00");
    EXPECT_EQ(back(p.Label1[11]), 3);
    EXPECT_EQ(p.Label1[13].caption(), "0.00");
    EXPECT_EQ(back(p.Label1[13]), 12);
    EXPECT_EQ(p.Label1[24].caption(), "3");
    EXPECT_EQ(p.Label1[21].caption(), "0");
}

TEST_F(TestPanel, ScreensOpenFromTheirButtons) {
    // Plain empty forms are registered under the screens' names, so the test sees which screen is
    // shown, and whether modally, without building the real ones.
    for (const char* n : {"QV09B", "QV09A3", "QV09A2", "QV09A", "QV09F"})
        registry.add(QString::fromLatin1(n), [this, n] {
            return std::make_unique<Form>(wm, QString::fromLatin1(n));
        });
    const struct {
        int button;
        const char* screen;
        Modality modality;
    } cases[] = {{3, "QV09B", Modality::Modeless}, {4, "QV09A3", Modality::Modeless}, {5, "QV09A2", Modality::Modeless},
                 {9, "QV09A", Modality::Modeless}, {10, "QV09F", Modality::Modal}};
    for (const auto& c : cases) {
        p.Command1.click(c.button);
        EXPECT_EQ(wm.showsOf(QString::fromLatin1(c.screen)), std::vector<Modality>{c.modality}) << c.screen;
    }
    for (int i = 7; i <= 10; ++i) p.Label1.click(i);
    EXPECT_EQ(station->viewers, 4);
    // Without the station the viewer is reported as not there.
    QV09A7 bare(wm, services);
    bare.show();
    bare.Label1.click(7);
    EXPECT_TRUE(bare.Notice[QV09A7::kRefusal].caption().contains(QStringLiteral("not available")));
}

TEST_F(TestPanel, TheCloseBoxStopsTheTestsAsEndDoes) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        reopen();
        p.Command1.click(7);
        tick();
        // The channel must have left state 0 here, or the checks after closing would pass without
        // the panel having stopped anything.
        ASSERT_EQ(p.channelTest[1].state, ChannelTest::kSettling);
        if (closeBox)
            p.closeBoxClicked();
        else
            p.Command1.click(0);
        EXPECT_FALSE(p.isLoaded());
        // Closing has to stop the timer as well, since the panel object lives on after unloading
        // and can be shown again.
        EXPECT_FALSE(p.Timer1.armed());
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(active(k), 0);
            EXPECT_EQ(p.channelTest[k].state, 0.0f);
        }
        p.show();
        EXPECT_FALSE(p.Command1[QV09A7::kSaveButton].enabled());
    }
}

// Every control pressed in each state of the panel and the stations, ticked
// on: no fault escapes, and the panel never opens a valve, posts a dose or
// zeroes a balance of a station that runs or has a dose it did not post.
TEST_F(TestPanel, EveryControlInEveryStateLeavesABusyStationAlone) {
    // busyStation names the station whose channels must stay untouched. It is 0 where the work
    // under way is the panel's own, and there only the absence of faults is checked.
    struct State {
        const char* what;
        std::function<void()> set;
        int busyStation;  // 0: none
    };
    const State states[] = {
        {"idle", [] {}, 0},
        {"time test running", [this] { p.Command1.click(7); tick(); tick(3.5); }, 0},
        {"weight test posted", [this] { p.Label1.click(5); p.Command1.click(7); tick(); tick(2.5); }, 0},
        {"station 1 runs", [this] { station->runs[1] = true; }, 1},
        {"station 2 doses", [this] { flag(3) = 1; }, 2},
        {"station 2 doses, weight mode", [this] { p.Label1.click(5); flag(4) = 1; }, 2},
        {"flags set, station 1 runs", [this] { tables.stationBusyFlags[1] = 1; station->runs[1] = true; }, 1},
        {"balances no number", [this] { for (int b = 1; b <= 4; ++b) tables.balanceCell(b, balance::kReading) = std::nanf(""); }, 0},
    };
    struct Press {
        ControlArrayBase* array;
        int index;
    };
    // 11 buttons, 26 labels, 8 channel and column labels and 2 values make 47 presses. With 8
    // states that is 376 combinations, each starting from a freshly opened panel.
    std::vector<Press> presses;
    for (int i = 0; i <= 10; ++i) presses.push_back({&p.Command1, i});
    for (int i = 0; i <= 25; ++i) presses.push_back({&p.Label1, i});
    for (int i = 0; i < 4; ++i) {
        presses.push_back({&p.Label6, i});
        presses.push_back({&p.Label7, i});
    }
    presses.push_back({&p.Label5, 0});
    presses.push_back({&p.Label5, 35});
    for (const State& s : states) {
        for (const Press& press : presses) {
            SCOPED_TRACE(std::string(s.what) + " " + press.array->name().toStdString() + std::to_string(press.index));
            // Unloading comes before the clearing, so whatever the panel writes while it closes is
            // wiped before it opens again.
            p.unload();
            tables.dosingRequests.fill(0);
            tables.outputTimers.fill(0);
            tables.balanceZeroRequests.fill(0);
            tables.stationBusyFlags.fill(0);
            station->runs[1] = station->runs[2] = false;
            for (int b = 1; b <= 4; ++b) {
                tables.balanceCell(b, balance::kReading) = 50.0f;
                tables.balanceCell(b, balance::kStatus) = balance::kStable;
            }
            p.show();
            s.set();
            // A full copy taken after the state is set, so requests that belong to the state count
            // as given and only changes made by the press and its ticks show up.
            const MachineTables before = tables;
            ASSERT_TRUE(p.deliver([&] { press.array->click(press.index); }));
            // Five ticks of 1.5 seconds give a channel 7.5 seconds to settle and act. The loop
            // ends early when the press closed the panel.
            for (int t = 0; t < 5 && p.isLoaded(); ++t) ASSERT_TRUE(p.deliver([&] { tick(1.5); }));
            if (s.busyStation == 0) continue;
            // Station s has channels 2s - 1 and 2s, so station 2 covers 3 and 4. Both are checked
            // even when only one of them has a dose.
            for (int c : {2 * s.busyStation - 1, 2 * s.busyStation}) {
                const int out = testpanel::channelOutput(c);
                EXPECT_EQ(tables.outputTimers[out], before.outputTimers[out]) << c;
                // The copy is read through the flat array: rows are 20 cells wide, and rowBase
                // gives the start of the channel's row, which is the cell doseCell reaches.
                EXPECT_EQ(tables.doseCell(c, dose::kFlag), before.dosingRequests[rowBase(c, 20) + dose::kFlag]) << c;
                EXPECT_EQ(tables.doseCell(c, dose::kTarget), before.dosingRequests[rowBase(c, 20) + dose::kTarget]) << c;
                EXPECT_EQ(tables.balanceZeroRequests[c], 0.0f) << c;
            }
        }
    }
}

// The panel in a window: clicks on its widgets reach its handlers.
TEST_F(TestPanel, WorksInAWindow) {
    FormView view(p);
    view.show();
    // The window must be on the screen before the mouse clicks are sent to its widgets.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.widgetOf(p.Label5[23]), Qt::LeftButton);
    QTest::mouseClick(view.widgetOf(p.Label6[2]), Qt::LeftButton);
    QTest::mouseClick(view.widgetOf(p.Command1[1]), Qt::LeftButton);
    EXPECT_EQ(p.testValue, 2.0f);
    EXPECT_EQ(active(3), 1);
    tick();
    // The label's text is read from the widget, not from the control, so pending changes are
    // passed on to the view first.
    view.flush();
    auto* state = qobject_cast<QLabel*>(view.widgetOf(p.Label1[23]));
    // The cast gives null if the control is drawn by another widget class, and the assertion stops
    // the test before it is used.
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), "1");
    auto* save = qobject_cast<QPushButton*>(view.widgetOf(p.Command1[QV09A7::kSaveButton]));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    for (int i = 0; i < 10; ++i) QTest::mouseClick(view.widgetOf(p.Label1[24]), Qt::LeftButton);
    EXPECT_TRUE(save->isEnabled());
    // Every control lies inside the window.
    for (ControlArrayBase* a : p.arrays())
        a->forEachControl([&](Control& c) {
            // Touching the right or bottom edge is allowed; only reaching past it fails.
            EXPECT_LE(c.left() + c.width(), p.width()) << a->name().toStdString() << c.index();
            EXPECT_LE(c.top() + c.height(), p.height()) << a->name().toStdString() << c.index();
        });
}

}  // namespace
}  // namespace qv::test
