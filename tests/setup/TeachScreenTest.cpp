/*
 * Drives the teach screen through its controls and checks what it leaves behind in three places:
 * its own boxes and colours, the settings records, and the machine tables. Nothing but the screen
 * and the test writes those tables, so a posted move stays in its unit or sequence cells until the
 * test clears it, and the test sets busy or running cells itself to play the machine. Records that
 * the screen loads are written before it is shown. Saves go to the records first; positions reach
 * the tables only when END or the close box reloads them. Setting gantrySequence[1] to 5 makes the
 * gantry count as running, which blocks some actions and also suspends the checks on the boxes.
 */
#include "platform/forms/FormView.h"
#include "setup/QV09G.h"
#include "store/MachineTables.h"
#include "tests/setup/TeachRig.h"
#include "tests/support/TempRoot.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The teach screen on the test's own tables: no controller works them, so
// each test sees exactly the requests the screen posts.
class TeachScreenTest : public TempRoot {
protected:
    // Runs before the screen exists, so a test can still overwrite a record or cell ahead of
    // screen(). The travel of unit 6 is set although five units are in use, so a test that raises
    // unitCount starts from a filled cell.
    TeachScreenTest() {
        s.write(44, 6, "180");
        s.write(44, 24, "0000000000");  // five units, hand procedure in use
        t.unitCount = 5;
        t.handsMode = 1;
        for (int u = 1; u <= 6; ++u) t.unitCell(u, unit::kMaxTravel) = 20000;
    }

    QV09G& screen() { return s.show(); }
    static Colour back(const Label& l) { return l.backColor(); }

    // The services are handed references to the clock and the tables, and members are built in the
    // order of declaration, so both must stand before s.
    FakeClock clock;
    MachineTables t;
    TeachServices s{root, t, clock};
};

// Boxes 2, 3, 36 and 10 come from records 2042, 2043, 2036 and 2011 of file 66. The cut at 7
// characters does not trim: "700" with five blanks keeps four of them, and "600.123456" ends after
// its third decimal.
TEST_F(TeachScreenTest, LoadsItsState) {
    s.write(66, 2042, "700     ");
    s.write(66, 2043, "600.123456");
    s.write(66, 2036, "1234");
    s.write(66, 2011, "300");
    t.gantrySequence[1] = 0;
    QV09G& g = screen();
    EXPECT_EQ(g.height(), QV09G::kFormHeight);
    EXPECT_EQ(g.Timer1.interval(), 10);
    EXPECT_EQ(t.teachMode, 1);
    EXPECT_EQ(g.jogStep, 1);
    EXPECT_EQ(g.jogUnit, 3);
    EXPECT_EQ(g.Label3[0].caption(), "1");
    EXPECT_EQ(g.Label3[183].caption(), "184");
    EXPECT_EQ(g.Text1[2].text(), "700    ");  // the first 7 characters as they stand
    EXPECT_EQ(g.Text1[3].text(), "600.123");
    EXPECT_EQ(g.Text1[36].text(), "1234");
    EXPECT_EQ(g.Text1[37].text(), "");
    EXPECT_EQ(g.Text1[10].text(), "300");  // at activation
    for (int b : {9, 10, 11, 16, 17}) EXPECT_FALSE(g.Command1[b].enabled()) << b;
    EXPECT_EQ(g.Text1[20].text(), "");
}

TEST_F(TeachScreenTest, FortyBottlesLeaveOnlyTheFirstFourRowsOfTenColumns) {
    s.write(44, 6, "40");
    QV09G& g = screen();
    for (int i = 0; i < 180; ++i) {
        // The numbering runs down columns of ten, so 40 bottles fill rows 1 to 4 of ten columns.
        // Place 14 has row 13 % 10 + 1 = 4 and is present, place 5 has row 5 and is not, and place
        // 101 has row 1 but lies past the tenth column.
        const int p = i + 1, row = (p - 1) % 10 + 1;
        const bool present = row <= 4 && p <= 100;
        EXPECT_EQ(g.Label3[i].caption() == "-", !present) << p;
    }
    const int before = g.selectedPosition;
    g.Label3.click(4);  // place 5: absent
    EXPECT_EQ(g.selectedPosition, before);
    EXPECT_EQ(back(g.Label3[4]), Colour(0));
    g.Label3.click(13);  // place 14
    EXPECT_EQ(g.selectedPosition, 14);
    EXPECT_EQ(back(g.Label3[13]), Colour(9));
    // Index 184 is place 185, outside the bottle columns, so the bottle count does not make it
    // absent. The new pick also has to take the highlight off place 14.
    g.Label3.click(184);  // the drain cup
    EXPECT_EQ(g.selectedPosition, 185);
    EXPECT_EQ(back(g.Label3[13]), Colour(0));
}

TEST_F(TeachScreenTest, TheCoordinatesCodeOrItsLabelsUnlockTheFourSaves) {
    {
        QV09G& g = screen();
        TeachServices::enter(g, QV09G::kCodeBox, TeachServices::kCode + QStringLiteral("1"));
        EXPECT_EQ(g.Text1[QV09G::kCodeBox].text(), "");  // longer than 6: the old text is back
        EXPECT_FALSE(g.Command1[10].enabled());
        // A blank after the code does no harm, while the extra digit above made it a wrong code.
        // Buttons 18 and 21 stay locked even then, as the code opens only the four saves.
        TeachServices::enter(g, QV09G::kCodeBox, TeachServices::kCode + QStringLiteral(" "));
        for (int b : {9, 10, 11, 17}) EXPECT_TRUE(g.Command1[b].enabled()) << b;
        EXPECT_FALSE(g.Command1[18].enabled());
        EXPECT_FALSE(g.Command1[21].enabled());
        g.Command1.click(0);
    }
    for (int label : {2, 16}) {
        QV09G& g = screen();
        // END unloaded the screen of the pass before, and a new load has to start locked, so an
        // unlock does not outlast the screen it was made on.
        EXPECT_FALSE(g.Command1[10].enabled());
        g.Label2.click(label);
        for (int b : {9, 10, 11, 17}) EXPECT_TRUE(g.Command1[b].enabled()) << b;
        EXPECT_EQ(g.Text1[QV09G::kCodeBox].text(), QString(10, QLatin1Char('*')));
        g.Command1.click(0);
    }
}

// The code is entered first, so the missing pick is the one thing left that can stop button 10.
// The untouched records and a reloadOnEnd of 0 show that the refusal comes before any write.
TEST_F(TeachScreenTest, APositionSaveBeforeAnyPickIsRefused) {
    s.write(66, 1, "001234");
    s.write(66, 2, "002345");
    QV09G& g = screen();
    TeachServices::unlock(g);
    g.Command1.click(10);
    EXPECT_EQ(s.positionField(1, 1), "001234");
    EXPECT_EQ(s.positionField(1, 2), "002345");
    EXPECT_TRUE(s.alerts().lastText().contains(QLatin1String("Pick a position first")));
    EXPECT_EQ(g.reloadOnEnd, 0);
}

TEST_F(TeachScreenTest, APickedPositionSavesItsFourCoordinatesAndEndReloads) {
    // A place owns six records from (place - 1) x 6 + 1, so place 12 has 67 to 72. Boxes 20 to 23
    // map to the first four; the fifth is seeded with "033" to show that a save leaves it alone.
    s.write(66, (12 - 1) * 6 + 1, "1000");
    s.write(66, (12 - 1) * 6 + 5, "033");
    QV09G& g = screen();
    TeachServices::unlock(g);
    g.Label3.click(11);
    EXPECT_EQ(g.Text1[20].text(), "1000");
    EXPECT_EQ(g.Text1[21].text(), "0");
    TeachServices::enter(g, 20, QStringLiteral("1500.5"));
    TeachServices::enter(g, 21, QStringLiteral("-250"));
    TeachServices::enter(g, 22, QStringLiteral("abc"));
    TeachServices::enter(g, 23, QStringLiteral("6001"));
    g.Command1.click(10);
    EXPECT_EQ(s.positionField(12, 1), "001500");  // halves to even
    // Numbers are padded to six digits with the sign in front, so a negative value takes seven
    // characters.
    EXPECT_EQ(s.positionField(12, 2), "-000250");
    EXPECT_EQ(s.positionField(12, 3), "000001");  // 0, then raised to 1 by the position defaults
    EXPECT_EQ(s.positionField(12, 4), "006001");
    EXPECT_EQ(s.positionField(12, 5), "033");
    EXPECT_EQ(s.positionField(10, 3), "-000005");  // last place of column 1
    EXPECT_EQ(g.reloadOnEnd, 1);
    // The save has reached the store only. The table keeps its old 0 until END sees reloadOnEnd
    // and reloads it, so the controller's coordinates do not change in the middle of teaching.
    EXPECT_EQ(t.positionX[12], 0);
    g.Command1.click(0);
    EXPECT_FALSE(g.isLoaded());
    EXPECT_EQ(t.positionX[12], 1500);
    EXPECT_EQ(t.teachMode, 0);
}

TEST_F(TeachScreenTest, TheCloseBoxCleansUpAsEndDoes) {
    QV09G& g = screen();
    TeachServices::unlock(g);
    g.Label3.click(0);
    TeachServices::enter(g, 20, QStringLiteral("4321"));
    g.Command1.click(10);
    // Stands for a test still in progress. Closing the window has to reset it, end teach mode and
    // reload the saved position, just as button 0 would.
    g.testState[0] = 3;
    {
        FormView view(g);
        view.show();
        view.close();
    }
    EXPECT_FALSE(g.isLoaded());
    EXPECT_EQ(g.testState[0], 0);
    EXPECT_EQ(t.teachMode, 0);
    EXPECT_EQ(t.positionX[1], 4321);
}

// The limit is inclusive: 499 writes nothing and leaves the button enabled for another try, 500
// writes and locks it. Places up to 184 get the two heights, 185 and 186 do not.
TEST_F(TeachScreenTest, ZOfAllNeedsAtLeast500AndLeavesTheCups) {
    QV09G& g = screen();
    TeachServices::unlock(g);
    TeachServices::enter(g, 13, QStringLiteral("499"));
    TeachServices::enter(g, 14, QStringLiteral("5800"));
    g.Command1.click(17);
    EXPECT_EQ(s.positionField(1, 3), "");
    EXPECT_TRUE(g.Command1[17].enabled());
    TeachServices::enter(g, 13, QStringLiteral("500"));
    g.Command1.click(17);
    EXPECT_EQ(s.positionField(2, 3), "000500");
    EXPECT_EQ(s.positionField(184, 4), "005800");
    EXPECT_EQ(s.positionField(185, 3), "");
    EXPECT_EQ(s.positionField(186, 4), "");
    // Place 1 does not keep the typed 5800: as the first of its column it holds -5 in field 4, the
    // counterpart of the -5 in field 3 of place 10, the last one.
    EXPECT_EQ(s.positionField(1, 4), "-000005");
    EXPECT_FALSE(g.Command1[17].enabled());
    EXPECT_EQ(g.reloadOnEnd, 0);
}

// Boxes 10, 11, 12 and 24 go to records 2011, 2012, 2013 and 2016, and the first three also to
// sequence cells 7, 6 and 5. The sign differs on the way: 300 is stored as 300 but reaches cell 7
// as -300, while -400 reaches cell 6 as it is.
TEST_F(TeachScreenTest, TheDistancesSaveSetsTheSequenceCellsButNotWhileTheGantryRuns) {
    QV09G& g = screen();
    TeachServices::unlock(g);
    TeachServices::enter(g, 10, QStringLiteral("300"));
    TeachServices::enter(g, 11, QStringLiteral("-400"));
    TeachServices::enter(g, 12, QStringLiteral("1500"));
    TeachServices::enter(g, 24, QStringLiteral("1400"));
    t.gantrySequence[1] = 5;
    g.Command1.click(9);
    EXPECT_EQ(s.field(66, 2011), "");
    EXPECT_TRUE(s.alerts().lastText().contains(QLatin1String("not saved while the gantry moves")));
    t.gantrySequence[1] = 0;
    g.Command1.click(9);
    EXPECT_EQ(s.field(66, 2011), "300");
    EXPECT_EQ(s.field(66, 2012), "-400");
    EXPECT_EQ(s.field(66, 2016), "1400");
    EXPECT_EQ(t.gantrySequence[7], -300);
    EXPECT_EQ(t.gantrySequence[6], -400);
    EXPECT_EQ(t.gantrySequence[5], 1500);
    // The save has put the new distances into the sequence cells itself, so END has nothing to
    // reload for them.
    EXPECT_EQ(g.reloadOnEnd, 0);
}

TEST_F(TeachScreenTest, TheGridFromTheScreen) {
    s.write(66, 1, "12000");
    s.write(66, 2, "14000");
    // 105 bottles over columns of ten give 10.5 rows, so the grid is refused before anything is
    // written. The later 100 gives ten full rows.
    s.write(44, 6, "105");
    {
        QV09G& g = screen();
        TeachServices::unlock(g);
        g.Label2.click(30);
        EXPECT_EQ(g.Text1[0].text(), "12000");
        for (int i : {2, 3}) TeachServices::enter(g, i, QStringLiteral("700"));
        TeachServices::enter(g, 13, QStringLiteral("6000"));
        g.Command1.click(11);
        EXPECT_TRUE(s.alerts().lastText().contains(QLatin1String("whole number of columns"))) << s.alerts().lastText().toStdString();
        EXPECT_EQ(s.positionField(2, 1), "");
        EXPECT_TRUE(g.Command1[11].enabled());
        EXPECT_EQ(g.reloadOnEnd, 0);
        // END comes before the count is changed, so that the next show loads the screen again and
        // reads 100.
        g.Command1.click(0);
    }
    s.write(44, 6, "100");
    QV09G& g = screen();
    TeachServices::unlock(g);
    g.Label2.click(30);
    for (int i : {2, 3}) TeachServices::enter(g, i, QStringLiteral("700"));
    TeachServices::enter(g, 13, QStringLiteral("6000"));
    g.Command1.click(11);
    // Place 2 is one step along X: 12000 - 700 = 11300. Place 11 starts the second column, one
    // step down in Y: 14000 - 700 = 13300.
    EXPECT_EQ(s.positionField(2, 1), "011300");
    EXPECT_EQ(s.positionField(11, 2), "013300");
    EXPECT_EQ(s.positionField(10, 3), "-000005");  // the position defaults ran
    EXPECT_EQ(s.field(66, 2042), "700");
    EXPECT_FALSE(g.Command1[11].enabled());
    EXPECT_EQ(g.reloadOnEnd, 1);
    // The flag has to be back at 0 once the run is over, on the refused path as well as on this
    // one.
    EXPECT_EQ(g.loadingValues, 0);
}

// A grid input that holds more than its number is refused with a message:
// "9e9" as the first X would otherwise lay the grid out from X = 9 (or, read
// with its exponent, from no whole number at all).
TEST_F(TeachScreenTest, TheGridRefusesAnInputThatIsNoPlainNumber) {
    s.write(66, 1, "12000");
    s.write(66, 2, "14000");
    // Record 7 is the X of place 2, which a grid run would rewrite as 011300. Its odd value
    // therefore shows that a refused run did not get as far as writing.
    s.write(66, 7, "011111");
    struct Case {
        int box;
        const char* text;
    } const cases[] = {{0, "9e9"}, {1, "1.4.5"}, {2, "7e2"}, {4, "0x10"}, {13, "6e3"}, {14, "5,8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "box " << c.box << " \"" << c.text << '"');
        QV09G& g = screen();
        TeachServices::unlock(g);
        g.Label2.click(30);
        for (int i : {2, 3}) TeachServices::enter(g, i, QStringLiteral("700"));
        TeachServices::enter(g, 13, QStringLiteral("6000"));
        TeachServices::enter(g, 14, QStringLiteral("5800"));
        // Typed last, over inputs that are good by themselves, so the refusal can come only from
        // this one box.
        TeachServices::enter(g, c.box, QString::fromLatin1(c.text));
        ASSERT_EQ(g.Text1[c.box].text(), QString::fromLatin1(c.text));  // no length rule stops it
        // Dropping the earlier alerts makes sure the text checked below was raised by this click.
        s.wm.recordedAlerts().clear();
        g.Command1.click(11);
        EXPECT_TRUE(s.alerts().lastText().contains(QString::fromLatin1(c.text))) << s.alerts().lastText().toStdString();
        EXPECT_EQ(s.positionField(2, 1), "011111");  // nothing written
        EXPECT_EQ(s.field(66, 2042), "");
        EXPECT_TRUE(g.Command1[11].enabled());  // not locked as after a good run
        EXPECT_EQ(g.reloadOnEnd, 0);
        EXPECT_EQ(g.loadingValues, 0);
        g.Command1.click(0);
    }
}

// A number that fits no whole number of steps, or no position record, is
// refused with a message; nothing is moved or written (it is not taken as 0,
// which would be a home run or a position at 0). Boxes are not checked while
// the gantry runs, so such a number can stand in a box.
TEST_F(TeachScreenTest, AnOutOfRangeWholeNumberMovesAndWritesNothing) {
    s.write(66, 1, "001234");
    QV09G& g = screen();
    TeachServices::unlock(g);
    g.Label3.click(0);
    // Puts a number into a box that the check on leaving it could refuse. The gantry counts as
    // running just while the text is entered, then as idle again, because the buttons under test
    // would otherwise be refused for that reason. It also clears the alerts, which told() relies
    // on.
    auto overlong = [&](int box, const char* text) {
        t.gantrySequence[1] = 5;
        TeachServices::enter(g, box, QString::fromLatin1(text));
        t.gantrySequence[1] = 0;
        ASSERT_EQ(g.Text1[box].text(), QString::fromLatin1(text));
        s.wm.recordedAlerts().clear();
    };
    auto told = [&] { return !s.alerts().lastText().isEmpty(); };

    // Saves: the position and the Z of all.
    overlong(20, "99999999999");
    g.Command1.click(10);
    EXPECT_TRUE(told());
    EXPECT_EQ(s.positionField(1, 1), "001234");
    // Y was still empty before the save, so this catches a save that writes the good fields and
    // stops at the bad one.
    EXPECT_EQ(s.positionField(1, 2), "");
    EXPECT_EQ(g.reloadOnEnd, 0);
    overlong(20, "12345678");  // a whole number, but 8 characters read back as 1234567
    g.Command1.click(10);
    EXPECT_TRUE(told());
    EXPECT_EQ(s.positionField(1, 1), "001234");
    overlong(20, "9999999");  // the largest the record holds
    g.Command1.click(10);
    EXPECT_EQ(s.positionField(1, 1), "9999999");
    // Read only now because the good save above also runs the position defaults, which may have
    // changed this place.
    const QByteArray z1 = s.positionField(2, 3);
    overlong(13, "1e9");      // the leading number: 1, below 500, nothing written, no word
    g.Command1.click(17);
    EXPECT_FALSE(told());
    EXPECT_EQ(s.positionField(2, 3), z1);
    overlong(13, "88888888");
    g.Command1.click(17);
    EXPECT_TRUE(told());
    EXPECT_EQ(s.positionField(2, 3), z1);
    EXPECT_TRUE(g.Command1[17].enabled());

    // Moves: a trial of the travel height, a coordinate step, a Z button.
    overlong(12, "99999999999");
    g.Label2.click(17);
    EXPECT_TRUE(told());
    EXPECT_EQ(t.unitCell(unit::kZ, unit::kState), 0);
    // No overlong() call comes between the two clicks, so the alert of the first has to be cleared
    // by hand or told() would be true already.
    s.wm.recordedAlerts().clear();
    g.Command1.click(33);
    EXPECT_TRUE(told());
    EXPECT_EQ(t.unitCell(unit::kZ, unit::kState), 0);
    overlong(21, "-99999999999");
    g.Label2.click(21);
    g.Label5.click(6);
    g.Command1.click(13);
    EXPECT_TRUE(told());
    EXPECT_EQ(t.unitCell(unit::kY, unit::kState), 0);
    EXPECT_EQ(g.Text1[21].text(), "-99999999999");
    overlong(10, "5000000000");  // the back-off distance
    g.jogStep = 0;               // with a step picked, the button goes to the step instead
    g.Command1.click(35);
    EXPECT_TRUE(told());
    EXPECT_EQ(t.unitCell(unit::kY, unit::kState), 0);
    // In range, the same buttons move.
    overlong(12, "1500");
    g.Command1.click(33);
    EXPECT_FALSE(told());
    EXPECT_EQ(t.unitCell(unit::kZ, unit::kTarget), 1500);
}

// Unit 3 may travel only with the hand up. A busy hand makes the click do nothing, a hand that
// stands but is not raised turns it into a request to home the hands, and a raised hand lets it
// post state 1 with target 2000.
TEST_F(TeachScreenTest, UnitButtonsWaitForTheHandAndSendItHomeWhenItIsDown) {
    QV09G& g = screen();
    t.unitCell(5, unit::kBusy) = 1;
    g.Command1.click(24);
    EXPECT_EQ(t.unitCell(3, unit::kState), 0);
    EXPECT_EQ(g.jogStep, 0);  // the step pick is cleared all the same
    t.unitCell(5, unit::kBusy) = 0;
    t.unitCell(5, unit::kPlcState) = 3;  // not raised
    g.Command1.click(24);
    EXPECT_EQ(t.unitCell(3, unit::kState), 0);
    EXPECT_EQ(t.handsState, 1);
    t.handsState = 0;
    t.unitCell(5, unit::kPlcState) = 0;  // raised with the hand procedure
    g.Command1.click(24);
    EXPECT_EQ(t.unitCell(3, unit::kState), 1);
    EXPECT_EQ(t.unitCell(3, unit::kTarget), 2000);
}

// The same picked step is used in two ways: button 36 takes 1000 as the position to go to, while
// button 22 adds it to where the unit stands, 4000 + 1000 = 5000.
TEST_F(TeachScreenTest, StepAndJogTargets) {
    QV09G& g = screen();
    t.unitCell(3, unit::kPosition) = 4000;
    g.Label5.click(9);  // 1000
    g.Command1.click(36);
    EXPECT_EQ(t.unitCell(3, unit::kTarget), 1000);  // the step itself, an absolute position
    // No controller takes the request up, so the test clears it, and the next click's result can
    // be told apart.
    t.unitCell(3, unit::kState) = 0;
    g.Label5.click(9);
    g.Label6.click(2);
    g.Command1.click(22);
    EXPECT_EQ(t.unitCell(3, unit::kTarget), 5000);
    t.unitCell(3, unit::kState) = 0;
    // Below 1 on a unit whose PLC state is not 0: the position cell changes, nothing moves.
    t.unitCell(3, unit::kPosition) = 500;
    t.unitCell(3, unit::kPlcState) = 2;
    // 500 - 1000 gives -500, which is written as the position itself. The target left at 5000 by
    // the jog before becomes 0, and no request is posted.
    g.Command1.click(40);
    EXPECT_EQ(t.unitCell(3, unit::kPosition), -500);
    EXPECT_EQ(t.unitCell(3, unit::kTarget), 0);
    EXPECT_EQ(t.unitCell(3, unit::kState), 0);
    // Beyond the travel nothing moves, and the unit's live label flashes.
    t.unitCell(3, unit::kPosition) = 19500;
    // 19500 + 1000 = 20500 is past the travel of 20000. The move is refused outright, not
    // shortened to the limit as a coordinate step is.
    g.Command1.click(22);
    EXPECT_EQ(t.unitCell(3, unit::kState), 0);
    EXPECT_EQ(g.Label1[7].backColor(), Colour(12));
}

TEST_F(TeachScreenTest, ARefusedMoveFlashesTheUnitsLabelForAWhile) {
    QV09G& g = screen();
    t.unitCell(4, unit::kBusy) = 1;
    g.Label6.click(3);
    g.Command1.click(22);
    EXPECT_EQ(t.unitCell(4, unit::kState), 0);
    EXPECT_EQ(g.Label1[8].backColor(), Colour(12));
    // The colour has to last through kFlashTicks ticks and go on the one after, so the extra
    // fire() below marks the exact end.
    for (int k = 0; k < QV09G::kFlashTicks; ++k) g.Timer1.fire();
    EXPECT_EQ(g.Label1[8].backColor(), Colour(12));
    g.Timer1.fire();
    EXPECT_EQ(g.Label1[8].backColor(), Colour(8));
}

TEST_F(TeachScreenTest, CoordinatePicksAndSteps) {
    QV09G& g = screen();
    // With no coordinate box picked, a step button has nothing to step and must post no move.
    g.selectedCoordinate = 0;
    g.Command1.click(12);
    EXPECT_EQ(t.unitCell(4, unit::kState), 0);
    g.Label3.click(0);
    TeachServices::enter(g, 20, QStringLiteral("1000"));
    TeachServices::enter(g, 21, QStringLiteral("3000"));
    TeachServices::enter(g, 24, QStringLiteral("1500"));
    TeachServices::enter(g, 14, QStringLiteral("6000"));
    g.Label2.click(20);  // moveOnPick off: nothing moves
    EXPECT_EQ(g.selectedCoordinate, 20);
    EXPECT_EQ(g.Label2[20].backColor(), Colour(14));
    EXPECT_EQ(t.transferSequence[0], 0);
    // Arms a move for one pick only: the pick of box 21 below uses it up, and moveOnPick and the
    // label's colour fall back.
    g.Label2.click(24);
    EXPECT_EQ(g.moveOnPick, 1);
    EXPECT_EQ(g.Label2[24].backColor(), Colour(12));
    g.Label2.click(21);  // the hand stands at 0: a transfer move
    EXPECT_EQ(t.transferSequence[0], 1);
    // In the transfer cells Y comes before X: cell 3 takes box 21, cell 4 box 20, and cell 5 the
    // travel height from box 24.
    EXPECT_EQ(t.transferSequence[3], 3000);
    EXPECT_EQ(t.transferSequence[4], 1000);
    EXPECT_EQ(t.transferSequence[5], 1500);
    EXPECT_EQ(g.moveOnPick, 0);
    EXPECT_EQ(g.Label2[24].backColor(), Colour(8));
    t.transferSequence[0] = 0;
    g.Label5.click(6);  // 50
    // The step changes the box and the unit together: 3000 + 50 = 3050 is shown in box 21 and
    // posted as the target of unit 3, which drives Y.
    g.Command1.click(12);
    EXPECT_EQ(g.Text1[21].text(), "3050");
    EXPECT_EQ(t.unitCell(3, unit::kTarget), 3050);
    t.unitCell(3, unit::kState) = 0;
    TeachServices::enter(g, 21, QStringLiteral("Y"));
    g.Command1.click(13);  // letters count as 0: 0 - 50 asks for a home run
    EXPECT_EQ(g.Text1[21].text(), "-50");
    EXPECT_EQ(t.unitCell(3, unit::kState), 5);
    t.unitCell(3, unit::kState) = 0;
    TeachServices::enter(g, 21, QStringLiteral("999999"));
    g.Command1.click(12);  // beyond the travel: lowered to it
    EXPECT_EQ(t.unitCell(3, unit::kTarget), 20000);
}

TEST_F(TeachScreenTest, GoOnPickSendsTheGantryThereWithTheSecondHandAtColumnEnds) {
    s.write(66, 1, "1000");
    s.write(66, 2, "3000");
    s.write(66, (10 - 1) * 6 + 1, "1000");
    s.write(66, (10 - 1) * 6 + 2, "9300");
    s.write(66, 2012, "400");
    s.write(66, 2015, "6000");
    s.write(66, 2016, "1500");
    QV09G& g = screen();
    g.Label2.click(26);
    EXPECT_EQ(t.teachMode, 0);
    g.Label3.click(0);
    EXPECT_EQ(t.transferSequence[0], 1);
    EXPECT_EQ(t.transferSequence[3], 3000);
    EXPECT_EQ(t.transferSequence[4], 1000);
    EXPECT_EQ(t.transferSequence[5], 1500);
    t.transferSequence[0] = 0;
    // Place 10 ends its column and is reached by the second hand: X is shifted by record 2012,
    // 1000 + 400 = 1400, and the height is 6000 - 1500 = 4500 from records 2015 and 2016. Y stays
    // as stored.
    g.Label3.click(9);
    EXPECT_EQ(t.transferSequence[3], 9300);
    EXPECT_EQ(t.transferSequence[4], 1400);
    EXPECT_EQ(t.transferSequence[5], 4500);
}

TEST_F(TeachScreenTest, PickAndPlaceLoadingAndTheSingleSteps) {
    s.write(66, (25 - 1) * 6 + 1, "3400");
    s.write(66, (25 - 1) * 6 + 2, "5800");
    s.write(66, (25 - 1) * 6 + 3, "6000");
    s.write(66, (25 - 1) * 6 + 4, "-5");
    QV09G& g = screen();
    g.Label3.click(184);  // the drain cup: no loading
    // The cup cannot be loaded as a pick, so the caption and cell 11 keep what they held.
    g.Label1.click(15);
    EXPECT_EQ(g.Label1[15].caption(), "Z  6");
    EXPECT_EQ(t.gantrySequence[11], 0);
    g.Label3.click(24);
    g.Label1.click(15);
    EXPECT_EQ(g.Label1[15].caption(), "25");
    EXPECT_EQ(g.Label1[19].caption(), "3400");
    EXPECT_EQ(t.gantrySequence[11], 3400);
    EXPECT_EQ(t.gantrySequence[12], 5800);
    EXPECT_EQ(t.gantrySequence[13], 6000);
    g.Label1.click(18);
    EXPECT_EQ(g.Label1[30].caption(), "");  // Z2 of -5 shows empty and goes as 0
    EXPECT_EQ(t.gantrySequence[26], 0);

    // The stop cell is one past the start, so the sequence ends after a single step. Labels in
    // pairs such as 19 and 20 share a start because X and Y travel in the same step; the third of
    // a group, such as 21, starts the hand's step after it.
    const struct {
        int label;
        float start, stop;
    } steps[] = {{19, 5, 6},   {20, 5, 6},   {21, 6, 7},   {22, 20, 21}, {23, 20, 21}, {24, 21, 22},
                 {25, 10, 11}, {26, 10, 11}, {27, 11, 12}, {28, 26, 27}, {29, 26, 27}, {30, 27, 28}};
    for (const auto& st : steps) {
        // Set before each click so that the 0 checked below is the click's doing.
        t.targetZMode = 1;
        g.Label1.click(st.label);
        EXPECT_EQ(t.gantrySequence[1], st.start) << st.label;
        EXPECT_EQ(t.gantrySequence[4], st.stop) << st.label;
        EXPECT_EQ(t.targetZMode, 0);
        g.Label1.click(19);  // the gantry runs: refused
        EXPECT_EQ(t.gantrySequence[1], st.start) << st.label;
        t.gantrySequence[1] = 0;
        t.gantrySequence[4] = 0;
    }
    EXPECT_EQ(g.height(), QV09G::kTallFormHeight);  // Label1(26) shows the lower part
    // A running test holds off the single steps as well, even with the gantry idle.
    g.testState[0] = 1;
    g.Label1.click(21);
    EXPECT_EQ(t.gantrySequence[1], 0);
}

// Homing one axis is posted as a transfer with that axis at 0 and the other at its present
// position, so it does not move: button 6 sends Y to 0 and keeps X at 3100. The height comes from
// sequence cell 5. Button 4 instead asks unit 1 for a home run with state 5.
TEST_F(TeachScreenTest, HomeButtonsPostTransfersAndEndTeachMode) {
    t.gantrySequence[5] = 1500;
    t.unitCell(3, unit::kPosition) = 4200;
    t.unitCell(4, unit::kPosition) = 3100;
    QV09G& g = screen();
    g.Command1.click(6);
    EXPECT_EQ(t.teachMode, 0);
    EXPECT_EQ(t.transferSequence[3], 0);
    EXPECT_EQ(t.transferSequence[4], 3100);
    EXPECT_EQ(t.transferSequence[5], 1500);
    EXPECT_EQ(t.transferSequence[0], 1);
    g.Command1.click(3);  // a transfer runs: refused
    EXPECT_EQ(t.transferSequence[4], 3100);
    g.Command1.click(7);
    EXPECT_EQ(t.transferSequence[3], 4200);
    EXPECT_EQ(t.transferSequence[4], 0);
    g.Command1.click(4);
    EXPECT_EQ(t.unitCell(1, unit::kState), 5);
    g.Command1.click(8);
    EXPECT_EQ(t.handsState, 1);
}

TEST_F(TeachScreenTest, TheBackgroundClickClearsTheStopAndLogsItsReason) {
    // Static so that the handler can reach it without a capture, which a plain function pointer
    // does not allow. It outlives the test, hence the clear() for a repeated run.
    static QStringList logged;
    logged.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged << m; });
    QV09G& g = screen();
    t.machineStopped = 1;
    t.stopReason = 4;
    g.clicked();
    // The handler is put back before the checks, because a failing ASSERT returns at once and
    // would leave it installed for later tests.
    qInstallMessageHandler(previous);
    EXPECT_EQ(t.machineStopped, 0);
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.join(QLatin1Char('\n')).contains(QLatin1String("stop reason was 4"))) << logged.join(QLatin1Char('\n')).toStdString();
}

// Leaving box 36 writes record 2036 without any save button. While the gantry runs, the same exit
// neither checks nor stores, so 1234567 stays in the box and the record keeps 2500.
TEST_F(TeachScreenTest, BoxesAreNotCheckedWhileTheGantryRunsAndTestHeightsSaveAtOnce) {
    QV09G& g = screen();
    TeachServices::enter(g, 36, QStringLiteral("2500"));
    EXPECT_EQ(s.field(66, 2036), "2500");
    TeachServices::enter(g, 25, QStringLiteral("150"));
    EXPECT_EQ(g.Text1[25].text(), "");
    t.gantrySequence[1] = 5;
    TeachServices::enter(g, 36, QStringLiteral("1234567"));
    EXPECT_EQ(g.Text1[36].text(), "1234567");
    EXPECT_EQ(s.field(66, 2036), "2500");
    t.gantrySequence[1] = 0;
}

TEST_F(TeachScreenTest, ActivationShowsTravelAndReplacesUnsavedDistances) {
    s.write(66, 2011, "300");
    t.unitCell(3, unit::kMaxTravel) = 18000;
    QV09G& g = screen();
    EXPECT_EQ(g.Label1[35].caption(), "18000");
    EXPECT_EQ(g.Command1[26].caption(), "18000");
    EXPECT_FALSE(g.Command1[39].enabled());
    // Set directly, as an edit that was not saved. Coming back to the screen reads record 2011
    // again, so 300 replaces it.
    g.Text1[10].setText(QStringLiteral("999"));
    g.Command1.click(2);  // the stepper coefficients, and back
    // If the other screen had not become active, the activation below would prove nothing.
    ASSERT_NE(s.wm.activeForm(), &g);
    s.wm.activate(g);
    EXPECT_EQ(g.Text1[10].text(), "300");
}

TEST_F(TeachScreenTest, ShortAndGarbageRecordsReadAsWhatTheyLeadWith) {
    s.write(66, 1, "12ab");
    s.write(66, 2, "zz");
    s.write(44, 6, "x");
    QV09G& g = screen();
    EXPECT_EQ(g.bottleCount, 0);
    EXPECT_EQ(g.Label3[0].caption(), "-");
    // A count of "x" reads as 0, so place 1 is absent and the click is ignored. selectedPosition
    // is 1 all the same, so only pickedSinceLoad tells a real pick from the starting value.
    g.Label3.click(0);
    EXPECT_EQ(g.selectedPosition, 1);
    EXPECT_FALSE(g.pickedSinceLoad);
    g.Label3.click(180);
    EXPECT_EQ(g.Text1[20].text(), "0");
}

TEST_F(TeachScreenTest, TheLiveDisplay) {
    QV09G& g = screen();
    t.plcStatusD310 = 17;
    t.unitCell(3, unit::kPosition) = 1000;
    t.unitCell(3, unit::kTarget) = 3000;
    t.unitCell(3, unit::kBusy) = 1;
    t.unitCell(3, unit::kTravelled) = 250;
    t.unitCell(3, unit::kPlcState) = 2;
    t.unitCell(4, unit::kPosition) = 800;
    t.unitCell(5, unit::kPlcState) = 0;
    t.balanceCell(2, balance::kReading) = 12.345f;
    t.balanceCell(2, balance::kStatus) = 12;
    t.balanceCell(3, balance::kStatus) = 99;  // garbage: grey, no crash
    t.balanceSignErrors[1] = 2;
    t.handsState = 1;
    t.machineStopped = 1;
    g.Label1[51].setCaption(QStringLiteral("keep"));
    g.Label1[16].setCaption(QStringLiteral("keep"));
    g.Timer1.fire();
    EXPECT_EQ(g.Label2[6].caption(), "17");
    // While a unit is busy, the distance travelled is counted towards its target: 1000 + 250 =
    // 1250. Once it stands, the position cell alone is shown, as checked further down.
    EXPECT_EQ(g.Label1[7].caption(), "1250");
    EXPECT_EQ(g.Label1[7].backColor(), Colour(9));
    EXPECT_EQ(g.Label1[8].caption(), "800");
    EXPECT_EQ(g.Label1[8].backColor(), Colour(8));
    EXPECT_EQ(g.Label1[57].caption(), "2");
    EXPECT_EQ(g.Label1[19].caption(), "0");
    EXPECT_EQ(g.Label1[23].caption(), "1");
    EXPECT_EQ(g.Label1[39].caption(), "12.345");
    EXPECT_EQ(g.Label1[39].backColor(), Colour(12));
    EXPECT_EQ(g.Label1[40].backColor(), Colour(7));
    EXPECT_EQ(g.Label1[50].caption(), "2");
    // Only a sign error count other than 0 is written to its label, so this caption survives the
    // tick.
    EXPECT_EQ(g.Label1[51].caption(), "keep");
    EXPECT_EQ(g.Label1[18].caption(), "1");
    EXPECT_EQ(g.Label2[17].backColor(), Colour(14));
    EXPECT_EQ(g.backColor(), Colour(12));
    EXPECT_EQ(g.Label1[16].caption(), "keep");  // five units: unit 6 is not shown
    t.unitCell(3, unit::kBusy) = 0;
    t.machineStopped = 0;
    g.Timer1.fire();
    EXPECT_EQ(g.Label1[7].caption(), "1000");
    EXPECT_EQ(g.backColor(), Colour(3));
    // One yield for each of the two ticks so far.
    EXPECT_EQ(s.yielder.yields(), 2);
    int steps = 0;
    // Stands in for the test step, to count that a tick with a test in progress calls it once.
    g.toto = [&](QV09G&) { ++steps; };
    g.testState[0] = 2;
    g.Timer1.fire();
    EXPECT_EQ(steps, 1);
}

TEST_F(TeachScreenTest, TheViewShowsTheScreenOffscreen) {
    QV09G& g = screen();
    FormView view(g);
    view.show();
    g.Timer1.fire();
    EXPECT_TRUE(g.isVisible());
    view.close();
    EXPECT_FALSE(g.isLoaded());
    // The timer has to stop with the unload, or a later tick would work on a closed screen.
    EXPECT_FALSE(g.Timer1.armed());
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// With six units there are two hands, units 5 and 6, and a request pending on the second is enough
// to hold back homing. The hands' own homing in turn holds back button 20, until the test clears
// handsState in the controller's place.
TEST_F(TeachScreenTest, SixUnitsTheSecondZButtonsAndTheHandButtonsWaitForBothHands) {
    s.write(44, 24, "6666666666");
    t.unitCount = 6;
    t.unitCell(6, unit::kMaxTravel) = 9000;
    QV09G& g = screen();
    EXPECT_FALSE(g.Command1[33].enabled());
    EXPECT_EQ(g.Command1[39].caption(), "9000");
    t.unitCell(6, unit::kState) = 1;
    g.Command1.click(19);
    EXPECT_EQ(t.handsState, 0);
    t.unitCell(6, unit::kState) = 0;
    g.Command1.click(19);
    EXPECT_EQ(t.handsState, 1);
    g.Command1.click(20);  // the hands are homing: nothing
    EXPECT_EQ(t.unitCell(6, unit::kState), 0);
    t.handsState = 0;
    g.Command1.click(20);
    EXPECT_EQ(t.unitCell(6, unit::kTarget), 3);
    t.unitCell(6, unit::kState) = 0;
    g.Command1.click(39);
    EXPECT_EQ(t.unitCell(6, unit::kTarget), 9000);
    t.unitCell(6, unit::kState) = 0;
    g.Command1.click(34);
    EXPECT_EQ(t.unitCell(5, unit::kTarget), 20000);
    // The same label kept its caption with five units; with six it follows the position of unit 6.
    t.unitCell(6, unit::kPosition) = 700;
    g.Timer1.fire();
    EXPECT_EQ(g.Label1[16].caption(), "700");
}

}  // namespace
}  // namespace qv::test
