// The main screen's side of the bottle supervisor: its controls as the
// supervisor's view, and the calls into it.
#include "station/BottleSupervisor.h"
#include "station/QV09E.h"

#include "platform/Logging.h"
#include "store/MachineTables.h"
#include "store/Store.h"

#include <exception>

namespace qv {

namespace {

class MainScreenSupervisorView final : public SupervisorView {
public:
    MainScreenSupervisorView(QV09E& e, Store& store) : e_(e), store_(store) {}

    QString boxText(int box) const override { return e_.Text1[box].text(); }
    void setBoxText(int box, const QString& text) override { e_.Text1[box].setText(text); }
    void setBoxColour(int box, int colour) override { e_.Text1[box].setBackColor(colour); }
    QString shownReading(int ch) const override { return e_.Label18[ch - 1].caption(); }
    QString label19Caption(int index) const override { return e_.Label19[index].caption(); }
    void setLabel19(int index, const QString& caption) override { e_.Label19[index].setCaption(caption); }
    void setLabel19Colour(int index, int colour) override { e_.Label19[index].setBackColor(colour); }
    void setLabel1(int index, const QString& caption) override { e_.Label1[index].setCaption(caption); }
    void setLabel4(int index, const QString& caption) override { e_.Label4[index].setCaption(caption); }
    void setLabel4Colour(int index, int colour) override { e_.Label4[index].setBackColor(colour); }
    void showBanner(int colour, const QString& caption) override {
        auto& b = e_.Label1[46];
        b.move((e_.width() - b.width()) / 2 - 1700, e_.height() - 3000);
        b.setBackColor(colour);
        b.setCaption(caption);
        b.raise();  // over the line panels and the cup grid: read whole, clicked where seen
    }
    void hideBanner() override { e_.Label1[46].setLeft(-20000); }
    void setFormColour(int colour) override { e_.setBackColor(colour); }
    void setCommand2Enabled(int index, bool enabled) override { e_.Command2[index].setEnabled(enabled); }
    void holdMainLoop(bool held) override { e_.Timer1.setInterval(held ? 0 : QV09E::kMainLoopMs); }
    void runHeadStop(bool run) override { e_.Timer5.setInterval(run ? 10 : 0); }
    QString message(int16_t n) override {
        try {
            return store_.messages.message(n);
        } catch (const std::exception& e) {
            qCWarning(lcStation) << "QV09E: message" << n << "not read:" << e.what();
            return QString();
        }
    }
    void tellOperator(const QString& text) override { e_.alert(text); }

private:
    QV09E& e_;
    Store& store_;
};

}  // namespace

void QV09E::makeSupervisor() {
    supervisorView_ = std::make_unique<MainScreenSupervisorView>(*this, store_);
    supervisor_ = std::make_unique<BottleSupervisor>(state, t_, store_.settings, clock_, *supervisorView_,
                                                     supervisorCalls);
    supervisorCalls.Text1_LostFocus = [this](int16_t box) { Text1_LostFocus(box); };
    supervisorCalls.k2727 = [this](int16_t s, int16_t bottle, int16_t& found) { k2727(s, bottle, found); };
    supervisorCalls.k100d100 = [this](int16_t c, int16_t bottle) { k100d100(c, bottle); };
    supervisorCalls.twbttwbt = [this](int16_t c) { twbttwbt(c); };
    supervisorCalls.prererer = [this](int16_t code, int16_t c, int16_t bottle) { prererer(code, c, bottle); };
    // A channel whose line the station has picked (from the turn to the
    // booking) or whose head it flushes.
    supervisorCalls.channelInUse = [this](int16_t ch) {
        const int s = ch <= 2 ? 1 : 2;
        if (state.stationFlushChannel[s] == ch) return true;
        const int b = rowBase(s, StationState::kRunBlockLength);
        const float step = state.stationRunState[b + 1];
        // A dose still to be booked (a stopped station's, or one waiting for
        // its balance to settle) weighs the bottle standing there.
        if (state.stationRunState[b + 20] == ch) return true;
        if (state.stationDosePosted[s] == 1 && state.stationRunState[b + 4] == ch) return true;
        // A station halted on this head's bottle does nothing until the
        // bottle is taken off; claiming the head would wait for ever.
        if (state.channelHaltBottle[ch] > 0 && state.channelHaltBottle[ch] == state.channelBottle[ch]) return false;
        const bool picked = step == 7 || step == 11 || step == 13 || step == 14 || step == 16;
        return picked && state.stationRunState[b + 4] == ch;
    };
    sequencerServices.swap99 = [this] { swap99(); };
}

void QV09E::dctoBBTT(int16_t unused) { supervisor_->dctoBBTT(unused); }

void QV09E::Timer5_Timer() { supervisor_->headStop.Timer5_Timer(); }

void QV09E::swap99() { supervisor_->headStop.swap99(); }

}  // namespace qv
