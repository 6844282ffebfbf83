#pragma once

#include "store/Cells.h"
#include "store/RecipeRecord.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <array>
#include <optional>
#include <vector>

namespace qv {

class DataRoot;
class IngredientDatabase;
class RecordFile;
struct MachineTables;
class TextCodec;

// What the bottle choice gives for one recipe line: grams of stock solution
// and the ingredient's kind ("D" or "A"; empty when the code is unknown).
struct LineSolution {
    float grams = 0;
    QByteArray kind;
};
// The bottle choice of the ingredient data (code trimmed, nominal amount,
// fabric weight, total bath, preferred pair 0..4).
using LineSolutionFn =
    std::function<LineSolution(const QByteArray& code, float nominal, float fabricWeight, float totalBath, int16_t pair)>;

// The bottle choice of the ingredient database (chooseBottleAndAmount).
LineSolutionFn ingredientLineSolution(IngredientDatabase& db, MachineTables& tables);
// Makes a bottle choice for one redraw of many slots.
using LineSolutionScope = std::function<LineSolutionFn()>;
// Each call gives the bottle choice of the ingredient database for one
// redraw: it looks each code (as given) up once and judges the later lines
// of that code on the record it found then. Kept for one redraw only.
LineSolutionScope ingredientLineSolutionScope(IngredientDatabase& db, MachineTables& tables);

// The main and the waiting recipe store: 4,608 slots of RecipeRecord each,
// 24 racks x 8 trays x 24 slots. Every call opens, acts and closes; writes are
// on disk when it returns. Nothing here yields.
class RecipeStore {
public:
    static constexpr int kRecords = 4608;
    static constexpr int kRacks = 24, kTrays = 8, kSlots = 24;
    static constexpr int kRackRecords = kTrays * kSlots;  // 192
    static constexpr int16_t kErrorValue = -9999;
    static constexpr int16_t kColourUsed = 15, kColourEmpty = 8;
    static constexpr const char* kMainPath = "c:\\linetx\\TX000.DAT";
    static constexpr const char* kWaitingPath = "c:\\linetx\\TX555.DAT";

    // Modes and store codes of accessRecipeStore.
    enum Mode : int16_t { kCount = 0, kRead = 1, kWrite = 2, kRackColours = 4, kClearBuffer = -1, kWriteBack = -987 };
    enum Store : int16_t {
        kMain = 0,
        kWaiting = 1,
        kMoveFromWaiting = 2,
        kClearMain = 3,
        kClearWaiting = 4,
        kBlankRealAmounts = -4,
    };

    RecipeStore(const DataRoot& root, const MachineTables& tables, LineSolutionFn lineSolution);
    // A redraw of many slots takes its bottle choice from `redraw`.
    RecipeStore(const DataRoot& root, const MachineTables& tables, LineSolutionFn lineSolution, LineSolutionScope redraw);

    // The code page of the recipes' text fields (MachineTables::recordText).
    const TextCodec& recordText() const;

    // The one record buffer every caller works in.
    RecipeRecord recipeBuffer;
    // Rack button colours, cell = rack + 1: 15 when the rack holds a recipe, 8 when empty.
    Cells<int16_t, kRacks> rackColoursMain;
    Cells<int16_t, kRacks> rackColoursWaiting;
    // Lines with a nominal amount in the recipe last judged by measureSlotDeviation.
    int16_t recipeLineCount = 0;
    // The rack and tray selected in the store browser (0-based), which keeps them here.
    int16_t storeRack = 0;
    int16_t storeTray = 0;

    // Mode -987 writes the buffer back to the store and record named in its
    // sourcePath and sourceRecord; -1 clears the buffer. Otherwise both stores
    // are opened and `store` selects: 0 main / 1 waiting with mode 0 (count
    // into recNo), 1 (read recNo), 2 (CR LF set, write recNo), 4 (rack colours);
    // 2 moves waiting records fromRec..toRec into free main slots; 3 / 4 write
    // cleared records over fromRec..toRec of main / waiting; -4 blanks the real
    // amounts of main records fromRec..toRec. A store 0 access first pads both
    // stores to 4,608 empty records. The range is clamped to 1..4,608 in the
    // caller's variables.
    // Any failure sets errOut to -9999 (else it keeps the caller's value); a
    // failed or refused read leaves a blank buffer. A read or write of a
    // record outside 1..4,608 is refused. The write-back is refused unless the
    // path is one of the two store files and the record is in 1..4,608.
    void accessRecipeStore(int16_t mode, int16_t& recNo, int16_t store, int16_t& fromRec, int16_t& toRec,
                           int16_t& errOut);
    // The same for the modes that take no range.
    void accessRecipeStore(int16_t mode, int16_t& recNo, int16_t store, int16_t& errOut);

    // Records first..first + count - 1 of store 0 (main) or 1 (waiting) with
    // one opening, each as a read (mode 1) of it would leave the buffer; the
    // main store is padded first as that read pads it. Nothing (logged) when
    // the store cannot be read or a record is outside 1..4,608: the caller
    // then reads them one at a time. The buffer is left as it was.
    std::optional<std::vector<RecipeRecord>> readRecords(int16_t store, int first, int count);

    // A bottle choice for one redraw (the plain one unless the store was made
    // with a redraw scope).
    LineSolutionFn redrawLineSolution() const;
    // measureSlotDeviation of a record already read (into the buffer) with
    // the bottle choice `solve`.
    void judgeSlot(const RecipeRecord& record, const LineSolutionFn& solve, QByteArray& codeOut,
                   int16_t& storeInDoneOut, float& dispensedOut, float& targetOut);

    // Which trays of `rack` (0..23) of store 0 (main) or 1 (waiting) hold a
    // recipe, read with one opening of the store; none on a failure (logged)
    // or another store code.
    std::array<bool, kTrays> traysInUse(int16_t store, int rack) const;

    // Judges slot recipeNo of store storeInDoneOut (0 main, 1 waiting), read
    // into the buffer: codeOut = trimmed code; storeInDoneOut = the number of
    // dispensed lines; recipeLineCount; targetOut / dispensedOut = grams of the
    // line with the largest relative deviation among the kinds that
    // `dispensedKinds` names (targetOut 0 and dispensedOut untouched when none).
    // A store code other than 0 or 1 reads nothing and leaves a blank buffer.
    void measureSlotDeviation(int32_t recipeNo, QByteArray& codeOut, int16_t& storeInDoneOut, float& dispensedOut,
                              float& targetOut);

    // Moves slot (0-based within storeRack/storeTray of the main store) on to
    // the first slot at or after it, up to 22, that holds a recipe with no
    // dispensed line; 23 when none does.
    void findNextPendingSlot(int16_t& slot);

    // rack 0..23, tray 0..7, slot 1..24.
    static int32_t recordNumber(int rack, int tray, int slot) { return rack * kRackRecords + tray * kSlots + slot; }
    // The store a record's sourcePath names (0 main, 1 waiting), if any.
    static std::optional<int> storeOfPath(QByteArrayView path);
    // The slot a record's sourceRecord names, if it is one (1..4,608).
    static std::optional<int16_t> slotOfText(QByteArrayView text);

private:
    QString placeOf(int store) const;
    void writeBack(int16_t& errOut);
    void rackColours(const RecordFile& f, Cells<int16_t, kRacks>& colours) const;

    const DataRoot& root_;
    const MachineTables& tables_;
    LineSolutionFn lineSolution_;
    LineSolutionScope redrawSolution_;
    mutable QString places_[2];
};

}  // namespace qv
