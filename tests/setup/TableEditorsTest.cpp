// The cup geometry table, the water-bottle groups and the per-bottle
// calibration values.
#include "setup/QV09A4.h"
#include "setup/QV09I.h"
#include "setup/QV09J.h"
#include "store/IngredientDatabase.h"
#include "store/IngredientRecord.h"
#include "store/RecordFile.h"
#include "store/SettingsRecordMap.h"
#include "tests/setup/SetupRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Adds direct access to the ingredient and calibration files to the setup rig, so that a test can
// prepare records before a screen loads them and read them back after a save, without going
// through the screen.
class TableEditorsTest : public test::SetupRig {
protected:
    // Ingredient records using the given bottles.
    void ingredientsUsing(std::initializer_list<int16_t> bottles) {
        // The records are joined and written in one go, so the file holds just these ingredients,
        // named DYE1, DYE2 and so on, each with its bottle in pair 2.
        QByteArray all;
        int n = 0;
        for (int16_t b : bottles) {
            IngredientRecord r;
            r.setName("DYE" + QByteArray::number(++n));
            r.setPair(2, 1.5f, b);
            all += r.bytes;
        }
        writeBytes(IngredientDatabase::systemPath(), all);
    }
    BottleCalRecord cal(int16_t n) {
        // Mode 1 reads record n into the store's single buffer and mode 2 writes that buffer out.
        // The record is returned by value, so a later access does not change what the caller
        // holds.
        store.bottleCal.accessBottleCalFile(1, n);
        return store.bottleCal.bottleCalBuffer;
    }
    void setCal(int16_t n, BottleCalRecord r) {
        store.bottleCal.bottleCalBuffer = r;
        store.bottleCal.accessBottleCalFile(2, n);
    }
};

// ---- Cup geometry ----------------------------------------------------------

TEST_F(TableEditorsTest, CupGeometryFillThenEndLeavesTheFile) {
    write(settings::kCupGeometryFile, 1, "9");
    QV09A4& g = show<QV09A4>(QStringLiteral("QV09A4"));
    EXPECT_EQ(g.caption(), QStringLiteral("Form1"));
    EXPECT_EQ(g.Text1[0].text(), QStringLiteral("9"));
    // Label 15 opens the fill and the save without a code. The fill changes the boxes only;
    // leaving by button 0 without a save must keep the 9 in the file.
    g.Label2.click(15);
    g.Command1.click(2);
    EXPECT_EQ(g.Text1[0].text(), QStringLiteral("15"));
    EXPECT_FALSE(g.Command1[2].enabled()) << "the fill locks itself";
    g.Command1.click(0);
    EXPECT_EQ(record(settings::kCupGeometryFile, 1), fitField("9", 20));
}

TEST_F(TableEditorsTest, CupGeometryFillAndSaveWriteTheStandardPattern) {
    // Each column takes 16 records, and its values count up by one and go from 16 back to 1. The
    // four columns start at 15, 16, 3 and 2: record 46 is row 14 of column 3, so 3 + 13 = 16, and
    // record 47 is 1. Records 65 to 128 repeat the pattern for the second station, so 128 equals
    // 64.
    QV09A4& g = show<QV09A4>(QStringLiteral("QV09A4"));
    enter(g.Text1, QV09A4::kCodeBox, kSettingsCode);
    g.Command1.click(2);
    g.Command1.click(1);
    struct Case {
        int16_t record;
        const char* value;
    };
    // Rows 1, 2, 3, 14, 15, 16 of each column pair, both stations alike.
    for (const Case& c : {Case{1, "15"}, Case{2, "16"}, Case{3, "1"}, Case{17, "16"}, Case{18, "1"}, Case{33, "3"},
                          Case{46, "16"}, Case{47, "1"}, Case{48, "2"}, Case{49, "2"}, Case{64, "1"}, Case{65, "15"},
                          Case{80, "14"}, Case{128, "1"}})
        EXPECT_EQ(record(settings::kCupGeometryFile, c.record), fitField(c.value, 20)) << c.record;
    EXPECT_FALSE(g.Command1[1].enabled()) << "a second save needs the code again";
    EXPECT_EQ(tables.unitCount, 0) << "nothing reloaded";
    enter(g.Text1, QV09A4::kCodeBox, kSettingsCode);
    EXPECT_TRUE(g.Command1[1].enabled());
    EXPECT_TRUE(g.Command1[2].enabled());
}

TEST_F(TableEditorsTest, CupGeometryLabelsAndEnter) {
    QV09A4& g = show<QV09A4>(QStringLiteral("QV09A4"));
    // Labels 15 and 31 are the two that unlock. Their neighbours and the matching labels 47 and 63
    // of the other station must leave the buttons locked.
    for (int i : {0, 14, 16, 47, 63}) g.Label2.click(i);
    EXPECT_FALSE(g.Command1[1].enabled()) << "only the 16 of station 1";
    g.Label2.click(31);
    EXPECT_TRUE(g.Command1[1].enabled());
    EXPECT_TRUE(g.Command1[2].enabled());
    enter(g.Text1, 5, QStringLiteral("abc"));
    EXPECT_EQ(g.Text1[5].text(), QStringLiteral("abc")) << "the grid is not checked";
    // Enter in the last grid box leads to the code box, and from there back to the first box, so
    // the focus runs in a ring.
    g.Text1[127].setFocus();
    g.Text1.type(127, QStringLiteral("\r"));
    EXPECT_TRUE(g.Text1[QV09A4::kCodeBox].hasFocus());
    g.Text1.type(QV09A4::kCodeBox, QStringLiteral("\r"));
    EXPECT_TRUE(g.Text1[0].hasFocus());
}

// ---- Water-bottle groups ---------------------------------------------------

TEST_F(TableEditorsTest, WaterGroupEntriesAreCheckedAgainstTheIngredients) {
    // Bottle 77 is in use by an ingredient and so is refused as a water bottle, while its
    // neighbour 78 is accepted.
    ingredientsUsing({77});
    write(settings::kWaterGroupFile, 1, "12");
    QV09I& w = show<QV09I>(QStringLiteral("QV09I"));
    struct Case {
        const char* typed;
        const char* after;
    };
    // A refused entry goes back to the 12 held before. 140 is still taken and 141 is not; an empty
    // box, 0 and text that is no number stay as typed.
    const Case cases[] = {
        {"141", "12"}, {"140", "140"}, {"-1", "12"}, {"1000", "12"}, {"77", "12"}, {"78", "78"},
        {"", ""},      {"0", "0"},     {"abc", "abc"}, {"-.4", "-.4"}, {"12345678901234567890123456789", "12"},
    };
    for (const Case& c : cases) {
        // File and box both return to 12, since an accepted case such as 140 would otherwise
        // become the value that the next refusal restores.
        write(settings::kWaterGroupFile, 1, "12");
        w.Text1[0].setText(QStringLiteral("12"));
        enter(w.Text1, 0, QString::fromLatin1(c.typed));
        EXPECT_EQ(w.Text1[0].text(), QString::fromLatin1(c.after)) << c.typed;
    }
    enter(w.Text1, QV09I::kCodeBox, QStringLiteral("12345678901"));
    EXPECT_TRUE(w.Text1[QV09I::kCodeBox].text().isEmpty()) << "a wrong code goes back to what the box held";
    EXPECT_FALSE(w.Command1[1].enabled());
}

TEST_F(TableEditorsTest, WaterGroupsMarkTheCurrentEntriesAndSave) {
    struct Case {
        const char* first;
        const char* second;
        int marked1;
        int marked2;
    };
    // Records 21 and 22 name the current entry of each group of ten, counted from 1: 03 marks
    // label 2, and 10 in the second group marks 10 + 10 - 1 = 19. Values outside 1 to 10, blanks
    // and text mark the first label of their group, 0 or 10.
    for (const Case& c : {Case{"00", "", 0, 10}, Case{"03", "10", 2, 19}, Case{"11", "-2", 0, 10}, Case{"xx", "5", 0, 14}}) {
        write(settings::kWaterGroupFile, 21, c.first);
        write(settings::kWaterGroupFile, 22, c.second);
        QV09I& w = show<QV09I>(QStringLiteral("QV09I"));
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(w.Label2[i].backColor(), Colour(i == c.marked1 || i == c.marked2 ? 9 : 7)) << c.first << " " << i;
        // Closing makes the next round load the two records again.
        w.Command1.click(0);
    }
    write(settings::kGeneralFile, settings::general::kWaterGroupSides, "11");
    write(settings::kWaterGroupFile, 21, "01");
    write(settings::kWaterGroupFile, 22, "03");
    QV09I& w = show<QV09I>(QStringLiteral("QV09I"));
    w.Label1.click(1);
    EXPECT_FALSE(w.Command1[1].enabled());
    w.Label1.click(0);
    EXPECT_TRUE(w.Command1[1].enabled());
    EXPECT_EQ(w.Text1[QV09I::kCodeBox].text(), QString(11, QLatin1Char('*')));
    // Boxes count from 0, records and table entries from 1, so box 12 is record 13 and
    // waterBottleGroups[13].
    w.Text1[0].setText(QStringLiteral("5"));
    w.Text1[12].setText(QStringLiteral("9"));
    w.Command1.click(1);
    EXPECT_EQ(record(settings::kWaterGroupFile, 1), fitField("5", 20));
    EXPECT_EQ(record(settings::kWaterGroupFile, 13), fitField("9", 20));
    EXPECT_EQ(record(settings::kWaterGroupFile, 22), fitField("03", 20)) << "the current entries are not written";
    EXPECT_EQ(tables.waterBottleGroups[1], 5) << "reloaded";
    EXPECT_EQ(tables.waterBottleGroups[13], 9);
}

TEST_F(TableEditorsTest, WaterGroupEnterGoesToSaveWhenOpen) {
    QV09I& w = show<QV09I>(QStringLiteral("QV09I"));
    // Box 19 is the last one. A locked button cannot take the focus, so Enter moves on only after
    // label 0 has opened Save.
    w.Text1[19].setFocus();
    w.Text1.type(19, QStringLiteral("\r"));
    EXPECT_TRUE(w.Text1[19].hasFocus()) << "Save is locked: the focus stays";
    w.Label1.click(0);
    w.Text1.type(19, QStringLiteral("\r"));
    EXPECT_TRUE(w.Command1[1].hasFocus());
}

// ---- Per-bottle calibration ---------------------------------------------------

TEST_F(TableEditorsTest, BottleCalibrationShowsANewFilesDefaults) {
    QV09J& j = show<QV09J>(QStringLiteral("QV09J"));
    // Boxes 0 to 189 hold the seconds of bottles 1 to 190 and boxes 190 to 379 their grams, so
    // bottle n has boxes n - 1 and 189 + n.
    for (int n = 1; n <= 190; ++n) {
        ASSERT_EQ(j.Text1[n - 1].text(), QStringLiteral("10")) << n;
        ASSERT_EQ(j.Text1[189 + n].text(), QStringLiteral("58.0")) << n;
    }
    EXPECT_EQ(j.Label1[0].caption(), QStringLiteral("1"));
    EXPECT_EQ(j.Label1[189].caption(), QStringLiteral("190"));
}

TEST_F(TableEditorsTest, BottleCalibrationChecksRestore) {
    QV09J& j = show<QV09J>(QStringLiteral("QV09J"));
    struct Case {
        int box;
        const char* typed;
        const char* after;
    };
    // Seconds are taken up to 30 and refused at 31, with negative numbers and an empty box let
    // through. Among the grams 2999 stays, while 3001 and 2999.5 go back. Boxes 380 and 381 are
    // the fill values, and 380 returns to empty when 123456 is typed.
    const Case cases[] = {
        {0, "31", "10"},      {0, "30", "30"},        {0, "0", "0"},          {0, "-5", "-5"},  {0, "", ""},
        {189, "123456", "10"}, {190, "3001", "58.0"}, {190, "2999.5", "58.0"}, {190, "2999", "2999"},
        {379, "abc", "abc"},   {380, "123456", ""},  {381, "55", "55"},
    };
    for (const Case& c : cases) {
        const QString before = j.Text1[c.box].text();
        j.Text1[c.box].setFocus();
        // The text goes in as an edit and the focus then leaves the form's boxes, because the
        // check runs when the box loses the focus.
        j.Text1[c.box].takeEditedText(QString::fromLatin1(c.typed), 0);
        j.moveFocus(nullptr);
        EXPECT_EQ(j.Text1[c.box].text(), QString::fromLatin1(c.after)) << c.box << " '" << c.typed << "'";
        // Puts the old text back without a check, so that the next case on the same box starts
        // from the loaded value.
        j.Text1[c.box].setText(before);
    }
}

TEST_F(TableEditorsTest, BottleCalibrationFills) {
    QV09J& j = show<QV09J>(QStringLiteral("QV09J"));
    struct Case {
        int fillBox;
        const char* value;
        bool fills;
    };
    // The fills are stricter than the boxes: 30 is accepted when typed for one bottle but does not
    // fill, and neither does an empty value. For the grams 2999 fills and 3000 does not.
    for (const Case& c : {Case{380, "12", true}, Case{380, "30", false}, Case{380, "", false}, Case{380, "1234", false},
                          Case{381, "2999", true}, Case{381, "3000", false}, Case{381, "123456", false}}) {
        // The x in every box shows whether the fill wrote there; a refused value must leave all
        // 190 boxes of its half alone.
        for (int i = 0; i < 380; ++i) j.Text1[i].setText(QStringLiteral("x"));
        j.Text1[c.fillBox].setText(QString::fromLatin1(c.value));
        j.Command1.click(c.fillBox == 380 ? 2 : 3);
        const int first = c.fillBox == 380 ? 0 : 190;
        for (int i = first; i < first + 190; ++i)
            ASSERT_EQ(j.Text1[i].text(), c.fills ? QString::fromLatin1(c.value) : QStringLiteral("x")) << c.value << " box " << i;
    }
}

TEST_F(TableEditorsTest, BottleCalibrationSaveWritesOnlyWhatWasTypedOrFilled) {
    // Every bottle gets values of its own, so a mixed-up record would show: bottle 190 has 10 +
    // 190 % 7 = 11 seconds, 248.04 g and the spare text S090.
    for (int16_t n = 1; n <= 190; ++n) setCal(n, {int16_t(10 + n % 7), 58.04f + n, "S" + QByteArray::number(n % 100).rightJustified(3, '0')});
    setCal(5, {0, -1.0f, "ABCD"});
    QV09J& j = show<QV09J>(QStringLiteral("QV09J"));
    EXPECT_EQ(j.Text1[189 + 7].text(), QStringLiteral("65.0")) << "58.04 + 7 shown with one decimal";
    j.Label1.click(189);
    enter(j.Text1, 0, QStringLiteral("2.5"));    // bottle 1 seconds
    enter(j.Text1, 1, QStringLiteral("3.5"));    // bottle 2
    enter(j.Text1, 2, QStringLiteral("0"));      // bottle 3
    enter(j.Text1, 190 + 3, QStringLiteral("12.34"));  // bottle 4 grams
    j.Command1.click(1);
    struct Case {
        int16_t bottle;
        int16_t seconds;
        float grams;
        int16_t tableSeconds;
        float tableGrams;
    };
    // Halves round to the even number: 2.5 seconds become 2 and 3.5 become 4. File and table may
    // differ: the 0 seconds of bottle 3 and the 0 and -1 of bottle 5 stay in the file, while the
    // table gets the defaults 10 and 58.0. Bottle 7 showed 65.0 but keeps 65.04, because an
    // untouched box is not read back.
    const Case cases[] = {
        {1, 2, 58.04f + 1, 2, 58.04f + 1},  {2, 4, 58.04f + 2, 4, 58.04f + 2},  {3, 0, 58.04f + 3, 10, 58.04f + 3},
        {4, 14, 12.34f, 14, 12.34f},      {5, 0, -1.0f, 10, 58.0f},          {7, 10, 58.04f + 7, 10, 58.04f + 7},
        {190, 11, 58.04f + 190, 11, 58.04f + 190},
    };
    for (const Case& c : cases) {
        const BottleCalRecord r = cal(c.bottle);
        EXPECT_EQ(r.calibrationSeconds, c.seconds) << c.bottle;
        EXPECT_FLOAT_EQ(r.calibrationGrams, c.grams) << c.bottle << ": untouched values keep every decimal";
        EXPECT_EQ(tables.bottleCalSeconds[c.bottle], c.tableSeconds) << c.bottle;
        EXPECT_FLOAT_EQ(tables.bottleCalGrams[c.bottle], c.tableGrams) << c.bottle;
    }
    EXPECT_EQ(cal(5).spare, QByteArray("ABCD")) << "each record keeps its own spare characters";
    EXPECT_EQ(cal(1).spare, QByteArray("S001"));
    EXPECT_EQ(cal(190).spare, QByteArray("S090"));
    EXPECT_TRUE(j.Command1[1].enabled()) << "Save stays open";

    // A filled box counts as changed just as a typed one does, but only in its own half. Were the
    // grams taken from their boxes too, bottle 7 would drop from 65.04 to 65.0.
    j.Text1[380].setText(QStringLiteral("12"));
    j.Command1.click(2);
    j.Command1.click(1);
    EXPECT_EQ(cal(7).calibrationSeconds, 12);
    EXPECT_FLOAT_EQ(cal(7).calibrationGrams, 58.04f + 7) << "filling the seconds leaves the grams";
}

// Seconds beyond the record's 16-bit number are refused with a message and
// nothing is written (not saved as 0). A box never focused is not checked.
TEST_F(TableEditorsTest, BottleCalibrationSecondsBeyondTheRecordSaveNothing) {
    for (int16_t n = 1; n <= 3; ++n) setCal(n, {12, 60.0f, "    "});
    QV09J& j = show<QV09J>(QStringLiteral("QV09J"));
    j.Label1.click(189);
    enter(j.Text1, 0, QStringLiteral("5"));
    // setText passes by the check on leaving the box, so 40000 reaches the save, where it exceeds
    // the 32767 of a 16-bit number.
    j.Text1[2].setText(QStringLiteral("40000"));
    j.Command1.click(1);
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("40000"))) << alerts().lastText().toStdString();
    // The valid 5 for bottle 1 is held back too: all the seconds are checked before the first
    // record is written.
    EXPECT_EQ(cal(1).calibrationSeconds, 12);
    EXPECT_EQ(cal(3).calibrationSeconds, 12);
    // The lowest 16-bit number still fits, so this save goes through and also writes the 5 left
    // waiting in box 0.
    j.Text1[2].setText(QStringLiteral("-32768"));
    j.Command1.click(1);
    EXPECT_EQ(cal(1).calibrationSeconds, 5);
    EXPECT_EQ(cal(3).calibrationSeconds, -32768);
}

TEST_F(TableEditorsTest, BottleCalibrationFailedSaveKeepsTheRestAsItWas) {
    for (int16_t n = 1; n <= 100; ++n) setCal(n, BottleCalRecord::factoryDefault());
    {
        RecordFile f(root.map(BottleCalFile::systemPath()), BottleCalRecord::kLength);
        // 100 records of 10 bytes fill the 1000 bytes allowed below, so bottle 101 is the first
        // whose write has to extend the file and fails.
        f.truncate(100);
    }
    QV09J& j = show<QV09J>(QStringLiteral("QV09J"));
    j.Label1.click(189);
    j.Text1[380].setText(QStringLiteral("20"));
    j.Command1.click(2);
    // A marker: the fill put 20 into every box, so any table update past the failed record would
    // replace the 33.
    tables.bottleCalSeconds[150] = 33;
    {
        test::FileSizeLimit limit(1000);
        j.Command1.click(1);
    }
    ASSERT_EQ(alerts().shown().size(), 1u);
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("bottle 101 was not written"))) << alerts().lastText().toStdString();
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("Bottles 1 to 100 were written")));
    EXPECT_EQ(cal(100).calibrationSeconds, 20);
    // The table follows the file record by record, so after the failure it agrees with the 100
    // records that were written.
    EXPECT_EQ(tables.bottleCalSeconds[100], 20);
    EXPECT_EQ(tables.bottleCalSeconds[101], 0) << "not set for a record that was not written";
    EXPECT_EQ(tables.bottleCalSeconds[150], 33);
}

TEST_F(TableEditorsTest, BottleCalibrationGarbageRecordsShowAndStay) {
    QByteArray raw;
    for (int n = 1; n <= 190; ++n) raw += BottleCalRecord::factoryDefault().toBytes();
    // Bytes 10 to 19 are the second record: 2 bytes of seconds, 4 of grams and 4 spare. The length
    // is given because the text contains a zero byte.
    raw.replace(10, 10, QByteArray("\xff\xff\xff\xff\xff\xff\x7f\xff\x00\x01", 10));  // bottle 2: -1 s, NaN g
    writeBytes(BottleCalFile::systemPath(), raw);
    QV09J& j = show<QV09J>(QStringLiteral("QV09J"));
    EXPECT_EQ(j.Text1[1].text(), QStringLiteral("-1"));
    EXPECT_EQ(j.Text1[190 + 1].text(), QStringLiteral("0.0"));
    j.Label1.click(189);
    j.Command1.click(1);
    // The NaN shows as 0.0, so a save that took the grams from the box would alter the file. The
    // table gets the defaults for both values instead.
    EXPECT_EQ(bytesOf(BottleCalFile::systemPath()), raw) << "nothing typed: the file is written back as it was";
    EXPECT_EQ(tables.bottleCalSeconds[2], 10);
    EXPECT_FLOAT_EQ(tables.bottleCalGrams[2], 58.0f);
}

}  // namespace
}  // namespace qv
