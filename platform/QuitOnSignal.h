#pragma once

namespace qv {

// Ends the event loop cleanly on SIGINT and SIGTERM.
void quitOnSignals();

}  // namespace qv
