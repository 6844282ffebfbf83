/*
 * Drives a store browser through its click handlers against a real store in a temporary root, then
 * checks label captions and colours, station state and the store records. The fixture writes a
 * known set of recipes with put(), hooks the browser's outgoing calls into a list and clicks its
 * way to one rack and tray, so a test starts with slot index 0 selected. Tests then change the
 * store or the state and read results back through caption(), stored() and dailyEvents(). Time
 * moves only when a test sets or advances the fake clock, which the redraw limit depends on.
 */
#include "tests/station/JobsRig.h"

#include "store/DailyEventLog.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace qv {
namespace {

using Array = StationLabelView::Array;

// Rack B, tray 2 of a fresh store written through the store's accessor.
class StoreBrowserTest : public test::JobsRig {
protected:
    StoreBrowserTest() {
        // The last number is the bottle: a queued RED line must show bottle 5 and a SALT line
        // bottle 7.
        database({{"RED", "D", "%", 1.0f, 5}, {"SALT", "A", "g/l", 10.0f, 7}});
        for (int r = 0; r < 24; ++r) labels(Array::Label3, r).caption = QString(QChar('A' + r));
        put(rec(0), {"R-A", {{"RED", "2"}, {"SALT", "5"}}});
        put(rec(1), {"R-B", {{"RED", "2", ' ', "2.2"}}});          // 10 % over
        put(rec(2), {"R-C", {{"RED", "2", ' ', "2.004"}}, "12.25"});  // 0.2 % over
        put(rec(3), {"R-D", {{"RED", "2", ' ', "2.014"}}});        // 0.7 %, 0.14 g over
        put(rec(5), {"R-F", {{"SALT", "5"}}});
        put(rec(23), {"R-X", {{"SALT", "5"}}});
        put(int16_t(RecipeStore::recordNumber(1, 5, 1)), {"OTHER TRAY", {{"SALT", "5"}}});
        browser.calls.Label18_Click = [this](int i) { calls.push_back("Label18_Click " + std::to_string(i)); };
        browser.calls.Label1_Click = [this](int i) { calls.push_back("Label1_Click " + std::to_string(i)); };
        browser.calls.TX3507E = [this] { calls.push_back("TX3507E"); };
        browser.calls.raiseQueuePanel = [this] { calls.push_back("QV40"); };
        // The store click must come first because it goes back to rack A; the rack and tray clicks
        // after it settle on the tray that rec() addresses.
        browser.Label4_Click(3);  // main store, rack A
        browser.Label3_Click(1);
        browser.Label7_Click(1);
    }
    // Rack and tray count from 0 but the slot from 1, hence k + 1: k is the same zero-based index
    // the list labels and Label11_Click use.
    static int16_t rec(int k) { return int16_t(RecipeStore::recordNumber(1, 1, k + 1)); }
    QString caption(Array a, int i) { return labels(a, i).caption; }
    bool stored(int16_t record, int16_t store = RecipeStore::kMain) { return !read(record, store).isFree(); }
    // Called with 0, the log hands back its number of events through n, so tests can tell that a
    // click wrote exactly one more.
    int16_t dailyEvents() {
        int16_t n = 0;
        store.dailyEvents.accessDailyEventLog(0, n);
        return n;
    }
    // Outgoing calls in the order they were made. Tests compare the whole list, so an unexpected
    // extra call fails as well as a missing one.
    std::vector<std::string> calls;
};

// A station waiting for bottles passes its start every tick: the same
// selection is read again at most once a second, a new one at once.
TEST_F(StoreBrowserTest, ThePassStartRedrawReadsTheSameSelectionAtMostOnceASecond) {
    browser.redrawAtPassStart();
    put(rec(4), {"R-E", {{"SALT", "5"}}});
    // At 0.5 s the redraw must skip the store, so R-E, written meanwhile, stays off the screen; at
    // 0.5 + 0.6 = 1.1 s it is read and appears.
    clock.advance(0.5);
    browser.redrawAtPassStart();
    EXPECT_EQ(caption(Array::Label12, 4), QString());
    clock.advance(0.6);
    browser.redrawAtPassStart();
    EXPECT_EQ(caption(Array::Label12, 4), QStringLiteral("R-E"));
    // The clock does not move from here on, so R-G can show only because the changed slot makes
    // this a new selection, although the tray is the same.
    put(rec(6), {"R-G", {{"SALT", "5"}}});
    browser.Label11_Click(2);  // the operator picks another slot
    browser.redrawAtPassStart();
    EXPECT_EQ(caption(Array::Label12, 6), QStringLiteral("R-G"));
}

// Every cell of the screen: caption, fore and back colour.
std::vector<std::tuple<int, int, QString, Colour, Colour>> screenOf(const test::FakeLabels& labels) {
    // Flattened to plain tuples so that two snapshots compare with ==; a cell present in only one
    // of them makes the lengths differ and fails the comparison too.
    std::vector<std::tuple<int, int, QString, Colour, Colour>> out;
    for (const auto& [at, cell] : labels.cells)
        out.emplace_back(int(at.first), at.second, cell.caption, cell.fore, cell.back);
    return out;
}

// The tray read at once shows what the tray read slot by slot shows, on the
// same store and after the store file changed between two redraws.
TEST_F(StoreBrowserTest, TheTrayReadAtOnceShowsWhatTheSlotBySlotReadingShows) {
    for (int16_t listMode : {0, 1}) {
        SCOPED_TRACE(listMode);
        state.storeListMode = listMode;
        auto bothWays = [this] {
            browser.readTrayAtOnce = false;
            // Both redraws need more than a second before them. Without the advance the second one
            // would be skipped, the screen would stay as it was and the comparison would pass
            // without testing anything.
            clock.advance(1.1);
            browser.redrawAtPassStart();
            const auto slow = screenOf(labels);
            // The shared recipe buffer is compared too, since the faster reading must leave the
            // same recipe in it as the slot by slot reading does.
            const QByteArray slowBuffer = recipes.recipeBuffer.encode();
            browser.readTrayAtOnce = true;
            clock.advance(1.1);
            browser.redrawAtPassStart();
            EXPECT_EQ(screenOf(labels), slow);
            EXPECT_EQ(recipes.recipeBuffer.encode(), slowBuffer);
        };
        bothWays();
        const auto before = screenOf(labels);
        // Another program rewrites the store between two redraws.
        put(rec(4), {"R-E", {{"RED", "1", ' ', "1.3"}, {"RED", "2", ' ', "2.0"}}});
        put(rec(1), {"R-B2", {{"RED", "2", ' ', "2.02"}, {"SALT", "5", ' ', "5"}, {"RED", "1", ' ', "1.5"}}});
        // A recipe with neither code nor lines leaves the slot free; its caption must go blank.
        put(rec(0), {"", {}});
        put(int16_t(RecipeStore::recordNumber(1, 6, 3)), {"NEW TRAY", {{"SALT", "5"}}});
        // bothWays left readTrayAtOnce on, so this redraw checks that the tray read at once
        // notices the rewritten file instead of showing what it read earlier.
        clock.advance(1.1);
        browser.redrawAtPassStart();
        EXPECT_NE(screenOf(labels), before);
        // Only the start is compared because list mode 1 appends more text after the code.
        EXPECT_EQ(caption(Array::Label12, 4).startsWith(QStringLiteral("R-E")), true);
        EXPECT_EQ(caption(Array::Label12, 0), QString());
        EXPECT_EQ(labels(Array::Label7, 6).fore, Colour(15));
        bothWays();
        // Puts the store back as the constructor wrote it, so the next list mode starts from the
        // same records; the last comparison also covers recipes disappearing again.
        put(int16_t(RecipeStore::recordNumber(1, 6, 3)), {"", {}});
        put(rec(4), {"", {}});
        put(rec(1), {"R-B", {{"RED", "2", ' ', "2.2"}}});
        put(rec(0), {"R-A", {{"RED", "2"}, {"SALT", "5"}}});
        bothWays();
    }
}

TEST_F(StoreBrowserTest, TheStoreListShowsCodesAndHowFarTheWorstLineMissed) {
    // Nominal and actual are amount times recipe weight, which is 10.0 unless put() names one.
    // R-C: 2 x 12.25 = 24.50 and 2.004 x 12.25 = 24.549, shown as 24.55, a miss of 0.2 %. R-A has
    // no dispensed amounts, so its figures stay blank, as do those of the empty slot 4.
    struct Row {
        int k;
        const char *code, *nominal, *actual, *ratio;
        int back;
    } rows[] = {
        {0, "R-A", "", "", "", 0},
        {1, "R-B", "20.00", "22.00", "10.0%", 12},
        {2, "R-C", "24.50", "24.55", "0.2%", 8},
        {3, "R-D", "20.00", "20.14", "0.7%", 9},
        {4, "", "", "", "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.k);
        EXPECT_EQ(caption(Array::Label12, r.k), QString::fromLatin1(r.code));
        EXPECT_EQ(caption(Array::Label13, r.k), QString::fromLatin1(r.nominal));
        EXPECT_EQ(caption(Array::Label14, r.k), QString::fromLatin1(r.actual));
        EXPECT_EQ(caption(Array::Label15, r.k), QString::fromLatin1(r.ratio));
        EXPECT_EQ(labels(Array::Label15, r.k).back, Colour(r.back));
    }
    // Back colour 9 marks the selected tray. Fore colour 15 means the tray or rack holds a recipe
    // and 8 that it is empty: tray 5 is lit by OTHER TRAY alone.
    EXPECT_EQ(labels(Array::Label7, 1).back, Colour(9));
    EXPECT_EQ(labels(Array::Label7, 1).fore, Colour(15));
    EXPECT_EQ(labels(Array::Label7, 0).fore, Colour(8));
    EXPECT_EQ(labels(Array::Label7, 5).fore, Colour(15));
    EXPECT_EQ(labels(Array::Label3, 1).fore, Colour(15));
    EXPECT_EQ(labels(Array::Label3, 0).fore, Colour(8));
    EXPECT_EQ(caption(Array::Label4, 4), QString::number(rec(0)));

    // In this mode the second column shows the recipe weight instead of the nominal amount: 10.0
    // by default, 12.25 for R-C.
    state.storeListMode = 1;
    browser.prints1();
    EXPECT_EQ(caption(Array::Label12, 0), QStringLiteral("R-A - COTTON"));
    EXPECT_EQ(caption(Array::Label13, 0), QStringLiteral("10.0"));
    EXPECT_EQ(caption(Array::Label13, 2), QStringLiteral("12.25"));
}

TEST_F(StoreBrowserTest, AStoreListRowThatCannotBeReadShowsNothingOfAnotherRecipe) {
    // Loaded on purpose: if a failed read were ignored, the rows would show this leftover recipe,
    // R-B, as their own.
    read(rec(1));  // a recipe in the shared buffer
    const QString path = root.map(QString::fromLatin1(RecipeStore::kMainPath));
    // A directory under the file's name makes opening the store fail. The file has to go first,
    // since mkpath cannot create a directory where a file stands.
    QFile::remove(path);
    QDir().mkpath(path);
    browser.prints1();
    for (int k : {0, 1, 23}) {
        EXPECT_EQ(caption(Array::Label12, k), QString()) << k;
        EXPECT_EQ(caption(Array::Label13, k), QStringLiteral("not read")) << k;
        EXPECT_EQ(labels(Array::Label13, k).fore, Colour(12)) << k;
    }
}

TEST_F(StoreBrowserTest, ACupClickQueuesTheSelectedStoreSlot) {
    // Ten o'clock is 10 x 3600 = 36000 seconds after midnight, the value expected in
    // queueSlotTime.
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(10, 0, 0)));
    browser.Label5_Click(0);
    // Cup labels count from 0 and queue slots from 1, so cup 0 fills slot 1.
    EXPECT_EQ(state.queueSlotPosition[1], rec(0));
    EXPECT_EQ(state.queueSlotTime[1], 36000);
    EXPECT_EQ(state.slotLineBottle[StationState::lineRow(1, 1)], 5);
    EXPECT_EQ(caption(Array::Label5, 0), QStringLiteral("R-A"));
    EXPECT_EQ(labels(Array::Label5, 0).fore, Colour(14));
    EXPECT_EQ(labels(Array::Label5, 0).back, rgb(50, 50, 150));
    EXPECT_EQ(cell(0), QStringLiteral("5"));
    // From slot 0 the selection passes 1, 2 and 3, which have dispensed amounts, and the empty
    // slot 4, and stops at R-F.
    EXPECT_EQ(state.storeSlot, 5) << "on to the next slot without dispensed lines";
    EXPECT_EQ(labels(Array::Label8, 15).back, Colour(9));
    EXPECT_EQ(dailyEvents(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"Label18_Click 9"}));
    EXPECT_EQ(state.cupSlotCursor1, 0);

    // A dispensed recipe is refused, but its event is written.
    browser.Label11_Click(1);
    browser.Label5_Click(1);
    EXPECT_EQ(state.queueSlotPosition[2], 0);
    EXPECT_EQ(dailyEvents(), 2);
    // The permission is good for one recipe: the same click now queues R-B and sets the flag back
    // to 0.
    state.requeueAllowed = 1;
    browser.Label5_Click(1);
    EXPECT_EQ(state.queueSlotPosition[2], rec(1));
    EXPECT_EQ(state.requeueAllowed, 0);

    // An occupied cup shows its lines and queues nothing.
    browser.Label11_Click(5);
    browser.Label5_Click(0);
    EXPECT_EQ(state.queueSlotPosition[1], rec(0));
    EXPECT_EQ(caption(Array::Label2, 0), QStringLiteral("RED"));

    // The flush cup and above take nothing.
    state.flushCup[2] = 4;
    // Station 2's cups start at index 16, so index 19 is its fourth cup, the flush cup just set,
    // and would be queue slot 20.
    browser.Label5_Click(16 + 3);
    EXPECT_EQ(state.queueSlotPosition[20], 0);
    EXPECT_EQ(state.cupSlotCursor2, 0);

    // The tray's last slot: the selection stays.
    browser.Label11_Click(23);
    browser.Label5_Click(16);
    EXPECT_EQ(state.queueSlotPosition[17], rec(23));
    EXPECT_EQ(state.storeSlot, 23);
    EXPECT_EQ(state.cupSlotCursor2, 16);
}

TEST_F(StoreBrowserTest, WithTheWaitingStoreShownQueueingStillTakesTheMainStore) {
    // Same record number as R-A but in the other store, so a read from the wrong store would show
    // up as WAITING.
    put(rec(0), {"WAITING", {{"RED", "2"}}}, RecipeStore::kWaiting);
    browser.Label4_Click(2);
    EXPECT_EQ(state.activeStore, 2);
    browser.Label3_Click(1);
    browser.Label7_Click(1);
    EXPECT_EQ(caption(Array::Label12, 0), QStringLiteral("R-A"));
    EXPECT_EQ(labels(Array::Label7, 5).fore, Colour(8)) << "tray colours follow the waiting store";
    browser.Label5_Click(0);
    EXPECT_EQ(state.queueSlotPosition[1], rec(0));
    EXPECT_EQ(caption(Array::Label5, 0), QStringLiteral("R-A"));

    // Deleting follows the waiting store.
    browser.Label4_Click(5);
    browser.Label11_Click(2);
    EXPECT_TRUE(stored(rec(2)));
    browser.Label4_Click(5);
    // The cup was filled from the main store, yet its record number also protects the waiting
    // store's recipe of the same number.
    browser.Label11_Click(0);  // R-A stands in a cup slot
    EXPECT_TRUE(stored(rec(0), RecipeStore::kWaiting));
}

TEST_F(StoreBrowserTest, DeleteModesKeepWhatStandsInACupSlot) {
    browser.Label5_Click(0);  // R-A into cup 1; its line panel shows RED and SALT
    ASSERT_EQ(caption(Array::Label2, 0), QStringLiteral("RED"));
    // The line panel now shows the text RED as well. That must not count as a recipe standing in a
    // cup, so this one has to go when the tray is deleted.
    put(rec(7), {"RED", {{"RED", "2"}}});  // a recipe named like an ingredient
    browser.prints1();

    browser.Label4_Click(5);
    browser.Label11_Click(0);
    EXPECT_TRUE(stored(rec(0))) << "queued: kept";
    EXPECT_EQ(state.deleteMode, 0);
    EXPECT_EQ(labels(Array::Label4, 5).back, Colour(0));
    browser.Label4_Click(5);
    browser.Label11_Click(2);
    EXPECT_FALSE(stored(rec(2)));
    EXPECT_EQ(caption(Array::Label12, 2), QString());

    // The whole tray: only the queued recipe stays.
    browser.Label4_Click(5);
    browser.Label7_Click(1);
    EXPECT_TRUE(stored(rec(0)));
    for (int k : {1, 3, 5, 7, 23}) EXPECT_FALSE(stored(rec(k))) << k;
    EXPECT_TRUE(stored(RecipeStore::recordNumber(1, 5, 1))) << "another tray";

    // The whole rack: refused while a cup shows a recipe.
    browser.Label4_Click(5);
    // Unlike the tray, which loses all but the queued recipe, the rack is refused as a whole; it
    // can be deleted only after the cup has been emptied below.
    browser.Label3_Click(1);
    EXPECT_TRUE(stored(rec(0)));
    browser.Label4_Click(5);
    browser.Label5_Click(0);  // delete mode on a cup: empties it
    EXPECT_EQ(state.queueSlotPosition[1], 0);
    EXPECT_EQ(caption(Array::Label5, 0), QString());
    EXPECT_EQ(state.slotLineBottle[StationState::lineRow(1, 1)], 0);
    browser.Label4_Click(5);
    browser.Label3_Click(1);
    EXPECT_FALSE(stored(rec(0)));
    EXPECT_FALSE(stored(RecipeStore::recordNumber(1, 5, 1)));
    EXPECT_EQ(labels(Array::Label3, 1).fore, Colour(8));
}

TEST_F(StoreBrowserTest, ClearModeBlanksTheDispensedAmounts) {
    browser.Label4_Click(6);
    EXPECT_EQ(labels(Array::Label4, 6).back, Colour(12));
    // Clearing touches just the clicked slot, so R-D keeps its 2.014 until the tray click further
    // down; the codes stay in both cases.
    browser.Label11_Click(1);
    EXPECT_EQ(state.clearMode, 0);
    EXPECT_EQ(trimBlanks(read(rec(1)).realAmounts[0]), QByteArray());
    EXPECT_EQ(trimBlanks(read(rec(3)).realAmounts[0]), QByteArray("2.014"));
    EXPECT_EQ(caption(Array::Label13, 1), QString());

    browser.Label4_Click(6);
    browser.Label7_Click(1);
    EXPECT_EQ(trimBlanks(read(rec(3)).realAmounts[0]), QByteArray());
    EXPECT_EQ(trimBlanks(read(rec(0)).code), QByteArray("R-A"));
}

TEST_F(StoreBrowserTest, TheQueuePanelModes) {
    state.queuePanelState = 1;
    state.queuePanelFlags[1] = 1;
    browser.Label11_Click(6);
    EXPECT_EQ(state.queuePanelFlags[2], rec(6));
    // The tag is built from the selection: rack index 1 gives B, tray index 1 gives 2 and slot
    // index 6 gives 07.
    EXPECT_EQ(state.queueTags[0], QByteArray("B2-07"));
    EXPECT_EQ(calls.back(), "QV40");
    state.queuePanelFlags[2] = 0;
    browser.Label7_Click(1);  // the automatic selection of slot 1 is not offered
    EXPECT_EQ(state.queuePanelFlags[2], 0);

    // With this flag set a cup click takes its recipe from the queued entries rather than from the
    // store selection, and removes the entry once it is placed.
    state.queuePanelFlags[0] = 1;
    state.queueRecipeNumbers[3] = rec(5);
    // The disabled button is how the browser sees a running station; the click is then refused and
    // the entry waits.
    labels(Array::Command1, 1).enabled = false;  // station 1 runs
    browser.Label5_Click(2);
    EXPECT_EQ(state.queueSlotPosition[3], 0);
    labels(Array::Command1, 1).enabled = true;
    browser.Label5_Click(2);
    EXPECT_EQ(state.queueSlotPosition[3], rec(5));
    EXPECT_EQ(state.queueRecipeNumbers[3], 0);
    EXPECT_EQ(caption(Array::Label5, 2), QStringLiteral("R-F"));
    EXPECT_EQ(labels(Array::Label5, 2).fore, Colour(7));
    EXPECT_EQ(state.queuePanelRedraw, 1);
    EXPECT_EQ(state.queuePanelFlags[2], 0) << "the redraw is not a store record";
    EXPECT_EQ(state.slotLineBottle[StationState::lineRow(3, 1)], 7);

    // Entries still queued and the panel closed: a cup click opens it.
    state.queuePanelFlags[0] = 0;
    state.queuePanelState = 0;
    state.queueRecipeNumbers[9] = rec(0);
    // Drops the panel calls recorded above so that the comparison sees only what this click
    // causes.
    calls.clear();
    browser.Label5_Click(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"Label1_Click 45"}));
    EXPECT_EQ(state.queueSlotPosition[5], 0);
}

TEST_F(StoreBrowserTest, EndArmingAndTheStatusPopUp) {
    browser.Label4_Click(0);
    EXPECT_TRUE(labels(Array::Command1, 0).enabled);
    EXPECT_EQ(labels(Array::Label4, 0).back, Colour(12));
    // A second click disarms: the button armed by the first is disabled again.
    browser.Label4_Click(0);
    EXPECT_FALSE(labels(Array::Command1, 0).enabled);
    EXPECT_EQ(state.endButtonArmed, 0);
    browser.Label14_Click(4);
    EXPECT_EQ(state.statusRecipeNumber, rec(4));
    EXPECT_EQ(calls, (std::vector<std::string>{"TX3507E"}));
}

TEST_F(StoreBrowserTest, DeletingFinishedRecipesOfTheTray) {
    // Finished means having dispensed amounts. Slots 1 to 3 have them and go; R-A, R-F and R-X
    // have none and stay.
    browser.prints1del();
    for (int k : {1, 2, 3}) EXPECT_FALSE(stored(rec(k))) << k;
    for (int k : {0, 5, 23}) EXPECT_TRUE(stored(rec(k))) << k;
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(StoreBrowserTest, TheCupClickKeepsToTheRulesOfTheCupSlotFilling) {
    labels(Array::Command1, 1).enabled = true;  // station 1 stopped
    // GET: a slot the filling refuses (the flush cup or above) takes no recipe.
    browser.calls.slotTakesRecipe = [](int slot) { return slot < 3; };
    state.queuePanelFlags[0] = 1;
    state.queueRecipeNumbers[3] = rec(5);
    browser.Label5_Click(3);
    EXPECT_EQ(state.queueSlotPosition[4], 0);
    EXPECT_EQ(state.queueRecipeNumbers[3], rec(5)) << "the entry stays queued";
    browser.Label5_Click(1);
    EXPECT_EQ(state.queueSlotPosition[2], rec(5));

    // Delete mode: a cup the filling may not empty keeps its recipe.
    state.queuePanelFlags[0] = 0;
    browser.calls.mayEmptySlot = [](int) { return false; };
    // Set once for two clicks: the refused one must leave delete mode on, or the second would
    // merely show the cup's lines instead of emptying it.
    state.deleteMode = 1;
    browser.Label5_Click(1);
    EXPECT_EQ(state.queueSlotPosition[2], rec(5));
    browser.calls.mayEmptySlot = [](int) { return true; };
    browser.Label5_Click(1);
    EXPECT_EQ(state.queueSlotPosition[2], 0);
}

TEST_F(StoreBrowserTest, IndexesOutsideTheirTablesDoNothing) {
    // Values just below and just past the tables: 24 racks and slots, 8 trays and 32 cups. The
    // calls further down take cup slots from 1, so 0 and 33 are the nearest bad ones.
    for (int i : {-1, 24, 300}) {
        EXPECT_NO_THROW(browser.Label3_Click(i));
        EXPECT_NO_THROW(browser.Label11_Click(i));
        EXPECT_NO_THROW(browser.Label13_Click(i));
    }
    for (int i : {-1, 8}) EXPECT_NO_THROW(browser.Label7_Click(i));
    for (int i : {-1, 32}) EXPECT_NO_THROW(browser.Label5_Click(i));
    for (int16_t s : {0, 33, -5}) {
        EXPECT_NO_THROW(jobs.gggccc(s));
        EXPECT_NO_THROW(jobs.print3(s));
        EXPECT_NO_THROW(queue.Label20_Click(s - 1));
    }
    int16_t first = -3, last = 99;
    EXPECT_NO_THROW(jobs.PRINT2(first, last));
    // The selection must still be the one the constructor made, which shows that the bad clicks
    // were dropped and not clamped to a valid index.
    EXPECT_EQ(recipes.storeRack, 1);
    EXPECT_EQ(recipes.storeTray, 1);
    EXPECT_EQ(state.storeSlot, 0);
}

}  // namespace
}  // namespace qv
