#pragma once

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Values.h"
#include "station/JobTable.h"
#include "station/JobTableView.h"
#include "station/QueueOrder.h"
#include "station/SlotArchiving.h"
#include "station/StationState.h"
#include "station/StoreBrowser.h"
#include "store/MachineTables.h"
#include "store/RecipeStore.h"
#include "store/Store.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

// The main screen's controls as plain cells: what was last written to each.
class FakeLabels final : public StationLabelView {
public:
    struct Cell {
        QString caption;
        Colour fore;
        Colour back;
        bool enabled = true;
    };

    QString caption(Array a, int i) const override {
        auto it = cells.find({a, i});
        return it == cells.end() ? QString() : it->second.caption;
    }
    void setCaption(Array a, int i, const QString& t) override { cells[{a, i}].caption = t; }
    void setForeColor(Array a, int i, Colour c) override { cells[{a, i}].fore = c; }
    void setBackColor(Array a, int i, Colour c) override { cells[{a, i}].back = c; }
    bool enabled(Array a, int i) const override {
        auto it = cells.find({a, i});
        return it == cells.end() || it->second.enabled;
    }
    void setEnabled(Array a, int i, bool on) override { cells[{a, i}].enabled = on; }

    Cell& operator()(Array a, int i) { return cells[{a, i}]; }

    std::map<std::pair<Array, int>, Cell> cells;
};

// Archiving as a double: records each call and answers as told.
class RecordingArchiving final : public SlotArchiving {
public:
    ArchiveOutcome PUTBB32(int16_t recordNumber, int16_t slot) override {
        calls.emplace_back(recordNumber, slot);
        return answer;
    }
    std::vector<std::pair<int16_t, int16_t>> calls;
    ArchiveOutcome answer{true, 0, QByteArray()};
};

// An ingredient of the database: one concentration pair.
struct Ingredient {
    const char* code;
    const char* kind = "D";
    const char* unit = "%";
    float conc = 1.0f;
    int16_t bottle = 1;
    const char* price = "12.50";
};

// A recipe line: ingredient code, nominal amount as stored, preferred pair.
struct Line {
    const char* code;
    const char* amount;
    char pair = ' ';
    const char* real = "";
};

struct Recipe {
    const char* code = "R-100";
    std::vector<Line> lines;
    const char* weight = "10";
    const char* bath = "500";
    const char* water = "";
    const char* material = "COTTON";
    const char* technician = "ANNA";
};

// The ingredient database's bytes for a list of ingredients.
inline QByteArray ingredientBytes(const std::vector<Ingredient>& list) {
    QByteArray all;
    for (const auto& i : list) {
        IngredientRecord r;
        r.setName(i.code);
        r.setKind(i.kind);
        r.setUnit(i.unit);
        r.setUnitPrice(i.price);
        r.setPair(1, i.conc, i.bottle);
        all += r.bytes;
    }
    return all;
}

// A recipe as its store record holds it.
inline RecipeRecord recipeRecordOf(const Recipe& r) {
    RecipeRecord rec;
    rec.code = r.code;
    rec.material = r.material;
    rec.fabricWeight = r.weight;
    rec.totalBath = r.bath;
    rec.water = r.water;
    rec.technician = r.technician;
    QByteArray pairs(15, ' ');
    for (size_t n = 0; n < r.lines.size() && n < 15; ++n) {
        rec.ingredientCodes[n] = r.lines[n].code;
        rec.nominalAmounts[n] = r.lines[n].amount;
        rec.realAmounts[n] = r.lines[n].real;
        pairs[qsizetype(n)] = r.lines[n].pair;
    }
    rec.preferredPairs = pairs;
    return RecipeRecord::decode(rec.encode());
}

// The job table, the queue order and the store browser on a fresh data
// root with a fake clock and the fake controls.
class JobsRig : public TempRoot {
protected:
    JobsRig() {
        state.bottleLimits[1] = 180;
        state.minimumLineAmount = 0.03f;
        state.flushCup[1] = 16;
        state.flushCup[2] = 16;
        tables.minDoseAmount = 3;
        tables.dispensedKinds = "AD";
        jobs.setArchiving(archive);
        for (auto [n, t] : {std::pair{2741, "Recipe not read"}, {2742, "Database locked"}, {2743, "..."},
                            {2744, "!ARC"}, {2745, "not read"}})
            message(int16_t(n), t);
    }

    void message(int16_t n, const char* text) {
        int16_t no = n, lang = 2;
        store.messages.messageBuffer = MessageLine();
        store.messages.messageBuffer.text = fitField(text, MessageLine::kTextWidth);
        store.messages.accessMessageFile(2, no, lang);
        store.messages.messageLanguage = 0;
    }

    void database(const std::vector<Ingredient>& list) {
        ingredientList = list;
        const QString path = root.map(IngredientDatabase::systemPath());
        QDir().rmdir(path);
        writeBytes(IngredientDatabase::systemPath(), ingredientBytes(list));
    }
    // A folder in the database's place: every lookup fails as while its
    // writer holds it.
    void lockDatabase() {
        const QString path = root.map(IngredientDatabase::systemPath());
        QFile::remove(path);
        QDir().mkpath(path);
    }
    void unlockDatabase() { database(ingredientList); }

    static RecipeRecord record(const Recipe& r) { return recipeRecordOf(r); }
    // Writes the recipe into the store through its accessor.
    void put(int16_t recordNo, const Recipe& r, int16_t storeCode = RecipeStore::kMain) {
        recipes.recipeBuffer = record(r);
        int16_t rec = recordNo, err = 0;
        recipes.accessRecipeStore(RecipeStore::kWrite, rec, storeCode, err);
        ASSERT_EQ(err, 0);
    }
    RecipeRecord read(int16_t recordNo, int16_t storeCode = RecipeStore::kMain) {
        int16_t rec = recordNo, err = 0;
        recipes.accessRecipeStore(RecipeStore::kRead, rec, storeCode, err);
        return recipes.recipeBuffer;
    }
    // Puts a stored recipe into a cup slot and loads it.
    void load(int16_t slot, int16_t recordNo) {
        queue.fill(slot, recordNo, clock.secondsSinceMidnight());
        jobs.gggccc(slot);
        settle();
    }
    // Ticks without time passing: every lookup not waiting on a lock is made.
    void settle() {
        for (int tick = 0; tick < 100; ++tick) jobs.advanceLoading();
    }
    void refresh(int16_t first = 0, int16_t last = 0) { jobs.PRINT2(first, last); }
    // The rows of a slot as the sequencer would dose them.
    void dispenseAll(int16_t slot) {
        for (int n = 1; n <= 15; ++n) {
            const int r = StationState::lineRow(slot, n);
            state.slotLineDispensed[r] = state.slotLineTarget[r];
        }
        state.slotWaterDosed[slot] = state.slotWaterTarget[slot];
    }
    QString cell(int i) { return labels(StationLabelView::Array::Label9, i).caption; }

    FakeClock clock;
    Config config;
    Store store{root, clock, config};
    MachineTables tables;
    StationState state;
    RecipeStore recipes{root, tables, ingredientLineSolution(store.ingredients, tables),
                        ingredientLineSolutionScope(store.ingredients, tables)};
    FakeLabels labels;
    QueueOrder queue{state, labels};
    JobTable jobs{state, tables, recipes, store.ingredients, store.messages, clock, labels, queue};
    StoreBrowser browser{state, recipes, store.dailyEvents, store.messages, clock, labels, jobs, queue};
    RecordingArchiving archive;
    std::vector<Ingredient> ingredientList;
};

}  // namespace qv::test
