#include "platform/Clock.h"
#include "platform/Config.h"
#include "station/BottlePanel.h"
#include "station/StationState.h"
#include "store/IngredientRecord.h"
#include "store/MachineTables.h"
#include "store/RecordFile.h"
#include "store/SettingsDatabase.h"
#include "store/Store.h"
#include "tests/support/TempRoot.h"

#include <QFile>
#include <QMap>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace qv {
namespace {

class FakePanelView final : public BottlePanelView {
public:
    struct Shown {
        QString text;
        int colour = -1;
    };
    void showChannelContent(int channel, const QString& text, int colour) override { content[channel] = {text, colour}; }
    QString runRangeCaption(int item) const override { return range.value(item); }
    const QString& cupGridCaption(int cell) const override {
        static const QString none;
        const auto it = grid.constFind(cell);
        return it == grid.constEnd() ? none : *it;
    }
    QString listCaption(int item) const override { return list.value(item).text; }
    void setListCaption(int item, const QString& text) override { list[item].text = text; }
    void setListColour(int item, int colour) override { list[item].colour = colour; }
    void setSelectorBack(int item, int colour) override { selector[item] = colour; }

    QMap<int, Shown> content, list;
    QMap<int, QString> range, grid;
    QMap<int, int> selector;
};

// The bottle panel on a data root with settings file 56, the ingredient and
// bottle files, and a job table; the 3rd of the month, 9:00.
class BottlePanelTest : public test::TempRoot {
protected:
    BottlePanelTest() {
        state.minimumLineAmount = 0.03f;
        state.supervisorState[10] = 300;
        // BLUE lists bottle 7 with a shelf life of 24 h and is the last record
        // a search reads; RED lists bottle 15 with none.
        QByteArray all;
        IngredientRecord red;
        red.setName("RED");
        red.setPair(1, 1.0f, 15);
        IngredientRecord blue;
        blue.setName("BLUE");
        blue.setShelfLifeHours("0024");
        blue.setPair(1, 2.0f, 7);
        writeBytes(IngredientDatabase::systemPath(), red.bytes + blue.bytes);
    }
    // Settings file 56 record b: value, day of last use and its seconds.
    void use(int16_t b, const char* value, const char* day, const char* seconds) {
        store.settings.writeText(56, b, QByteArray(value).leftJustified(13, ' ') + day + seconds);
    }
    void preparedAt(int16_t b, const QByteArray& stamp) {
        store.bottles.accessBottleFile(1, b);
        BottleRecord r;
        r.setPreparedAt(stamp);
        RecordFile f(root.map(BottleFile::systemPath()), BottleRecord::kLength);
        f.write(b, r.bytes);
    }
    void line(int slot, int n, int16_t bottle, float target, float dispensed = 0) {
        state.queueSlotPosition[slot] = 5;
        const int row = StationState::lineRow(slot, n);
        state.slotLineBottle[row] = bottle;
        state.slotLineTarget[row] = target;
        state.slotLineDispensed[row] = dispensed;
    }
    QString text(int item) { return view.list.value(item).text; }
    int colour(int item) { return view.list.value(item).colour; }

    FakeClock clock{QDateTime(QDate(2026, 3, 3), QTime(9, 0, 0))};
    Config config;
    Store store{root, clock, config};
    MachineTables tables;
    StationState state;
    FakePanelView view;
    BottlePanel panel{state, tables, store, clock, view};
};

TEST_F(BottlePanelTest, WeighBackRankingListsRecentBottlesSmallestFirst) {
    use(1, "0150.00", "02", "36000");  // yesterday, 10:00
    use(2, "0050.00", "25", "03599");  // 9 days ago (last month); 59.98 min rounds to the hour 1
    use(3, "0300.00", "03", "36000");  // today's day: counts as 31 days old
    use(4, "0020.00", "20", "36000");  // 14 days old
    use(5, "0050.00", "01", "00000");  // ties with 2: the lower number first
    use(6, "0000.00", "02", "36000");  // nothing left: not ranked
    use(7, "0250.00", "00", "36000");  // no day
    use(8, "0250.00", "02", "07200");
    use(9, "0250.00", "32", "07200");
    use(41, "0001.00", "02", "07200");  // beyond the 40 bottles looked at
    store.settings.writeText(44, 6, "12");
    panel.selectView(8);
    EXPECT_EQ(view.selector[8], 9);
    EXPECT_EQ(view.selector[9], 0);
    const struct {
        const char *bottle, *value;
        int valueColour;
        const char* use;
    } rows[] = {{"2", "50.0", 12, "25 -01"}, {"5", "50.0", 12, "01 -00"}, {"1", "150.0", 11, "02 -10"},
                {"8", "250.0", 7, "02 -02"}};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text(r), QString::fromLatin1(rows[r].bottle));
        EXPECT_EQ(text(r + 43), QString::fromLatin1(rows[r].value));
        EXPECT_EQ(colour(r + 43), rows[r].valueColour);
        EXPECT_EQ(text(r + 86), QString::fromLatin1(rows[r].use));
        EXPECT_EQ(colour(r + 86), 8);
    }
    for (int r = 4; r < 43; ++r)
        for (int c : {r, r + 43, r + 86}) EXPECT_EQ(text(c), QStringLiteral("-")) << c;
}

TEST_F(BottlePanelTest, AHighestBottleAboveTheWorkingTablesIsClampedAndAtMost43AreRanked) {
    store.settings.writeText(44, 6, "250");
    for (int16_t b = 150; b <= 210; ++b) use(b, QByteArray::number(b).rightJustified(4, '0').append(".00"), "02", "07200");
    use(9, "0001.00", "02", "07200");
    panel.printbbs(0);
    EXPECT_EQ(text(0), QStringLiteral("9"));
    EXPECT_EQ(text(1), QStringLiteral("150"));
    EXPECT_EQ(text(42), QStringLiteral("191"));
    for (int r = 0; r < 43; ++r) EXPECT_LE(text(r).toInt(), 200) << r;
}

TEST_F(BottlePanelTest, QueueBottleListShowsWhatTheWaitingCupsNeed) {
    const char* grid[] = {"7", "9", "7", "12", "x", "15", "20"};
    for (int i = 0; i < 7; ++i) view.grid[i * 9] = QString::fromLatin1(grid[i]);
    use(7, "0500.00", "02", "07200");
    use(9, "0000.00", "02", "07200");  // nothing recorded: left out
    use(12, "10000.0", "02", "07200");  // 9999 and above: left out
    use(15, "0080.00", "02", "07200");
    use(20, "0080.00", "02", "07200");
    preparedAt(7, "2026/03/01 00:00");   // older than BLUE's 24 h
    preparedAt(20, "2026/01/01 00:00");  // no ingredient lists it
    line(1, 1, 7, 30, 10);
    line(1, 2, 7, 100);     // only the first line of a slot counts
    line(16, 1, 7, 1000);   // slots 16 and 32 are not looked at
    line(17, 3, 15, 30);    // demand + 50 equals the value: white
    line(18, 1, 20, 30.01f);
    panel.selectView(9);
    EXPECT_EQ(view.selector[8], 0);
    EXPECT_EQ(view.selector[9], 9);
    const struct {
        const char *bottle, *value, *demand;
        int bottleColour, demandColour;
    } rows[] = {{"7", "500.0", "20.0", 12, 15}, {"15", "80.0", "30.0", 11, 15}, {"20", "80.0", "30.0", 7, 12}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text(r), QString::fromLatin1(rows[r].bottle));
        EXPECT_EQ(colour(r), rows[r].bottleColour);
        EXPECT_EQ(text(r + 43), QString::fromLatin1(rows[r].value));
        EXPECT_EQ(colour(r + 43), 7);
        EXPECT_EQ(text(r + 86), QString::fromLatin1(rows[r].demand));
        EXPECT_EQ(colour(r + 86), rows[r].demandColour);
    }
    EXPECT_EQ(text(3), QStringLiteral("-"));
    EXPECT_EQ(text(3 + 86), QStringLiteral("-"));
}

// The list reads each file once per refresh: a change another program makes
// between two refreshes shows in the second, as record-by-record reads show
// it, and the shared buffers are left as those reads leave them.
TEST_F(BottlePanelTest, TheQueueBottleListSeesFilesChangedBetweenRefreshes) {
    const char* grid[] = {"7", "15", "20"};
    for (int i = 0; i < 3; ++i) view.grid[i * 9] = QString::fromLatin1(grid[i]);
    use(7, "0500.00", "02", "07200");
    use(15, "0080.00", "02", "07200");
    use(20, "0080.00", "02", "07200");
    preparedAt(7, "2026/03/03 08:00");  // within BLUE's 24 h
    preparedAt(15, "2000/01/01 00:00");
    line(1, 1, 7, 30);
    line(17, 1, 15, 40);
    const auto shownRows = [&] {
        std::vector<std::pair<QString, int>> rows;
        for (int i = 0; i < 129; ++i) rows.emplace_back(text(i), colour(i));
        return rows;
    };
    // What the record-by-record reads outside a refresh give for bottle b.
    const auto colourOutside = [&](int16_t b) {
        int16_t c = -1;
        panel.ddmmq3(b, c);
        return c;
    };
    panel.printbbs(1);
    EXPECT_EQ(text(0), QStringLiteral("7"));
    EXPECT_EQ(colour(0), 11);
    EXPECT_EQ(text(43), QStringLiteral("500.0"));
    EXPECT_EQ(colour(1), 11);
    EXPECT_EQ(colour(2), 7);
    EXPECT_EQ(text(86), QStringLiteral("30.0"));

    // Bottle 7 is now too old, RED has a shelf life that bottle 15 is past,
    // bottle 20 has an ingredient, 7's weigh-back value falls below its demand.
    preparedAt(7, "2026/03/01 00:00");
    IngredientRecord red;
    red.setName("RED");
    red.setShelfLifeHours("0010");
    red.setPair(1, 1.0f, 15);
    IngredientRecord blue;
    blue.setName("BLUE");
    blue.setShelfLifeHours("0024");
    blue.setPair(1, 2.0f, 7);
    blue.setPair(2, 2.0f, 20);
    writeBytes(IngredientDatabase::systemPath(), red.bytes + blue.bytes);
    use(7, "0060.00", "02", "07200");
    panel.printbbs(1);
    const QByteArray bottleLeft = store.bottles.bottleBuffer.bytes;
    const QByteArray ingredientLeft = store.ingredients.ingredientBuffer.bytes;
    const auto rows = shownRows();
    EXPECT_EQ(text(0), QStringLiteral("7"));
    EXPECT_EQ(colour(0), 12);
    EXPECT_EQ(text(43), QStringLiteral("60.0"));
    EXPECT_EQ(colour(86), 12);
    EXPECT_EQ(colour(1), 12);
    EXPECT_EQ(colour(2), 11);
    EXPECT_EQ(colour(0), colourOutside(7));
    EXPECT_EQ(colour(1), colourOutside(15));
    EXPECT_EQ(colour(2), colourOutside(20));
    // The last bottle looked at was 20, as a record-by-record read leaves it.
    EXPECT_EQ(bottleLeft, store.bottles.bottleBuffer.bytes);
    EXPECT_EQ(ingredientLeft, store.ingredients.ingredientBuffer.bytes);

    // A third refresh on unchanged files shows the same.
    panel.printbbs(1);
    EXPECT_EQ(shownRows(), rows);
}

// The files a refresh read are kept for the next one while they are
// unchanged; here the file clock is an hour ahead, so every file has settled,
// and a sibling program replaces each file (a new file renamed over the old)
// between two refreshes, the bytes' length unchanged.
TEST_F(BottlePanelTest, KeptFilesReplacedBySiblingProgramsAreReadAgain) {
    panel.setFileClock(FileClock{[] { return FileClock::system().nowNs() + int64_t(3600) * 1'000'000'000; },
                                 [] { return int64_t(0); }});
    view.grid[0] = QStringLiteral("7");
    view.grid[9] = QStringLiteral("15");
    use(7, "0500.00", "02", "07200");
    use(15, "0080.00", "02", "07200");
    preparedAt(7, "2026/03/03 08:00");
    preparedAt(15, "2026/03/02 08:00");  // 25 h: RED has no shelf life yet
    panel.printbbs(1);
    EXPECT_EQ(text(43), QStringLiteral("500.0"));
    EXPECT_EQ(colour(0), BottlePanel::kFresh);
    EXPECT_EQ(colour(1), BottlePanel::kFresh);
    panel.printbbs(1);
    EXPECT_EQ(text(43), QStringLiteral("500.0"));

    const auto replaced = [&](const QString& systemPath, const std::function<void(QByteArray&)>& edit) {
        QByteArray bytes = bytesOf(systemPath);
        edit(bytes);
        const QString place = root.map(systemPath);
        QFile tmp(place + QStringLiteral(".new"));
        ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
        tmp.write(bytes);
        tmp.close();
        ASSERT_EQ(::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(place).constData()), 0);
    };
    replaced(QString::fromLatin1(SettingsDatabase::systemPath(56)),
             [](QByteArray& b) { b.replace(6 * 20, 7, "0060.00"); });
    replaced(BottleFile::systemPath(), [](QByteArray& b) {
        BottleRecord r(b.mid(6 * BottleRecord::kLength, BottleRecord::kLength));
        r.setPreparedAt("2026/03/01 00:00");
        b.replace(6 * BottleRecord::kLength, BottleRecord::kLength, r.bytes);
    });
    IngredientRecord red;
    red.setName("RED");
    red.setShelfLifeHours("0010");
    red.setPair(1, 1.0f, 15);
    replaced(IngredientDatabase::systemPath(),
             [&](QByteArray& b) { b.replace(0, IngredientRecord::kLength, red.bytes); });
    panel.printbbs(1);
    EXPECT_EQ(text(43), QStringLiteral("60.0"));
    EXPECT_EQ(colour(0), BottlePanel::kTooOld);
    EXPECT_EQ(colour(1), BottlePanel::kTooOld);
}

// Settings file 56 cut inside a record: the part there is read, padded.
TEST_F(BottlePanelTest, AShortUsesFileGivesWhatARecordReadGives) {
    view.grid[0] = QStringLiteral("3");
    view.grid[9] = QStringLiteral("7");
    use(3, "0080.00", "02", "07200");
    use(7, "0500.00", "02", "07200");
    QByteArray uses = bytesOf(QString::fromLatin1(SettingsDatabase::systemPath(56)));
    writeBytes(QString::fromLatin1(SettingsDatabase::systemPath(56)), uses.left(6 * 20 + 3));
    panel.printbbs(1);
    EXPECT_EQ(text(0), QStringLiteral("3"));
    EXPECT_EQ(text(43), QStringLiteral("80.0"));
    EXPECT_EQ(text(1), QStringLiteral("7"));
    EXPECT_EQ(text(44), QStringLiteral("50.0"));  // "050" of 0500.00, the rest blank
    EXPECT_EQ(text(2), QStringLiteral("-"));
}

// A refresh that finds no ingredient for its last bottle leaves the last
// record of the database in the buffer, as the search does.
TEST_F(BottlePanelTest, AnUnlistedLastBottleLeavesTheSearchsLastRecord) {
    view.grid[0] = QStringLiteral("15");
    view.grid[9] = QStringLiteral("33");
    use(15, "0080.00", "02", "07200");
    use(33, "0080.00", "02", "07200");
    panel.printbbs(1);
    EXPECT_EQ(colour(1), BottlePanel::kUnknownBottle);
    EXPECT_EQ(store.ingredients.ingredientBuffer.name().trimmed(), QByteArray("BLUE"));
    EXPECT_EQ(store.bottles.bottleBuffer.bytes, BottleRecord().bytes);
}

TEST_F(BottlePanelTest, AgeColourFromTheIngredientsShelfLife) {
    const struct {
        const char* name;
        int16_t bottle;
        QByteArray prepared;
        int16_t colour;
    } cases[] = {
        {"older than the shelf life", 7, "2026/03/01 00:00", 12},
        {"exactly the shelf life", 7, "2026/03/02 09:00", 11},
        {"malformed date", 7, "20x6/1a/?? 9:9", 11},
        {"no shelf life", 15, "2000/01/01 00:00", 11},
        {"no ingredient lists it", 20, "2000/01/01 00:00", 7},
        {"no bottle", 0, "", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bottle > 0) preparedAt(c.bottle, c.prepared);
        int16_t colour = -1;
        panel.ddmmq3(c.bottle, colour);
        EXPECT_EQ(colour, c.colour);
    }
}

TEST_F(BottlePanelTest, ChannelContentAgainstWhatTheRunsStillNeed) {
    view.range[16] = QStringLiteral("1");
    view.range[17] = QStringLiteral("2");
    view.range[18] = QStringLiteral("0");
    view.range[19] = QStringLiteral("3");
    const struct {
        int16_t bottle;
        float weighIn, booked;
    } heads[] = {{7, 800, 100}, {9, 450, 0}, {7, 800, 0}, {12, 900, 0}};
    for (int c = 1; c <= 4; ++c) {
        state.channelBottle[c] = heads[c - 1].bottle;
        state.channelWeights[c] = heads[c - 1].weighIn;
        state.channelWeights[c + 4] = heads[c - 1].booked;
    }
    line(1, 1, 7, 30, 10);
    line(2, 4, 7, 380);
    line(1, 2, 9, 100);
    line(2, 5, 9, 0.03f);  // a rest of exactly 0.03 g is no demand
    line(3, 1, 9, 500);    // outside station 1's run
    line(17, 1, 12, 50);   // station 2 has no run range
    tables.doseCell(3, dose::kFlag) = 1;
    panel.bbbtt180a();
    EXPECT_EQ(view.content.value(1).text, QStringLiteral("400.00"));
    EXPECT_EQ(view.content.value(1).colour, 14) << "content - demand exactly 0";
    EXPECT_EQ(view.content.value(2).text, QStringLiteral("150.00"));
    EXPECT_EQ(view.content.value(2).colour, 15) << "content - demand exactly 50";
    EXPECT_FALSE(view.content.contains(3)) << "a dose runs";
    EXPECT_FALSE(view.content.contains(4)) << "no demand";
    float demand = -1;
    panel.bbtprint(9, demand);
    EXPECT_EQ(demand, 100.0f);
    state.channelWeights[1] = 700;
    panel.bbbtt180a();
    EXPECT_EQ(view.content.value(1).colour, 12);
}

}  // namespace
}  // namespace qv
