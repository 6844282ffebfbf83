#pragma once

#include "platform/DataRoot.h"
#include "platform/Values.h"
#include "sim/GantryModel.h"
#include "sim/UnitModel.h"
#include "store/MachineTables.h"
#include "store/RecordFile.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"
#include "tests/machine/SimLayout.h"

namespace qv::test {

// The simulator's gantry of the reference build (both hands on unit 5) as
// the setup screens leave it, for the station tests on a fresh data root:
// the taught positions in settings file 66 and the gantry model told the
// same places; heads on, 180 bottles, the empty-bottle weight `emptyBottle`;
// the hands' bands, approach and offset; X at 500, Y at 2500 and the hands
// at travel height.
struct TaughtGantry {
    static constexpr float kMaxTravel = 20000, kTravelHeight = 1500;

    static void teach(const DataRoot& root, SettingsDatabase& settings, GantryModel& gantry, UnitModel& units,
                      const char* emptyBottle) {
        namespace general = settings::general;
        settings.writeText(settings::kGeneralFile, general::kHeadFlags, "1111");
        settings.writeText(settings::kGeneralFile, general::kBottleEmptyWeight, emptyBottle);
        settings.writeText(settings::kGeneralFile, general::kBottleCount, "180");
        // One opening of the file for every position: each write of the
        // settings database is synced to disk on its own.
        settings.writeText(settings::kPositionFile, 1, "");
        RecordFile positions(root.map(QString::fromLatin1(SettingsDatabase::systemPath(settings::kPositionFile))),
                             SettingsDatabase::kRecordLength);
        MachineTables layout;
        teachSimulatorLayout(layout, [&](int p, double x, double y) {
            gantry.setPlace(p, x, y);
            for (auto [f, v] : {std::pair{settings::kPosX, layout.positionX[p]},
                                {settings::kPosY, layout.positionY[p]},
                                {settings::kPosZ1, int32_t(layout.positionZ1[p])},
                                {settings::kPosZ2, int32_t(layout.positionZ2[p])}})
                positions.write(settings::positionRecord(p, f),
                                fitField(QByteArray::number(v), SettingsDatabase::kRecordLength));
        });
        positions.close();
        for (int u = 3; u <= 5; ++u) units.setEnds(u, u == 5 ? -3000 : -300, kMaxTravel + 1000);
        units.setHandBands(2000, 2000);
        gantry.setApproach(300);
        gantry.setSecondHandOffset(-400);
        gantry.setHandUnits(5, 5);
        for (int u = 3; u <= 5; ++u) gantry.setTravel(u, kMaxTravel);
        for (auto [u, at] : start()) units.setPosition(u, at);
    }

    // Bottle n with `content` grams in its own rack place.
    static void rack(GantryModel& gantry, int n, double content, double emptyGrams) {
        SimBottle b;
        b.number = n;
        b.contentGrams = content;
        b.emptyGrams = emptyGrams;
        gantry.putBottle(n, b);
    }

    // Once the program runs: the gantry's travel height, hand offset and
    // approach, and where its units stand.
    static void place(MachineTables& t) {
        t.gantrySequence[5] = kTravelHeight;
        t.gantrySequence[6] = -400;
        t.gantrySequence[7] = -300;
        for (auto [u, at] : start()) {
            t.unitCell(u, unit::kPosition) = at;
            t.unitCell(u, unit::kTarget) = at;
        }
    }

private:
    static std::array<std::pair<int, float>, 3> start() { return {{{3, 2500.0f}, {4, 500.0f}, {5, kTravelHeight}}}; }
};

}  // namespace qv::test
