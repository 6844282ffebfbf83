#pragma once

namespace qv {

class ScreenRegistry;
class WindowManager;
struct ReportServices;
struct LabelScreenServices;

// Registers the history screens by form name: pp88 (the history browser)
// and namenn (its technician picker). The services must outlive the
// registry's screens.
void registerReportScreens(ScreenRegistry& registry, WindowManager& windows, const ReportServices& services);

// Registers the label screen PP88C. The services must outlive the registry's screens.
void registerLabelScreen(ScreenRegistry& registry, WindowManager& windows, const LabelScreenServices& services);

}  // namespace qv
