#include "station/QV09E.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/AnomalyReporting.h"
#include "station/BottleChecks.h"
#include "station/BottleSupervisor.h"
#include "station/CupSlotFilling.h"
#include "station/OperatorCommands.h"
#include "station/QV40.h"
#include "station/QV09E_CommandsView.h"
#include "station/DosingDialog.h"
#include "station/HiddenController.h"
#include "station/QV09E_PanelsView.h"
#include "station/QV09H.h"
#include "station/QV09E_BottleChecksView.h"
#include "station/JobTable.h"
#include "station/JobTableSave.h"
#include "station/QV09E_JobsView.h"
#include "station/OperatorPanel.h"
#include "station/QV09E_OperatorPanelView.h"
#include "station/QueueOrder.h"
#include "station/StoreBrowser.h"
#include "station/TX3507E.h"
#include "store/SettingsDatabase.h"
#include "store/Store.h"

#include <exception>
#include <memory>
#include <utility>

namespace qv {

const QString QV09E::kProductTitle = QStringLiteral("QV09 Dye Dispensing");

QV09E::QV09E(WindowManager& windows, const MainScreenServices& services)
    : Form(windows, QStringLiteral("QV09E")),
      recipes(services.store.root, services.tables, ingredientLineSolution(services.store.ingredients, services.tables)),
      t_(services.tables),
      store_(services.store),
      clock_(services.clock),
      yielder_(services.yielder),
      launcher_(services.launcher),
      controller_(services.controller) {
    createJobs();
    setUpCommands();
    onLoad([this] { Form_Load(); });
    onActivate([this] { Form_Activate(); });
    onClick([this] { Form_Click(); });
    onUnload([this] { Form_Unload(); });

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
    setSlotArchiving(archiving());

    setUpPanels();

    // Station sequencer: the bottle checks, the anomaly reporting and the
    // handlers of this screen it calls.
    SequencerServices& seq = sequencerServices;
    seq.k2727 = [this](int16_t s, int16_t bottle, int16_t& found) { k2727(s, bottle, found); };
    seq.j100ddd = [this](int16_t bottle, int16_t& result) { j100ddd(bottle, result); };
    seq.twbttwbt = [this](int16_t c) { twbttwbt(c); };
    seq.prererer = [this](int16_t code, int16_t ch, int16_t bottle) { prererer(code, ch, bottle); };
    seq.DSccbt2 = [this](int16_t r, int16_t block, int16_t row) { DSccbt2(r, block, row); };
    seq.Label18_Click = [this](int i) { Label18_Click(i); };
    seq.Command1_Click = [this](int i) { Command1_Click(i); };
    seq.PRINT2 = [this](int16_t& first, int16_t& last) { PRINT2(first, last); };
    seq.print3 = [this](int16_t slot, int16_t line) { print3(slot, line); };
    seq.saveJobTable = [this] { jobTableSave().save(state); };
    seq.saveDoseStarting = [this](int16_t ch, int row, int waterSlot, int16_t bottle, float target) {
        JobTableSave::Dose d{ch, 0, 0, bottle, target, now()};
        if (waterSlot >= 1 && waterSlot <= StationState::kSlots) {
            d.slot = int16_t(waterSlot);
        } else if (row >= 1 && row <= StationState::kRows) {
            d.slot = int16_t((row - 1) / StationState::kLinesPerSlot + 1);
            d.line = int16_t((row - 1) % StationState::kLinesPerSlot + 1);
        } else {
            return;
        }
        jobTableSave().doseStarting(state, d);
    };
    seq.doseBooked = [this](int16_t ch) { jobTableSave().doseBooked(ch); };
    seq.showDoseDialog = [this](int16_t channel) { showDosingDialog(channel); };
    seq.bbbtt180a = [this] { bbbtt180a(); };
    auto heldModes = std::make_shared<std::pair<int16_t, int16_t>>();
    seq.holdBrowserModes = [this, heldModes](bool hold) {
        if (hold) {
            *heldModes = {state.deleteMode, state.clearMode};
            state.deleteMode = 0;
            state.clearMode = 0;
        } else {
            state.deleteMode = heldModes->first;
            state.clearMode = heldModes->second;
        }
    };
    seq.redrawBrowser = [this] { browser_->redrawAtPassStart(); };
    seq.browserDeleteModeOff = [this] { state.deleteMode = 0; };
    seq.queueWaitingAlarm = [this] {
        bool waiting = false;
        for (int i = 1; i <= 120; ++i) waiting = waiting || state.queueRecipeNumbers[i] > 0;
        if (!waiting) return;
        if (state.queuePanelState == 0) Label1_Click(45);
        state.queuePanelFlags[5] = 999;
    };

    makeSupervisor();
}

QV09E::~QV09E() { controller_.watchLinkTrouble({}); }

float QV09E::now() const { return clock_.secondsSinceMidnight(); }

void QV09E::step(const char* what, const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09E:" << what << "failed:" << e.what();
    }
}

QByteArray QV09E::settingText(int16_t fileNo, int16_t recNo) {
    try {
        return fitField(store_.settings.readText(fileNo, recNo), SettingsDatabase::kRecordLength);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09E: settings file" << fileNo << "record" << recNo
                             << "not read, its default applies:" << e.what();
        return QByteArray(SettingsDatabase::kRecordLength, ' ');
    }
}

double QV09E::settingValue(int16_t fileNo, int16_t recNo, int k) { return leadingValue(settingText(fileNo, recNo), k); }

void QV09E::Form_Unload() {
    // The startup window: when it goes, the program ends.
    windows().endProgram();
}

}  // namespace qv
