// The demo data set: built from the shipped sources on an empty data root,
// read back through the accessors and the settings loader, never over an
// existing installation, and all-or-nothing on a bad source.
#include "store/DemoInstall.h"

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/FileError.h"
#include "store/DoseArithmetic.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/PrintJobFiles.h"
#include "store/RecipeRecord.h"
#include "store/RecipeStore.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"
#include "tests/support/TempRoot.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

// The folder is found from the path this source was compiled under, so the tests need the source
// tree in place when they run.
QString shippedSources() {
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/demo"));
}

int filesUnder(const QString& dir) {
    int n = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

class DemoInstall : public test::TempRoot {
protected:
    // The time is set before any install, because the installed bottles carry it as their
    // preparation time.
    DemoInstall() { clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))); }

    FakeClock clock;
    Config config;
    // Declared after clock and config, since members are built in order of declaration and the
    // store is constructed from both.
    Store store{root, clock, config};
};

TEST_F(DemoInstall, TheShippedDemoReadsBackThroughTheAccessors) {
    ASSERT_TRUE(installDemoData(root, store, clock, shippedSources()));
    MachineTables t;
    store.loadMachineSettings(t);

    // Taught places as the simulator's gantry reaches them.
    for (int p : {1, 10, 11, 95, 180}) {
        // The rack is numbered in groups of ten that share one X. Place 95 gives (95 - 1) / 10 = 9
        // and (95 - 1) % 10 = 4, so X is 1000 + 600 * 9 = 6400 and Y is 3000 + 700 * 4 = 5800.
        EXPECT_EQ(t.positionX[p], 1000 + 600 * ((p - 1) / 10)) << p;
        EXPECT_EQ(t.positionY[p], 3000 + 700 * ((p - 1) % 10)) << p;
        EXPECT_EQ(t.positionZ1[p], 6000);
    }
    for (int h = 181; h <= 184; ++h) EXPECT_EQ(t.positionX[h], 2000 + 3000 * (h - 181));
    EXPECT_EQ(t.positionX[185], 14000);
    EXPECT_EQ(t.positionX[186], 15000);
    EXPECT_EQ(t.gantrySequence[5], 1500);
    EXPECT_EQ(t.gantrySequence[6], -400);
    EXPECT_EQ(t.gantrySequence[7], -300);
    EXPECT_EQ(t.optionString, "0111111110");
    EXPECT_EQ(t.unitCell(unit::kY, unit::kMaxTravel), 20000);
    EXPECT_EQ(t.waterGroupSides, "01");
    EXPECT_EQ(t.waterBottleGroups[11], 177);
    EXPECT_EQ(t.waterBottleGroups[22], 1);  // station 2's current water bottle entry
    EXPECT_EQ(t.bottleCalGrams[1], 58.0f);
    // Both kinds of line count in the store list's accuracy figures.
    EXPECT_EQ(t.dispensedKinds, QByteArray("AD"));
    // The label program's job folder is there from the first start.
    EXPECT_TRUE(PrintJobFiles::folderExists(root));
    int16_t slotCount = -1, jobErr = -1;
    // Mode 0 counts the records of a print-job file. It reports error 1 when the job folder is
    // missing, so a 0 here shows that the accessor finds the folder too.
    store.printJobs.accessPrintJobFile(0, slotCount, 1, jobErr);
    EXPECT_EQ(jobErr, 0);

    // Turntable steps and the cups under the other places.
    EXPECT_EQ(store.settings.readValue(settings::kCupPositionFile, settings::cupPositionRecord(1, 0, 3), 6), 300);
    EXPECT_EQ(store.settings.readValue(settings::kCupPositionFile, settings::cupPositionRecord(2, 1, 14), 6), 200);
    EXPECT_EQ(store.settings.readValue(settings::kCupPositionFile, settings::cupPositionRecord(1, 4, 8), 6), 1600);
    EXPECT_EQ(store.settings.readValue(settings::kCupGeometryFile, settings::cupGeometryRecord(1, 0, 0), 3), 13);
    EXPECT_EQ(store.settings.readValue(settings::kCupGeometryFile, settings::cupGeometryRecord(1, 32, 64), 3), 5);

    // Every recipe line finds its bottle, and the water left is not negative.
    MachineTables tables = t;
    // The recipes and the dose choice below work on the copy, because chooseBottleAndAmount may
    // replace an out-of-range minDoseAmount in the tables it is given.
    RecipeStore recipes(root, tables, {});
    int found = 0, dyes = 0, auxiliaries = 0;
    std::set<int> racks, trays;
    // The counter is 32 bits wide so that the loop also ends if kRecords is the largest 16-bit
    // value; the accessor takes the narrower number.
    for (int32_t rec = 1; rec <= RecipeStore::kRecords; ++rec) {
        int16_t no = int16_t(rec), err = 0;
        recipes.accessRecipeStore(RecipeStore::kRead, no, RecipeStore::kMain, err);
        ASSERT_EQ(err, 0);
        if (recipes.recipeBuffer.isFree()) continue;
        ++found;
        // Records count from 1, so 1 is taken off before the division. Otherwise the last record
        // of a rack would be counted in the next one.
        racks.insert((rec - 1) / RecipeStore::kRackRecords);
        trays.insert((rec - 1) / RecipeStore::kSlots);
        float sum = 0;
        for (int n = 1; n <= RecipeRecord::kLines; ++n) {
            const float value = recipes.recipeBuffer.nominalValue(n);
            // Written as a negated comparison so that a NaN is skipped together with zero and
            // negative values.
            if (!(value > 0)) continue;
            QByteArray kind, unitText, raw;
            // The weight is read again for each line, because chooseBottleAndAmount overwrites it
            // with the record number of the ingredient it found.
            float weight = recipes.recipeBuffer.fabricWeight.trimmed().toFloat(), conc = 0, amount = 0;
            int16_t bottle = 0;
            // The bottle goes in as the preferred pair and comes back as the chosen bottle number.
            // The 0 passed here means no preference, so the minimum dose decides between the
            // pairs.
            chooseBottleAndAmount(store.ingredients, tables, recipes.recipeBuffer.ingredientCodes[size_t(n - 1)], value,
                                  weight, recipes.recipeBuffer.totalBath.trimmed().toFloat(), kind, unitText, raw, bottle,
                                  conc, amount);
            // An unknown ingredient code comes back as bottle 0, so this also catches a recipe
            // line that names an ingredient the database lacks.
            EXPECT_GE(bottle, 1) << rec << " line " << n;
            EXPECT_LE(bottle, 180);
            EXPECT_GT(amount, 0);
            (kind == "D" ? dyes : auxiliaries)++;
            sum += amount;
        }
        EXPECT_LE(sum, recipes.recipeBuffer.totalBath.trimmed().toFloat()) << rec;
    }
    EXPECT_GE(found, 12);
    EXPECT_GE(racks.size(), 3u);
    EXPECT_GE(trays.size(), 5u);
    EXPECT_GT(dyes, 0);
    EXPECT_GT(auxiliaries, 0);

    // At least 40 ingredients, each bottle found by number.
    int16_t rec = 0, err = 0;
    QByteArray name = "SALT";
    float conc = 0;
    // Mode 7 looks up a code and puts its record number in rec, or 0 when there is no such code.
    store.ingredients.accessIngredientFile(7, rec, name, conc, err);
    EXPECT_GT(rec, 0);
    EXPECT_GE(QFileInfo(root.map(IngredientDatabase::systemPath())).size(), 40 * 256);
    EXPECT_EQ(store.ingredients.concentrationOfBottle(2), 0.2f);

    // The bottles carry their preparation time.
    store.bottles.accessBottleFile(1, 5);
    EXPECT_EQ(store.bottles.bottleBuffer.preparedAt().trimmed(), QByteArray("2026/03/14 09:00"));

    // The machine the simulator builds from the same sources.
    const DemoMachine m = readDemoMachine(shippedSources());
    // The 180 rack places plus places 181 to 186, whose positions were checked above.
    EXPECT_EQ(m.places.size(), 186u);
    EXPECT_EQ(m.bottles.size(), 70u);
    EXPECT_EQ(m.bottles.back(), 178);
    EXPECT_EQ(m.bottleGrams, 800);
}

TEST_F(DemoInstall, AnExistingInstallationIsNeverTouched) {
    // A single settings value is enough to count as an installation. The install then returns
    // false, writes no ingredient file and leaves the value as it was.
    store.settings.writeText(settings::kGeneralFile, settings::general::kLanguage, "3");
    EXPECT_FALSE(installDemoData(root, store, clock, shippedSources()));
    EXPECT_FALSE(QFile::exists(root.map(IngredientDatabase::systemPath())));
    EXPECT_EQ(store.settings.readValue(settings::kGeneralFile, settings::general::kLanguage, 1), 3);
}

TEST_F(DemoInstall, ABadSourceWritesNothing) {
    // A case names the source file to spoil, the line added to it and a part of the error text
    // expected. In an ingredient line, 2@1 gives the bottle after the @, hence the message about
    // bottle 1 for the third case.
    struct Case {
        const char* file;
        const char* line;
        const char* says;
    } const cases[] = {
        {"ingredients.txt", "BAD\tX\t%\t1\t2@1\tname\n", "kind must be D or A"},
        {"ingredients.txt", "RED-3BS\tD\t%\t1\t2@90\tagain\n", "given twice"},
        {"ingredients.txt", "NEWDYE\tD\t%\t1\t2@1\tsame bottle\n", "bottle 1 used twice"},
        {"recipes.txt", "line\tNOSUCH\t1\n", "not in ingredients.txt"},
        {"recipes.txt", "recipe\tZ1-01\tX\tY\t10\t10\t100\t\tT\n", "store place"},
        {"machine.txt", "place\t185\t1\t1\t1\n", "given twice"},
        {"settings.txt", "44\t7\t123456789012345678901\n", "longer than 20"},
        {"water.txt", "2\t1\n", "already in use"},
    };
    for (const Case& c : cases) {
        QTemporaryDir sources;
        for (const QString& f : QDir(shippedSources()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(shippedSources()).filePath(f), sources.filePath(f)));
        QFile f(sources.filePath(QString::fromLatin1(c.file)));
        // Appending leaves the shipped lines intact, so the new line is what fails, and a
        // duplicate such as place 185 collides with the entry already there.
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(c.line);
        f.close();
        // Each case gets an empty root of its own, so that one file left behind is enough to fail
        // the count below.
        QTemporaryDir data;
        DataRoot r(data.path());
        Store s(r, clock, config);
        try {
            installDemoData(r, s, clock, sources.path());
            // Reached only if the bad source was accepted; the install has to leave by a
            // FileError.
            ADD_FAILURE() << c.file << " " << c.line;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(filesUnder(data.path()), 0) << c.file;
        // After the failure the root still counts as empty, so the install can be tried again once
        // the source is corrected.
        EXPECT_TRUE(demoInstallWanted(r));
    }
}

TEST_F(DemoInstall, AnInstallCutShortIsDoneAgain) {
    // As a stop half way leaves it: the marker and some settings.
    QFile marker(root.root() + QStringLiteral("/demo-install.partial"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // On its own this value would block the install, as in AnExistingInstallationIsNeverTouched.
    // The marker is what tells a half-done install from one in use.
    store.settings.writeText(settings::kGeneralFile, settings::general::kLanguage, "2");
    EXPECT_TRUE(demoInstallWanted(root));
    EXPECT_TRUE(installDemoData(root, store, clock, shippedSources()));
    // The marker has to be gone once the install is complete. If it stayed, demoInstallWanted
    // would keep asking for another install over the finished data.
    EXPECT_FALSE(marker.exists());
    EXPECT_TRUE(QFile::exists(root.map(IngredientDatabase::systemPath())));
    EXPECT_FALSE(demoInstallWanted(root));
}

}  // namespace
}  // namespace qv
