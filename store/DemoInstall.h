#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace qv {

class Clock;
class DataRoot;
class Store;

// The demo machine ships as readable UTF-8 sources in one folder:
// ingredients.txt (the ingredient database and its bottles), recipes.txt
// (recipes of the main store), machine.txt (taught places, gantry and
// turntable geometry, bottle contents), settings.txt (settings records) and
// water.txt (water-bottle groups). Each is described in its own header.

// What the demo says about the machine, for the installer and for the
// simulator that stands in for it.
struct DemoMachine {
    struct Place {
        int position = 0;
        int32_t x = 0, y = 0;
        int16_t depth = 0;
    };
    std::vector<Place> places;  // rack places, heads, drain and calibration cups
    int32_t yApproach = 0, secondHandOffset = 0, travelHeight = 0;
    int32_t stepsPerCup = 0;
    int secondHeadOffset = 0, nozzleOffset = 0;
    double bottleGrams = 0;
    // Bottles standing in their rack places: the ingredients' and the water bottles.
    std::vector<int16_t> bottles;
    // Water bottles by group (1, 2).
    std::array<std::vector<int16_t>, 3> waterGroups;

    // Turntable count that brings cup place `cup` (1..16) under the first
    // head (offset 0), the second head or the nozzle (their offsets).
    int32_t turntableSteps(int cup, int offset) const;
    // Cup place under the place of `offset` while the turntable holds
    // `cup` under the place of `at` (both offsets).
    static int cupUnder(int cup, int at, int offset);
};

// Reads the sources; throws FileError naming the file and line of the first
// fault (unreadable, not UTF-8, a malformed line, a value out of range).
DemoMachine readDemoMachine(const QString& sourceDir);

// True when the data root holds no installation yet (no ingredient database,
// no general settings, no main store), or an earlier demo install stopped
// half way.
bool demoInstallWanted(const DataRoot& root);

// Installs the demo on such a data root: the settings records, the taught
// positions, the turntable steps and cup geometry, the water-bottle groups,
// the bottle file and the bottle calibrations, the main-store recipes, the
// ingredient database, and last the print-job folder c:\qvdats. Every source is read and checked before
// anything is written, so a bad source leaves the root as it was (FileError);
// an install cut short is done again at the next start. Returns false (and
// writes nothing) when the root is not empty.
bool installDemoData(const DataRoot& root, Store& store, const Clock& clock, const QString& sourceDir);

}  // namespace qv
