/*
 * Checks the two traces an anomaly leaves: the banner prererer puts on the view, and the record
 * DSccbt2 appends to the year's log. The record tests fill channel 2's dosing request, call
 * DSccbt2 with its row base and the row of a cup slot line, and compare the log's raw bytes with a
 * record laid out by hand. The fixture's fixed clock supplies the stamp in that record.
 */
#include "store/MessageInstall.h"
#include "tests/station/ChecksRig.h"

#include <QFileInfo>
#include <cstring>

namespace qv {
namespace {

class AnomalyReportingTest : public test::ChecksRig {
protected:
    AnomalyReportingTest() {
        clock.set(QDateTime(QDate(2026, 5, 7), QTime(23, 5, 9)));
        const QString shipped =
            QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/messages"));
        installMessageFiles(root, config, shipped);
    }
    QString banner(int label) const {
        const auto it = view.banners.find(label);
        return it == view.banners.end() ? QString() : it->second.caption;
    }
    // A finished dose on channel 2 (row base 20) from bottle 43 through valve 6.
    void finishedDose(float target, float dispensed) {
        const int R = 20;
        tables.dosingRequests[R + dose::kValve] = 6;
        tables.dosingRequests[R + dose::kTarget] = target;
        tables.dosingRequests[R + dose::kShots] = 12;
        tables.dosingRequests[R + dose::kBottle] = 43;
        tables.dosingRequests[R + dose::kBalance] = 2;
        tables.dosingRequests[R + dose::kStartReading] = 612.25f;
        tables.dosingRequests[R + dose::kDispensed] = dispensed;
        // The balance's present reading becomes the record's end weight, 609.5, next to the start
        // reading of 612.25.
        reading(2, 609.5f);
    }
    QByteArray logBytes() const { return bytesOf(QStringLiteral("c:\\kvrsexe\\dat\\D2026.dat")); }

    AnomalyReporting reporting{state, tables, store, view};
};

// The record as the log holds it, built field by field.
QByteArray expectedRecord(const QByteArray& code, int16_t bottle, char kind, float target, int16_t shots, float devG,
                          float devP, float start, float end) {
    // The record starts as 59 blanks, and bytes 55 to 58, after the last field, stay so. Numbers
    // go in as their raw memory at odd offsets, hence memcpy.
    QByteArray r(59, ' ');
    auto put = [&](int at, const void* p, int n) { std::memcpy(r.data() + at, p, size_t(n)); };
    r.replace(0, code.size(), code);
    put(12, &bottle, 2);
    r[14] = kind;
    r[15] = '2';
    r[16] = '6';
    put(17, &target, 4);
    put(21, &shots, 2);
    put(23, &devG, 4);
    put(27, &devP, 4);
    r.replace(31, 12, "07  23:05:09");
    r.replace(43, 4, QByteArray(4, '\0'));
    put(47, &start, 4);
    put(51, &end, 4);
    return r;
}

// Codes 995 to 998 land on labels 53 to 56, each 360 units below the one before, so the four can
// stand together.
TEST_F(AnomalyReportingTest, BannersShowTheirMessageWithChannelAndBottle) {
    tables.channelErrorValue[1] = 0.5f;
    reporting.prererer(995, 1, 88);
    EXPECT_EQ(banner(53), QStringLiteral("BALANCE DOES NOT SETTLE   (1)   088     <<  0.50  >>"));
    EXPECT_EQ(view.banners[53].left, 1680);
    EXPECT_EQ(view.banners[53].top, 9600);

    reporting.prererer(996, 2, 53);
    reporting.prererer(997, 3, 6);
    reporting.prererer(998, 4, 123);
    EXPECT_EQ(banner(54), QStringLiteral("TOO LITTLE LIQUID   (2)   053"));
    EXPECT_EQ(banner(55), QStringLiteral("TIME LIMIT PASSED   (3)   006"));
    EXPECT_EQ(banner(56), QStringLiteral("TOO MANY SHOTS   (4)   123"));
    EXPECT_EQ(view.banners[54].top, 9960);
    EXPECT_EQ(view.banners[55].top, 10320);
    EXPECT_EQ(view.banners[56].top, 10680);

    // A second 996 replaces its own banner only.
    reporting.prererer(996, 3, 7);
    EXPECT_EQ(banner(54), QStringLiteral("TOO LITTLE LIQUID   (3)   007"));
    EXPECT_EQ(banner(55), QStringLiteral("TIME LIMIT PASSED   (3)   006"));

    tables.channelErrorValue[2] = 12.345f;
    reporting.prererer(995, 2, 140);
    EXPECT_EQ(banner(53), QStringLiteral("BALANCE DOES NOT SETTLE   (2)   140     <<  12.35  >>"));

    // Codes outside the range must add no banner; 994 and 999 catch a bound that is off by one.
    const auto before = view.banners;
    for (int16_t code : {0, 10, 994, 999, -77}) reporting.prererer(code, 1, 5);
    EXPECT_EQ(view.banners.size(), before.size());
    reporting.prererer(995, 9, 5);  // a channel without an error value still shows
    EXPECT_EQ(banner(53), QStringLiteral("BALANCE DOES NOT SETTLE   (9)   005     <<  0.00  >>"));
}

TEST_F(AnomalyReportingTest, TheRecordByteForByte) {
    const int16_t row = StationState::lineRow(3, 4);
    state.slotLineCode[row] = QStringLiteral("BLUE-RK-200-EXTRA");
    state.slotLineKind[row] = 1;
    finishedDose(2.5f, 2.75f);  // overdosed
    ASSERT_TRUE(reporting.DSccbt2(20, 0, row));
    const float devG = 2.5f - 2.75f;
    const float devP = devG / 2.5f * 100.0f;
    EXPECT_LT(devG, 0.0f);
    EXPECT_LT(devP, 0.0f);
    EXPECT_EQ(logBytes(), expectedRecord("BLUE-RK-200-", 43, 'D', 2.5f, 12, devG, devP, 612.25f, 609.5f));
}

// Row 1 holds a real ingredient on purpose: a stray row clamped into range would bring RED and a D
// into the record. Each call still appends, so three equal records follow each other.
TEST_F(AnomalyReportingTest, AWaterBottleDoseOrAStrayRowHasNoIngredient) {
    state.slotLineCode[1] = QStringLiteral("RED");
    state.slotLineKind[1] = 1;
    finishedDose(40.0f, 39.5f);
    for (int16_t row : {int16_t(0), int16_t(481), int16_t(-3)}) ASSERT_TRUE(reporting.DSccbt2(20, 0, row)) << row;
    const QByteArray one = expectedRecord(QByteArray(12, ' '), 43, 'A', 40.0f, 12, 0.5f, 0.5f / 40.0f * 100.0f,
                                          612.25f, 609.5f);
    EXPECT_EQ(logBytes(), one + one + one);
}

// Dividing by a zero target would give an infinite percentage, so the record carries 0 there while
// the deviation keeps its -0.3 g.
TEST_F(AnomalyReportingTest, AZeroTargetHasNoPercentage) {
    state.slotLineCode[2] = QStringLiteral("AUX");
    finishedDose(0.0f, 0.3f);
    ASSERT_TRUE(reporting.DSccbt2(20, 0, 2));
    EXPECT_EQ(logBytes(), expectedRecord("AUX         ", 43, 'A', 0.0f, 12, -0.3f, 0.0f, 612.25f, 609.5f));
}

// The last call uses a valid row base, so its false comes from the blocked file and not from the
// range check.
TEST_F(AnomalyReportingTest, ABadRowBaseOrAFileErrorWritesNothingAndGoesOn) {
    finishedDose(2.0f, 1.0f);
    for (int16_t R : {int16_t(-20), int16_t(201), int16_t(220)}) EXPECT_FALSE(reporting.DSccbt2(R, 0, 1)) << R;
    EXPECT_TRUE(logBytes().isEmpty());
    blockFile(QStringLiteral("c:\\kvrsexe\\dat\\D2026.dat"));
    EXPECT_FALSE(reporting.DSccbt2(20, 0, 1));
}

}  // namespace
}  // namespace qv
