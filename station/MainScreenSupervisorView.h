#pragma once

#include "station/SupervisorView.h"

namespace qv {

class QV09E;
class Store;

// The main screen's controls as the bottle supervisor, its bottle choice and
// the head stop reach them; and which heads the station work holds.
class MainScreenSupervisorView final : public SupervisorView {
public:
    MainScreenSupervisorView(QV09E& screen, Store& store) : e_(screen), store_(store) {}

    QString boxText(int box) const override;
    void setBoxText(int box, const QString& text) override;
    void setBoxColour(int box, int colour) override;
    QString shownReading(int ch) const override;
    QString label19Caption(int index) const override;
    void setLabel19(int index, const QString& caption) override;
    void setLabel19Colour(int index, int colour) override;
    void setLabel1(int index, const QString& caption) override;
    void setLabel4(int index, const QString& caption) override;
    void setLabel4Colour(int index, int colour) override;
    void showBanner(int colour, const QString& caption) override;
    void hideBanner() override;
    void setFormColour(int colour) override;
    void setCommand2Enabled(int index, bool enabled) override;
    void holdMainLoop(bool held) override;
    void runHeadStop(bool run) override;
    QString message(int16_t n) override;
    void tellOperator(const QString& text) override;

    // A channel whose line the station has picked (from the turn to the
    // booking) or whose head it flushes.
    bool channelInUse(int16_t ch) const;

private:
    QV09E& e_;
    Store& store_;
};

}  // namespace qv
