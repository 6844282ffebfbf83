/*
 * Steps a fake clock to chosen seconds, fires a timer of the main screen by hand and reads back
 * colours, captions, the PLC request table and the timer's interval. In each test the screen is
 * started before the timer is armed, because the boxes and alarm entries are read on the tick.
 * State carries over between ticks: the start of the countdown, the phase of the blink and the
 * request code in alarmRequest[0]. A timer with nothing left to do is expected to set its own
 * interval to 0.
 */
#include "tests/station/MainScreenRig.h"

#include <gtest/gtest.h>
#include <optional>

namespace qv {
namespace {

// Timer2 and Timer3 of the main screen, tick by tick on the fake clock.
class PromptTimers : public test::MainScreenRig {
protected:
    QV09E& e() { return *screen; }
    // The mark -1 is a value no expected signal contains, so a tick that writes nothing can be
    // told from one that writes 0.
    void clearTriples() { tables.plcTripleRequests.fill(-1); }
    // A signal fills two triples, entries 1 to 3 and 4 to 6, each with the value twice and then 0:
    // signalled(0.5f) wants 0.5, 0.5, 0, 0.5, 0.5, 0.
    bool signalled(float a) {
        const auto& p = tables.plcTripleRequests;
        return p[1] == a && p[2] == a && p[3] == 0 && p[4] == a && p[5] == a && p[6] == 0;
    }
    // Means something only if clearTriples() ran before the tick, otherwise an earlier signal
    // would still stand here.
    bool noSignal() { return tables.plcTripleRequests[1] == -1 && tables.plcTripleRequests[4] == -1; }
    void atSecond(int s) { at(QTime(9, 0, 0).addSecs(s)); }
    // What the status panel does when a problem box is filled.
    void startCountdown() {
        e().Timer2.setInterval(30);
        // With 0 the next tick takes its own time as the start, so the refill below shows 200.0 at
        // second 207 and not a remainder.
        e().state.alarmCountdownStart = 0;
    }
};

TEST_F(PromptTimers, TheProblemListBlinksAndCountsDown200SecondsWhileItSignals) {
    start();
    e().Text1[5].setText(QStringLiteral("12"));
    e().Text1[9].setText(QStringLiteral("abc"));
    const Colour plain = e().Text1[9].backColor();
    startCountdown();
    struct Moment {
        int second;
        int colour;
        // Empty where the tick must leave the caption alone. Where it is set it is 200 minus the
        // second: 197.0 at 3, and -3.0 at 203, since the count runs on below zero.
        std::optional<const char*> countdown;
        bool signal;
    };
    // Red halves of the 4 s period at 0 and 3 mod 4 (the period restarts at 4).
    const Moment moments[] = {
        {0, 12, "200.0", true}, {1, 9, {}, false},   {2, 9, {}, false},     {3, 12, "197.0", true},
        {4, 12, "196.0", true}, {5, 9, {}, false},   {199, 12, "1.0", true}, {200, 0, "0.0", false},
        {201, 9, {}, false},    {203, 0, "-3.0", false},
    };
    size_t next = 0;
    // Seconds that are not listed are ticked as well, since the blink period restarts from an
    // earlier tick and a jump could shift its phase.
    for (int s = 0; s <= 203; ++s) {
        atSecond(s);
        clearTriples();
        const QString before = e().Label1[47].caption();
        ASSERT_TRUE(e().Timer2.fire());
        if (next < std::size(moments) && moments[next].second == s) {
            const Moment& m = moments[next++];
            SCOPED_TRACE(s);
            EXPECT_EQ(e().Text1[5].backColor(), Colour(m.colour));
            EXPECT_EQ(e().Text1[9].backColor(), plain) << "no number: not blinking";
            EXPECT_EQ(e().Label1[47].caption(), m.countdown ? QString::fromLatin1(*m.countdown) : before);
            EXPECT_EQ(m.signal ? signalled(0.5f) : noSignal(), true);
        }
    }
    // The index moves on only when its second comes up, so an entry out of order would leave the
    // rest unchecked without this line.
    EXPECT_EQ(next, std::size(moments));

    // Box 9 still holds "abc", so it is the missing number, not an empty list, that ends the
    // countdown.
    e().Text1[5].setText(QString());
    atSecond(204);
    ASSERT_TRUE(e().Timer2.fire());
    EXPECT_EQ(e().Timer2.interval(), 0);
    EXPECT_EQ(e().state.alarmCountdownStart, 0.0f);
    for (int b = 4; b <= 27; ++b) EXPECT_EQ(e().Text1[b].backColor(), Colour(0)) << b;

    // Refilled: the count starts at 200 again.
    e().Text1[6].setText(QStringLiteral("7"));
    startCountdown();
    atSecond(207);
    ASSERT_TRUE(e().Timer2.fire());
    EXPECT_EQ(e().Label1[47].caption(), QStringLiteral("200.0"));
}

// Box 28 lies outside boxes 4 to 27, which the tick resets. The 12 given to box 4 shows that a
// colour left over is cleared on the way out.
TEST_F(PromptTimers, ANumberInBox28AloneDoesNotBlink) {
    start();
    e().Text1[28].setText(QStringLiteral("44"));
    e().Text1[4].setBackColor(12);
    startCountdown();
    ASSERT_TRUE(e().Timer2.fire());
    EXPECT_EQ(e().Timer2.interval(), 0);
    EXPECT_EQ(e().Text1[4].backColor(), Colour(0));
}

TEST_F(PromptTimers, APromptBlinksUntilTheOperatorDismissesIt) {
    message(2, 781, QStringLiteral("  PLC WARNING  "));
    start();
    tables.alarmRequest[1] = 8;
    tables.alarmRequest[0] = 1;
    atSecond(10);
    tick();  // the main loop starts Timer3
    ASSERT_EQ(e().Timer3.interval(), 1);
    const Label& banner = e().Label1[46];
    struct Moment {
        int second;
        int colour;
        bool signal;
    };
    const Moment moments[] = {{10, 12, true}, {11, 9, false}, {12, 12, true}, {13, 9, false}, {14, 12, true}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.second);
        atSecond(m.second);
        clearTriples();
        const int yields = rig.yielder.yields();
        ASSERT_TRUE(e().Timer3.fire());
        EXPECT_EQ(rig.yielder.yields(), yields + 1);
        EXPECT_EQ(banner.backColor(), Colour(m.colour));
        EXPECT_EQ(m.signal ? signalled(1) : noSignal(), true);
        // The request goes from 1 to 99 at the first tick and stays there until a click turns it
        // into 88.
        EXPECT_EQ(tables.alarmRequest[0], 99.0f);
    }
    EXPECT_EQ(banner.caption(), QStringLiteral("PLC WARNING  ?"));
    EXPECT_EQ(banner.left(), (e().width() - banner.width()) / 2 - 1700);
    EXPECT_EQ(banner.top(), e().height() - 3000);

    tables.alarmRequest[0] = 88;  // the operator clicked it
    atSecond(15);
    ASSERT_TRUE(e().Timer3.fire());
    EXPECT_EQ(tables.alarmRequest[0], 0.0f);
    EXPECT_EQ(tables.alarmRequest[1], 0.0f);
    EXPECT_EQ(banner.left(), -20000);
    EXPECT_EQ(e().Timer3.interval(), 0);
}

TEST_F(PromptTimers, PromptTextsByCode) {
    message(2, 2792, QStringLiteral("BOTTLE NOT ON THE HEAD"));
    start();
    // Codes 3, 4 and 5 have no message set up here, so only the code in brackets is shown; 5
    // coming after 7 also shows that the earlier text is not kept.
    const std::pair<int, const char*> cases[] = {
        {3, " (3) <> 0  ?"}, {4, " (4) <> 0  ?"}, {7, "BOTTLE NOT ON THE HEAD  ?"}, {5, " (5)  ?"}};
    for (const auto& [code, text] : cases) {
        tables.alarmRequest[1] = float(code);
        tables.alarmRequest[0] = 1;
        e().Timer3.setInterval(1);
        ASSERT_TRUE(e().Timer3.fire());
        EXPECT_EQ(e().Label1[46].caption(), QString::fromLatin1(text)) << code;
    }
}

}  // namespace
}  // namespace qv
