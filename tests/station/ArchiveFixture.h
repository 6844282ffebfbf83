#pragma once

// A finished cup slot to archive, shared by the archiving tests and the
// child process of the kill test (so it holds no test framework).

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/Values.h"
#include "station/Archiving.h"
#include "station/JobTableSave.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/RecipeStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace qv::test {

constexpr int16_t kFixtureRecord = 25;  // rack A, tray 2, slot 1
constexpr int16_t kFixtureSlot = 3;

struct FixtureLine {
    const char* code;
    const char* nominal;
    const char* storedReal;  // the recipe's real amount before archiving
    int16_t bottle;
    float target, dispensed;
    int16_t kind, unit;
    float unitPrice;
};

// Lines 1-3 dispensed; 4 without a code and 5 without an amount (inactive);
// 6 with target 0 (bottle above the highest); 7 closed with the failure mark.
inline const FixtureLine kFixtureLines[7] = {
    {"DYE RED", "1.5", "", 12, 2.0f, 1.98f, 1, 100, 40.0f},
    {"DYE BLUE", "0.25", "", 14, 0.5f, 0.5f, 1, 100, 80.0f},
    {"SALT", "20", "", 150, 10.0f, 10.1f, 2, 1000, 5.0f},
    {"", "3", "0001.00000", 0, 0.0f, 0.0f, 0, 0, 0.0f},
    {"DYE YELLOW", "0", "", 0, 0.0f, 0.0f, 0, 0, 0.0f},
    {"ACID", "2", "", 200, 0.0f, 0.0f, 2, 1000, 0.0f},
    {"DYE BLACK", "0.8", "", 20, 1.6f, 99999.0f, 1, 100, 10.0f},
};

inline RecipeRecord fixtureRecipe(const QByteArray& code = "NAVY 12  LOT7") {
    RecipeRecord r;
    r.code = code;
    r.material = "COTTON KNIT";
    for (int i = 0; i < 7; ++i) {
        r.ingredientCodes[i] = kFixtureLines[i].code;
        r.nominalAmounts[i] = kFixtureLines[i].nominal;
        r.realAmounts[i] = kFixtureLines[i].storedReal;
    }
    r.historySerial = "26021";
    r.sourcePath = "c:\\linetx\\TX555.DAT";
    r.sourceRecord = "25";
    r.volume = "100";
    r.liquorRatio = "10";
    r.fabricWeight = "10";
    r.totalBath = "100";
    r.technician = "ANNA";
    r.water = "";
    r.historyTag = "T";
    r.setEndOfRecord();
    return r;
}

// The recipe in the main store and, as its source, in the waiting store.
inline void putFixtureRecipe(RecipeStore& store, const RecipeRecord& r = fixtureRecipe()) {
    for (int16_t which : {RecipeStore::kMain, RecipeStore::kWaiting}) {
        int16_t rec = kFixtureRecord, err = 0;
        store.recipeBuffer = r;
        store.accessRecipeStore(RecipeStore::kWrite, rec, which, err);
    }
}

// The slot as the sequencer leaves it when every line is done.
inline void fillFixtureSlot(StationState& s, int16_t slot = kFixtureSlot) {
    s.queueSlotPosition[slot] = kFixtureRecord;
    s.queueSlotTime[slot] = 32400;
    s.slotWaterTarget[slot] = 80.5f;
    s.slotWaterDosed[slot] = 80.35f;
    for (int i = 0; i < 7; ++i) {
        const FixtureLine& l = kFixtureLines[i];
        const int r = StationState::lineRow(slot, i + 1);
        s.slotLineBottle[r] = l.bottle;
        s.slotLineTarget[r] = l.target;
        s.slotLineDispensed[r] = l.dispensed;
        s.slotLineCode[r] = QString::fromLatin1(l.code);
        s.slotLineKind[r] = l.kind;
        s.slotLineUnit[r] = l.unit;
        s.slotLineUnitPrice[r] = l.unitPrice;
    }
}

// Every file an archiving of the fixture in March 2026 writes.
inline QStringList archiveFiles() {
    return {QStringLiteral("c:\\QV07EXE\\DATM\\A2603.dat"), QStringLiteral("c:\\LINETX2\\b2603.dat"),
            QStringLiteral("c:\\LINETX2\\c2603.dat"),       QStringLiteral("C:\\LINE5\\QV2603.dat"),
            QStringLiteral("C:\\LINE5\\BB2603.dat"),        QStringLiteral("C:\\LINE5\\QVLINE.dat"),
            QStringLiteral("C:\\LINE5\\QVLINE.dat.old"),    QString::fromLatin1(RecipeStore::kMainPath),
            QString::fromLatin1(RecipeStore::kWaitingPath)};
}

class RecordingArchiveView final : public ArchivingView {
public:
    void showWriteBackFailed() override {
        ++writeBackFailed;
        if (whileShown) whileShown();
    }
    int writeBackFailed = 0;
    std::function<void()> whileShown;
};

// The archiving of one program on a data root, on a fake clock at 14 March
// 2026 09:00, with the fixture recipe stored and the fixture slot finished.
// restart() is what the next start makes of it: a new archiving object
// (nothing of the old one in memory) on the same files.
class ArchiveBench {
public:
    explicit ArchiveBench(const QString& rootPath) : root(rootPath) {
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)));
        tables.realRecipeFlag = 1;
        tables.cumulativeLinePath = "C:\\LINE5\\QVLINE.dat";
        restart();
    }
    void restart() { archiving = std::make_unique<Archiving>(state, tables, root, clock, view, &save); }
    void prepare(const RecipeRecord& r = fixtureRecipe()) {
        putFixtureRecipe(store, r);
        fillFixtureSlot(state);
    }
    ArchiveOutcome archive(int16_t slot = kFixtureSlot) { return archiving->PUTBB32(kFixtureRecord, slot); }
    // The slot filled again and archived, n times.
    void archiveTimes(int n) {
        for (int i = 0; i < n; ++i) {
            fillFixtureSlot(state);
            archive();
        }
    }
    QByteArray bytesOf(const QString& systemPath) const {
        QFile f(root.map(systemPath));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QMap<QString, QByteArray> files() const {
        QMap<QString, QByteArray> out;
        for (const QString& p : archiveFiles()) out.insert(p, bytesOf(p));
        return out;
    }
    RecipeRecord recipeIn(int16_t which) {
        int16_t rec = kFixtureRecord, err = 0;
        store.accessRecipeStore(RecipeStore::kRead, rec, which, err);
        return store.recipeBuffer;
    }

    DataRoot root;
    FakeClock clock;
    MachineTables tables;
    StationState state;
    RecordingArchiveView view;
    JobTableSave save{root};
    RecipeStore store{root, tables, LineSolutionFn()};
    std::unique_ptr<Archiving> archiving;
};

}  // namespace qv::test
