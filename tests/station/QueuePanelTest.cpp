// The queue side panel QV40: paging, modes, the posted records and the
// redraw, the close and end paths, the blink; headless and on the offscreen view.
#include "platform/forms/FormView.h"
#include "platform/forms/RecordingWindowManager.h"
#include "station/QV40.h"
#include "tests/station/JobsRig.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Stands for the main screen, which the panel needs only as a form it can place itself beside and
// resize.
class MainStandIn final : public Form {
public:
    explicit MainStandIn(WindowManager& wm) : Form(wm, QStringLiteral("QV09E")) {}
};

// Opens the panel over a prepared queue, then acts through its click handlers or by posting into
// queuePanelFlags and firing Timer1, which picks the posts up.
class QueuePanel : public test::JobsRig {
protected:
    QueuePanel() {
        main.show();
        // The width is the one used beside the panel, so a test can see it change to
        // kMainWidthAlone when the panel goes.
        main.setGeometry(1000, 500, QV40::kMainWidthBeside, 11400);
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)));
    }
    // Stored recipes 1..n, queued in order with tags.
    void queued(int n, int from = 1) {
        for (int k = 0; k < n; ++k) {
            // The deque owns the text behind the pointer handed to Recipe, and adding to its end
            // leaves the earlier elements where they are.
            codes.push_back("Q-" + QByteArray::number(from + k));
            put(int16_t(from + k), test::Recipe{codes.back().constData(), {{"RED", "1.0"}}});
            // Queue entries count from 1, so row 0 of the first page shows entry 1. Tag 0 is kept
            // for the tag of a posted record.
            state.queueRecipeNumbers[k + 1] = int16_t(from + k);
            state.queueTags[k + 1] = "T" + QByteArray::number(k + 1);
        }
    }
    void open() {
        // The state is 1 while the panel is open; closing sets it to 0 and the end button to 2.
        state.queuePanelState = 1;
        panel.show();
    }
    // Must return void, because ASSERT_TRUE leaves the function with a plain return when it fails.
    void tick() { ASSERT_TRUE(panel.Timer1.fire()); }
    // Whole seconds come out exact in a float, 9:00:07 as 32407, so they can be compared with
    // EXPECT_EQ.
    static float secondsOfDay(QTime t) { return float(t.msecsSinceStartOfDay()) / 1000.0f; }
    QString code(int row) const { return panel.Label2[row].caption(); }
    QString tag(int row) const { return panel.Label3[row].caption(); }
    Colour back(int i) const { return panel.Label4[i].backColor(); }
    // Empty entries are skipped, so a gap in the queue does not show here; the tests that care
    // about gaps read the rows or tags as well.
    std::vector<int16_t> entries() const {
        std::vector<int16_t> out;
        for (int e = 1; e <= 120; ++e)
            if (state.queueRecipeNumbers[e]) out.push_back(state.queueRecipeNumbers[e]);
        return out;
    }

    RecordingWindowManager wm;
    // Declared after the window manager and before the panel, since each is handed to the next
    // one's constructor and members are built in this order.
    MainStandIn main{wm};
    QV40 panel{wm, state, tables, recipes, store.messages, clock, main};
    std::deque<QByteArray> codes;
};

TEST_F(QueuePanel, OpensBesideTheMainScreenInGetModeWithAUsedQueue) {
    queued(3);
    // The option number is also the index of its button in Label4, so 4 lights button 4 and leaves
    // 5 dark.
    state.queueBatchOption = 4;
    open();
    EXPECT_EQ(panel.left(), QV40::kMainWidthBeside - 700);
    EXPECT_EQ(state.queuePanelFlags[0], 1);
    EXPECT_EQ(state.queuePanelFlags[1], 0);
    EXPECT_EQ(back(3), Colour(9));
    EXPECT_EQ(back(4), Colour(9));  // batch option "1"
    EXPECT_EQ(back(5), Colour(0));
    EXPECT_EQ(state.queuePanelFlags[6], 0);
    EXPECT_EQ(code(0), QStringLiteral("Q-1"));
    EXPECT_EQ(tag(2), QStringLiteral("T3"));
    EXPECT_TRUE(code(3).isEmpty());
}

TEST_F(QueuePanel, OpenedWithAnEmptyQueueInputComesOnAtTheNextRedraw) {
    open();
    EXPECT_EQ(state.queuePanelFlags[0], 0);
    EXPECT_EQ(state.queuePanelFlags[1], 0);
    // Opening alone switches neither mode on; it takes a redraw request and the tick that serves
    // it.
    state.requestQueuePanelRedraw();
    tick();
    EXPECT_EQ(state.queuePanelFlags[1], 1);
    state.requestQueuePanelRedraw();
    tick();
    EXPECT_EQ(state.queuePanelFlags[1], 0);  // every redraw of an empty queue clicks Input
}

TEST_F(QueuePanel, PagesShowFortyEntriesEach) {
    queued(45);
    open();
    EXPECT_EQ(panel.Label1[0].caption(), QStringLiteral("1"));
    EXPECT_EQ(code(39), QStringLiteral("Q-40"));
    // Page p starts at entry 40 * p + 1, so page 1 runs from 41 to 80 and its row 4 is entry 45,
    // the last one queued.
    panel.Label5_Click(1);
    EXPECT_EQ(panel.Label1[0].caption(), QStringLiteral("41"));
    EXPECT_EQ(panel.Label1[39].caption(), QStringLiteral("80"));
    EXPECT_EQ(code(4), QStringLiteral("Q-45"));
    EXPECT_TRUE(code(5).isEmpty());
    EXPECT_EQ(panel.Label5[1].backColor(), Colour(9));
    EXPECT_EQ(panel.Label5[0].backColor(), Colour(0));
    // Row 2 of page 1 is entry 41 + 2 = 43. The choice is stored as an entry number and not as a
    // row, so it survives the change to page 2.
    panel.Label1_Click(2);
    EXPECT_EQ(state.queuePanelFlags[6], 43);
    EXPECT_EQ(panel.Label1[2].backColor(), Colour(9));
    panel.Label5_Click(2);
    EXPECT_EQ(panel.Label1[39].caption(), QStringLiteral("120"));
    for (int bad : {-1, 3}) panel.Label5_Click(bad);
    EXPECT_EQ(panel.page(), 2);
    // Rows end at 39, so this click is ignored and 43 stays chosen.
    panel.Label1_Click(40);
    EXPECT_EQ(state.queuePanelFlags[6], 43);
}

TEST_F(QueuePanel, APostedRecordIsAddedOnceWithItsTag) {
    queued(2);
    put(999, test::Recipe{"F2-15", {{"RED", "1.0"}}});
    // The extra 0.9 makes this the dispensed recipe that the panel must refuse.
    put(50, test::Recipe{"DONE", {{"RED", "1.0", ' ', "0.9"}}});
    open();
    struct Post {
        int16_t record;
        bool added;
    };
    // Record 999 is a recipe like any other; a dispensed one, an empty slot,
    // one already queued and one outside the store are not added.
    for (Post p : {Post{999, true}, Post{999, false}, Post{50, false}, Post{60, false}, Post{1, false}, Post{5000, false}}) {
        // Flag 2 works as a letterbox for one record number, with the tag in queueTags[0]. The
        // tick empties it whether or not the record is taken, so a refused one is not tried again.
        state.queuePanelFlags[2] = p.record;
        state.queueTags[0] = "F2-15";
        const size_t before = entries().size();
        tick();
        EXPECT_EQ(state.queuePanelFlags[2], 0);
        EXPECT_EQ(entries().size(), before + (p.added ? 1 : 0)) << p.record;
    }
    // The new record goes behind the last used entry, here into entry 3, which is row 2.
    EXPECT_EQ(entries(), (std::vector<int16_t>{1, 2, 999}));
    EXPECT_EQ(code(2), QStringLiteral("F2-15"));
    EXPECT_EQ(tag(2), QStringLiteral("F2-15"));
}

TEST_F(QueuePanel, AFullQueueTakesNoMore) {
    queued(120);
    // The record is stored and not yet queued, so only the full queue of 3 pages of 40 can keep it
    // out.
    put(200, test::Recipe{"NEW", {{"RED", "1.0"}}});
    open();
    state.queuePanelFlags[2] = 200;
    tick();
    EXPECT_EQ(entries().size(), 120u);
    EXPECT_EQ(entries().back(), 120);
}

TEST_F(QueuePanel, DeletingAnEntryMovesTheLaterOnesUpWithTheirTags) {
    queued(5);
    open();
    panel.Label4_Click(0);  // DEL
    EXPECT_TRUE(panel.Command1[1].enabled());
    EXPECT_EQ(back(0), Colour(12));
    // Row 1 is entry 2; entries 3 to 5 move up by one and bring their tags along, so T3 ends in
    // entry 2.
    panel.Label3_Click(1);
    EXPECT_EQ(entries(), (std::vector<int16_t>{1, 3, 4, 5}));
    EXPECT_EQ(tag(1), QStringLiteral("T3"));
    EXPECT_EQ(state.queueTags[1 + 1], QByteArray("T3"));
    EXPECT_FALSE(panel.Command1[1].enabled());  // a row click disables delete-all
    // Delete mode outlasts the row click, so this click switches it off and the one further down
    // switches it on again for delete-all.
    panel.Label4_Click(0);
    panel.Label2_Click(0);  // DEL off: a row click deletes nothing
    EXPECT_EQ(entries().size(), 4u);
    panel.Label4_Click(0);
    panel.Command1_Click(1);  // delete all
    EXPECT_TRUE(entries().empty());
    // Delete-all also leaves delete mode, so a later row click cannot remove anything by mistake.
    EXPECT_EQ(panel.panelDeleteMode, 0);
    EXPECT_EQ(back(0), Colour(0));
}

TEST_F(QueuePanel, RecipesDeletedFromTheStoreAreClearedAndThePageCompacted) {
    queued(4);
    open();
    for (int16_t rec : {1, 3}) {
        // Writing an empty buffer over a record is how it is deleted here. The queue still names
        // records 1 and 3 until the redraw looks them up.
        recipes.recipeBuffer.clear();
        int16_t r = rec, err = 0;
        recipes.accessRecipeStore(RecipeStore::kWrite, r, RecipeStore::kMain, err);
    }
    state.requestQueuePanelRedraw();
    tick();
    EXPECT_EQ(entries(), (std::vector<int16_t>{2, 4}));
    // The rows show that the gaps were closed, which entries() alone could not.
    EXPECT_EQ(code(0), QStringLiteral("Q-2"));
    EXPECT_EQ(code(1), QStringLiteral("Q-4"));
    EXPECT_TRUE(code(2).isEmpty());
}

TEST_F(QueuePanel, InputAndGetAlternateAndOffExcludesBoth) {
    queued(2);
    open();
    ASSERT_EQ(state.queuePanelFlags[0], 1);
    panel.Label4_Click(3);  // GET off: Input on
    EXPECT_EQ(state.queuePanelFlags[0], 0);
    EXPECT_EQ(state.queuePanelFlags[1], 1);
    panel.Label4_Click(2);  // Input off: GET on
    EXPECT_EQ(state.queuePanelFlags[1], 0);
    EXPECT_EQ(state.queuePanelFlags[0], 1);
    panel.Label4_Click(1);  // OFF
    EXPECT_EQ(state.queuePanelFlags[4], 1);
    EXPECT_EQ(state.queuePanelFlags[0], 0);
    // While OFF is on, neither mode button may switch its mode on; a second click on OFF lifts the
    // lock.
    for (int i : {2, 3}) panel.Label4_Click(i);
    EXPECT_EQ(state.queuePanelFlags[0], 0);
    EXPECT_EQ(state.queuePanelFlags[1], 0);
    panel.Label4_Click(1);
    EXPECT_EQ(state.queuePanelFlags[4], 0);
    // Buttons 4 and 5 choose the batch option, and an index outside the six buttons must leave it
    // as it was.
    panel.Label4_Click(5);
    EXPECT_EQ(state.queueBatchOption, 5);
    for (int bad : {-1, 6, 99}) panel.Label4_Click(bad);
    EXPECT_EQ(state.queueBatchOption, 5);
}

TEST_F(QueuePanel, TheAttentionBlinkAlternatesAndSignalsThePlc) {
    queued(1);
    open();
    // The value 999 in flag 5 keeps the blink going, and the ticks time it from panelBlinkStart.
    state.queuePanelFlags[5] = 999;
    panel.panelBlinkStart = QueuePanel::secondsOfDay(QTime(9, 0, 0));
    // One second after the start the panel is red and signals 1.5; at four seconds it is back to
    // colour 3 and sends nothing; at seven the period is over and the start moves to the present
    // time.
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0, 1)));
    tick();
    EXPECT_EQ(panel.backColor(), Colour(12));
    EXPECT_EQ(tables.plcTripleRequests[1], 1.5f);
    EXPECT_EQ(tables.plcTripleRequests[3], 0.0f);
    // Marks the entry, so that a signal sent in the quiet part would show.
    tables.plcTripleRequests[1] = -1;
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0, 4)));
    tick();
    EXPECT_EQ(panel.backColor(), Colour(3));
    EXPECT_EQ(tables.plcTripleRequests[1], -1.0f);
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0, 7)));
    tick();
    EXPECT_EQ(panel.panelBlinkStart, QueuePanel::secondsOfDay(QTime(9, 0, 7)));
    // The button has to clear the flag too, or the next tick would go on blinking.
    panel.Label4_Click(2);  // a mode button ends it
    EXPECT_EQ(state.queuePanelFlags[5], 0);
    EXPECT_EQ(panel.backColor(), Colour(3));
}

TEST_F(QueuePanel, ACloseRequestRestoresTheMainScreenAndTheEndButtonEndsThePanel) {
    queued(1);
    open();
    state.queuePanelFlags[7] = 1;
    // A blink still running must end with the panel, or it would be there again at the next
    // opening.
    state.queuePanelFlags[5] = 999;
    tick();
    EXPECT_FALSE(panel.isLoaded());
    EXPECT_EQ(state.queuePanelState, 0);
    EXPECT_EQ(state.queuePanelFlags[0], 0);
    EXPECT_EQ(state.queuePanelFlags[5], 0);
    EXPECT_EQ(main.width(), QV40::kMainWidthAlone);
    EXPECT_EQ(main.left(), 1628);  // 1627.5 to the even neighbour

    // The same panel object is shown again after it was unloaded, so opening has to set it up
    // afresh.
    open();
    panel.Command1_Click(0);
    EXPECT_FALSE(panel.isLoaded());
    EXPECT_EQ(state.queuePanelState, 2);
    EXPECT_EQ(main.width(), QV40::kMainWidthAlone);

    open();
    // Closing by the box ends in the same state as a close request, 0, and not in the 2 of the end
    // button.
    panel.unload();  // its close box
    EXPECT_EQ(state.queuePanelState, 0);
}

// On the offscreen view: the page buttons and a row click as the operator
// makes them.
TEST_F(QueuePanel, PagingAndDeletingOnTheOffscreenView) {
    queued(50);
    open();
    FormView view(panel);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The widgets are read only after a flush, which brings them up to date with the form.
    view.flush();
    auto* page2 = qobject_cast<QLabel*>(view.widgetOf(panel.Label5[1]));
    // The cast gives null if the widget is not a QLabel, and the assertion stops the test before
    // the pointer is used.
    ASSERT_NE(page2, nullptr);
    QTest::mouseClick(page2, Qt::LeftButton, {}, page2->rect().center());
    view.flush();
    auto* first = qobject_cast<QLabel*>(view.widgetOf(panel.Label1[0]));
    auto* firstCode = qobject_cast<QLabel*>(view.widgetOf(panel.Label2[0]));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(firstCode, nullptr);
    EXPECT_EQ(first->text().trimmed(), QStringLiteral("41"));
    EXPECT_EQ(firstCode->text(), QStringLiteral("Q-41"));

    auto* del = qobject_cast<QLabel*>(view.widgetOf(panel.Label4[0]));
    QTest::mouseClick(del, Qt::LeftButton, {}, del->rect().center());
    // Page 2 is still showing, so its first row is entry 41. Once that is gone, entry 42 moves up
    // into the same row.
    QTest::mouseClick(firstCode, Qt::LeftButton, {}, firstCode->rect().center());
    view.flush();
    EXPECT_EQ(entries().size(), 49u);
    EXPECT_EQ(firstCode->text(), QStringLiteral("Q-42"));
}

}  // namespace
}  // namespace qv
