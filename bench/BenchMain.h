#pragma once

// What every benchmark's main does before it measures: the program's own
// start-up settings first, so that the figures are the program's.

#include <QByteArray>
#include <QtGlobal>
#include <benchmark/benchmark.h>

namespace qv::bench {

// The zone named once, as the program does before its first clock read:
// with TZ unset every local-time conversion re-reads the zone file.
inline void useProgramTimeZone() {
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
}

inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace qv::bench
