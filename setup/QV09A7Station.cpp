// The manual test panel's link to the dispensing station, and its registration.
#include "platform/forms/ScreenRegistry.h"
#include "setup/QV09A7.h"
#include "station/DosingDialog.h"
#include "station/QV09E.h"

namespace qv {

namespace {

// The main screen as the test panel sees it.
class MainScreenStation final : public TestPanelStation {
public:
    explicit MainScreenStation(QV09E& e) : e_(e) {}

    bool running(int s) const override {
        if (s < 1 || s > 2) return false;
        // A run stands in the station's run cells and disables its start button.
        if (e_.state.stationRunState[rowBase(s, StationState::kRunBlockLength) + 1] > 0) return true;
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

void registerTestPanel(ScreenRegistry& registry, WindowManager& windows, const SetupServices& services, QV09E* mainScreen) {
    std::shared_ptr<TestPanelStation> station;
    if (mainScreen) station = std::make_shared<MainScreenStation>(*mainScreen);
    registry.add(QStringLiteral("QV09A7"), [&windows, services, station] { return std::make_unique<QV09A7>(windows, services, station); });
}

}  // namespace qv
