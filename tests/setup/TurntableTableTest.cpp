#include "platform/forms/FormView.h"
#include "setup/QV09B.h"
#include "store/MachineTables.h"
#include "tests/machine/DosingRig.h"
#include "tests/machine/UnitRig.h"
#include "tests/setup/SetupRig.h"
#include "tests/setup/TeachRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class TurntableTable : public SetupRig {
protected:
    TurntableTable() {
        tables.outputCount = 13;
        for (int u = 1; u <= 2; ++u) tables.unitCell(u, unit::kMaxTravel) = 20000;
    }
    QV09B& screen() { return show<QV09B>(QStringLiteral("QV09B")); }
    // A load posts moves and homings; the controller takes them.
    void takeRequests() {
        for (int u = 1; u <= 2; ++u) tables.unitCell(u, unit::kState) = 0;
    }
};

TEST_F(TurntableTable, CupCountsFromTheGeneralRecord) {
    const std::pair<const char*, std::array<int16_t, 2>> cases[] = {
        {"12", {12, 12}}, {"1216", {12, 16}}, {"2", {3, 3}}, {"", {3, 3}}, {"xx", {3, 3}}, {"12 16", {12, 12}}};
    for (const auto& [rec, counts] : cases) EXPECT_EQ(QV09B::cupCountsOf(QString::fromLatin1(rec)), counts) << rec;
}

TEST_F(TurntableTable, LoadShowsTheFileSaveWritesTheTableAndTheRevolutionsAlone) {
    write(44, 8, "12");
    write(55, QV09B::cupRecord(1, 0, 1), "500");
    write(55, QV09B::cupRecord(2, 4, 16), "  7700  ");
    write(55, 161, "012000");
    QV09B& g = screen();
    EXPECT_EQ(g.Text1[0].text(), "500");
    EXPECT_EQ(g.Text1[159].text(), "7700");
    EXPECT_EQ(g.Label1[10].caption(), "12000");
    EXPECT_EQ(g.Label1[11].caption(), "0");
    EXPECT_EQ(g.Label2[11].caption(), "12");
    EXPECT_EQ(g.Label2[12].caption(), "-");
    // The load turned turntable 1 to cup 1 under head 1; turntable 2 was homed.
    EXPECT_EQ(tables.unitCell(1, unit::kTarget), 500);
    EXPECT_EQ(tables.unitCell(2, unit::kState), unit::kReferenceRequested);
    EXPECT_EQ(tables.unitHandshakePoll, 1);
    EXPECT_FALSE(g.Command1[0].enabled());

    // Armed: a column click fills it evenly (12000 steps, 12 cups); rows above the count are emptied.
    g.Label7.click(17);
    EXPECT_TRUE(g.Command1[0].enabled());
    EXPECT_TRUE(g.Command1[4].enabled());
    typeInto(g.Text1, 10, "keep");
    g.Label7.click(0);
    EXPECT_EQ(g.editArmed, 0);
    EXPECT_EQ(g.Text1[1].text(), "1500");
    EXPECT_EQ(g.Text1[11].text(), "11500");
    EXPECT_EQ(g.Text1[12].text(), "");
    EXPECT_EQ(g.Text1[15].text(), "");
    typeInto(g.Text1, 20, "1234567");  // 7 characters: emptied
    EXPECT_EQ(g.Text1[20].text(), "");
    typeInto(g.Text1, 21, "12ab");
    g.Command1.click(0);
    EXPECT_FALSE(g.Command1[0].enabled());
    EXPECT_EQ(record(55, 2), QByteArray("1500").leftJustified(20, ' '));
    EXPECT_EQ(record(55, 22), QByteArray("12ab").leftJustified(20, ' '));
    EXPECT_EQ(record(55, 21), QByteArray(20, ' '));
    EXPECT_EQ(record(55, 160), QByteArray("7700").leftJustified(20, ' '));
    EXPECT_EQ(record(55, 161).left(6), "012000");  // not touched by SAVE

    // Steps per revolution: refused unarmed and at 999, written zero-padded from 1000 on.
    typeInto(g.Text1, QV09B::kGoTo2, "999");
    g.Label1.click(11);
    EXPECT_EQ(g.Label1[11].backColor(), Colour(12));
    g.Label7.click(17);
    g.Label1.click(11);
    EXPECT_EQ(g.Label1[11].backColor(), Colour(12));
    EXPECT_EQ(record(55, 162).trimmed(), "");
    takeRequests();
    typeInto(g.Text1, QV09B::kGoTo2, "1000");
    g.Label1.click(11);
    EXPECT_EQ(g.Label1[11].backColor(), Colour(3));
    EXPECT_EQ(record(55, 162).left(6), "001000");
    EXPECT_EQ(g.Label1[11].caption(), "1000");
}

TEST_F(TurntableTable, EvenFillWrapsPastOneRevolutionAndNeedsItsInputs) {
    write(44, 8, "16");
    write(55, 161, "12000");
    write(55, QV09B::cupRecord(1, 1, 1), "11000");
    QV09B& g = screen();
    g.Label7.click(17);
    g.Label7.click(1);
    EXPECT_EQ(g.Text1[17].text(), "11750");
    EXPECT_EQ(g.Text1[18].text(), "500");
    EXPECT_EQ(g.Text1[31].text(), "10250");
    // Turntable 2 has no revolution: nothing changes, the screen is disarmed all the same.
    typeInto(g.Text1, 80, "300");
    g.Label7.click(17);
    g.Label7.click(5);
    EXPECT_EQ(g.Text1[81].text(), "");
    EXPECT_EQ(g.editArmed, 0);
    EXPECT_EQ(g.Label7[17].backColor(), Colour(0));
}

TEST_F(TurntableTable, TheBenchRefusesAStationThatHasADosePosted) {
    write(55, QV09B::cupRecord(1, 0, 1), "500");
    write(55, QV09B::cupRecord(1, 0, 2), "1500");
    tables.doseCell(2, dose::kFlag) = 1;  // station 1 doses on its second head
    QV09B& g = screen();
    // The load neither turned nor homed turntable 1; turntable 2 was homed.
    EXPECT_EQ(tables.unitCell(1, unit::kState), 0);
    EXPECT_EQ(tables.unitCell(1, unit::kTarget), 0);
    EXPECT_EQ(tables.unitCell(2, unit::kState), unit::kReferenceRequested);
    EXPECT_TRUE(g.notice().caption().contains(QStringLiteral("Station 1 is dispensing")));
    g.Label2.click(1);
    g.Command1.click(2);
    typeInto(g.Text1, QV09B::kGoTo1, "4000");
    g.Label3.click(0);
    g.Label3.click(1);
    g.Label7.click(11);
    g.Label4.click(4);
    g.Label4.click(5);
    EXPECT_EQ(tables.unitCell(1, unit::kState), 0);
    EXPECT_EQ(g.Text1[QV09B::kGoTo1].text(), "");  // the refused go-to gets its old text back
    for (int o : {1, 2, 9}) EXPECT_EQ(tables.outputTimers[o], 0) << o;
    EXPECT_EQ(tables.balanceZeroRequests[1], 0);
    EXPECT_EQ(tables.balanceZeroRequests[0], 0);
    EXPECT_EQ(g.Label7[11].backColor(), Colour(9));
    // Station 2 is free.
    g.Label3.click(5);
    g.Label7.click(12);
    g.Label4.click(6);
    EXPECT_EQ(tables.outputTimers[5], 0.5f);
    EXPECT_EQ(tables.outputTimers[10], 10);
    EXPECT_EQ(g.Label7[12].backColor(), Colour(12));
    EXPECT_EQ(tables.balanceZeroRequests[3], 0.5f);
    EXPECT_EQ(tables.balanceZeroRequests[0], 3);
    g.Label4.click(7);  // the pending request of balance 3 is not overwritten... but balance 4 has its own cell
    EXPECT_EQ(tables.balanceZeroRequests[4], 0.5f);
    tables.balanceZeroRequests[0] = 0;
    g.Label4.click(6);  // still pending: nothing new
    EXPECT_EQ(tables.balanceZeroRequests[0], 0);
    // Once the dose has ended the bench works station 1 again.
    tables.doseCell(2, dose::kFlag) = 0;
    g.Label2.click(1);
    EXPECT_EQ(tables.unitCell(1, unit::kTarget), 1500);
    EXPECT_EQ(g.Label2[1].backColor(), Colour(9));
}

// A box whose number fits no whole number of steps turns nothing: taken as
// 0 it would home the turntable.
TEST_F(TurntableTable, ABoxBeyondAWholeNumberOfStepsTurnsNothing) {
    QV09B& g = screen();
    takeRequests();
    g.Text1[1].setText(QStringLiteral("99999999999"));  // never focused, so never checked
    g.Label2.click(1);
    EXPECT_EQ(tables.unitCell(1, unit::kState), 0);
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("99999999999"))) << alerts().lastText().toStdString();
    g.Text1[1].setText(QStringLiteral("1500"));
    g.Label2.click(1);
    EXPECT_EQ(tables.unitCell(1, unit::kTarget), 1500);
}

TEST_F(TurntableTable, TimerShowsTheBenchPauseWordsAndEndStopsThePoll) {
    QV09B& g = screen();
    tables.balanceCell(2, balance::kReading) = 12.345f;
    tables.balanceCell(2, balance::kStatus) = 12;
    tables.unitHandshakeFlags[2] = 1;
    tables.unitCell(1, unit::kPlcState) = 0;
    tables.unitCell(2, unit::kPlcState) = 1;
    tables.unitCell(2, unit::kBusy) = 1;
    tables.unitCell(2, unit::kTravelled) = 4321;
    g.Label1.click(1);
    EXPECT_EQ(tables.plcAuxMailbox[2], 1);
    g.Label1.click(1);
    EXPECT_EQ(tables.plcAuxMailbox[2], 0);
    g.Label1.click(0);
    tables.outputTimers[13 + 9] = clock.secondsSinceMidnight() - 2.5f;
    g.Timer1.fire();
    EXPECT_EQ(g.Label4[5].caption(), "12.345");
    EXPECT_EQ(g.Label4[5].backColor(), Colour(12));
    EXPECT_EQ(g.Label1[13].caption(), "1");
    EXPECT_EQ(g.Label1[2].backColor(), Colour(12));
    EXPECT_EQ(g.Label1[3].backColor(), Colour(9));
    EXPECT_EQ(g.Label1[9].caption(), "4321");
    EXPECT_EQ(g.Label1[6].caption(), "20000");
    EXPECT_EQ(g.Label1[0].backColor(), Colour(12));
    EXPECT_EQ(g.Label7[13].caption(), "2.5");
    EXPECT_EQ(g.Label7[14].caption(), "-");
    // A running water valve is not started again.
    g.Label7.click(11);
    EXPECT_EQ(tables.outputTimers[9], 0);
    {
        FormView view(g);
        view.show();
        g.Timer1.fire();
        EXPECT_TRUE(g.isVisible());
        view.close();  // the close box: the same clean-up as END
    }
    EXPECT_FALSE(g.isLoaded());
    EXPECT_EQ(tables.unitHandshakePoll, 0);
}

// The bench against the simulated turntables and the simulated heads.
class TurntableBench : public TempRoot {};

TEST_F(TurntableBench, MovesReachTheTurntableAndAValveFillsTheCup) {
    UnitRig u(MachineProfile::ReferenceBuild);
    TeachServices s(root, u.t, u.rig.clock);
    s.write(55, QV09B::cupRecord(2, 0, 1), "6000");
    auto* g = dynamic_cast<QV09B*>(s.registry.show(QStringLiteral("QV09B")));
    ASSERT_TRUE(g);
    ASSERT_TRUE(u.runUntil([&] { return u.idle(1) && u.idle(2); }, 60));
    const size_t from = u.mark();
    g->Label7.click(5);
    g->Label2.click(0);
    ASSERT_TRUE(u.runUntil([&] { return u.idle(2); }, 60));
    const auto blocks = u.blocks(2, from);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(u.t.unitCell(2, unit::kPosition), 6000);
    typeInto(g->Text1, QV09B::kGoTo1, "99999");  // beyond travel: clamped to it
    ASSERT_TRUE(u.runUntil([&] { return u.idle(1); }, 60));
    EXPECT_LE(u.units->count(1), u.t.unitCell(1, unit::kMaxTravel));
    EXPECT_EQ(g->Text1[QV09B::kGoTo1].text(), "99999");

    DosingRig d(root);
    TeachServices s2(root, d.t, d.clock);
    auto* b = dynamic_cast<QV09B*>(s2.registry.show(QStringLiteral("QV09B")));
    ASSERT_TRUE(b);
    b->Label3.click(0);
    d.runFor(2);
    EXPECT_GT(d.cupGrams(1), 0.5);
    EXPECT_EQ(d.cupGrams(2), 0);
}

}  // namespace
}  // namespace qv::test
