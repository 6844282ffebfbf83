#pragma once

#include "platform/forms/Form.h"
#include "station/MainScreenPlugins.h"
#include "station/StationSequencer.h"
#include "station/StationState.h"
#include "station/SupervisorView.h"
#include "store/RecipeStore.h"
#include "store/Cells.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class AlarmCountdown;
class AnomalyReporting;
class CupSlotFilling;
class OperatorCommands;
class QV40;
class BottleChecks;
class BottlePanel;
class DosingDialogWindows;
class DosingDialogs;
class PromptBanner;
class QV09H;
class Clock;
class HiddenController;
class JobTableSave;
class BottleSupervisor;
class Launcher;
class MainScreenArchiving;
class MainScreenBottleChecksView;
class MainScreenCaptions;
class MainScreenCommandsView;
class MainScreenJobsView;
class MainScreenLoop;
class MainScreenOperatorPanelView;
class MainScreenPanelsView;
class MainScreenSequencers;
class MainScreenStartup;
class MainScreenSupervisorView;
class OperatorPanel;
class ScreenRegistry;
class SlotArchiving;
class JobTable;
class QueueOrder;
class StoreBrowser;
class Store;
class TX3507E;
class Yielder;
struct MachineTables;

// What the main screen works with: the shared tables, the file accessors,
// the clock, the yield of the main loop, the program launcher and the hidden
// machine controller it loads.
struct MainScreenServices {
    MachineTables& tables;
    Store& store;
    const Clock& clock;
    Yielder& yielder;
    Launcher& launcher;
    HiddenController& controller;
};

// The startup window and the operator's main screen: its controls, the
// handlers the form runtime calls and the routines other work calls, each
// passed on to the class of its concern.
class QV09E final : public Form {
public:
    QV09E(WindowManager& windows, const MainScreenServices& services);
    ~QV09E() override;

    static constexpr int32_t kWindowWidth = 16000;
    static constexpr int32_t kWindowHeight = 11400;
    static constexpr int kMainLoopMs = 10;
    static constexpr int32_t kLinkBannerLeft = 60;
    static const QString kProductTitle;

    // Handlers: start-up, and the main loop (Timer1).
    void Form_Load();
    void Form_Activate();
    void Form_Click();
    void Form_Unload();
    void Timer1_Timer();

    // Sets the window caption and the captions of the caption table in the
    // language the rules choose.
    void pvbvb();
    // Mode 0: end of run, write the last-run stamp; other: start of run,
    // switch fast stirring on after a long pause.
    void ptiopop(int16_t mode);

    // Array handlers.
    void Label1_Click(int index);
    void Label3_Click(int index);
    void Label4_Click(int index);
    void Label7_Click(int index);
    void Label18_Click(int index);
    void Label19_Click(int index);
    void Command1_Click(int index);
    void Command2_Click(int index);
    void Text1_LostFocus(int index);
    void PRINT55(int16_t mode);
    void DDCCWC(int16_t station);
    void dctoBBTT(int16_t unused);

    // Whether the hidden controller opened its port; without it nothing is
    // asked of the machine and the screen says so.
    bool machineLinked() const { return linked_; }

    MainScreenPlugins plugins;

    // Controls, in tab order (the buttons first: the first one takes the
    // focus when the window is activated, and it must not be a bottle box).
    ButtonArray Command2{*this, QStringLiteral("Command2")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    LabelArray Label8{*this, QStringLiteral("Label8")};
    LabelArray Label9{*this, QStringLiteral("Label9")};
    LabelArray Label10{*this, QStringLiteral("Label10")};
    LabelArray Label11{*this, QStringLiteral("Label11")};
    LabelArray Label12{*this, QStringLiteral("Label12")};
    LabelArray Label13{*this, QStringLiteral("Label13")};
    LabelArray Label14{*this, QStringLiteral("Label14")};
    LabelArray Label15{*this, QStringLiteral("Label15")};
    LabelArray Label16{*this, QStringLiteral("Label16")};
    LabelArray Label17{*this, QStringLiteral("Label17")};
    LabelArray Label18{*this, QStringLiteral("Label18")};
    LabelArray Label19{*this, QStringLiteral("Label19")};
    LabelArray Label20{*this, QStringLiteral("Label20")};
    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    // Tells the operator that no PLC port opened or that the PLC does not answer.
    LabelArray LinkBanner{*this, QStringLiteral("LinkBanner")};
    // Station sequencer: a notice per station (1, 2) the operator must see.
    LabelArray SequencerNotice{*this, QStringLiteral("SequencerNotice")};

    FormTimer Timer1{*this, QStringLiteral("Timer1")};
    FormTimer Timer2{*this, QStringLiteral("Timer2")};
    FormTimer Timer3{*this, QStringLiteral("Timer3")};
    FormTimer Timer5{*this, QStringLiteral("Timer5")};

    // Form values set by start-up.
    int16_t activationDone = 0;
    float mainLoopResumeTime = 0;
    float startTime = 0;
    int16_t balanceCheckDays = 0;
    int32_t screenTopOffset = 0;
    int16_t screenLanguage = 0;
    int16_t pendingLanguage = 0;

    // Values of the main loop.
    QString lastMinuteStamp;
    float bottleDatePollTime = 0;
    float recipeEntryPollTime = 0;
    int16_t supervisorStarted = 0;
    int16_t editedChannelBox = 0;
    Cells<float, 2> stationRunStart;       // cells 1..2

    // The arrays the station's work shares.
    StationState state;

    // ---- Bottle checks and anomaly reporting -----------------------------
    // The problem list and the weigh-in of the heads' bottles, the anomaly
    // banners and the anomaly log record.
    void k2727(int16_t s, int16_t bottle, int16_t& found);
    void k100d100(int16_t c, int16_t bottle);
    void j100ddd(int16_t bottle, int16_t& result);
    void twbttwbt(int16_t c);
    void prererer(int16_t code, int16_t channel, int16_t bottle);
    void DSccbt2(int16_t requestRow, int16_t stationBlock, int16_t jobRow);
    BottleChecks& bottleChecks() { return *bottleChecks_; }
    AnomalyReporting& anomalyReporting() { return *anomalyReporting_; }
    // Says that the problem list had no room for a bottle; a click hides it.
    LabelArray ProblemListBanner{*this, QStringLiteral("ProblemListBanner")};
    static constexpr int32_t kProblemListBannerLeft = 1680;
    static constexpr int32_t kHiddenLeft = -20000;

    // ---- Archiving of finished slots ----
    // PUTBB32 for the job-table refresh; the job table's save, which the
    // sequencer calls after each booked dose; the start-up check of the
    // history files, run at the end of the load.
    SlotArchiving& archiving();
    JobTableSave& jobTableSave();
    void checkArchivesAtStartup();

    // ---- Job table, queue order and recipe-store browser -----------------
    // The recipe stores, with the browser's rack and tray.
    RecipeStore recipes;
    JobTable& jobTable() { return *jobs_; }
    QueueOrder& queueOrder() { return *queue_; }
    StoreBrowser& storeBrowser() { return *browser_; }
    // Where the job table's refresh hands finished slots.
    void setSlotArchiving(SlotArchiving& archiving);
    void gggccc(int16_t slot, int16_t unused = 0);
    void PRINT2(int16_t& first, int16_t& last);
    void print3(int16_t slot, int16_t unused = 0);
    void pp32timer();
    void prints1();
    void PRINTM(int16_t mode, int16_t unused = 0);
    void prints1del();
    void Label5_Click(int index);
    void Label11_Click(int index);
    void Label13_Click(int index);
    void Label20_Click(int index);

    // ---- Status and operator panel ----------------------------------------
    // The status labels that are switches and the bottle boxes' editing
    // rules. Side screens open by name
    // through the registry given here.
    void useScreens(ScreenRegistry& screens);
    OperatorPanel& operatorPanel() { return *operatorPanel_; }
    void Label2_Click(int index);
    void Label6_Click(int index);
    void Label8_Click(int index);
    void Label9_Click(int index);
    void Text1_GotFocus(int index);
    void Text1_KeyDown(int index, int& keyCode);
    void Text1_KeyPress(int index, int& key);

    // ---- Operator commands, cup slot filling and the queue panel ----------
    OperatorCommands& operatorCommands() { return *commands_; }
    CupSlotFilling& cupSlotFilling() { return *filling_; }
    QV40& queuePanel() { return *queuePanel_; }
    void auto1(int16_t index);
    void p9vssss();
    // The close box: the clean-up of END; false keeps the program running.
    bool queryClose();
    // A quit request (SIGINT, SIGTERM): END's safe stop without asking, and
    // the program ends whatever windows are open.
    void endOnQuitRequest();
    // Opens the queue panel beside the main screen (state 1), as the
    // operator panel's queue button does; raiseQueuePanel brings an open one
    // to the front.
    void showQueuePanel();
    void raiseQueuePanel();

    // ---- Dosing dialogs, prompt timers and bottle panel ------------------
    // The dosing progress windows. A station shows
    // channel c's with showDosingDialog(c): a cancel there marks the dose in
    // channelDoseCancelled and blocks and lists the head's bottle.
    DosingDialogs& dosingDialogs();
    void showDosingDialog(int16_t channel);
    void doseCancelled(int16_t channel);
    // Problem-list countdown and prompt banner.
    void Timer2_Timer();
    void Timer3_Timer();
    // Channel content labels and the bottle list.
    void bbbtt180a();
    void bbtprint(int16_t bottle, float& demand);
    void ddmmq3(int16_t bottle, int16_t& colour);
    void printbbs(int16_t view);
    BottlePanel& bottlePanel() { return *bottlePanel_; }
    // The anomaly log viewer, shown modeless (from the status panel's labels
    // and from the test panel).
    void showAnomalyViewer();
    QV09H& anomalyViewer() { return *anomalyViewer_; }
    // The recipe status pop-up, shown modeless with the recipe the browser
    // posted in statusRecipeNumber.
    void showRecipeStatus();

    // ---- Station sequencer -----------------------------------------------
    // What the sequencers call of other station work; empty entries do nothing.
    SequencerServices sequencerServices;
    StationSequencer& sequencer(int station);

    // ---- Bottle supervisor ----------------------------------------------
    // What the supervisor calls in the bottle checks, the operator panel,
    // anomaly reporting and the station sequencer; plugged in as they come.
    SupervisorCalls supervisorCalls;
    BottleSupervisor& supervisor() { return *supervisor_; }
    void Timer5_Timer();
    void swap99();

protected:
    void design() override;

private:
    // Builds the bottle supervisor on this screen's view.
    void makeSupervisor();

    MachineTables& t_;
    Store& store_;
    const Clock& clock_;
    Yielder& yielder_;
    Launcher& launcher_;
    HiddenController& controller_;
    bool linked_ = false;

    // ---- Bottle checks and anomaly reporting -----------------------------
    void setUpBottleChecks();
    std::unique_ptr<MainScreenBottleChecksView> bottleChecksView_;
    std::unique_ptr<BottleChecks> bottleChecks_;
    std::unique_ptr<AnomalyReporting> anomalyReporting_;

    // ---- Archiving of finished slots ----
    std::unique_ptr<MainScreenArchiving> archiving_;

    // ---- Operator commands, cup slot filling and the queue panel ----------
    void setUpCommands();
    std::unique_ptr<MainScreenCommandsView> commandsView_;
    std::unique_ptr<CupSlotFilling> filling_;
    std::unique_ptr<OperatorCommands> commands_;
    std::unique_ptr<QV40> queuePanel_;

    // ---- Job table, queue order and recipe-store browser -----------------
    void createJobs();
    std::unique_ptr<MainScreenJobsView> jobsView_;
    std::unique_ptr<QueueOrder> queue_;
    std::unique_ptr<JobTable> jobs_;
    std::unique_ptr<StoreBrowser> browser_;

    // ---- Status and operator panel ----------------------------------------
    void setUpOperatorPanel();
    std::unique_ptr<MainScreenOperatorPanelView> operatorPanelView_;
    std::unique_ptr<OperatorPanel> operatorPanel_;

    // ---- Dosing dialogs, prompt timers and bottle panel ------------------
    void setUpPanels();
    std::unique_ptr<MainScreenPanelsView> panelsView_;
    std::unique_ptr<DosingDialogWindows> dosingDialogs_;
    std::unique_ptr<BottlePanel> bottlePanel_;
    std::unique_ptr<AlarmCountdown> alarmCountdown_;
    std::unique_ptr<PromptBanner> promptBanner_;
    std::unique_ptr<QV09H> anomalyViewer_;
    std::unique_ptr<TX3507E> recipeStatus_;

    // ---- Station sequencer and bottle supervisor ----
    std::unique_ptr<MainScreenSequencers> sequencers_;
    std::unique_ptr<MainScreenSupervisorView> supervisorView_;
    std::unique_ptr<BottleSupervisor> supervisor_;

    // ---- Captions, start-up and the main loop ----
    std::unique_ptr<MainScreenCaptions> captions_;
    std::unique_ptr<MainScreenStartup> startup_;
    std::unique_ptr<MainScreenLoop> loop_;
};

}  // namespace qv
