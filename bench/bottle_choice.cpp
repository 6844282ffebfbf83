// Bottle choice of one recipe line against a full ingredient database: a
// recipe of 15 lines is loaded whenever a slot is queued, on the UI thread.
#include "bench/BenchMain.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "store/DoseArithmetic.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Fills the database file once, outside the timed loop, so building the records is not measured.
void BM_ChooseBottleLastRecord(benchmark::State& state) {
    QTemporaryDir dir;
    qv::DataRoot root(dir.path());
    QByteArray all;
    for (int i = 1; i <= qv::IngredientDatabase::kSearchRecords; ++i) {
        qv::IngredientRecord r;
        r.setName("CODE" + QByteArray::number(i));
        r.setKind("D");
        r.setUnit("%");
        // Bottle numbers wrap within 1..180: record 179 gets 180, record 180 gets 1, record 264
        // gets 85.
        r.setPair(1, 1.0f, int16_t(i % 180 + 1));
        all += r.bytes;
    }
    QFile f(root.map(qv::IngredientDatabase::systemPath()));
    f.open(QIODevice::WriteOnly);
    f.write(all);
    // Closing flushes buffered records, so the file is complete before the database object exists.
    f.close();

    qv::FakeClock clock;
    qv::IngredientDatabase db(root, clock);
    qv::MachineTables t;
    t.minDoseAmount = 3;
    const QByteArray code = "code264";
    for (auto _ : state) {
        // Declared inside the loop so that each pass starts from the same values.
        float weight = 10, conc = 0, amount = 0;
        int16_t bottle = 0;
        QByteArray kind, unit, raw;
        qv::chooseBottleAndAmount(db, t, code, 2.0f, weight, 200.0f, kind, unit, raw, bottle, conc, amount);
        // Keeps the compiler from dropping the computed amount as unused.
        benchmark::DoNotOptimize(amount);
    }
}
BENCHMARK(BM_ChooseBottleLastRecord);

}  // namespace

int main(int argc, char** argv) {
    // Must precede the run, or local-time conversions could add zone-file reads to the figures.
    qv::bench::useProgramTimeZone();
    return qv::bench::runBenchmarks(argc, argv);
}
