#pragma once

// What every benchmark's main does before it measures: the program's own
// start-up settings first, so that the figures are the program's.

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <vector>

namespace qv::bench {

// The zone named once, as the program does before its first clock read:
// with TZ unset every local-time conversion re-reads the zone file.
inline void useProgramTimeZone() {
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
}

// CPU time of the calling thread so far, in nanoseconds.
inline double threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// The p-quantile (0..1) of the samples, 0 for none.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1))];
}

inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The main of a benchmark that runs screens: offscreen unless a platform is
// named, one application object.
inline int runWidgetBenchmarks(int argc, char** argv) {
    useProgramTimeZone();
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

}  // namespace qv::bench
