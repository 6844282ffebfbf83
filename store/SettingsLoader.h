#pragma once

#include <cstdint>
#include <functional>

namespace qv {

struct MachineTables;
class BottleCalFile;
class IngredientDatabase;
class SettingsDatabase;

// What the loader asks of files other than the settings database.
struct SettingsLoaderSources {
    SettingsDatabase& settings;
    // Concentration of the ingredient that uses bottle b (0 when none).
    std::function<float(int16_t bottle)> ingredientConcentration;
    // Per-bottle valve calibration record p: seconds and grams.
    std::function<void(int16_t position, int16_t& seconds, float& grams)> bottleCalibration;
};

// The sources of a running system: the ingredient database (find by bottle)
// and the per-bottle calibration file. A failing ingredient read gives no
// concentration, so a water bottle stays in its group.
SettingsLoaderSources loaderSources(SettingsDatabase& settings, IngredientDatabase& ingredients, BottleCalFile& bottleCal);

// Copies the machine settings into the configuration cells of the shared
// tables, with their clamps and defaults. Never yields.
void loadMachineSettings(MachineTables& t, SettingsLoaderSources& sources);

// What the shared per-bottle tables hold for a stored calibration pair:
// seconds outside 1..100 take 10, grams not above 0 (or not finite) 58.
int16_t usableCalibrationSeconds(int16_t seconds);
float usableCalibrationGrams(float grams);

}  // namespace qv
