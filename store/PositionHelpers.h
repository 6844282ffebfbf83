#pragma once

#include <cstdint>
#include <functional>

namespace qv {

class IngredientDatabase;
struct MachineTables;
class SettingsDatabase;

// Small routines on the position table (settings file 66 and positionZ1/Z2)
// and the two water-bottle groups (waterBottleGroups, settings file 93).

// 1 when the side may approach posA (and posB, when above 0), else -1. Every
// answer is 1 on machines of option string "1111111111".
void positionSideSign(const MachineTables& t, int16_t side, int16_t posA, int16_t posB, int16_t& signOut);

// An intermediate gantry point between the last bottle places; 800 and 2000
// where the table gives none.
void derivePositionMidpoints(SettingsDatabase& db, int32_t& midXOut, int32_t& midYOut);

// Marks untaught side-1 heights as 1 and the ends of each row of ten as not
// to be approached from the outer side (-5).
void initPositionDefaults(const MachineTables& t, SettingsDatabase& db);

// Blanks station-2 bottle links (file 66 field 5 of positions 1..180) that name
// an ingredient bottle (any number the database lists) or are not a bottle number. `isIngredientBottle` asks
// the ingredient database.
void clearAssignedPositionBottles(SettingsDatabase& db, const std::function<bool(int16_t bottle)>& isIngredientBottle);
void clearAssignedPositionBottles(SettingsDatabase& db, IngredientDatabase& ingredients);

// 1 when `bottle` is in the group, scanning from the current entry.
void waterGroupHasBottleFromCurrent(const MachineTables& t, int16_t group, int16_t bottle, int16_t& foundOut);
// 1 when `bottle` is in the group (entries 1..10).
void waterGroupHasBottle(const MachineTables& t, int16_t group, int16_t bottle, int16_t& foundOut);
// Moves the group's current entry to the next non-empty entry and saves it.
void advanceWaterGroup(MachineTables& t, SettingsDatabase& db, int16_t group, int16_t unused, int16_t& out);

// The highest bottle number of settings file 44 record 6, as stored. Where it
// indexes a table it is limited to that table's size (boundedCount): the 190
// positions of the position tables, the 180 rack places of the rack tables.
// (The bottle panel's working tables will hold 200 cells; limit there too.)
int16_t configuredBottleCount(SettingsDatabase& db);
constexpr int16_t kPositionCount = 190;
constexpr int16_t kRackPlaces = 180;
// n limited to 0..tableSize.
int16_t boundedCount(int16_t n, int16_t tableSize);

}  // namespace qv
