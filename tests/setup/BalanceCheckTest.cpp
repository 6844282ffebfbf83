/*
 * Drives the balance check screen, which compares the weights of four heads, logs their deviations
 * and starts or stops the automatic check and the repeat test. A start goes from a button or a
 * scheduled opening to step 1 of a sequence, and the timer then ticks it; a test double takes the
 * place of the automatic check, so only the screen's own part runs. Screen, sequences and machine
 * share the cells in the tables: the gantry and transfer cells tell whether a run is in progress,
 * and settings changed for a sequence go back only once both are 0, except at an unload.
 */
#include "tests/setup/BalanceRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class BalanceCheck : public BalanceRig {
protected:
    QV09A5& open() {
        auto& s = show<QV09A5>(QStringLiteral("QV09A5"));
        return s;
    }
    // Reaches the screen through the registry without showing it, so the check can be installed
    // before the load that may start it.
    QV09A5& screen() { return dynamic_cast<QV09A5&>(*registry.screen(QStringLiteral("QV09A5"))); }
    void install() { screen().setAutomaticCheck(check); }
    void weights(QV09A5& s, const std::array<const char*, 4>& w) {
        // Heads 1 to 4 have their weights in Label1 12 to 15; the deviations follow from 16 and
        // the sums from 20, which are the starts passed to row().
        for (int h = 1; h <= 4; ++h) s.Label1[11 + h].setCaption(QString::fromLatin1(w[size_t(h - 1)]));
    }
    QString row(QV09A5& s, int first) {
        QStringList out;
        for (int k = 0; k < 4; ++k) out << s.Label1[first + k].caption();
        return out.join(QLatin1Char('|'));
    }
    // Shared with the screen, so a test can still read and reset the tick count after handing the
    // double over.
    std::shared_ptr<CheckDouble> check = std::make_shared<CheckDouble>();
};

TEST_F(BalanceCheck, BoxesAreCheckedWhenLeft) {
    QV09A5& s = open();
    struct Case {
        int box;
        const char* typed;
        const char* shown;
    } cases[] = {
        {0, "186", "186"},   {0, "187", ""},       {0, "0187", ""},     {0, "1234", ""},  {0, "25", "25"},
        {1, "186", "186"},   {1, "999", ""},       {1, "abc", "abc"},   {1, "-5", "-5"},
        {2, "999.5", "1000"}, {2, "", "1000"},     {2, "1000.0", "1000.0"}, {2, "1000.000", "1000"},
        {2, "abc", "1000"},
        {3, "1234567891*", ""}, {3, "x", ""},
        {4, "abc", "abc"},   {4, "80", "80"},
    };
    // Box 0 takes at most 186 and at most three characters, so "0187" goes as well. Box 1 refuses
    // 999 but keeps letters and a negative number. Box 2 falls back to 1000 for 999.5, letters and
    // nothing, yet leaves "1000.0" as typed. Box 4 keeps what it is given.
    for (const Case& c : cases) {
        enter(s.Text1, c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(s.Text1[c.box].text(), QString::fromLatin1(c.shown)) << c.box << " " << c.typed;
    }
    EXPECT_FALSE(s.Command1[4].enabled());
}

TEST_F(BalanceCheck, TheCodeOpensTheCheckAndManualMode) {
    QV09A5& s = open();
    s.Label2_Click(7);
    EXPECT_EQ(s.manualMode, 0) << "no code";
    enter(s.Text1, QV09A5::kCodeBox, QStringLiteral("1234567890"));
    EXPECT_EQ(s.Text1[QV09A5::kCodeBox].text(), QString());
    s.Label2_Click(7);
    EXPECT_EQ(s.manualMode, 0);
    // A trailing blank is accepted with the code. It opens the automatic check and manual mode
    // only; the two other start buttons have labels of their own, 3 and 9.
    enter(s.Text1, QV09A5::kCodeBox, kSettingsCode + QStringLiteral(" "));
    EXPECT_TRUE(s.Command1[4].enabled());
    EXPECT_FALSE(s.Command1[1].enabled());
    s.Label2_Click(7);
    EXPECT_EQ(s.manualMode, 1);
    EXPECT_EQ(s.Label2[7].backColor(), Colour(9));
    s.Label2_Click(8);
    EXPECT_EQ(s.manualMode, 0);
    s.Label2_Click(3);
    EXPECT_TRUE(s.Command1[1].enabled());
    s.Label2_Click(9);
    EXPECT_TRUE(s.Command1[2].enabled());
}

// The evaluation works on the shown texts: the logged records are those texts.
TEST_F(BalanceCheck, EvaluationLogsTheDeviationsFromTheBestHead) {
    // A head's sum adds its differences to the other heads, each divided by its own weight, and
    // the head with the smallest sum is the reference. In the first row head 1 gets 1/500 + 1/500
    // = 0.004 and head 3 gets 2/501 = 0.00399, so head 3 wins, also over head 4, which ties. Heads
    // 1 and 2 then deviate by 1/501 = 0.20 %.
    struct Case {
        const char* what;
        std::array<const char*, 4> weights;
        // Kind 1 is the repeat test, with deviations in log 10 and weights in log 11; it writes
        // nothing when all heads agree. Kind 2 is the automatic check, which writes to log 12 even
        // when all deviations are 0.
        int16_t kind;
        // Four fields of four characters and two blanks. A larger deviation has to fit as well:
        // 50/400 = 12.5 % is held at 9.99.
        const char* logged;   // characters 13-30 of the log 10 / 12 record, nullptr: none
        // Four fields of seven characters and two blanks, so 10000.00 loses its last decimal and
        // becomes 10000.0. Letters count as 0, and a negative weight keeps its sign.
        const char* weightsLogged;  // log 11 (kind 1)
        const char* deviations;
        const char* sums;
        int reference;
    } cases[] = {
        {"example", {"500.00", "500.00", "501.00", "501.00"}, 1, "0.200.200.000.00  ", "0500.000500.000501.000501.00  ",
         "0.20|0.20|0.00|0.00", "0.004|0.004|0.004|0.004", 3},
        {"all equal, repeat test", {"1000.00", "1000.00", "1000.00", "1000.00"}, 1, nullptr, nullptr, "0.00|0.00|0.00|0.00", "|||", 1},
        {"all equal, automatic check", {"1000.00", "1000.00", "1000.00", "1000.00"}, 2, "0.000.000.000.00  ", nullptr,
         "0.00|0.00|0.00|0.00", "|||", 1},
        {"one head 0.05 g off", {"1000.00", "1000.00", "1000.05", "1000.00"}, 2, "0.000.000.000.00  ", nullptr,
         "0.00|0.00|0.00|0.00", "0.000|0.000|0.000|0.000", 1},
        {"one head 0.5 g off", {"1000.00", "1000.00", "1000.5", "1000.00"}, 2, "0.000.000.050.00  ", nullptr,
         "0.00|0.00|0.05|0.00", "0.001|0.001|0.001|0.001", 1},
        {"one head only, automatic check", {"1000.002", "", "", ""}, 2, "0.000.000.000.00  ", nullptr, "0.00|||", "|||", 1},
        {"one head only, repeat test", {"1000.00", "", "", ""}, 1, nullptr, nullptr, "0.00|||", "|||", 1},
        {"all sums 0, automatic check", {"200.00", "200.00", "", ""}, 2, "0.000.000.000.00  ", nullptr, "|||", "|||", 0},
        {"a reference of exactly 300 g", {"300.00", "300.00", "", ""}, 1, nullptr, nullptr, "|||", "|||", 1},
        {"12.5 % is logged as 9.99", {"400.00", "350.00", "", ""}, 1, "0.009.990.000.00  ", "0400.000350.000000.000000.00  ",
         "0.00|12.50||", "0.125|0.143||", 1},
        {"10,000 g", {"10000.00", "10000.00", "10000.00", "9990.00"}, 1, "0.000.000.000.10  ", "10000.010000.010000.09990.00  ",
         "0.00|0.00|0.00|0.10", "0.001|0.001|0.001|0.003", 1},
        {"negative and letters", {"-500.00", "abc", "500.00", "510.00"}, 1, "0.000.001.960.00  ", "-0500.00000.000500.000510.00  ",
         "", "||0.020|0.020", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QV09A5& s = open();
        const int32_t before10 = logCount(10), before11 = logCount(11), before12 = logCount(12);
        // Cleared beforehand, so a blank expected in the sums shows that the evaluation wrote
        // nothing there.
        for (int i = 20; i <= 23; ++i) s.Label1[i].setCaption(QString());
        weights(s, c.weights);
        s.auto33(c.kind);
        const int16_t log = c.kind == 1 ? 10 : 12;
        if (c.logged) {
            ASSERT_EQ(logCount(log), (log == 10 ? before10 : before12) + 1);
            const QByteArray r = logRecord(log, logCount(log));
            EXPECT_EQ(r.mid(12), QByteArray(c.logged));
            EXPECT_EQ(r.left(12), m.clock.now().toString(QStringLiteral("yyyyMMddHHmm")).toLatin1());
        } else {
            EXPECT_EQ(logCount(10), before10);
            EXPECT_EQ(logCount(12), before12);
        }
        if (c.weightsLogged) {
            // Logs 10 and 11 are matched by record number alone, so they must grow together.
            ASSERT_EQ(logCount(11), logCount(10)) << "paired";
            EXPECT_EQ(logRecord(11, logCount(11)), QByteArray(c.weightsLogged));
        } else {
            EXPECT_EQ(logCount(11), before11);
        }
        if (c.logged && c.kind == 1) {
            // get666 shows the record just written.
            const QByteArray l(c.logged);
            // The shown row has to match the stored text cut into fields of four, so 12.5 % reads
            // 9.99 here too.
            EXPECT_EQ(row(s, 16), QString::fromLatin1(l.mid(0, 4) + '|' + l.mid(4, 4) + '|' + l.mid(8, 4) + '|' + l.mid(12, 4)));
        } else if (!c.logged) {
            float sum = 0;
            // With nothing logged there is no record to show, so the test has the deviations
            // worked out for the reference itself.
            s.AUADD(sum, int16_t(c.reference));
            EXPECT_EQ(row(s, 16), QString::fromLatin1(c.deviations));
        }
        EXPECT_EQ(row(s, 20), QString::fromLatin1(c.sums));
        if (c.reference) {
            EXPECT_EQ(s.referenceHead, c.reference);
        }
        s.Command1_Click(0);
    }
}

TEST_F(BalanceCheck, TheLogBrowserShowsLogs10And11AndTheLastCheck) {
    QV09A5& s = open();
    // With empty logs, browsing must stay at record 0 and show no date.
    s.Command3_Click(2);
    EXPECT_EQ(s.Label1[24].caption(), QStringLiteral("0"));
    s.Command3_Click(0);
    EXPECT_EQ(s.Label1[24].caption(), QStringLiteral("0"));
    EXPECT_EQ(s.Label2[17].caption(), QString());
    s.Command1_Click(0);

    // Adjacent literals join into one record: the twelve-digit time, then the four deviations
    // without separators.
    writeLog(10, {"202603010930" "0.100.200.000.00", "202603020945" "0.000.000.309.99", "garbage"});
    writeLog(11, {"0500.000500.500501.000501.00"});  // shorter than log 10
    writeLog(12, {"202602281200" "0.000.000.000.00", "202603131015" "0.010.000.000.02"});
    QV09A5& t = open();
    // The screen opens on the newest record of log 10, while the date of the last check comes from
    // the last record of log 12.
    EXPECT_EQ(t.Label1[24].caption(), QStringLiteral("3"));
    EXPECT_EQ(t.Label2[17].caption(), QStringLiteral("2026 03 13  10:15"));
    t.Command3_Click(0);
    EXPECT_EQ(t.Label1[24].caption(), QStringLiteral("2"));
    EXPECT_EQ(t.Label2[4].caption(), QStringLiteral("2026 03 02  09:45"));
    EXPECT_EQ(row(t, 16), QStringLiteral("0.00|0.00|0.30|9.99"));
    EXPECT_EQ(row(t, 12), QStringLiteral("0.00|0.00|0.00|0.00")) << "log 11 has no record 2";
    t.Command3_Click(0);
    EXPECT_EQ(row(t, 12), QStringLiteral("500.00|500.50|501.00|501.00"));
    // Record 1 is shown already, so this click changes nothing. Likewise the third of the three
    // forward clicks stays at 3.
    t.Command3_Click(0);
    EXPECT_EQ(t.Label1[24].caption(), QStringLiteral("1"));
    t.Command3_Click(1);
    t.Command3_Click(1);
    t.Command3_Click(1);
    EXPECT_EQ(t.Label1[24].caption(), QStringLiteral("3"));
}

TEST_F(BalanceCheck, AScheduledOpeningStartsTheAutomaticCheckWithAPositionFromTheSettings) {
    struct Case {
        const char* record16;
        int16_t launch;
        bool starts;
    } cases[] = {
        {"185", 9, true}, {"186abc", 9, true}, {"", 9, false}, {"0", 9, false}, {"187", 9, false},
        {"185", 0, false}, {"-5", 9, false},
    };
    install();
    // A start needs both the launch cell at 9 and a position from 1 to 186. The leading number
    // counts, so "186abc" starts while 187, 0, -5 and an empty record don't.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record16);
        store.settings.writeText(44, 16, c.record16);
        m.t.balanceCheckLaunch = c.launch;
        check->ticks = 0;
        QV09A5& s = open();
        EXPECT_EQ(s.autoCheckState[seqcell::kStep], c.starts ? 1.0f : 0.0f);
        EXPECT_EQ(s.Command2[0].enabled(), c.starts);
        // Set on each load, whether or not the check starts, and put back when the screen closes.
        EXPECT_EQ(m.t.plcWriteMailbox[0], 1) << "stirrers stop";
        EXPECT_EQ(m.t.targetZMode, 0);
        s.Timer1.fire();
        // Timer passes reach the check only once it has been started.
        EXPECT_EQ(check->ticks, c.starts ? 1 : 0);
        if (c.starts) {
            EXPECT_EQ(s.Text1[QV09A5::kPositionBox].text(), QString::fromLatin1(c.record16).left(3));
        }
        s.Command1_Click(0);
        EXPECT_FALSE(s.isLoaded());
        EXPECT_EQ(m.t.plcWriteMailbox[0], 0);
        EXPECT_EQ(m.t.targetZMode, 1);
    }
}

TEST_F(BalanceCheck, AStartIsRefusedSilentlyWhileARunIsInProgress) {
    install();
    store.settings.writeText(44, 16, "185");
    m.t.balanceCheckLaunch = 9;
    // Either cell above 0 refuses a start: first the gantry's, later the transfer's. The step
    // staying at 0 is the only sign of it, so both kinds of start are tried.
    m.t.gantrySequence[1] = 20;
    QV09A5& s = open();
    EXPECT_EQ(s.autoCheckState[seqcell::kStep], 0.0f);
    EXPECT_TRUE(s.Command1[4].enabled()) << "left for the operator";
    s.Label2_Click(3);
    s.Command1_Click(1);
    EXPECT_EQ(s.repeatTestState[seqcell::kStep], 0.0f);
    m.t.gantrySequence[1] = 0;
    m.t.transferSequence[0] = 3;
    s.Command1_Click(4);
    EXPECT_EQ(s.autoCheckState[seqcell::kStep], 0.0f);
    m.t.transferSequence[0] = 0;
    s.Command1_Click(4);
    EXPECT_EQ(s.autoCheckState[seqcell::kStep], 1.0f);
    EXPECT_FALSE(s.Command1[1].enabled());
    EXPECT_FALSE(s.Command1[2].enabled());
    // Starting the repeat test stops the check.
    s.Label2_Click(3);
    s.Command1_Click(1);
    EXPECT_EQ(s.autoCheckState[seqcell::kStep], 0.0f);
    EXPECT_EQ(s.repeatTestState[seqcell::kStep], 1.0f);
}

TEST_F(BalanceCheck, ConfirmationButtonsSetTheCheckStep) {
    install();
    QV09A5& s = open();
    const std::pair<int, float> presses[] = {{1, 2}, {2, 4}, {3, 6}, {4, 7}, {5, 9}, {6, 88}};
    for (auto [i, step] : presses) {
        // The double never opens the confirmation buttons, so the test does it. A press locks the
        // button again, which keeps a second press from setting the step twice.
        s.Command2[i].setEnabled(true);
        s.Command2_Click(i);
        EXPECT_EQ(s.autoCheckState[seqcell::kStep], step) << i;
        EXPECT_FALSE(s.Command2[i].enabled()) << i;
    }
    s.Command2[6].setEnabled(true);
    s.Command2[0].setEnabled(true);
    s.Command2_Click(0);
    EXPECT_EQ(s.autoCheckState[seqcell::kStep], 0.0f);
    EXPECT_TRUE(s.Command2[6].enabled()) << "cancel leaves the redo button";
    EXPECT_TRUE(s.Command1[4].enabled());
    // "+1" for the check's head, only while its request cell is free.
    s.Label3_Click(2);
    s.Command1[5].setEnabled(true);
    s.Command1_Click(5);
    EXPECT_EQ(m.t.balanceCalibrateRequests[3], 0.5f);
    EXPECT_EQ(m.t.balanceZeroRequests[0], 3.0f);
    m.t.balanceZeroRequests[0] = 0;
    s.Command1_Click(5);
    EXPECT_EQ(m.t.balanceZeroRequests[0], 0.0f);
}

// Cancel, END and the close box: a run already started ends first, then the
// settings the sequences changed go back; an unload puts them back at once.
TEST_F(BalanceCheck, StoppingLetsTheRunEndAndPutsTheSettingsBack) {
    // The value to be restored. parkRamp changes this cell to 50, so 50 means "still parked" and 4
    // "put back" in all three blocks.
    m.t.unitCell(unit::kZ, unit::kRamp) = 4;
    {
        QV09A5& s = open();
        s.Label2_Click(3);
        s.Command1_Click(1);
        s.parkRamp();
        m.t.gantrySequence[1] = 22;  // a set-down under way
        // Stop ends the sequence at once but leaves the gantry to finish its set-down. The ramp
        // goes back only on a timer pass that finds the gantry at rest.
        s.Command1_Click(3);
        EXPECT_EQ(s.repeatTestState[seqcell::kStep], 0.0f);
        s.Timer1.fire();
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 50.0f) << "not while the run goes on";
        m.t.gantrySequence[1] = 0;
        s.Timer1.fire();
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 4.0f);
        EXPECT_EQ(m.t.targetZMode, 0) << "the screen is still open";

        s.parkRamp();
        m.t.gantrySequence[1] = 21;
        // END hides the screen and frees the stirrers at once, but the screen stays loaded because
        // its timer still has to do the restoring.
        s.Command1_Click(0);
        EXPECT_TRUE(s.isLoaded());
        EXPECT_FALSE(s.isVisible());
        EXPECT_EQ(m.t.plcWriteMailbox[0], 0);
        s.Timer1.fire();
        EXPECT_EQ(m.t.targetZMode, 0);
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 50.0f);
        m.t.gantrySequence[1] = 0;
        // The gantry is at rest but the transfer is now busy, so the screen has to go on waiting;
        // it unloads on the first pass that finds both at 0.
        m.t.transferSequence[0] = 2;
        s.Timer1.fire();
        EXPECT_TRUE(s.isLoaded());
        m.t.transferSequence[0] = 0;
        s.Timer1.fire();
        EXPECT_FALSE(s.isLoaded());
        EXPECT_EQ(m.t.targetZMode, 1);
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 4.0f);
    }
    {
        QV09A5& s = open();
        s.parkRamp();
        m.t.gantrySequence[1] = 22;
        // Everything is put back within the call, with no timer pass, even though the gantry is
        // still moving.
        s.unload();  // the program's end, which cannot wait
        EXPECT_EQ(m.t.targetZMode, 1);
        EXPECT_EQ(m.t.plcWriteMailbox[0], 0);
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 4.0f);
        EXPECT_EQ(m.t.gantrySequence[1], 22.0f) << "the run is not stopped";
    }
    {
        // The block above left 22 in this cell, which would make the start of the repeat test
        // below be refused.
        m.t.gantrySequence[1] = 0;
        QV09A5& s = open();
        s.Label2_Click(3);
        s.Command1_Click(1);
        s.parkRamp();
        m.t.gantrySequence[1] = 22;
        s.closeBoxClicked();  // as END
        EXPECT_EQ(s.repeatTestState[seqcell::kStep], 0.0f);
        EXPECT_TRUE(s.isLoaded());
        EXPECT_FALSE(s.isVisible());
        EXPECT_EQ(m.t.plcWriteMailbox[0], 0);
        s.Timer1.fire();
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 50.0f) << "not while the run goes on";
        m.t.gantrySequence[1] = 0;
        s.Timer1.fire();
        EXPECT_FALSE(s.isLoaded());
        EXPECT_EQ(m.t.targetZMode, 1);
        EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 4.0f);
    }
}

}  // namespace
}  // namespace qv::test
