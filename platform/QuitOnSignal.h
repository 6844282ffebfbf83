#pragma once

namespace qv {

// Ends the event loop cleanly on SIGINT and SIGTERM. The request is noted at
// once, in the signal handler, so that waits which do not return to the
// event loop can give way to it (quitRequested).
void quitOnSignals();

// Asks the program to end: notes the request and ends the event loop.
void requestQuit();

// Whether the program has been asked to end, by a signal or requestQuit.
// Safe from any thread.
bool quitRequested();

}  // namespace qv
