#pragma once

#include "station/AlarmCountdown.h"
#include "station/BottlePanel.h"
#include "station/PromptBanner.h"

namespace qv {

class QV09E;
struct MachineTables;

// The main screen's labels and boxes as the bottle panel, the problem-list
// countdown and the prompt banner see them; and the screen's answer to a
// dose the operator cancels in its progress window.
class MainScreenPanelsView final : public BottlePanelView, public AlarmCountdownView, public PromptBannerView {
public:
    MainScreenPanelsView(QV09E& screen, MachineTables& tables) : e_(screen), t_(tables) {}

    // The operator stopped channel c's dose in its progress window.
    void doseCancelled(int16_t channel);

    void showChannelContent(int channel, const QString& text, int colour) override;
    QString runRangeCaption(int item) const override;
    const QString& cupGridCaption(int cell) const override;
    QString listCaption(int item) const override;
    void setListCaption(int item, const QString& text) override;
    void setListColour(int item, int colour) override;
    void setSelectorBack(int item, int colour) override;

    QString problemBoxText(int box) const override;
    void setProblemBoxBack(int box, int colour) override;
    void showCountdown(const QString& text) override;
    void stopCountdownTimer() override;

    void setBannerCaption(const QString& text) override;
    void setBannerBack(int colour) override;
    void moveBanner(int32_t left, int32_t top) override;
    void hideBanner() override;
    int32_t bannerWidth() const override;
    int32_t screenWidth() const override;
    int32_t screenHeight() const override;
    void stopBannerTimer() override;

private:
    QV09E& e_;
    MachineTables& t_;
};

}  // namespace qv
