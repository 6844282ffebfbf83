// TO 1 / TO 2 and the tray fill on the real job table, queue order and
// store browser.
#include "tests/station/CommandsRig.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::CommandsRig;
using test::Recipe;

class CupSlotFilling : public CommandsRig {
protected:
    void SetUp() override {
        // Five stored recipes, queued at entries 2, 4, 6, 7 and 9.
        trayOf(10);
        // Each entry number equals its record number, so a slot's content tells which entry it
        // came from. The gaps at 1, 3, 5 and 8 make the transfer skip unused entries.
        queueUp({{2, 2}, {4, 4}, {6, 6}, {7, 7}, {9, 9}});
        state.queuePanelFlags[0] = 1;  // GET
    }
};

struct TransferCase {
    const char* name;
    int16_t batch;
    int16_t selected;
    std::vector<int> occupied;  // slots holding a recipe before
    std::vector<std::pair<int, int16_t>> filled;  // slot, record afterwards
};
// Makes a failed case print its name instead of its raw bytes.
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class QueueTransfer : public CupSlotFilling, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(QueueTransfer, TakesEntriesByTheBatchOption) {
    const TransferCase& c = GetParam();
    // Recipe 10 is in the store but not in the queue, so a slot that holds it is known to have
    // been occupied beforehand.
    for (int s : c.occupied) load(int16_t(s), 10);
    state.queueBatchOption = c.batch;
    state.queuePanelFlags[6] = c.selected;
    filling.TO(8);
    for (auto [s, rec] : c.filled) EXPECT_EQ(slot(s), rec) << "slot " << s;
    // Counting the other slots catches a recipe placed where the case does not expect one.
    int moved = 0;
    for (int s = 1; s <= 16; ++s)
        if (slot(s) != 0 && slot(s) != 10) ++moved;
    EXPECT_EQ(moved, int(c.filled.size()));
    EXPECT_EQ(state.queuePanelRedraw, 1);
    EXPECT_EQ(state.queuePanelFlags[2], 0);  // the record cell is not used for the redraw
}

// Option 4 takes one recipe, from the selected entry or the next used one: 5 is unused, so 6 is
// taken. Option 5 takes from the front of the queue, and the selection is the number of recipes:
// with 2 selected and slots 1 and 3 occupied, entries 2 and 4 go to slots 2 and 4.
INSTANTIATE_TEST_SUITE_P(
    GetOn, QueueTransfer,
    ::testing::Values(TransferCase{"one_from_entry_7", 4, 7, {}, {{1, 7}}},
                      TransferCase{"one_from_entry_5_takes_the_next_used", 4, 5, {}, {{1, 6}}},
                      TransferCase{"several_up_to_the_selected_number", 5, 3, {}, {{1, 2}, {2, 4}, {3, 6}}},
                      TransferCase{"several_skip_occupied_slots", 5, 2, {1, 3}, {{2, 2}, {4, 4}}},
                      TransferCase{"none_selected_fills_only_an_empty_first_slot", 5, 0, {}, {{1, 2}}},
                      TransferCase{"none_selected_with_slot_1_occupied_moves_nothing", 5, 0, {1}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Five recipes are asked for but only slots 1 and 2 lie below flush cup 3, so two are moved and
// the rest must stay queued rather than be lost. The last checks cover the edges: the flush cup
// itself, a slot above it, and numbers outside 1 to 32.
TEST_F(CupSlotFilling, QueueTransferLeavesTheFlushCupAndTheSlotsAboveItEmpty) {
    state.flushCup[1] = 3;
    state.queueBatchOption = 5;
    state.queuePanelFlags[6] = 5;
    filling.TO(8);
    EXPECT_EQ(slot(1), 2);
    EXPECT_EQ(slot(2), 4);
    for (int s = 3; s <= 16; ++s) EXPECT_EQ(slot(s), 0) << s;
    EXPECT_EQ(state.queueRecipeNumbers[6], 6);  // still queued
    EXPECT_FALSE(filling.slotTakesRecipe(3));
    EXPECT_TRUE(filling.slotTakesRecipe(2));
    EXPECT_FALSE(filling.slotTakesRecipe(16));
    EXPECT_FALSE(filling.slotTakesRecipe(0));
    EXPECT_FALSE(filling.slotTakesRecipe(33));
}

TEST_F(CupSlotFilling, QueueTransferOfStationTwoUsesItsSlotsAndStopsAtThirtyOne) {
    state.queueBatchOption = 5;
    // More than the five queued recipes, so the end of the queue stops the transfer after slot 21.
    state.queuePanelFlags[6] = 120;
    filling.TO(9);
    EXPECT_EQ(slot(17), 2);
    EXPECT_EQ(slot(21), 9);
    EXPECT_EQ(slot(1), 0);
    EXPECT_EQ(slot(32), 0);
}

TEST_F(CupSlotFilling, ARunningStationTakesNothingFromTheQueue) {
    runStation(1);
    state.queuePanelFlags[6] = 2;
    filling.TO(8);
    for (int s = 1; s <= 16; ++s) EXPECT_EQ(slot(s), 0);
    EXPECT_EQ(state.queueRecipeNumbers[2], 2);
}

TEST_F(CupSlotFilling, AQueuedRecipeDeletedFromTheStoreIsDroppedAndTheNextTaken) {
    // Writing record 2 with an empty buffer leaves it without a code, which is how a deleted
    // recipe looks to the transfer.
    recipes.recipeBuffer.clear();
    int16_t rec = 2, err = 0;
    recipes.accessRecipeStore(RecipeStore::kWrite, rec, RecipeStore::kMain, err);
    state.queueBatchOption = 4;
    filling.TO(8);
    EXPECT_EQ(slot(1), 4);
    // The entry is cleared as well, otherwise the same dead recipe would be met at each further
    // click.
    EXPECT_EQ(state.queueRecipeNumbers[2], 0);
    ASSERT_EQ(view.told.size(), 1u);
}

// From slot 5 on, 6 is skipped for its dispensed line, 7 because it is already queued and 9 for
// its empty code, which leaves 5, 8 and 10 behind the existing 7.
TEST_F(CupSlotFilling, InputModeAppendsTheShownTrayFromTheSelectedSlot) {
    state.queuePanelFlags[0] = 0;
    state.queuePanelFlags[1] = 1;
    state.queuePanelState = 1;
    state.queueRecipeNumbers.fill(0);
    queueUp({{1, 7}});                                        // already queued
    put(6, Recipe{"DONE", {{"RED", "1.0", ' ', "1.0"}}});     // a dispensed line
    recipes.recipeBuffer.clear();
    int16_t rec = 9, err = 0;
    recipes.accessRecipeStore(RecipeStore::kWrite, rec, RecipeStore::kMain, err);  // empty code
    state.rackLetter = QStringLiteral("A");
    browser.prints1();
    // storeSlot counts from 0, the tag checked below from 1: index 4 gives A1-05.
    state.storeSlot = 4;  // the fifth slot selected
    filling.TO(8);
    std::vector<int16_t> queued;
    for (int e = 1; e <= 120 && state.queueRecipeNumbers[e]; ++e) queued.push_back(state.queueRecipeNumbers[e]);
    EXPECT_EQ(queued, (std::vector<int16_t>{7, 5, 8, 10}));
    EXPECT_EQ(state.queueTags[2], QByteArray("A1-05"));
    EXPECT_EQ(state.queuePanelFlags[2], 0);
    EXPECT_EQ(state.queuePanelRedraw, 1);
    EXPECT_EQ(calls.front(), "raise QV40");
}

TEST_F(CupSlotFilling, InputModeFillsTheQueueToItsLastEntryAndThenSaysItIsFull) {
    state.queuePanelFlags[0] = 0;
    state.queuePanelFlags[1] = 1;
    state.queuePanelState = 1;
    // With entry 2 freed again there are two free places, 2 and 120. The gap is filled first, then
    // the last entry.
    for (int e = 1; e <= 119; ++e) state.queueRecipeNumbers[e] = int16_t(1000 + e);
    state.queueRecipeNumbers[2] = 0;
    state.storeSlot = 0;
    filling.TO(8);
    EXPECT_EQ(state.queueRecipeNumbers[2], 1);
    EXPECT_EQ(state.queueRecipeNumbers[120], 2);
    EXPECT_TRUE(view.told.empty());
    // The first click still placed something and gives no message although recipes are left over.
    // This one finds no free entry at all.
    filling.TO(8);
    ASSERT_EQ(view.told.size(), 1u);
}

TEST_F(CupSlotFilling, WithEntriesQueuedAndGetOffTheButtonOnlyOpensTheClosedPanel) {
    state.queuePanelFlags[0] = 0;
    filling.TO(8);
    EXPECT_EQ(calls, std::vector<std::string>{"Label1_Click 45"});
    for (int s = 1; s <= 16; ++s) EXPECT_EQ(slot(s), 0);
}

class TrayFill : public CommandsRig {
protected:
    // 24 recipes are more than the 16 slots of a station, so a fill is ended by its slot limits
    // and not by the end of the tray.
    void SetUp() override { trayOf(24); }
};

TEST_F(TrayFill, FlushCupTwelveFillsUpToSlotEleven) {
    state.flushCup[1] = 12;
    browser.Label11_Click(0);
    filling.TO(8);
    for (int s = 1; s <= 11; ++s) EXPECT_EQ(slot(s), s) << s;
    for (int s = 12; s <= 16; ++s) EXPECT_EQ(slot(s), 0) << s;
    // The cursor counts from 0, so 10 stands for slot 11, the last one below the flush cup.
    EXPECT_EQ(state.cupSlotCursor1, 10);
    EXPECT_EQ(state.requeueAllowed, 0);
    EXPECT_EQ(labels(StationLabelView::Array::Label8, 15).back, Colour(9));
    EXPECT_EQ(calls.back(), "Label18_Click 9");
    // Again: the cursor stands on the last slot, nothing more goes in.
    filling.TO(8);
    EXPECT_EQ(slot(12), 0);
}

TEST_F(TrayFill, TheAutoFillLimitStopsBeforeSlotFive) {
    state.flushCup[1] = 12;
    state.autoFillLimit = 4;
    // Selects the third recipe, so slots 1 to 4 receive 3 to 6 before the limit of four slots ends
    // the fill.
    browser.Label11_Click(2);
    filling.auto1(8);
    EXPECT_EQ(slot(1), 3);
    EXPECT_EQ(slot(4), 6);
    EXPECT_EQ(slot(5), 0);
}

// Occupied slots use up no recipe: the first goes to slot 19, and slot 31 gets number 31 - 19 + 1
// = 13. Cursor 3 belongs to station 1, and if it were used the fill would start on the wrong
// station.
TEST_F(TrayFill, OccupiedSlotsAreSkippedAndAStrayCursorStartsAtTheStation) {
    load(17, 24);
    load(18, 24);
    state.cupSlotCursor2 = 3;  // not a slot of station 2
    browser.Label11_Click(0);
    filling.auto1(9);
    EXPECT_EQ(slot(17), 24);
    EXPECT_EQ(slot(19), 1);
    EXPECT_EQ(slot(31), 13);
    EXPECT_EQ(slot(32), 0);  // flush cup 16
    EXPECT_EQ(slot(1), 0);
}

// 0 and 40 lie on either side of the valid cup numbers. Neither gives a usable upper limit, so no
// slot may be filled.
TEST_F(TrayFill, AFlushCupOutsideTheTurntableFillsNothing) {
    state.flushCup[1] = 0;
    filling.auto1(8);
    for (int s = 1; s <= 16; ++s) EXPECT_EQ(slot(s), 0);
    state.flushCup[1] = 40;
    filling.auto1(8);
    for (int s = 1; s <= 16; ++s) EXPECT_EQ(slot(s), 0);
}

TEST_F(TrayFill, ToTwoInDeleteModeEmptiesSlotsSeventeenToThirtyOne) {
    filling.auto1(9);
    // Slot 32 is loaded separately because the fill leaves it out, and it must also survive the
    // emptying.
    load(32, 24);
    state.cupSlotCursor2 = 25;
    state.deleteMode = 1;
    state.autoFillLimit = 3;
    filling.TO(9);
    for (int s = 17; s <= 31; ++s) {
        EXPECT_EQ(slot(s), 0) << s;
        EXPECT_EQ(state.queueSlotTime[s], 0) << s;
        EXPECT_TRUE(labels(StationLabelView::Array::Label5, s - 1).caption.isEmpty()) << s;
    }
    EXPECT_EQ(slot(32), 24);
    // The cursor goes back to the first slot of station 2, 16 counted from 0. The fill limit is
    // reset too and does not shorten the emptying, which reaches slot 31 despite the limit of 3.
    EXPECT_EQ(state.cupSlotCursor2, 16);
    EXPECT_EQ(state.deleteMode, 0);
    EXPECT_EQ(state.autoFillLimit, 0);
    EXPECT_EQ(labels(StationLabelView::Array::Label5, 16).back, rgb(50, 50, 150));
    EXPECT_EQ(read(1).trimmedCode(), QByteArray("R-1"));  // store records untouched
}

TEST_F(TrayFill, DeleteModeLeavesTheSlotsOfARunningStation) {
    filling.auto1(8);
    runStation(1);
    state.deleteMode = 1;
    filling.TO(8);
    EXPECT_EQ(slot(1), 1);
    // Delete mode ends even when the request is refused, so the next click does not empty anything
    // unexpectedly.
    EXPECT_EQ(state.deleteMode, 0);
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_FALSE(filling.mayEmptySlot(3));
    EXPECT_TRUE(filling.mayEmptySlot(17));
}

TEST_F(TrayFill, ASlotThatReceivedGramsIsLoggedBeforeItIsEmptied) {
    filling.auto1(8);
    state.slotLineDispensed[StationState::lineRow(2, 1)] = 1.25f;
    state.slotWaterDosed[3] = 40;
    // The capture has to exist before the slots are emptied, or the messages would be missed.
    test::LogCapture log;
    state.deleteMode = 1;
    filling.TO(8);
    EXPECT_EQ(slot(2), 0);
    // Two slots received something, slot 2 from a line and slot 3 water. The other filled slots
    // received nothing and are emptied without a message.
    EXPECT_EQ(log.count(QStringLiteral("emptied with recipe")), 2) << log.all();
    EXPECT_TRUE(log.contains(QStringLiteral("cup slot 2 emptied with recipe 2 after it received line 1 bottle 5: 1.25 g")))
        << log.all();
    EXPECT_TRUE(log.contains(QStringLiteral("water: 40.00 g"))) << log.all();
}

TEST_F(TrayFill, ButtonsOtherThanTheTwoTosDoNothing) {
    // 7 and 10 are the neighbours of the two valid buttons 8 and 9, and the others are zero, a
    // negative number and the largest 16-bit value.
    for (int i : {-1, 0, 7, 10, 32767}) {
        filling.TO(i);
        filling.auto1(i);
    }
    for (int s = 1; s <= 32; ++s) EXPECT_EQ(slot(s), 0);
}

}  // namespace
}  // namespace qv
