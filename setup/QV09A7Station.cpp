// The manual test panel's registration by form name.
#include "platform/forms/ScreenRegistry.h"
#include "setup/QV09A7.h"

namespace qv {

void registerTestPanel(ScreenRegistry& registry, WindowManager& windows, const SetupServices& services,
                       std::shared_ptr<TestPanelStation> station) {
    registry.add(QStringLiteral("QV09A7"), [&windows, services, station = std::move(station)] {
        return std::make_unique<QV09A7>(windows, services, station);
    });
}

}  // namespace qv
