#pragma once

namespace qv {

class ScreenRegistry;
class WindowManager;
struct SetupServices;

// Registers the gantry teach screen QV09G and the position list XXYYZZ.
void registerTeachScreens(ScreenRegistry& registry, WindowManager& windows, const SetupServices& services);

}  // namespace qv
