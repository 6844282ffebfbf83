#pragma once

namespace qv {

class ScreenRegistry;
class WindowManager;
struct SetupServices;

// Registers the setup screens by form name: QV09C (the settings hub),
// QV09A, QV09A2, QV09A3 (coefficient editors), QV09A4 (cup geometry),
// QV09I (water-bottle groups), QV09J (per-bottle calibration), QV09A7 (the
// manual test panel, without the station: registerTestPanel adds it). The
// services must outlive the registry's screens.
void registerSetupScreens(ScreenRegistry& registry, WindowManager& windows, const SetupServices& services);

}  // namespace qv
