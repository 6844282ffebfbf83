#include "reports/ReportScreens.h"

#include "platform/forms/ScreenRegistry.h"
#include "reports/namenn.h"
#include "reports/pp88.h"

#include <memory>

namespace qv {

void registerReportScreens(ScreenRegistry& registry, WindowManager& windows, const ReportServices& services) {
    registry.add(QStringLiteral("pp88"), [&windows, services] { return std::make_unique<pp88>(windows, services); });
    registry.add(QStringLiteral("namenn"), [&windows, services] { return std::make_unique<namenn>(windows, services); });
}

}  // namespace qv
