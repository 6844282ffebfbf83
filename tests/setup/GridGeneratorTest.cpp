#include "setup/GridGenerator.h"
#include "store/SettingsDatabase.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr int16_t kFile = 66;

class GridGeneratorTest : public TempRoot {
protected:
    SettingsDatabase db{root};

    QByteArray rec(int16_t r) { return db.readText(kFile, r); }
    QByteArray field(int place, int f) { return rec(int16_t((place - 1) * 6 + f)).trimmed(); }
    // The whole file at once, for the checks of every place.
    QByteArray file() const { return bytesOf(QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV66.DAT")); }
    static QByteArray fieldOf(const QByteArray& file, int place, int f) {
        return file.mid(((place - 1) * 6 + f - 1) * SettingsDatabase::kRecordLength, SettingsDatabase::kRecordLength).trimmed();
    }

    static GridInputs inputs(float skewX, float skewY) {
        GridInputs in;
        in.x0 = 12000;
        in.y0 = 14000;
        in.pitchX = 700;
        in.pitchY = 600;
        in.skewX = skewX;
        in.skewY = skewY;
        in.z1 = 6000;
        in.z2 = 5800;
        in.storedTexts = {QStringLiteral("700"), QStringLiteral("600"), QString::number(double(skewX)), QString::number(double(skewY))};
        return in;
    }
};

struct GridCase {
    int16_t bottles;
    float skewX, skewY;
    int columns, rows;  // the divisors the skews are spread over, +1
};

// Every place 1..180 is written whatever the count; the skews are spread
// over the columns and rows that the count gives.
TEST_F(GridGeneratorTest, WritesEveryPlaceFromTheFirstPlacePitchesAndSkews) {
    const GridCase cases[] = {
        {100, 90, 90, 10, 10}, {180, 0, 0, 18, 10}, {180, 170, -90, 18, 10}, {40, 90, 30, 10, 4},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bottles << " bottles, skews " << c.skewX << " " << c.skewY);
        db.writeText(kFile, 5, "017");  // the linked bottle of place 1 stays
        const GridOutcome out = PUT160(db, c.bottles, inputs(c.skewX, c.skewY));
        ASSERT_EQ(out.kind, GridOutcome::Kind::Written) << out.reason.toStdString();
        const int perColumn = int(c.skewX) / (c.columns - 1), perRow = int(c.skewY) / (c.rows - 1);
        const QByteArray f = file();
        for (int d = 1; d <= 18; ++d) {
            for (int i = 1; i <= 10; ++i) {
                const int b = (d - 1) * 10 + i;
                const int x = 12000 - (i - 1) * 700 + (d - 1) * perColumn;
                const int y = 14000 - (d - 1) * 600 + (i - 1) * perRow;
                ASSERT_EQ(fieldOf(f, b, 1), QByteArray::number(x).rightJustified(6, '0')) << "place " << b;
                ASSERT_EQ(fieldOf(f, b, 2), QByteArray::number(y).rightJustified(6, '0')) << "place " << b;
                ASSERT_EQ(fieldOf(f, b, 3), "006000");
                ASSERT_EQ(fieldOf(f, b, 4), "005800");
            }
        }
        EXPECT_EQ(rec(5).trimmed(), "017");
        EXPECT_EQ(rec(181 * 6 - 5).trimmed(), "");  // the heads are not touched
        EXPECT_EQ(rec(2042).trimmed(), "700");
        EXPECT_EQ(rec(2045).trimmed(), QByteArray::number(double(c.skewY)));
    }
}

TEST_F(GridGeneratorTest, HalfStepsRoundToEven) {
    GridInputs in = inputs(40.5f, 0);  // 4.5 steps per column
    ASSERT_EQ(PUT160(db, 100, in).kind, GridOutcome::Kind::Written);
    EXPECT_EQ(field(11, 1), "012004");  // 12004.5 -> 12004
    EXPECT_EQ(field(31, 1), "012014");  // 12013.5 -> 12014
}

// A grid that cannot be laid out evenly, or that puts a place in use below 0,
// is refused with its reason and writes nothing; inputs below the limits
// write nothing without a word.
TEST_F(GridGeneratorTest, RefusesWhatItCannotLayOutAndWritesNothing) {
    struct Refusal {
        int16_t bottles;
        float x0, y0;
        GridOutcome::Kind kind;
        const char* reasonHas;
    } cases[] = {
        {105, 12000, 14000, GridOutcome::Kind::Refused, "whole number of columns"},
        {25, 12000, 14000, GridOutcome::Kind::Refused, "no rows"},
        {0, 12000, 14000, GridOutcome::Kind::Refused, "no rows"},
        {181, 12000, 14000, GridOutcome::Kind::Refused, "rack places"},
        {999, 12000, 14000, GridOutcome::Kind::Refused, "rack places"},
        {100, 12000, 5000, GridOutcome::Kind::Refused, "place 91"},  // column 10 at Y 5000 - 9 x 600
        {100, 5000, 14000, GridOutcome::Kind::Refused, "place 9 "},  // row 9 at X 5000 - 8 x 700
        {100, 199.9f, 14000, GridOutcome::Kind::BelowLimits, ""},
        {100, 12000, 199, GridOutcome::Kind::BelowLimits, ""},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bottles << " bottles at " << c.x0 << ", " << c.y0);
        db.writeText(kFile, 1, "111111");
        db.writeText(kFile, 2042, "keep");
        GridInputs in = inputs(0, 0);
        in.x0 = c.x0;
        in.y0 = c.y0;
        const GridOutcome out = PUT160(db, c.bottles, in);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_TRUE(out.reason.contains(QLatin1String(c.reasonHas))) << out.reason.toStdString();
        EXPECT_EQ(rec(1).trimmed(), "111111");
        EXPECT_EQ(rec(2042).trimmed(), "keep");
        EXPECT_EQ(rec(7).trimmed(), "");
    }
    GridInputs in = inputs(0, 0);
    in.pitchY = 99;
    EXPECT_EQ(PUT160(db, 100, in).kind, GridOutcome::Kind::BelowLimits);
}

// A number the position table cannot hold refuses the whole grid: it is not
// turned into 0, nor cut to the 7 characters its readers take.
TEST_F(GridGeneratorTest, RefusesANumberThePositionTableCannotHold) {
    struct Case {
        const char* what;
        float x0, skewX;
        double z1, z2;
        const char* reasonHas;
    } const cases[] = {
        {"X beyond 32 bits", 3e9f, 0, 6000, 5800, "beyond what the position table holds"},
        {"X of 8 digits", 12e6f, 0, 6000, 5800, "place 1 would lie at X 12000000"},
        {"a place beyond the count below -999999", 9e6f, -8999000, 6000, 5800, "place 111 "},
        {"Z1 of 8 digits", 12000, 0, 1e7, 5800, "Z1 = 10000000"},
        {"Z2 below -999999", 12000, 0, 6000, -1e6, "Z2 = -1000000"},
        {"Z1 beyond 32 bits", 12000, 0, 9e9, 5800, "Z1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.writeText(kFile, 1, "111111");
        db.writeText(kFile, 2042, "keep");
        GridInputs in = inputs(c.skewX, 0);
        in.x0 = c.x0;
        in.pitchX = 100;
        in.z1 = c.z1;
        in.z2 = c.z2;
        const GridOutcome out = PUT160(db, 100, in);
        EXPECT_EQ(out.kind, GridOutcome::Kind::Refused);
        EXPECT_TRUE(out.reason.contains(QLatin1String(c.reasonHas))) << out.reason.toStdString();
        EXPECT_EQ(rec(1).trimmed(), "111111");
        EXPECT_EQ(rec(2042).trimmed(), "keep");
        EXPECT_EQ(rec(3).trimmed(), "");
    }
    // The largest and the smallest numbers the record holds are written.
    GridInputs in = inputs(0, 0);
    in.x0 = 9999999;
    in.z1 = -999999;
    ASSERT_EQ(PUT160(db, 100, in).kind, GridOutcome::Kind::Written);
    EXPECT_EQ(field(1, 1), "9999999");
    EXPECT_EQ(field(1, 3), "-999999");
    EXPECT_EQ(positionFieldText(9999999.5), std::nullopt);  // rounds to 10000000
    EXPECT_EQ(positionFieldText(-999999.5), std::nullopt);
    EXPECT_EQ(positionFieldText(9999998.5), QByteArray("9999998"));
}

// Places beyond the count keep a negative X as it is and get 0 for a negative Y.
TEST_F(GridGeneratorTest, PlacesBeyondTheCountKeepNegativeXAndGetYZero) {
    GridInputs in = inputs(-9000, 0);
    in.x0 = 10000;
    in.pitchX = 100;
    in.y0 = 6000;
    ASSERT_EQ(PUT160(db, 100, in).kind, GridOutcome::Kind::Written);
    EXPECT_EQ(field(91, 1), "001000");   // column 10: 10000 - 9000
    EXPECT_EQ(field(102, 1), "-000100");  // column 11, row 2: 10000 - 10000 - 100
    EXPECT_EQ(field(111, 1), "-001000");  // column 12: 10000 - 11000
    EXPECT_EQ(field(101, 2), "000000");   // 6000 - 10 x 600 = 0
    EXPECT_EQ(field(111, 2), "000000");   // -600 written as 0
    EXPECT_EQ(field(91, 2), "000600");
}

TEST_F(GridGeneratorTest, PresentPlacesFollowTheCount) {
    EXPECT_EQ(gridRowsFor(100), 10);
    EXPECT_EQ(gridRowsFor(40), 4);
    EXPECT_EQ(gridRowsFor(45), 0);
    for (int p : {1, 4, 11, 14, 91, 94}) EXPECT_TRUE(rackPlacePresent(40, p)) << p;
    for (int p : {5, 10, 15, 95, 101, 104, 180}) EXPECT_FALSE(rackPlacePresent(40, p)) << p;
    EXPECT_TRUE(rackPlacePresent(150, 150));
    EXPECT_FALSE(rackPlacePresent(150, 151));
    EXPECT_FALSE(rackPlacePresent(25, 1));
    EXPECT_TRUE(rackPlacePresent(999, 180));
    EXPECT_FALSE(rackPlacePresent(999, 181));
}

}  // namespace
}  // namespace qv::test
