// The main screen's side of the bottle panel, the prompt timers and the
// dosing progress windows: the controls they reach, and the public
// operations other work calls on the screen, passed on to them.
#include "station/QV09E_PanelsView.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/BottleChecks.h"
#include "station/DosingDialog.h"
#include "station/QV09E.h"
#include "station/QV09H.h"
#include "store/MachineTables.h"
#include "store/Store.h"

namespace qv {

namespace {
// Connects the bottle panel, the alarm countdown, the prompt banner, the dosing windows and the
// anomaly viewer to the main screen. setUpPanels makes the view and then the objects that work
// through it, and must run before the timer handlers and public calls below, which forward to
// those objects. The view indexes the control arrays directly, so its callers must pass indexes
// that exist. Countdown and banner are two labels of the same Label1 array. A dose cancelled in
// its window comes back through a callback into doseCancelled.
constexpr int kCountdownLabel = 47;
constexpr int kBannerLabel = 46;
}  // namespace

// Channels count from 1 and the labels from 0, so channel 1 is shown in Label19(0). Channel 0
// would give index -1 and must not be passed.
void QV09E_PanelsView::showChannelContent(int channel, const QString& text, int colour) {
    Label& l = e_.Label19[channel - 1];
    l.setCaption(text);
    l.setForeColor(colour);
}
// Takes the label index as it is, without the shift by one that showChannelContent makes.
QString QV09E_PanelsView::runRangeCaption(int item) const { return e_.Label19[item].caption(); }
QString QV09E_PanelsView::cupGridCaption(int cell) const { return e_.Label9[cell].caption(); }
QString QV09E_PanelsView::listCaption(int item) const { return e_.Label6[item].caption(); }
void QV09E_PanelsView::setListCaption(int item, const QString& text) { e_.Label6[item].setCaption(text); }
void QV09E_PanelsView::setListColour(int item, int colour) { e_.Label6[item].setForeColor(colour); }
void QV09E_PanelsView::setSelectorBack(int item, int colour) { e_.Label18[item].setBackColor(colour); }

QString QV09E_PanelsView::problemBoxText(int box) const { return e_.Text1[box].text(); }
void QV09E_PanelsView::setProblemBoxBack(int box, int colour) { e_.Text1[box].setBackColor(colour); }
void QV09E_PanelsView::showCountdown(const QString& text) { e_.Label1[kCountdownLabel].setCaption(text); }
void QV09E_PanelsView::stopCountdownTimer() { e_.Timer2.setInterval(0); }

void QV09E_PanelsView::setBannerCaption(const QString& text) { e_.Label1[kBannerLabel].setCaption(text); }
void QV09E_PanelsView::setBannerBack(int colour) { e_.Label1[kBannerLabel].setBackColor(colour); }
// The banner is raised after the move so that it lies over the controls at its new place.
void QV09E_PanelsView::moveBanner(int32_t left, int32_t top) {
    Label& b = e_.Label1[kBannerLabel];
    b.move(left, top);
    b.raise();
}
// Hiding is a move off the left edge; caption, colour and size stay as they are, and moveBanner
// brings the banner back.
void QV09E_PanelsView::hideBanner() { e_.Label1[kBannerLabel].setLeft(QV09E::kHiddenLeft); }
int32_t QV09E_PanelsView::bannerWidth() const { return e_.Label1[kBannerLabel].width(); }
int32_t QV09E_PanelsView::screenWidth() const { return e_.width(); }
int32_t QV09E_PanelsView::screenHeight() const { return e_.height(); }
void QV09E_PanelsView::stopBannerTimer() { e_.Timer3.setInterval(0); }

// panelsView_ comes first because the bottle panel, countdown and banner are each given a
// reference to it.
void QV09E::setUpPanels() {
    panelsView_ = std::make_unique<QV09E_PanelsView>(*this);
    dosingDialogs_ = std::make_unique<DosingDialogWindows>(windows(), t_, store_.settings, store_.messages, clock_);
    bottlePanel_ = std::make_unique<BottlePanel>(state, t_, store_, clock_, *panelsView_);
    alarmCountdown_ = std::make_unique<AlarmCountdown>(state, t_, clock_, *panelsView_);
    promptBanner_ = std::make_unique<PromptBanner>(t_, store_.messages, clock_, yielder_, *panelsView_);
    anomalyViewer_ = std::make_unique<QV09H>(windows(), store_.anomalies, store_.root, clock_, yielder_, t_.recordText);
}

void QV09E::showAnomalyViewer() { anomalyViewer_->show(Modality::Modeless); }

DosingDialogs& QV09E::dosingDialogs() { return *dosingDialogs_; }

// The callback carries the channel number back, so one handler serves the windows of all channels.
void QV09E::showDosingDialog(int16_t channel) {
    dosingDialogs_->show(channel, [this](int16_t c) { doseCancelled(c); });
}

void QV09E::doseCancelled(int16_t channel) {
    // The channel indexes the state array below, so a number outside 1 to kChannels leaves without
    // marking or blocking anything.
    if (channel < 1 || channel > StationState::kChannels) return;
    // The operator stopped the dose: its line stays open, and the bottle is
    // kept off the head's doses until the operator clears it from the list.
    state.channelDoseCancelled[channel] = 1;
    // A bottle cell that holds no usable number becomes 0, and k2727 is then called with bottle 0.
    const int16_t bottle = toInt16Or(t_.doseCell(channel, dose::kBottle), 0);
    // k2727 needs a variable to write its result to; the value is not used here.
    int16_t found = 0;
    step("cancelled dose", [&] { k2727(channel, bottle, found); });
    qCInfo(lcStation) << "dose on channel" << channel << "cancelled: bottle" << bottle << "blocked";
}

void QV09E::Timer2_Timer() { alarmCountdown_->Timer2_Timer(); }
void QV09E::Timer3_Timer() { promptBanner_->Timer3_Timer(); }
void QV09E::bbbtt180a() { bottlePanel_->bbbtt180a(); }
void QV09E::bbtprint(int16_t bottle, float& demand) { bottlePanel_->bbtprint(bottle, demand); }
void QV09E::ddmmq3(int16_t bottle, int16_t& colour) { bottlePanel_->ddmmq3(bottle, colour); }
void QV09E::printbbs(int16_t view) { bottlePanel_->printbbs(view); }

}  // namespace qv
