#pragma once

#include <functional>

namespace qv {

// Ends the program on SIGINT and SIGTERM. The request is noted at once, in
// the signal handler, so that waits which do not return to the event loop
// can give way to it (quitRequested); the quit handler then runs from the
// event loop. Call it before the first window, so that a signal during the
// start-up dialogs is served the same way.
void quitOnSignals();

// What a signal runs once it reaches the event loop: the program's safe stop,
// which ends with requestQuit. Without one, every event loop ends at once.
// An empty function removes it.
void setQuitHandler(std::function<void()> handler);

// Asks the program to end: notes the request and ends every event loop,
// the nested ones of open dialogs included, whatever windows are open.
void requestQuit();

// Whether the program has been asked to end, by a signal or requestQuit.
// Safe from any thread.
bool quitRequested();

}  // namespace qv
