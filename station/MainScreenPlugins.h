#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace qv {

// What the program around the main screen plugs in: the screens of the
// other subsystems, the machine's idle words on the way out, and a stand-in
// for the station sequencers that tests use. Each is skipped while not
// plugged in.
struct MainScreenPlugins {
    // Station sequencer, station 1 or 2: the real one runs while this is
    // empty; tests that watch the main loop's order plug a recorder here.
    std::function<void(int16_t)> DDCCWC;
    // Shows the balance check screen QV09A5 modeless; without it the
    // scheduled check is not started.
    std::function<void()> showBalanceCheck;
    // ---- Operator commands ----
    // The registry of screens by form name: whether one is there, and
    // showing it modeless. Unset: every such screen is not available.
    std::function<bool(const QString&)> screenAvailable;
    std::function<void(const QString&)> showScreen;
    // Sends the machine's idle words over the link, bounded, on the way out.
    std::function<void()> idleMachine;
    // Whether the program has been asked to end (a signal): a start-up
    // report closed by it has not been seen. Unset: never.
    std::function<bool()> quitRequested;
};

}  // namespace qv
