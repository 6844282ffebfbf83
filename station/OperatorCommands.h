#pragma once

#include "station/OperatorCommandsView.h"
#include "store/Cells.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qv {

class Clock;
class CupSlotFilling;
class Launcher;
class RecipeStore;
class Store;
struct MachineTables;
struct StationState;

// Work of other concerns that the commands run. Each is skipped while not
// plugged in, except where said.
struct OperatorCommandCalls {
    std::function<void(int16_t)> ptiopop;        // main screen: last-run stamp
    std::function<void(int)> Label11_Click;      // browser: store slot click
    std::function<void(int)> Label19_Click;      // operator panel (16, 18: TO in delete mode)
    std::function<void()> prints1;               // browser: redraw the store list
    std::function<void()> prints1del;            // browser: delete the shown tray's dispensed slots
    std::function<void()> raiseQueuePanel;       // brings QV40 to the front
    // Station sequencer: a dose of station s posted before a stop and not
    // booked yet; without it a station's dosing request rows are asked.
    std::function<bool(int16_t)> hasPostedDose;
    // The stop's close of the station's open water and flush valves.
    std::function<void(int16_t)> stopValves;
    // Station sequencer: stationDoseIssued(s) = 0 at a start.
    std::function<void(int16_t)> clearDoseIssued;
    // Screens of other subsystems by form name: whether one is there, and
    // showing it modeless. Without them every such screen is "not available".
    std::function<bool(const QString&)> screenAvailable;
    std::function<void(const QString&)> showScreen;
    // Sends the machine's idle words (run and station words, valve outputs)
    // over the link with a bounded wait, on the way out of the program.
    std::function<void()> idleMachine;
};

// The buttons of the main screen (Command1, Command2) and the "~ 0" release.
// TO 1 and TO 2 go to the cup slot filling.
class OperatorCommands {
public:
    static constexpr int16_t kMsgMachineStopped = 504;
    static constexpr int16_t kMsgConfirmEnd = 2764;
    static constexpr int16_t kMsgNotAvailable = 2765;
    static constexpr int16_t kMsgStopping = 2766;
    static constexpr int16_t kMsgStationDosing = 2767;
    static constexpr int16_t kMsgNoLink = 2768;
    static constexpr int16_t kMsgEntryNotStarted = 2769;
    static constexpr int16_t kMsgStopWaits = 2770;
    static constexpr int16_t kMsgValveOpen = 2771;

    static const QString kRecipeEntryProgram;

    OperatorCommands(StationState& state, MachineTables& tables, Store& store, RecipeStore& recipes,
                     const Clock& clock, Launcher& launcher, Cells<float, 2>& stationRunStart,
                     OperatorCommandsView& view, CupSlotFilling& filling);

    OperatorCommandCalls calls;

    void Command1_Click(int index);
    void Command2_Click(int index);
    void p9vssss();

    // END: on a running station or a posted dose the operator confirms
    // first, then the machine is left idle. False when the operator kept the
    // program. The close box runs it too, ending nothing itself (the window
    // then closes).
    bool END(bool fromCloseBox = false);
    // END's first half: the confirmation on a busy station and the machine
    // left idle. False when the operator kept the program.
    bool stopMachineForEnd();
    // END on a quit request (SIGINT, SIGTERM): the request is the
    // confirmation, and the idle words go out whether or not a station runs;
    // then the program ends.
    void endOnQuitRequest();

    // Each main loop tick: a stopped station whose posted doses are booked
    // gets its buttons back.
    void tick();
    // Station s stopped and still waiting for its posted doses.
    bool stopping(int s) const { return s >= 1 && s <= 2 && stopping_[s - 1]; }

private:
    void start(int s);
    void stop(int s);
    void importTray();
    void deleteCommand();
    void recipeEntry();
    void clearProblemList();
    void settings();
    void home(int s);
    void stepTurntable(int s);
    void reset();
    void openScreen(const QString& name);
    void homeAndPark();

    bool stationRuns(int s) const;
    bool stationPaused(int s) const;
    // A dose of station s runs or waits in its channels' request rows.
    bool doseActive(int s) const;
    bool postedDose(int s) const;
    bool turntableMayMove(int s);
    bool needLink();
    void releaseButtons(int s);
    float& runCell(int s, int k);
    bool stopMachine(bool quitRequest);
    bool endProgram(bool fromCloseBox, bool quitRequest);
    QString text(int16_t number, const char* fallback);

    StationState& s_;
    MachineTables& t_;
    Store& store_;
    RecipeStore& recipes_;
    const Clock& clock_;
    Launcher& launcher_;
    Cells<float, 2>& runStart_;
    OperatorCommandsView& view_;
    CupSlotFilling& filling_;
    bool stopping_[2] = {false, false};
    QString stopCaption_[2];
};

}  // namespace qv
