/*
 * Passes the compile-time data directory and version to runProgram and returns its exit code.
 */
#include "app/Program.h"

#ifndef QV09_DATA_DIR
#define QV09_DATA_DIR ""
#endif
#ifndef QV09_VERSION
#define QV09_VERSION "0"
#endif

int main(int argc, char** argv) {
    qv::ProgramSetup setup;
    setup.dataDir = QV09_DATA_DIR;
    setup.version = QV09_VERSION;
    return qv::runProgram(argc, argv, setup);
}
