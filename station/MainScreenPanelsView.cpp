// The main screen's side of the bottle panel, the prompt timers and the
// dosing progress windows: the controls they reach, and a cancelled dose.
#include "station/MainScreenPanelsView.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/MainScreenStep.h"
#include "station/QV09E.h"
#include "store/MachineTables.h"

namespace qv {

namespace {
// Both are items of the Label1 array: the countdown text and the movable prompt banner.
constexpr int kCountdownLabel = 47;
constexpr int kBannerLabel = 46;
}  // namespace

void MainScreenPanelsView::showChannelContent(int channel, const QString& text, int colour) {
    // Channels count from 1 and the array from 0, so channel 1 is written to item 0.
    Label& l = e_.Label19[channel - 1];
    l.setCaption(text);
    l.setForeColor(colour);
}
// Here the item is already the array index, with no shift as for a channel.
QString MainScreenPanelsView::runRangeCaption(int item) const { return e_.Label19[item].caption(); }
// Handed out by reference, so a caller that needs the text after the caption changes must copy it.
const QString& MainScreenPanelsView::cupGridCaption(int cell) const { return e_.Label9[cell].caption(); }
QString MainScreenPanelsView::listCaption(int item) const { return e_.Label6[item].caption(); }
void MainScreenPanelsView::setListCaption(int item, const QString& text) { e_.Label6[item].setCaption(text); }
void MainScreenPanelsView::setListColour(int item, int colour) { e_.Label6[item].setForeColor(colour); }
void MainScreenPanelsView::setSelectorBack(int item, int colour) { e_.Label18[item].setBackColor(colour); }

QString MainScreenPanelsView::problemBoxText(int box) const { return e_.Text1[box].text(); }
void MainScreenPanelsView::setProblemBoxBack(int box, int colour) { e_.Text1[box].setBackColor(colour); }
void MainScreenPanelsView::showCountdown(const QString& text) { e_.Label1[kCountdownLabel].setCaption(text); }
// An interval of 0 stops the timer; the countdown text stays until showCountdown replaces it.
void MainScreenPanelsView::stopCountdownTimer() { e_.Timer2.setInterval(0); }

void MainScreenPanelsView::setBannerCaption(const QString& text) { e_.Label1[kBannerLabel].setCaption(text); }
void MainScreenPanelsView::setBannerBack(int colour) { e_.Label1[kBannerLabel].setBackColor(colour); }
void MainScreenPanelsView::moveBanner(int32_t left, int32_t top) {
    Label& b = e_.Label1[kBannerLabel];
    b.move(left, top);
    // The banner shares the window with other controls, so it is lifted above them after each
    // move.
    b.raise();
}
// Hidden by moving it out of view: caption, colour and height on the screen stay as they were, and
// the next moveBanner brings it back.
void MainScreenPanelsView::hideBanner() { e_.Label1[kBannerLabel].setLeft(QV09E::kHiddenLeft); }
int32_t MainScreenPanelsView::bannerWidth() const { return e_.Label1[kBannerLabel].width(); }
int32_t MainScreenPanelsView::screenWidth() const { return e_.width(); }
int32_t MainScreenPanelsView::screenHeight() const { return e_.height(); }
// Counterpart of the main loop, which starts Timer3 with an interval of 1 while an alarm request
// is pending.
void MainScreenPanelsView::stopBannerTimer() { e_.Timer3.setInterval(0); }

void MainScreenPanelsView::doseCancelled(int16_t channel) {
    // The channel is used as an index just below, so a number outside 1 to kChannels is turned
    // away first.
    if (channel < 1 || channel > StationState::kChannels) return;
    // The operator stopped the dose: its line stays open, and the bottle is
    // kept off the head's doses until the operator clears it from the list.
    e_.state.channelDoseCancelled[channel] = 1;
    // The cell's value becomes a 16-bit bottle number, with 0 as the fallback when it cannot be
    // converted.
    const int16_t bottle = toInt16Or(t_.doseCell(channel, dose::kBottle), 0);
    int16_t found = 0;
    // The cancel flag is already set by now, so it holds even when this step fails. found is there
    // because the call needs somewhere to put its answer; nothing here depends on it.
    mainScreenStep("cancelled dose", [&] { e_.k2727(channel, bottle, found); });
    qCInfo(lcStation) << "dose on channel" << channel << "cancelled: bottle" << bottle << "blocked";
}

}  // namespace qv
