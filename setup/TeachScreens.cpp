/*
 * Registers factories that build a new screen per call; QV09G receives the window manager and all
 * services, XXYYZZ just the window manager and the machine tables.
 */
#include "setup/TeachScreens.h"

#include "platform/forms/ScreenRegistry.h"
#include "setup/QV09G.h"
#include "setup/XXYYZZ.h"

#include <memory>

namespace qv {

void registerTeachScreens(ScreenRegistry& registry, WindowManager& windows, const SetupServices& services) {
    registry.add(QStringLiteral("QV09G"), [&windows, services] { return std::make_unique<QV09G>(windows, services); });
    registry.add(QStringLiteral("XXYYZZ"), [&windows, services] { return std::make_unique<XXYYZZ>(windows, services.tables); });
}

}  // namespace qv
