// The main screen's side of the station sequencers.
#include "station/MainScreenSequencers.h"

#include "platform/Clock.h"
#include "station/JobTableSave.h"
#include "station/MainScreenStep.h"
#include "station/QV09E.h"
#include "station/StoreBrowser.h"
#include "store/SequenceCells.h"

namespace qv {

// Gives the station sequencers access to the screen's controls without their knowing the screen
// class. One instance serves both stations.
class MainScreenSequencers::View final : public SequencerView {
public:
    // The edited box is held by reference, so the sequencers see the box being edited now and not
    // the one at construction.
    View(QV09E& e, const int16_t& editedBox) : e_(e), editedBox_(editedBox) {}

    void setCaption(Labels array, int index, const QString& caption) override {
        if (Label* l = label(array, index)) l->setCaption(caption);
    }
    void setBackColor(Labels array, int index, int colour) override {
        if (Label* l = label(array, index)) l->setBackColor(colour);
    }
    void setForeColor(Labels array, int index, int colour) override {
        if (Label* l = label(array, index)) l->setForeColor(colour);
    }
    void setButtonEnabled(int array, int index, bool enabled) override {
        // Array 2 means Command2; any other number means Command1.
        ButtonArray& a = array == 2 ? e_.Command2 : e_.Command1;
        if (Control* c = a.find(index)) c->setEnabled(enabled);
    }
    QString boxText(int index) const override {
        Control* c = e_.Text1.find(index);
        // The cast is unchecked and relies on Text1 holding nothing but text boxes.
        return c ? static_cast<TextBox*>(c)->text() : QString();
    }
    int16_t editedChannelBox() const override { return editedBox_; }
    void notice(int station, const QString& text) override {
        Control* c = e_.SequencerNotice.find(station);
        if (!c) return;
        auto* l = static_cast<Label*>(c);
        l->setCaption(text);
        // An empty text parks the notice far off the left edge; any other text puts it at the
        // banner position and lifts it above the other controls.
        l->setLeft(text.isEmpty() ? -20000 : QV09E::kLinkBannerLeft);
        if (!text.isEmpty()) l->raise();
    }

private:
    // A control the design lacks is left out, not crashed on.
    Label* label(Labels array, int index) const {
        // Stays null for a value outside the enumerators, which then gives no label instead of a
        // wrong one.
        LabelArray* a = nullptr;
        switch (array) {
        case Labels::Label1: a = &e_.Label1; break;
        case Labels::Label4: a = &e_.Label4; break;
        case Labels::Label5: a = &e_.Label5; break;
        case Labels::Label9: a = &e_.Label9; break;
        case Labels::Label18: a = &e_.Label18; break;
        case Labels::Label19: a = &e_.Label19; break;
        }
        Control* c = a ? a->find(index) : nullptr;
        return c ? static_cast<Label*>(c) : nullptr;
    }

    QV09E& e_;
    const int16_t& editedBox_;
};

MainScreenSequencers::MainScreenSequencers(QV09E& screen, MachineTables& tables, Store& store, const Clock& clock)
    : e_(screen), t_(tables), store_(store), clock_(clock) {
    // The services are plugged in at once, but the sequencers are built on first use. The
    // callbacks keep this object and the screen, so neither may go away while they can still be
    // called.
    plugServices(e_.sequencerServices);
}

// Defined here, where View is a complete type.
MainScreenSequencers::~MainScreenSequencers() = default;

StationSequencer& MainScreenSequencers::sequencer(int station) {
    // Station 2 takes the second place and any other number the first; the sequencer is then given
    // i + 1, so its own number is 1 or 2.
    const int i = station == 2 ? 1 : 0;
    if (!sequencers_[i]) {
        // Made before the first sequencer, which receives it by reference, and shared with the
        // second.
        if (!view_) view_ = std::make_unique<View>(e_, e_.editedChannelBox);
        sequencers_[i] = std::make_unique<StationSequencer>(int16_t(i + 1), e_.state, t_, store_, clock_,
                                                            e_.stationRunStart, *view_, e_.sequencerServices);
    }
    return *sequencers_[i];
}

void MainScreenSequencers::DDCCWC(int16_t station) {
    // A plugged-in recorder replaces the real sequencer entirely, so no sequencer is built on this
    // path.
    if (e_.plugins.DDCCWC) return e_.plugins.DDCCWC(station);
    mainScreenStep("station sequencer", [&] { sequencer(station).DDCCWC(); });
}

// The main loop calls this on every tick for a station that is not running, so it must do nothing
// harmful when there is no dose left. The valves are settled first, and then a posted dose is
// booked if there is one.
void MainScreenSequencers::bookStoppedDose(int station) {
    if (e_.plugins.DDCCWC) return;
    mainScreenStep("booking of a stopped station's dose", [&] {
        StationSequencer& s = sequencer(station);
        s.settleStoppedValves();
        if (s.hasPostedDose()) s.bookPostedDose();
    });
}

bool MainScreenSequencers::hasPostedDose(int16_t station) {
    // Puts the question to the sequencer's stopPending, and builds the sequencer if it does not
    // exist yet. With a recorder plugged in the answer is false.
    return !e_.plugins.DDCCWC && sequencer(station).stopPending();
}

void MainScreenSequencers::stopValves(int16_t station) {
    // Not wrapped in a main screen step as the calls above are, so an exception reaches the
    // caller.
    if (!e_.plugins.DDCCWC) sequencer(station).stopValves();
}

// The bottle checks, the anomaly reporting and the handlers of the screen
// the sequencers call.
void MainScreenSequencers::plugServices(SequencerServices& seq) {
    // Both names are references, so the callbacks below capture the screen and its state
    // themselves and stay valid after this method returns.
    QV09E& e = e_;
    StationState& state = e_.state;
    seq.k2727 = [&e](int16_t s, int16_t bottle, int16_t& found) { e.k2727(s, bottle, found); };
    seq.j100ddd = [&e](int16_t bottle, int16_t& result) { e.j100ddd(bottle, result); };
    seq.twbttwbt = [&e](int16_t c) { e.twbttwbt(c); };
    seq.prererer = [&e](int16_t code, int16_t ch, int16_t bottle) { e.prererer(code, ch, bottle); };
    seq.DSccbt2 = [&e](int16_t r, int16_t block, int16_t row) { e.DSccbt2(r, block, row); };
    seq.Label18_Click = [&e](int i) { e.Label18_Click(i); };
    seq.Command1_Click = [&e](int i) { e.Command1_Click(i); };
    seq.PRINT2 = [&e](int16_t& first, int16_t& last) { e.PRINT2(first, last); };
    seq.print3 = [&e](int16_t slot, int16_t line) { e.print3(slot, line); };
    seq.saveJobTable = [&e] { e.jobTableSave().save(e.state); };
    seq.saveDoseStarting = [this](int16_t ch, int row, int waterSlot, int16_t bottle, float target) {
        JobTableSave::Dose d{ch, 0, 0, bottle, target, clock_.secondsSinceMidnight()};
        // The water slot is tested first, so it decides even when a row is given as well.
        if (waterSlot >= 1 && waterSlot <= StationState::kSlots) {
            d.slot = int16_t(waterSlot);
        } else if (row >= 1 && row <= StationState::kRows) {
            d.slot = int16_t((row - 1) / StationState::kLinesPerSlot + 1);
            d.line = int16_t((row - 1) % StationState::kLinesPerSlot + 1);
        } else {
            // With neither a valid water slot nor a valid row there is no place to record, and
            // nothing is saved.
            return;
        }
        e_.jobTableSave().doseStarting(e_.state, d);
    };
    seq.doseBooked = [&e](int16_t ch) { e.jobTableSave().doseBooked(ch); };
    seq.showDoseDialog = [&e](int16_t channel) { e.showDosingDialog(channel); };
    seq.bbbtt180a = [&e] { e.bbbtt180a(); };
    // Hold and release must come in pairs: a second hold before the release would store the zeros
    // set by the first, and the operator's modes would be lost.
    seq.holdBrowserModes = [this, &state](bool hold) {
        if (hold) {
            heldDeleteMode_ = state.deleteMode;
            heldClearMode_ = state.clearMode;
            state.deleteMode = 0;
            state.clearMode = 0;
        } else {
            state.deleteMode = heldDeleteMode_;
            state.clearMode = heldClearMode_;
        }
    };
    seq.redrawBrowser = [&e] { e.storeBrowser().redrawAtPassStart(); };
    seq.browserDeleteModeOff = [&state] { state.deleteMode = 0; };
    seq.queueWaitingAlarm = [&e, &state] {
        bool waiting = false;
        // The queue's entries run from 1 to 120, and one recipe number above zero is enough.
        for (int i = 1; i <= 120; ++i) waiting = waiting || state.queueRecipeNumbers[i] > 0;
        if (!waiting) return;
        // Opens the panel through its own click handler, and only when its state is 0, since a
        // click on an open panel is not wanted here.
        if (state.queuePanelState == 0) e.Label1_Click(45);
        // Set after the click, so the mark stands whatever the handler did to the flags.
        state.queuePanelFlags[queuePanel::kAttention] = 999;
    };
}

}  // namespace qv
