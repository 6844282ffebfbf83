// The main screen's controls as the bottle supervisor reaches them.
#include "station/MainScreenSupervisorView.h"

#include "platform/Logging.h"
#include "station/QV09E.h"
#include "store/Store.h"

#include <exception>

namespace qv {

QString MainScreenSupervisorView::boxText(int box) const { return e_.Text1[box].text(); }
void MainScreenSupervisorView::setBoxText(int box, const QString& text) { e_.Text1[box].setText(text); }
void MainScreenSupervisorView::setBoxColour(int box, int colour) { e_.Text1[box].setBackColor(colour); }
QString MainScreenSupervisorView::shownReading(int ch) const { return e_.Label18[ch - 1].caption(); }
QString MainScreenSupervisorView::label19Caption(int index) const { return e_.Label19[index].caption(); }
void MainScreenSupervisorView::setLabel19(int index, const QString& caption) { e_.Label19[index].setCaption(caption); }
void MainScreenSupervisorView::setLabel19Colour(int index, int colour) { e_.Label19[index].setBackColor(colour); }
void MainScreenSupervisorView::setLabel1(int index, const QString& caption) { e_.Label1[index].setCaption(caption); }
void MainScreenSupervisorView::setLabel4(int index, const QString& caption) { e_.Label4[index].setCaption(caption); }
void MainScreenSupervisorView::setLabel4Colour(int index, int colour) { e_.Label4[index].setBackColor(colour); }

void MainScreenSupervisorView::showBanner(int colour, const QString& caption) {
    auto& b = e_.Label1[46];
    b.move((e_.width() - b.width()) / 2 - 1700, e_.height() - 3000);
    b.setBackColor(colour);
    b.setCaption(caption);
    b.raise();  // over the line panels and the cup grid: read whole, clicked where seen
}

void MainScreenSupervisorView::hideBanner() { e_.Label1[46].setLeft(-20000); }
void MainScreenSupervisorView::setFormColour(int colour) { e_.setBackColor(colour); }
void MainScreenSupervisorView::setCommand2Enabled(int index, bool enabled) { e_.Command2[index].setEnabled(enabled); }
void MainScreenSupervisorView::holdMainLoop(bool held) { e_.Timer1.setInterval(held ? 0 : QV09E::kMainLoopMs); }
void MainScreenSupervisorView::runHeadStop(bool run) { e_.Timer5.setInterval(run ? 10 : 0); }

QString MainScreenSupervisorView::message(int16_t n) {
    try {
        return store_.messages.message(n);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09E: message" << n << "not read:" << e.what();
        return QString();
    }
}

void MainScreenSupervisorView::tellOperator(const QString& text) { e_.alert(text); }

bool MainScreenSupervisorView::channelInUse(int16_t ch) const {
    const StationState& state = e_.state;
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
}

}  // namespace qv
