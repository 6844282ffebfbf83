// Month history through its accessors: appending a month of results and
// reading a month back record by record, as the history browser pages it,
// and the walk over a whole month that the browser's scans make (goals:
// 10,000 records under 30 ms, 30,000 under 100 ms).
#include "bench/BenchMain.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/MonthHistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kMonth = 10000;

struct Month {
    Month() : root(dir.path()), history(root, clock, tables) { tables.cumulativeLinePath = "C:\\LINE5\\QVLINE.dat"; }

    void fill(int i) {
        history.lineBuffer = qv::LineRecord();
        history.lineBuffer.code = qv::fitField("RECIPE " + QByteArray::number(i), 30);
        for (int l = 0; l < 15; ++l) {
            history.lineBuffer.ingredientCodes[l] = qv::fitField("DYE " + QByteArray::number(l), 20);
            history.lineBuffer.amounts[l] = qv::formatPicture(0.5 + l, "0000.00000");
            history.lineBuffer.bottles[l] = int16_t(l + 1);
            history.nominalAmountsBuffer.amounts[l] = 0.5f + l;
            history.weighResultsBuffer.targetGramsX100[l] = 1000.0f + l;
            history.weighResultsBuffer.dispensedGramsX100[l] = 998.0f + l;
        }
    }
    void append(int n) {
        for (int i = 1; i <= n; ++i) {
            fill(i);
            int32_t rec = 0;
            history.accessMonthHistory(qv::MonthHistory::kWrite, rec, "2403");
            if (rec != i) throw std::runtime_error("append failed");
        }
    }
    // A month of n records written as the files' bytes, for speed.
    void writeFiles(int n) {
        QByteArray a, b, c;
        for (int i = 1; i <= n; ++i) {
            fill(i);
            history.lineBuffer.year = "2024";
            a += history.lineBuffer.encode();
            b += history.nominalAmountsBuffer.encode();
            c += history.weighResultsBuffer.encode();
        }
        put(qv::MonthHistory::historyPath("2403"), a);
        put(qv::MonthHistory::nominalSidePath("2403"), b);
        put(qv::MonthHistory::weighSidePath("2403"), c);
    }
    void put(const QString& systemPath, const QByteArray& bytes) {
        QFile f(root.map(systemPath));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("not written");
    }
    // The month in one pass, as a scan walks it.
    int walkAll() {
        qv::MonthHistoryPass pass = history.openPass("2403");
        int32_t count = 0;
        pass.count(count);
        int found = 0;
        for (int32_t r = count; r >= 1; --r) {
            int32_t rec = r;
            pass.read(rec);
            found += rec == r && history.lineBuffer.code.startsWith("RECIPE");
        }
        return found;
    }
    int readAll() {
        int32_t count = 0;
        history.accessMonthHistory(qv::MonthHistory::kCount, count, "2403");
        int found = 0;
        for (int32_t r = 1; r <= count; ++r) {
            int32_t rec = r;
            history.accessMonthHistory(qv::MonthHistory::kRead, rec, "2403");
            found += rec == r && history.lineBuffer.code.startsWith("RECIPE");
        }
        return found;
    }

    QTemporaryDir dir;
    qv::DataRoot root;
    qv::FakeClock clock;
    qv::MachineTables tables;
    qv::MonthHistory history;
};

// 10,000 durable appends (three synced files each), then the read back.
void BM_AppendMonthAndReadBack(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto month = std::make_unique<Month>();
        state.ResumeTiming();
        month->append(kMonth);
        if (month->readAll() != kMonth) state.SkipWithError("read back failed");
        state.PauseTiming();
        month.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMonth);
}
BENCHMARK(BM_AppendMonthAndReadBack)->Unit(benchmark::kMillisecond)->Iterations(1);

// Count and read a 10,000-record month by single calls, each opening and
// closing the three files as its callers expect (no goal: the readers that
// walk a whole month use the pass below).
void BM_CountAndReadMonth(benchmark::State& state) {
    Month month;
    month.append(kMonth);
    for (auto _ : state) {
        if (month.readAll() != kMonth) state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * kMonth);
}
BENCHMARK(BM_CountAndReadMonth)->Unit(benchmark::kMillisecond);

// The same month, 10,000 and 30,000 records, read newest first in one pass.
void BM_ReadMonthInOnePass(benchmark::State& state) {
    const int records = int(state.range(0));
    Month month;
    month.writeFiles(records);
    for (auto _ : state) {
        if (month.walkAll() != records) state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["goal_time"] = records <= kMonth ? 30 : 100;
}
BENCHMARK(BM_ReadMonthInOnePass)->Arg(kMonth)->Arg(3 * kMonth)->Unit(benchmark::kMillisecond);

// One page of the history browser: the count and 60 records.
void BM_ReadBrowserPage(benchmark::State& state) {
    Month month;
    month.append(kMonth);
    for (auto _ : state) {
        int32_t count = 0;
        month.history.accessMonthHistory(qv::MonthHistory::kCount, count, "2403");
        for (int32_t r = count; r > count - 60; --r) {
            int32_t rec = r;
            month.history.accessMonthHistory(qv::MonthHistory::kRead, rec, "2403");
        }
    }
}
BENCHMARK(BM_ReadBrowserPage)->Unit(benchmark::kMicrosecond);

// The line files: a month's monthly line file read back by the label screen.
void BM_CountAndReadLineFile(benchmark::State& state) {
    Month month;
    for (int i = 1; i <= kMonth; ++i) {
        month.fill(i);
        int32_t rec = i, cumulative = 0;
        month.history.accessLineFiles(qv::MonthHistory::kWrite, rec, "2403", cumulative);
    }
    for (auto _ : state) {
        int32_t count = 0, cumulative = 0;
        month.history.accessLineFiles(qv::MonthHistory::kCount, count, "2403", cumulative);
        for (int32_t r = 1; r <= count; ++r) {
            int32_t rec = r;
            month.history.accessLineFiles(qv::MonthHistory::kRead, rec, "2403", cumulative);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMonth);
}
BENCHMARK(BM_CountAndReadLineFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qv::bench::useProgramTimeZone();
    return qv::bench::runBenchmarks(argc, argv);
}
