#pragma once

namespace qv {

class ScreenRegistry;
class WindowManager;
struct ReportServices;

// Registers the history screens by form name: pp88 (the history browser)
// and namenn (its technician picker). The services must outlive the
// registry's screens.
void registerReportScreens(ScreenRegistry& registry, WindowManager& windows, const ReportServices& services);

}  // namespace qv
