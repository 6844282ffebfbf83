// The child of the quit test: the operator program itself, which once its
// main screen is up fills station 1 from the first tray and station 2 from the second and starts them,
// as an operator would with TO 1, TO 2, the supervisor's pause and the two
// start buttons, and opens the history browser and the label screen beside
// it; it says "started" or "not started" on stdout and then runs until it
// is ended. Built only as its own program.
#ifdef QV09_QUIT_CHILD

#include "app/Program.h"
#include "station/QV09E.h"
#include "station/StationState.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    qv::ProgramSetup setup;
    setup.dataDir = QV09_DATA_DIR;
    setup.shown = [](qv::QV09E& e) {
        // After the first activation, which homes the turntables and reads the settings.
        QTimer::singleShot(500, [&e] {
            e.Command1_Click(8);
            e.Label7_Click(1);  // station 2 from the second tray
            e.Command1_Click(9);
            e.Label1_Click(39);
            e.Command1_Click(1);
            e.Command1_Click(4);
            e.Command2_Click(5);
            e.Command2_Click(9);
            auto runs = [&e](int s) { return e.state.stationRunState[(s - 1) * qv::StationState::kRunBlockLength + 1] == 1; };
            std::printf("%s\n", runs(1) && runs(2) ? "started" : "not started");
            std::fflush(stdout);
        });
    };
    return qv::runProgram(argc, argv, setup);
}

#endif
