// The history browser over a month of 10,000 records: opening the month with
// its first page, the code and technician searches, the bottle statistics
// and the deviation check (these two over 30,000 records as well). The scans
// run in slices between main-loop ticks; each benchmark reports its total
// time and its longest slice (goals: a page under 50 ms, a scan of 10,000
// records under 0.5 s, the statistics and the deviation check over 30,000
// under 0.3 s, no slice over 20 ms).
#include "bench/BenchMain.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/Values.h"
#include "platform/forms/RecordingWindowManager.h"
#include "platform/forms/ScreenRegistry.h"
#include "reports/ReportScreens.h"
#include "reports/pp88.h"
#include "editing/AccessCodes.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/MonthHistory.h"
#include "store/Store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

constexpr int kRecords = 10000, kIngredients = 200;

// Takes the path as the program knows it and maps it under the given data root. A short write
// counts as a failure, so no benchmark runs on a truncated file.
void writeFile(const qv::DataRoot& root, const QString& systemPath, const QByteArray& bytes) {
    QFile f(root.map(systemPath));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("fixture not written");
}

// A month as archiving leaves it: 15 lines a record over 200 ingredients,
// 30 technicians, days 1..28. Written as the files' bytes, for speed.
struct Month {
    explicit Month(int records) : root(dir.path()), store(root, clock, config) {
        tables.minDoseAmount = 3;
        QByteArray ingredients;
        for (int i = 1; i <= kIngredients; ++i) {
            qv::IngredientRecord r;
            r.setName("ING" + QByteArray::number(i));
            r.setKind(i % 5 == 0 ? "A" : "D");
            r.setUnit(i % 5 == 0 ? "g/l" : "%");
            r.setLongName("Ingredient " + QByteArray::number(i));
            r.setUnitPrice("12.5");
            // The second argument pairs with a number from 1 to 180, so ingredients 180 apart
            // share one: both 1 and 181 give 2.
            r.setPair(1, 0.1f, int16_t(i % 180 + 1));
            r.setPair(2, 1.0f, int16_t((i + 60) % 180 + 1));
            ingredients += r.bytes;
        }
        writeFile(root, qv::IngredientDatabase::systemPath(), ingredients);
        QByteArray a, b, c;
        for (int n = 1; n <= records; ++n) {
            qv::LineRecord line;
            qv::NominalAmountsRecord nominal;
            qv::WeighResultsRecord weighed;
            line.code = qv::fitField("RCP" + QByteArray::number(n), 30);
            line.technician = "TECH" + QByteArray::number(n % 30);
            line.fabricWeight = "10.00";
            line.totalBath = "0200.00";
            line.year = "2026";
            line.month = "03";
            // Days run from 01 to 28: record 27 falls on 28, record 28 on 01.
            line.day = qv::formatPicture(double(n % 28 + 1), "00");
            for (int l = 0; l < 15; ++l) {
                // 13 and 200 share no factor, so the 15 lines of a record name 15 different
                // ingredients. Record 1 starts with ING8, then ING21.
                const int ing = (n * 7 + l * 13) % kIngredients + 1;
                const double amount = 0.05 + ((n + l) % 97) / 50.0;
                line.ingredientCodes[size_t(l)] = "ING" + QByteArray::number(ing);
                line.amounts[size_t(l)] = qv::formatPicture(amount * (1 + ((n + l) % 7 - 3) / 100.0), "0000.00000");
                // Every third line has bottle 0; the others carry the number that the ingredient's
                // first pair holds.
                line.bottles[size_t(l)] = int16_t(l % 3 == 0 ? 0 : ing % 180 + 1);
                nominal.amounts[size_t(l)] = float(amount);
                weighed.targetGramsX100[size_t(l)] = float(amount * 1000);
                weighed.dispensedGramsX100[size_t(l)] = float(amount * 1000 + (n + l) % 5 - 2);
            }
            // One character per line, nine and then six, set by position and not taken from the
            // ingredient's own unit and kind.
            line.units = "%%%%%%%%%gggggg";
            line.kinds = "DDDDDDDDDAAAAAA";
            // The three buffers grow in step, so a record has the same position in all three
            // files.
            a += line.encode();
            b += nominal.encode();
            c += weighed.encode();
        }
        // The key 2603 must agree with the year 2026 and month 03 put into the records.
        writeFile(root, qv::MonthHistory::historyPath("2603"), a);
        writeFile(root, qv::MonthHistory::nominalSidePath("2603"), b);
        writeFile(root, qv::MonthHistory::weighSidePath("2603"), c);
        qv::registerReportScreens(registry, windows, services);
        screen = dynamic_cast<qv::pp88*>(registry.show(QStringLiteral("pp88")));
        // The caption must equal the record count, so a month that was not found or only partly
        // read stops here instead of giving fast but meaningless times.
        if (!screen || screen->Label1[25].caption() != QString::number(records)) throw std::runtime_error("month not shown");
    }

    // Runs the scan the screen started, slice by slice, as its timer would.
    void runScan(benchmark::State& state) {
        // The caller must have started a scan; with none running the loop is skipped and the
        // longest slice stays 0.
        double longest = 0;
        while (screen->scanRunning()) {
            QElapsedTimer t;
            t.start();
            screen->scans().slice();
            longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
        }
        // Runs once per iteration, so the earlier maximum is carried along in the counter itself,
        // which starts at 0.
        state.counters["longest_slice_ms"] = benchmark::Counter(std::max(longest, state.counters["longest_slice_ms"].value),
                                                                benchmark::Counter::kDefaults);
        state.counters["goal_longest_slice_ms"] = 20;
    }

    // Declaration order matters: the directory must exist before root takes its path, and as
    // members are destroyed in reverse it is removed last. The services are likewise built from
    // members above them.
    QTemporaryDir dir;
    qv::DataRoot root;
    qv::FakeClock clock;
    qv::Config config;
    qv::Store store;
    qv::MachineTables tables;
    qv::AccessCodes codes{config};
    qv::RecordingWindowManager windows;
    qv::ScreenRegistry registry{windows};
    qv::HistoryBrowserHooks hooks;
    qv::HistoryHandBack handBack;
    qv::ReportServices services{{tables, store, clock, codes, registry}, handBack, hooks};
    qv::pp88* screen = nullptr;
};

// One month of each size, made on first use.
Month& month(int records = kRecords) {
    // The library may call a benchmark function several times to settle its iteration count, so
    // months are kept until the program ends. Benchmarks of the same size therefore share one
    // screen, with the texts and state left by earlier ones.
    static std::map<int, std::unique_ptr<Month>> months;
    auto& m = months[records];
    if (!m) m = std::make_unique<Month>(records);
    return *m;
}

void BM_OpenMonthAndFirstPage(benchmark::State& state) {
    Month& m = month();
    for (auto _ : state) m.screen->Label13_Click(2);
    // The first row holds the last record, so the page runs newest first. The literal must change
    // along with kRecords.
    if (m.screen->Label7[0].caption() != QStringLiteral("10000")) state.SkipWithError("page not shown");
    state.counters["goal_time"] = 50;
}
BENCHMARK(BM_OpenMonthAndFirstPage)->Unit(benchmark::kMillisecond);

void BM_CodeSearchWithoutHit(benchmark::State& state) {
    Month& m = month();
    // The fixture's codes all begin with RCP, so no record can match.
    m.screen->Text3[0].setText(QStringLiteral("NOSUCHCODE"));
    for (auto _ : state) {
        m.screen->Command1_Click(2);
        m.runScan(state);
    }
    state.counters["goal_time"] = 500;
}
BENCHMARK(BM_CodeSearchWithoutHit)->Unit(benchmark::kMillisecond);

void BM_TechnicianSearchAllDays(benchmark::State& state) {
    Month& m = month();
    for (auto _ : state) {
        m.handBack.pickedTechnician = "NOBODY";
        // 26 and 03 are the fixture's year and month; the 00 after them is none of its days.
        m.handBack.reportDateKey = "260300  ";
        m.screen->Form_Activate();
        m.runScan(state);
    }
    state.counters["goal_time"] = 500;
}
BENCHMARK(BM_TechnicianSearchAllDays)->Unit(benchmark::kMillisecond);

void BM_BottleStatistics(benchmark::State& state) {
    Month& m = month(int(state.range(0)));
    for (auto _ : state) {
        m.screen->Label1_Click(58);
        m.runScan(state);
    }
    if (m.screen->Label8[0].caption().isEmpty()) state.SkipWithError("no statistics shown");
    // In milliseconds, like the reported time: the 10,000 records get the general scan goal of
    // 500, the 30,000 their own of 300.
    state.counters["goal_time"] = state.range(0) <= kRecords ? 500 : 300;
}
BENCHMARK(BM_BottleStatistics)->Arg(kRecords)->Arg(3 * kRecords)->Unit(benchmark::kMillisecond);

void BM_DeviationCheck(benchmark::State& state) {
    Month& m = month(int(state.range(0)));
    // Set up once, outside the timed loop; only the click that starts the check and its slices are
    // measured.
    m.screen->Label19_Click(41);
    m.screen->Text2[51].setText(QStringLiteral("99"));
    for (auto _ : state) {
        m.screen->Label1_Click(59);
        m.runScan(state);
    }
    state.counters["goal_time"] = state.range(0) <= kRecords ? 500 : 300;
}
BENCHMARK(BM_DeviationCheck)->Arg(kRecords)->Arg(3 * kRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come first, since the months, with their clocks and stores, are only built once the
    // benchmarks run.
    qv::bench::useProgramTimeZone();
    return qv::bench::runBenchmarks(argc, argv);
}
