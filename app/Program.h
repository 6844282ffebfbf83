#pragma once

#include <functional>

namespace qv {

class QV09E;

// The operator program: options, data root, the real or simulated link, the
// machine controller and the startup screen, then the event loop until the
// program is ended (END, the close box, SIGINT or SIGTERM).
struct ProgramSetup {
    const char* dataDir = "";  // installation data: message sources
    const char* version = "0";
    // Runs once the main screen is shown, before the event loop; the program
    // itself sets none (a test program drives the screen from here).
    std::function<void(QV09E&)> shown;
};

int runProgram(int argc, char** argv, const ProgramSetup& setup);

}  // namespace qv
