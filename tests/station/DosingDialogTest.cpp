/*
 * Checks a channel's dosing window against the dose row it shows: captions, colours, bar, saved
 * place and both buttons. Some tests post a real request and let controller and simulated machine
 * dose, so that window, row and cup can be compared as time passes. Others write flag, target and
 * dispensed grams into the row themselves and fire the window's timer by hand. The last test opens
 * the window through the main screen and follows a cancel into the station's state.
 */
#include "machine/DosingController.h"
#include "platform/Config.h"
#include "platform/Values.h"
#include "platform/forms/FormView.h"
#include "platform/forms/RecordingWindowManager.h"
#include "station/DosingDialog.h"
#include "store/MessageFiles.h"
#include "tests/machine/DosingRig.h"
#include "tests/station/MainScreenRig.h"
#include "tests/support/TempRoot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace qv {
namespace {

// Channel 1's window over a dose that the real controller doses on the
// simulated machine, with the fake clock; the window is refreshed after
// every machine tick.
class DosingDialog : public test::TempRoot {
protected:
    // The window takes its button texts from message records 342 and 2343, so both are written
    // before a test shows it. The hook collects the channel numbers whose cancel is reported.
    DosingDialog() {
        writeMessage(342, "CANCEL");
        writeMessage(2343, "STOP DOSE");
        w.setCancelHook([this](int16_t c) { cancelled.push_back(c); });
    }
    // The text travels through the shared messageBuffer, which is cleared first so that nothing of
    // the previous message stays in it.
    void writeMessage(int16_t n, const char* text) {
        messages.messageBuffer = MessageLine();
        messages.messageBuffer.text = fitField(text, MessageLine::kTextWidth);
        int16_t lang = 2;
        messages.accessMessageFile(2, n, lang);
    }
    // The window unloads itself when its dose ends, so its timer is fired only while it is loaded.
    void tick() {
        m.tick();
        if (w.isLoaded()) w.Timer1.fire();
    }
    // A second counts as 100 ticks, so 60 seconds are at most 6000. The condition is asked before
    // each tick, so one that already holds moves nothing, and once more after the last tick.
    bool runUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < int(seconds * 100); ++i) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    QString caption(int i) { return w.Label1[i].caption(); }
    // Reads the entry one past the last output, not that of output 1, which the first-shot moment
    // reads for the shot's length.
    bool valveOpen() { return m.t.outputTimers[m.t.outputCount + 1] != 0; }

    test::DosingRig m{root};
    Config config;
    MessageFiles messages{root, config};
    RecordingWindowManager wm;
    // Built from the rig's table, settings and clock and from messages, so it must be declared
    // after them: members are constructed in declaration order.
    qv3KG w{wm, 1, m.t, m.settings, messages, m.clock};
    std::vector<int16_t> cancelled;
};

TEST_F(DosingDialog, ShowsTheDoseFromPostingToItsEnd) {
    m.t.balanceFormats[1] = "##0.00";
    m.request(1, 10.0f, 0.05f);
    w.show();
    EXPECT_EQ(w.caption(), QStringLiteral("3kg        <<<   1   >>>"));
    EXPECT_EQ(caption(10), QStringLiteral("1"));
    EXPECT_EQ(caption(8), QStringLiteral("10.00"));
    EXPECT_EQ(caption(9), QStringLiteral("0.05"));
    EXPECT_EQ(w.Command1[0].caption(), QStringLiteral("STOP DOSE"));
    EXPECT_EQ(w.Command1[1].caption(), QStringLiteral("CANCEL"));
    EXPECT_EQ(w.Timer1.interval(), qv3KG::kRefreshMs);

    // reach is polled between ticks until it holds; check then looks at the freshly refreshed
    // window.
    struct Moment {
        const char* name;
        std::function<bool()> reach;
        std::function<void()> check;
    };
    float onTime = 0;
    const Moment moments[] = {
        {"before the first shot", [] { return true; },
         [&] {
             EXPECT_EQ(caption(1), QStringLiteral("0.00"));
             EXPECT_EQ(caption(2), QStringLiteral("10.00"));
             EXPECT_EQ(caption(6), QStringLiteral("0"));
             EXPECT_EQ(caption(5), QStringLiteral("0.0")) << "elapsed since the request";
             EXPECT_EQ(w.Label1[2].foreColor(), Colour(11));
             EXPECT_EQ(w.Label1[1].backColor(), Colour(0));
             EXPECT_EQ(w.barShare(), 0.0f);
             EXPECT_EQ(w.barColour(), 12);
         }},
        {"during the first shot",
         [&] {
             if (!valveOpen()) return false;
             // Taken at the first tick that finds the valve open, as the upper limit for the
             // countdown shown.
             onTime = m.t.outputTimers[1];
             return true;
         },
         [&] {
             EXPECT_EQ(caption(6), QStringLiteral("1"));
             const double countdown = leadingValue(caption(5).toLatin1());
             EXPECT_GT(countdown, 0.0);
             // The caption has one decimal, so rounding can lift it by up to 0.05 above the real
             // time.
             EXPECT_LE(countdown, onTime + 0.05);
             EXPECT_EQ(w.Label1[2].foreColor(), Colour(8));
             EXPECT_EQ(w.Label1[1].backColor(), Colour(12));
             EXPECT_EQ(w.barColour(), 14);
         }},
        {"after the shot, before the next",
         [&] { return !valveOpen() && m.R(1, dose::kDispensed) > 8.0f; },
         [&] {
             const float d = m.R(1, dose::kDispensed);
             EXPECT_EQ(caption(1), QString::fromLatin1(formatPicture(d, "##0.00")));
             EXPECT_EQ(caption(2), QString::fromLatin1(formatPicture(10.0f - d, "##0.00")));
             // The full target fills 0.85 of the bar's range: 8.5 g of 10 g would give 0.7225.
             EXPECT_FLOAT_EQ(w.barShare(), d / 10.0f * 0.85f);
             EXPECT_EQ(w.barColour(), 12);
             EXPECT_TRUE(w.isLoaded());
         }},
        {"after the end", [&] { return !w.isLoaded(); },
         [&] {
             EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
             EXPECT_TRUE(cancelled.empty());
             EXPECT_EQ(m.settings.readText(77, 1).trimmed(), QByteArray()) << "an unmoved window keeps no place";
         }},
    };
    // The moments share one dose and must stay in this order, as each goes on from where the
    // previous one stopped.
    for (const Moment& mo : moments) {
        SCOPED_TRACE(mo.name);
        ASSERT_TRUE(runUntil(mo.reach, 60));
        if (w.isLoaded()) w.Timer1.fire();
        mo.check();
    }
}

// Zero, negative, NaN and infinite targets give no share that could be drawn, so the bar must stay
// at exactly 0.
TEST_F(DosingDialog, ATargetOfNoUsableAmountLeavesTheBarEmpty) {
    for (float target : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(target);
        m.R(1, dose::kFlag) = 2;  // held: the controller leaves the row alone
        m.R(1, dose::kTarget) = target;
        m.R(1, dose::kDispensed) = 0.5f;
        w.show();
        w.Timer1.fire();
        EXPECT_EQ(w.barShare(), 0.0f);
        w.unload();
    }
}

// At 9 g the bar stands at its last valid share and 1.00 g is left. At 12 g, 2 g over, bar and
// remaining amount keep those values while the dispensed amount moves on to 12.00.
TEST_F(DosingDialog, MoreThanOneGramOverTheTargetKeepsTheBarAndMarksTheAmount) {
    m.R(1, dose::kFlag) = 2;
    m.R(1, dose::kTarget) = 10;
    m.R(1, dose::kDispensed) = 9;
    w.show();
    w.Timer1.fire();
    const float drawn = w.barShare();
    m.R(1, dose::kDispensed) = 12;
    w.Timer1.fire();
    EXPECT_EQ(w.barShare(), drawn);
    EXPECT_EQ(caption(2), QStringLiteral("1.00"));
    EXPECT_EQ(caption(1), QStringLiteral("12.00"));
    EXPECT_EQ(w.Label1[1].backColor(), Colour(12));
}

TEST_F(DosingDialog, RestoresAndKeepsItsPlaceInSettingsFile77) {
    // A record is two fields of five characters, left then top: 01200 and 03000. 99999 is pulled
    // back to the screen size less the window size, 15400 and 13160; negative or unreadable fields
    // become 0.
    struct Case {
        const char* record;
        int32_t left, top;
    } cases[] = {
        {"0120003000", 1200, 3000},
        {"", 0, 0},
        {"9999999999", 19200 - 3800, 15360 - 2200},
        {"-0050abcde", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        m.settings.writeText(77, 1, c.record);
        m.R(1, dose::kFlag) = 2;
        w.show();
        EXPECT_EQ(w.left(), c.left);
        EXPECT_EQ(w.top(), c.top);
        w.unload();
    }
    m.settings.writeText(77, 1, "0120003000");
    w.show();
    w.move(1500, 2000);
    // A flag of 0 means the dose is over: the next refresh closes the window and writes its place,
    // here because it was moved. The ten digits are padded to the 20 characters of the record.
    m.R(1, dose::kFlag) = 0;
    w.Timer1.fire();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(m.settings.readText(77, 1), QByteArray("0150002000          "));
}

TEST_F(DosingDialog, CancelEndsTheDoseWithTheGramsWeighedAndTellsTheRequester) {
    m.request(1, 10.0f, 0.05f);
    w.show();
    ASSERT_TRUE(runUntil([&] { return valveOpen(); }, 10));
    // The click closes the window at once, but the controller still needs ticks to end the dose,
    // hence finish below. Less than 9.5 g of the 10 g shows that the dose was really cut short.
    w.Command1.click(1);
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(cancelled, std::vector<int16_t>{1});
    EXPECT_EQ(m.R(1, dose::kFlag), DosingController::kCancelFlag);
    ASSERT_TRUE(m.finish(1, 30));
    EXPECT_EQ(m.R(1, dose::kResult), code::kDoseDone);
    EXPECT_NEAR(m.R(1, dose::kDispensed), m.cupGrams(1), 0.02);
    EXPECT_LT(m.R(1, dose::kDispensed), 9.5f);

    // Opened again by another requester (the test panel), without a hook.
    m.request(1, 5.0f, 0.05f);
    w.show();
    // The other button raises the same cancel flag. The list still holds one entry, so the hook of
    // the first opening is not called for this one.
    w.Command1.click(0);
    EXPECT_EQ(cancelled, std::vector<int16_t>{1});
    EXPECT_EQ(m.R(1, dose::kFlag), DosingController::kCancelFlag);
}

// The row is held with 4 g of 10 g, so the real label widget must read 6.00.
TEST_F(DosingDialog, ShowsInAViewReadableAtItsScale) {
    m.R(1, dose::kFlag) = 2;
    m.R(1, dose::kTarget) = 10;
    m.R(1, dose::kDispensed) = 4;
    w.show();
    w.Timer1.fire();
    FormView view(w);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.flush();
    auto* left = qobject_cast<QLabel*>(view.widgetOf(w.Label1[2]));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->text(), QStringLiteral("6.00"));
    auto* button = qobject_cast<QPushButton*>(view.widgetOf(w.Command1[0]));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("STOP DOSE"));
    // Every control lies inside the window.
    for (ControlArrayBase* a : w.arrays())
        a->forEachControl([&](Control& c) {
            EXPECT_LE(c.left() + c.width(), w.width()) << a->name().toStdString() << c.index();
            EXPECT_LE(c.top() + c.height(), w.height()) << a->name().toStdString() << c.index();
        });
}

// The station's dose: a cancel blocks and lists the bottle and marks the dose.
class StationDoseCancel : public test::MainScreenRig {};

TEST_F(StationDoseCancel, BlocksAndListsTheBottleAndMarksTheDose) {
    QV09E& e = start();
    // The row is filled by hand, with bottle 88 on channel 2, so that the number can be followed
    // into the blocked bottle and the list on the screen.
    tables.doseCell(2, dose::kFlag) = 1;
    tables.doseCell(2, dose::kBottle) = 88;
    e.showDosingDialog(2);
    EXPECT_EQ(wm.showsOf(QStringLiteral("qv3Kg2")), std::vector<Modality>{Modality::Modeless});
    qv3KG& w = static_cast<DosingDialogWindows&>(e.dosingDialogs()).window(2);
    ASSERT_TRUE(w.isVisible());
    w.Command1.click(0);
    EXPECT_EQ(tables.doseCell(2, dose::kFlag), DosingController::kCancelFlag);
    EXPECT_EQ(e.state.channelDoseCancelled[2], 1);
    EXPECT_EQ(e.state.channelBlockedBottle[2], 88);
    EXPECT_EQ(e.Text1[4].text(), QStringLiteral("88"));
}

}  // namespace
}  // namespace qv
