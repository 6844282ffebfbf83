// The main screen: its construction, which makes the station work's classes
// on the screen's controls and connects them to each other and to the
// screen's handlers.
#include "station/QV09E.h"

#include "station/AlarmCountdown.h"
#include "station/AnomalyReporting.h"
#include "station/BottleChecks.h"
#include "station/BottlePanel.h"
#include "station/BottleSupervisor.h"
#include "station/CupSlotFilling.h"
#include "station/DosingDialog.h"
#include "station/HiddenController.h"
#include "station/JobTable.h"
#include "station/MainScreenArchiving.h"
#include "station/MainScreenBottleChecksView.h"
#include "station/MainScreenCaptions.h"
#include "station/MainScreenCommandsView.h"
#include "station/MainScreenJobsView.h"
#include "station/MainScreenLoop.h"
#include "station/MainScreenOperatorPanelView.h"
#include "station/MainScreenPanelsView.h"
#include "station/MainScreenSequencers.h"
#include "station/MainScreenStartup.h"
#include "station/MainScreenSupervisorView.h"
#include "station/OperatorCommands.h"
#include "station/OperatorPanel.h"
#include "station/PromptBanner.h"
#include "station/QV09H.h"
#include "station/QV40.h"
#include "station/QueueOrder.h"
#include "station/StoreBrowser.h"
#include "station/TX3507E.h"
#include "store/Store.h"

#include <memory>

namespace qv {

// A QString cannot be constexpr here as the window sizes are, so the class only declares the title
// and this is its one definition.
const QString QV09E::kProductTitle = QStringLiteral("QV09 Dye Dispensing");

// The recipe stores are built from services and not from t_ and store_: members are initialised in
// the order of their declaration, and recipes is declared before those two references, which are
// still unbound at that point. The body then builds the helper classes in order of dependence,
// since many constructors take an earlier helper by dereferencing its pointer.
QV09E::QV09E(WindowManager& windows, const MainScreenServices& services)
    : Form(windows, QStringLiteral("QV09E")),
      recipes(services.store.root, services.tables, ingredientLineSolution(services.store.ingredients, services.tables),
              ingredientLineSolutionScope(services.store.ingredients, services.tables)),
      t_(services.tables),
      store_(services.store),
      clock_(services.clock),
      yielder_(services.yielder),
      launcher_(services.launcher),
      controller_(services.controller) {
    // Must come before setUpCommands, which writes into the browser's calls and so needs browser_
    // to exist.
    createJobs();
    setUpCommands();
    onLoad([this] { Form_Load(); });
    onActivate([this] { Form_Activate(); });
    onClick([this] { Form_Click(); });
    onUnload([this] { Form_Unload(); });

    // A control array has one handler for all its elements; the index passed on tells which
    // element was clicked.
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label3.onClick([this](int i) { Label3_Click(i); });
    Label4.onClick([this](int i) { Label4_Click(i); });
    Label7.onClick([this](int i) { Label7_Click(i); });
    Label18.onClick([this](int i) { Label18_Click(i); });
    Label19.onClick([this](int i) { Label19_Click(i); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Command2.onClick([this](int i) { Command2_Click(i); });
    Text1.onLostFocus([this](int i) { Text1_LostFocus(i); });

    Timer1.onTimer([this] { Timer1_Timer(); });
    Timer2.onTimer([this] { Timer2_Timer(); });
    Timer3.onTimer([this] { Timer3_Timer(); });
    Timer5.onTimer([this] { Timer5_Timer(); });

    setUpBottleChecks();
    setUpOperatorPanel();
    // Finished slots go to archiving from the job table's refresh.
    archiving_ = std::make_unique<MainScreenArchiving>(*this, t_, store_, clock_);
    setSlotArchiving(archiving());

    setUpPanels();
    sequencers_ = std::make_unique<MainScreenSequencers>(*this, t_, store_, clock_);
    makeSupervisor();

    // The captions are made before start-up and the loop, as both constructors are handed
    // *captions_; the loop also needs *sequencers_, made above.
    captions_ = std::make_unique<MainScreenCaptions>(*this, store_, controller_, linked_);
    startup_ = std::make_unique<MainScreenStartup>(*this, t_, store_, clock_, launcher_, controller_, *captions_, linked_);
    loop_ = std::make_unique<MainScreenLoop>(*this, t_, store_, clock_, yielder_, *captions_, *sequencers_, linked_);
}

// The controller is only referenced, not owned, so its link-trouble callback is replaced by an
// empty one before the members go. The helpers are then destroyed in reverse order of declaration,
// which lets each view outlive the classes built on it.
QV09E::~QV09E() { controller_.watchLinkTrouble({}); }

void QV09E::Form_Unload() {
    // The startup window: when it goes, the program ends.
    windows().endProgram();
}

// Builds a chain in which each object is given the ones before it: the view, the queue order on
// the view, the job table on both, and the browser on all three. Changing the order would
// dereference an empty pointer.
void QV09E::createJobs() {
    jobsView_ = std::make_unique<MainScreenJobsView>(*this);
    queue_ = std::make_unique<QueueOrder>(state, *jobsView_);
    jobs_ = std::make_unique<JobTable>(state, t_, recipes, store_.ingredients, store_.messages, clock_, *jobsView_, *queue_);
    browser_ = std::make_unique<StoreBrowser>(state, recipes, store_.dailyEvents, store_.messages, clock_, *jobsView_,
                                              *jobs_, *queue_);
    // The browser reaches the screen's click routines through these entries, so a click it makes
    // itself takes the same path as one by the operator.
    browser_->calls.Label18_Click = [this](int i) { Label18_Click(i); };
    browser_->calls.Label1_Click = [this](int i) { Label1_Click(i); };
    browser_->calls.TX3507E = [this] { showRecipeStatus(); };

    Label5.onClick([this](int i) { Label5_Click(i); });
    Label11.onClick([this](int i) { Label11_Click(i); });
    // Label12 shares the handler of Label11, so a click on Label12(5) runs Label11_Click(5).
    // Label14 and Label15 share that of Label13 in the same way, so the index alone does not tell
    // which array was hit.
    Label12.onClick([this](int i) { Label11_Click(i); });
    Label13.onClick([this](int i) { Label13_Click(i); });
    Label14.onClick([this](int i) { Label13_Click(i); });
    Label15.onClick([this](int i) { Label13_Click(i); });
    Label20.onClick([this](int i) { Label20_Click(i); });
}

// Connects slot filling, operator commands and the queue panel to the rest of the screen. Several
// entries set here use objects that are made later in the constructor; that works because a lambda
// looks up the member when it is called, not when it is assigned.
void QV09E::setUpCommands() {
    commandsView_ = std::make_unique<MainScreenCommandsView>(*this);
    filling_ = std::make_unique<CupSlotFilling>(state, recipes, store_.messages, clock_, *commandsView_);
    // A reference, not a copy: the assignments below must land in the filling object's own calls.
    CupSlotCalls& f = filling_->calls;
    f.Label11_Click = [this](int i) { Label11_Click(i); };
    f.Label5_Click = [this](int i) { Label5_Click(i); };
    f.gggccc = [this](int16_t slot) { gggccc(slot); };
    // Both bounds are passed by reference, so a change PRINT2 makes to them reaches the caller.
    f.PRINT2 = [this](int16_t& first, int16_t& last) { PRINT2(first, last); };
    f.fillSlot = [this](int slot, int16_t record, float time) { queueOrder().fill(int16_t(slot), record, time); };
    f.Label1_Click = [this](int i) { Label1_Click(i); };
    f.Label18_Click = [this](int i) { Label18_Click(i); };
    f.raiseQueuePanel = [this] { raiseQueuePanel(); };
    // The browser's cup click keeps to the same rules as TO.
    storeBrowser().calls.slotTakesRecipe = [this](int slot) { return filling_->slotTakesRecipe(slot); };
    storeBrowser().calls.mayEmptySlot = [this](int slot) { return filling_->mayEmptySlot(slot); };

    // Made after filling_, which it is given by dereference along with the view.
    commands_ = std::make_unique<OperatorCommands>(state, t_, store_, recipes, clock_, launcher_, stationRunStart,
                                                   *commandsView_, *filling_);
    OperatorCommandCalls& c = commands_->calls;
    c.ptiopop = [this](int16_t mode) { ptiopop(mode); };
    c.Label11_Click = [this](int i) { Label11_Click(i); };
    c.Label19_Click = [this](int i) { Label19_Click(i); };
    c.prints1 = [this] { prints1(); };
    c.prints1del = [this] { prints1del(); };
    c.raiseQueuePanel = [this] { raiseQueuePanel(); };
    // sequencers_ is still empty here and is filled near the end of the constructor, so this entry
    // and stopValves must not be called while the screen is being built.
    c.hasPostedDose = [this](int16_t s) { return sequencers_->hasPostedDose(s); };
    c.stopValves = [this](int16_t s) { sequencers_->stopValves(s); };
    c.clearDoseIssued = [this](int16_t s) { state.stationDoseIssued[s] = 0; };
    // Without a plugin for it, a screen counts as not available; the two entries below likewise do
    // nothing when their plugin is empty, as calling an empty std::function would throw.
    c.screenAvailable = [this](const QString& name) { return plugins.screenAvailable && plugins.screenAvailable(name); };
    c.showScreen = [this](const QString& name) {
        if (plugins.showScreen) plugins.showScreen(name);
    };
    c.idleMachine = [this] {
        if (plugins.idleMachine) plugins.idleMachine();
    };

    queuePanel_ = std::make_unique<QV40>(windows(), state, t_, recipes, store_.messages, clock_, *this);
    storeBrowser().calls.raiseQueuePanel = [this] { raiseQueuePanel(); };
    // The answer goes back to the form: false from queryClose keeps the window and the program
    // running.
    onQueryClose([this] { return queryClose(); });
}

// The view comes first because the bottle checks and the anomaly reporting both work on this same
// one.
void QV09E::setUpBottleChecks() {
    bottleChecksView_ = std::make_unique<MainScreenBottleChecksView>(*this);
    bottleChecks_ = std::make_unique<BottleChecks>(state, t_, store_, clock_, *bottleChecksView_);
    anomalyReporting_ = std::make_unique<AnomalyReporting>(state, t_, store_, *bottleChecksView_);
    ProblemListBanner.onClick([this](int) { bottleChecks_->hideProblemListNotice(); });
}

void QV09E::setUpOperatorPanel() {
    operatorPanelView_ = std::make_unique<MainScreenOperatorPanelView>(*this);
    operatorPanel_ = std::make_unique<OperatorPanel>(
        state, t_, store_.messages, OperatorPanelValues{pendingLanguage, screenLanguage, supervisorStarted, editedChannelBox},
        *operatorPanelView_);
    // The panel triggers other station work through these entries, most of which lead back to the
    // screen's own routines, so it needs no knowledge of the classes behind them.
    OperatorPanelCalls& c = operatorPanel_->calls;
    c.prints1 = [this] { prints1(); };
    c.PRINT55 = [this](int16_t mode) { PRINT55(mode); };
    c.Command1_Click = [this](int i) { Command1_Click(i); };
    c.Command2_Click = [this](int i) { Command2_Click(i); };
    c.pvbvb = [this] { pvbvb(); };
    c.prererer = [this](int16_t code, int16_t ch, int16_t bottle) { prererer(code, ch, bottle); };
    c.printbbs = [this](int16_t view) { printbbs(view); };
    // Asks the operator commands made in setUpCommands, so the panel uses their stop routine and
    // has none of its own here.
    c.stopMachineForEnd = [this] { return operatorCommands().stopMachineForEnd(); };

    // Label2, Label10 and Label16 act as one switch per index: a click on element 3 of any of them
    // runs Label2_Click(3).
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label10.onClick([this](int i) { Label2_Click(i); });
    Label16.onClick([this](int i) { Label2_Click(i); });
    Label6.onClick([this](int i) { Label6_Click(i); });
    Label8.onClick([this](int i) { Label8_Click(i); });
    Label9.onClick([this](int i) { Label9_Click(i); });
    Text1.onGotFocus([this](int i) { Text1_GotFocus(i); });
    // The key code is taken by reference so that the handler can change it for the form runtime;
    // the last argument is dropped. The key press below is passed on in the same way.
    Text1.onKeyDown([this](int i, int& keyCode, int) { Text1_KeyDown(i, keyCode); });
    Text1.onKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
}

// One panels view serves the bottle panel, the alarm countdown and the prompt banner, so it has to
// exist before them. The dosing dialogs and the anomaly viewer are given the window manager
// instead.
void QV09E::setUpPanels() {
    panelsView_ = std::make_unique<MainScreenPanelsView>(*this, t_);
    dosingDialogs_ = std::make_unique<DosingDialogWindows>(windows(), t_, store_.settings, store_.messages, clock_);
    bottlePanel_ = std::make_unique<BottlePanel>(state, t_, store_, clock_, *panelsView_);
    alarmCountdown_ = std::make_unique<AlarmCountdown>(state, t_, clock_, *panelsView_);
    promptBanner_ = std::make_unique<PromptBanner>(t_, store_.messages, clock_, yielder_, *panelsView_);
    anomalyViewer_ = std::make_unique<QV09H>(windows(), store_.anomalies, store_.root, clock_, yielder_, t_.recordText);
}

// Makes the supervisor and fills the table of calls through which it reaches the bottle checks,
// anomaly reporting and the text boxes.
void QV09E::makeSupervisor() {
    supervisorView_ = std::make_unique<MainScreenSupervisorView>(*this, store_);
    supervisor_ = std::make_unique<BottleSupervisor>(state, t_, store_.settings, clock_, *supervisorView_,
                                                     supervisorCalls);
    supervisorCalls.Text1_LostFocus = [this](int16_t box) { Text1_LostFocus(box); };
    // found is a reference all the way through, as k2727 returns its result in it.
    supervisorCalls.k2727 = [this](int16_t s, int16_t bottle, int16_t& found) { k2727(s, bottle, found); };
    supervisorCalls.k100d100 = [this](int16_t c, int16_t bottle) { k100d100(c, bottle); };
    supervisorCalls.twbttwbt = [this](int16_t c) { twbttwbt(c); };
    supervisorCalls.prererer = [this](int16_t code, int16_t c, int16_t bottle) { prererer(code, c, bottle); };
    supervisorCalls.channelInUse = [this](int16_t ch) { return supervisorView_->channelInUse(ch); };
    // This entry runs the other way: it lets the station sequencers call swap99 on the screen.
    sequencerServices.swap99 = [this] { swap99(); };
}

// The recipe status pop-up is made when the browser first asks for it.
void QV09E::showRecipeStatus() {
    if (!recipeStatus_) {
        // The last service is a function, so the store is looked up at each call and follows later
        // changes of activeStore: 1 gives 1, and any other value, such as 0 or 3, gives 2.
        recipeStatus_ = std::make_unique<TX3507E>(
            windows(), RecipeStatusServices{t_, recipes, store_.ingredients, store_.settings, store_.messages, clock_,
                                            yielder_, state.statusRecipeNumber,
                                            [this] { return int16_t(state.activeStore == 1 ? 1 : 2); }});
    }
    // Runs on every request, so later ones show the window already made.
    recipeStatus_->show();
}

}  // namespace qv
