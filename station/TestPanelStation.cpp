#include "station/TestPanelStation.h"

#include "station/DosingDialog.h"
#include "station/QV09E.h"

namespace qv {

namespace {

class MainScreenStation final : public TestPanelStation {
public:
    explicit MainScreenStation(QV09E& e) : e_(e) {}

    bool running(int s) const override {
        if (s < 1 || s > 2) return false;
        // A run stands in the station's run cells and disables its start button.
        if (e_.state.stationRunState[rowBase(s, StationState::kRunBlockLength) + runBlock::kState] > 0) return true;
        const CommandButton* start = e_.Command1.get(s == 1 ? 1 : 4);
        return start && !start->enabled();
    }
    // The panel's dose is not the station's: no station hook runs when it is cancelled.
    void showDosingDialog(int16_t c) override { e_.dosingDialogs().show(c); }
    void showAnomalyViewer() override { e_.showAnomalyViewer(); }

private:
    QV09E& e_;
};

}  // namespace

std::shared_ptr<TestPanelStation> testPanelStationOf(QV09E& mainScreen) {
    return std::make_shared<MainScreenStation>(mainScreen);
}

}  // namespace qv
