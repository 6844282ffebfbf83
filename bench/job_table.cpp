// The job table on the UI thread: loading a 15-line recipe into a cup slot
// (a lookup per line in a database of 200 ingredients, a few lines per call
// or tick) and the refresh of all 32 slots, each holding 15 pending lines.
// Both run inside the 10 ms main loop, so each call should stay well under
// a millisecond.
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "station/JobTable.h"
#include "station/JobTableView.h"
#include "station/QueueOrder.h"
#include "station/SlotArchiving.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/RecipeStore.h"
#include "store/Store.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace qv;

class NoView final : public StationLabelView {
public:
    QString caption(Array, int) const override { return QString(); }
    void setCaption(Array, int, const QString& t) override { benchmark::DoNotOptimize(t); }
    void setForeColor(Array, int, Colour) override {}
    void setBackColor(Array, int, Colour) override {}
    bool enabled(Array, int) const override { return true; }
    void setEnabled(Array, int, bool) override {}
};

class KeepSlots final : public SlotArchiving {
public:
    ArchiveOutcome PUTBB32(int16_t, int16_t) override { return {}; }
};

struct Station {
    Station() : root(dir.path()) {
        QByteArray all;
        for (int i = 1; i <= 200; ++i) {
            IngredientRecord r;
            r.setName("CODE" + QByteArray::number(i));
            r.setKind(i % 2 ? "D" : "A");
            r.setUnit(i % 2 ? "%" : "g/l");
            r.setUnitPrice("12.50");
            r.setPair(1, 1.0f, int16_t(i % 180 + 1));
            all += r.bytes;
        }
        QFile f(root.map(IngredientDatabase::systemPath()));
        f.open(QIODevice::WriteOnly);
        f.write(all);
        f.close();

        RecipeRecord recipe;
        recipe.code = "BENCH";
        for (int n = 0; n < 15; ++n) {
            recipe.ingredientCodes[size_t(n)] = "CODE" + QByteArray::number(186 + n);
            recipe.nominalAmounts[size_t(n)] = "2";
        }
        recipe.fabricWeight = "10";
        recipe.totalBath = "2000";
        recipes.recipeBuffer = recipe;
        int16_t rec = 1, err = 0;
        recipes.accessRecipeStore(RecipeStore::kWrite, rec, RecipeStore::kMain, err);

        state.bottleLimits[1] = 180;
        state.minimumLineAmount = 0.03f;
        tables.minDoseAmount = 3;
        jobs.setArchiving(keep);
    }

    QTemporaryDir dir;
    DataRoot root;
    FakeClock clock;
    Config config;
    Store store{root, clock, config};
    MachineTables tables;
    StationState state;
    RecipeStore recipes{root, tables, ingredientLineSolution(store.ingredients, tables)};
    NoView view;
    QueueOrder queue{state, view};
    JobTable jobs{state, tables, recipes, store.ingredients, store.messages, clock, view, queue};
    KeepSlots keep;
};

// The call itself: the recipe read and the first lookups.
void BM_Gggccc15Lines(benchmark::State& st) {
    Station s;
    s.queue.fill(1, 1, 0);
    for (auto _ : st) {
        s.jobs.gggccc(1);
        benchmark::DoNotOptimize(s.state.slotLoading[1]);
    }
}
BENCHMARK(BM_Gggccc15Lines)->Unit(benchmark::kMicrosecond);

// One tick's share of the remaining lookups.
void BM_LoadingTick(benchmark::State& st) {
    Station s;
    s.queue.fill(1, 1, 0);
    for (auto _ : st) {
        st.PauseTiming();
        s.jobs.gggccc(1);
        st.ResumeTiming();
        s.jobs.advanceLoading();
    }
}
BENCHMARK(BM_LoadingTick)->Unit(benchmark::kMicrosecond);

// The whole load of 15 lines, over the call and the ticks that follow it.
void BM_Gggccc15LinesWithItsTicks(benchmark::State& st) {
    Station s;
    s.queue.fill(1, 1, 0);
    for (auto _ : st) {
        s.jobs.gggccc(1);
        while (s.state.slotLoading[1] == 1) s.jobs.advanceLoading();
    }
    if (s.state.slotLineBottle[15] == 0) st.SkipWithError("the recipe did not load");
}
BENCHMARK(BM_Gggccc15LinesWithItsTicks)->Unit(benchmark::kMicrosecond);

void BM_PRINT2All32Slots(benchmark::State& st) {
    Station s;
    for (int16_t slot = 1; slot <= 32; ++slot) {
        s.queue.fill(slot, 1, float(slot));
        s.jobs.gggccc(slot);
        while (s.state.slotLoading[slot] == 1) s.jobs.advanceLoading();
    }
    for (auto _ : st) {
        int16_t first = 0, last = 0;
        s.jobs.PRINT2(first, last);
    }
    if (s.state.queueSlotPosition[32] != 1) st.SkipWithError("a slot was emptied");
}
BENCHMARK(BM_PRINT2All32Slots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
