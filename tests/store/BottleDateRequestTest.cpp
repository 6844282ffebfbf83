/*
 * Runs copyBottleDatesOnRequest on a temporary data root with the clock fixed at noon, a filled
 * bottle file and a stored number of bottles to copy. A test puts a stamp in record 1 of settings
 * file 96, or leaves it out, and then looks at the handled count and the dates in settings file
 * 87. The count starts at -1, so a -1 afterwards means that no copying took place. A request is
 * used up by the call, so one that runs several cases has to be written again for each.
 */
#include "platform/Clock.h"
#include "store/BalanceLogs.h"
#include "store/BottleDateRequest.h"
#include "store/BottleFile.h"
#include "store/SettingsDatabase.h"
#include "tests/support/TempRoot.h"

namespace qv {
namespace {

class BottleDateRequestTest : public test::TempRoot {
protected:
    void SetUp() override {
        QByteArray file;
        for (int i = 1; i <= 180; ++i) {
            QByteArray rec(80, ' ');
            // The date sits at bytes 20 to 35 of the 80-byte record. The day is i % 28 + 1, so
            // place 1 gets 02, place 28 gets 01 and place 180 gets 13, and neighbouring places can
            // be told apart.
            rec.replace(20, 16, QStringLiteral("2026/02/%1 08:15").arg(i % 28 + 1, 2, 10, QLatin1Char('0')).toLatin1());
            file += rec;
        }
        writeBytes(BottleFile::systemPath(), file);
        db.writeText(44, 6, "3");
        // The copy replaces the first 16 characters only; the 0048 behind them has to survive it.
        db.writeText(87, 2, "2025/01/01 00:000048");
    }
    void request(const char* stamp) { db.writeText(96, 1, stamp); }

    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0))};
    SettingsDatabase db{root};
    BottleFile bottles{root};
    BalanceLogs logs{root, clock};
};

TEST_F(BottleDateRequestTest, ARecentRequestCopiesTheDatesAndIsDeleted) {
    request("2026/03/14 09:00");
    int16_t count = -1;
    copyBottleDatesOnRequest(db, bottles, logs, clock, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(db.readText(87, 1), QByteArray("2026/02/02 08:15    "));
    EXPECT_EQ(db.readText(87, 2), QByteArray("2026/02/03 08:150048"));
    EXPECT_EQ(db.readText(87, 3), QByteArray("2026/02/04 08:15    "));
    EXPECT_EQ(db.readText(87, 4), QByteArray(20, ' '));
    EXPECT_FALSE(exists(QString::fromLatin1(SettingsDatabase::systemPath(96))));
}

TEST_F(BottleDateRequestTest, AHighestBottleNumberPastTheRackCopiesThe180RackPlaces) {
    struct Case {
        const char* stored;
        int16_t handled;
    } cases[] = {{"999", 180}, {"190", 180}, {"-5", 0}};
    for (auto c : cases) {
        db.writeText(44, 6, c.stored);
        request("2026/03/14 09:00");
        int16_t count = -1;
        copyBottleDatesOnRequest(db, bottles, logs, clock, count);
        EXPECT_EQ(count, c.handled) << c.stored;
        EXPECT_EQ(db.recordCount(87), 180) << c.stored;  // not extended past its rack places
        if (c.handled) {
            EXPECT_EQ(db.readText(87, 180).left(16), QByteArray("2026/02/13 08:15"));
        }
    }
}

TEST_F(BottleDateRequestTest, AnOldRequestIsOnlyDeleted) {
    // Five hours before the fixed noon, where the served requests are three hours old, so the age
    // limit lies between the two.
    request("2026/03/14 07:00");
    int16_t count = -1;
    copyBottleDatesOnRequest(db, bottles, logs, clock, count);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(db.readText(87, 1), QByteArray(20, ' '));
    EXPECT_FALSE(exists(QString::fromLatin1(SettingsDatabase::systemPath(96))));
}

TEST_F(BottleDateRequestTest, ARequestWithoutADateIsServed) {
    request("soon");
    int16_t count = -1;
    copyBottleDatesOnRequest(db, bottles, logs, clock, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(db.readText(87, 1).left(16), QByteArray("2026/02/02 08:15"));
}

TEST_F(BottleDateRequestTest, NoRequestChangesNothing) {
    int16_t count = -1;
    copyBottleDatesOnRequest(db, bottles, logs, clock, count);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(db.readText(87, 1), QByteArray(20, ' '));
    EXPECT_TRUE(exists(QString::fromLatin1(SettingsDatabase::systemPath(96))));  // left by the count
}

}  // namespace
}  // namespace qv
