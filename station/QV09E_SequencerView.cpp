// The main screen's side of the station sequencers: the controls they see,
// their construction and the calls of the main loop.
#include "station/QV09E.h"

#include "platform/Logging.h"

namespace qv {

namespace {

// Lets the station sequencers work on the main screen's controls and gives the screen its calls
// into them. The view turns an array name and index into a control and skips one that is missing.
// The view and the sequencers are created on first use, and both stations share the one view. A
// DDCCWC plugin, when set, takes the place of the built-in sequencers: DDCCWC goes to the plugin
// and bookStoppedDose does nothing.
class MainScreenSequencerView final : public SequencerView {
public:
    // The edited box is held by reference, so editedChannelBox reports the screen's value at the
    // time of the call, not the one at construction.
    MainScreenSequencerView(QV09E& e, const int16_t& editedBox) : e_(e), editedBox_(editedBox) {}

    void setCaption(Labels array, int index, const QString& caption) override {
        if (Label* l = label(array, index)) l->setCaption(caption);
    }
    void setBackColor(Labels array, int index, int colour) override {
        if (Label* l = label(array, index)) l->setBackColor(colour);
    }
    void setForeColor(Labels array, int index, int colour) override {
        if (Label* l = label(array, index)) l->setForeColor(colour);
    }
    // Array number 2 means Command2; any other number falls to Command1.
    void setButtonEnabled(int array, int index, bool enabled) override {
        ButtonArray& a = array == 2 ? e_.Command2 : e_.Command1;
        if (Control* c = a.find(index)) c->setEnabled(enabled);
    }
    QString boxText(int index) const override {
        Control* c = e_.Text1.find(index);
        return c ? static_cast<TextBox*>(c)->text() : QString();
    }
    int16_t editedChannelBox() const override { return editedBox_; }
    // An empty text takes the station's notice away by moving it off the left edge; other text
    // puts it at the banner position and raises it over its neighbours.
    void notice(int station, const QString& text) override {
        Control* c = e_.SequencerNotice.find(station);
        if (!c) return;
        auto* l = static_cast<Label*>(c);
        l->setCaption(text);
        l->setLeft(text.isEmpty() ? -20000 : QV09E::kLinkBannerLeft);
        if (!text.isEmpty()) l->raise();
    }

private:
    // A control the design lacks is left out, not crashed on.
    Label* label(Labels array, int index) const {
        LabelArray* a = nullptr;
        switch (array) {
        case Labels::Label1: a = &e_.Label1; break;
        case Labels::Label4: a = &e_.Label4; break;
        case Labels::Label5: a = &e_.Label5; break;
        case Labels::Label9: a = &e_.Label9; break;
        case Labels::Label18: a = &e_.Label18; break;
        case Labels::Label19: a = &e_.Label19; break;
        }
        // The array pointer is still null if the name matched no case, and the result is then null
        // like that of an unknown index.
        Control* c = a ? a->find(index) : nullptr;
        return c ? static_cast<Label*>(c) : nullptr;
    }

    QV09E& e_;
    const int16_t& editedBox_;
};

}  // namespace

// Station 2 uses slot 1, and any other number is treated as station 1 in slot 0. The sequencer is
// given its number as slot plus one.
StationSequencer& QV09E::sequencer(int station) {
    const int i = station == 2 ? 1 : 0;
    if (!sequencers_[i]) {
        // The view must be there before the sequencer that takes a reference to it.
        if (!sequencerView_) sequencerView_ = std::make_unique<MainScreenSequencerView>(*this, editedChannelBox);
        sequencers_[i] = std::make_unique<StationSequencer>(int16_t(i + 1), state, t_, store_, clock_, stationRunStart,
                                                            *sequencerView_, sequencerServices);
    }
    return *sequencers_[i];
}

void QV09E::DDCCWC(int16_t station) {
    if (plugins.DDCCWC) return plugins.DDCCWC(station);
    step("station sequencer", [&] { sequencer(station).DDCCWC(); });
}

// Settles the valves first and asks for a posted dose afterwards, so the test sees the state that
// settling leaves. Without a posted dose nothing is booked.
void QV09E::bookStoppedDose(int station) {
    if (plugins.DDCCWC) return;
    step("booking of a stopped station's dose", [&] {
        StationSequencer& s = sequencer(station);
        s.settleStoppedValves();
        if (s.hasPostedDose()) s.bookPostedDose();
    });
}

}  // namespace qv
