#pragma once

#include <cstdint>
#include <memory>

namespace qv {

class QV09E;

// What the manual test panel uses of the dispensing station: the station
// offers it, so that the panel never calls the main screen itself.
class TestPanelStation {
public:
    virtual ~TestPanelStation() = default;
    // Whether station s (1, 2) is running a recipe.
    virtual bool running(int s) const = 0;
    // Shows channel c's dosing dialog modeless.
    virtual void showDosingDialog(int16_t c) = 0;
    // Shows the anomaly log viewer modeless.
    virtual void showAnomalyViewer() = 0;
};

// The main screen as the test panel sees it.
std::shared_ptr<TestPanelStation> testPanelStationOf(QV09E& mainScreen);

}  // namespace qv
