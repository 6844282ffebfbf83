/*
 * Registers factories that build the history and label screens under their form names. The window
 * manager is captured by reference and must outlive the factories. The services struct is copied,
 * but handBack and hooks inside ReportServices still refer to the caller's objects.
 */
#include "reports/ReportScreens.h"

#include "platform/forms/ScreenRegistry.h"
#include "reports/PP88C.h"
#include "reports/namenn.h"
#include "reports/pp88.h"

#include <memory>

namespace qv {

void registerReportScreens(ScreenRegistry& registry, WindowManager& windows, const ReportServices& services) {
    registry.add(QStringLiteral("pp88"), [&windows, services] { return std::make_unique<pp88>(windows, services); });
    registry.add(QStringLiteral("namenn"), [&windows, services] { return std::make_unique<namenn>(windows, services); });
}

void registerLabelScreen(ScreenRegistry& registry, WindowManager& windows, const LabelScreenServices& services) {
    registry.add(QStringLiteral("PP88C"), [&windows, services] { return std::make_unique<PP88C>(windows, services); });
}

}  // namespace qv
