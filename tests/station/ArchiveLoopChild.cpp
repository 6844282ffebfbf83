// The child process of the archiving kill test: archives the fixture slot
// again and again on the data root it is given, telling the parent after
// each archiving, until the parent kills it; like the program, it first
// finishes what the last run left. Built only as its own program.
#ifdef QV09_ARCHIVE_CHILD

#include "tests/station/ArchiveFixture.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATA-ROOT COUNT\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "UTC");
    qv::test::ArchiveBench bench(QString::fromLocal8Bit(argv[1]));
    const int count = std::atoi(argv[2]);
    // Started as the program starts: first what the last run left.
    bench.archiving->finishPending();
    for (int i = 0; i < count; ++i) {
        qv::test::fillFixtureSlot(bench.state);
        const qv::ArchiveOutcome out = bench.archive();
        std::printf("%s %d\n", out.archived ? "done" : "failed", int(out.serial));
        std::fflush(stdout);
    }
    return 0;
}

#endif
