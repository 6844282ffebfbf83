#include "tests/platform/PdfReadBack.h"
#include "tests/reports/LabelRig.h"

#include <QFile>
#include <gtest/gtest.h>

namespace qv::test {
namespace {

using settings::kPrintLayoutFile;

class LabelScreen : public LabelRig {
protected:
    QByteArray rec80(int16_t r) { return record(kPrintLayoutFile, r); }
    static QByteArray padded(const QByteArray& t) { return t.leftJustified(20, ' '); }
};

// Every control of the screen's five parts is there after the load.
TEST_F(LabelScreen, CreatesTheControlsOfAllItsParts) {
    PP88C& s = labels();
    struct Range {
        const ControlArrayBase* array;
        int first, last;
    };
    for (const Range& r : {Range{&s.Text1, 0, 50}, Range{&s.Label1, 0, 124}, Range{&s.Label1, 127, 140},
                           Range{&s.Label1, 147, 147}, Range{&s.Label2, 0, 13}, Range{&s.Label2, 18, 21},
                           Range{&s.Label3, 0, 41}, Range{&s.Label4, 0, 13}, Range{&s.Label5, 0, 9},
                           Range{&s.Label6, 0, 9}, Range{&s.Label7, 0, 14}, Range{&s.Label8, 0, 14},
                           Range{&s.Label9, 0, 35}, Range{&s.Label10, 0, 35}, Range{&s.Command1, 0, 6},
                           Range{&s.Command1, 8, 9}, Range{&s.Command2, 0, 2}, Range{&s.Picture1, 0, 0}})
        for (int i = r.first; i <= r.last; ++i) {
            if (r.array == &s.Label1 && (i == 125 || i == 126)) continue;
            EXPECT_TRUE(r.array->contains(i)) << r.array->name().toStdString() << "(" << i << ")";
        }
    EXPECT_FALSE(s.Command1[1].enabled());
    EXPECT_FALSE(s.Command1[5].enabled());
    EXPECT_EQ(s.caption(), QStringLiteral("PP88FC"));
}

// Without settings file 80 the boxes show the load rules' values and the
// options their defaults; the first save writes records 1..48 and 61..64.
TEST_F(LabelScreen, MissingLayoutFileLoadsDefaultsAndTheFirstSaveCreatesIt) {
    PP88C& s = labels();
    for (int i = 0; i <= 37; ++i) EXPECT_TRUE(s.Text1[i].text().isEmpty()) << i;
    const std::pair<int, const char*> shown[] = {{41, "3"}, {42, "10"}, {43, "2000"}, {44, "0"}, {45, "0"},
                                                 {46, "0"}, {47, "0"},  {48, "0"},    {49, "0"}, {50, "0"}};
    for (const auto& [box, text] : shown) EXPECT_EQ(s.Text1[box].text(), QString::fromLatin1(text)) << box;
    EXPECT_EQ(s.autoMode, 0);
    EXPECT_EQ(s.printMode, 1);
    EXPECT_EQ(s.historyTagOption, 1);
    EXPECT_EQ(tables.realRecipeFlag, 1);
    for (int i : {122, 127, 133, 135}) EXPECT_EQ(s.Label1[i].backColor(), Colour(9)) << i;
    s.Label2_Click(13);
    ASSERT_TRUE(s.Command1[1].enabled());
    s.Command1_Click(1);
    EXPECT_FALSE(s.Command1[1].enabled());  // SAVE locks again
    EXPECT_EQ(store.settings.recordCount(kPrintLayoutFile), 64);
    EXPECT_EQ(rec80(39), padded(""));
    EXPECT_EQ(rec80(40), padded("3"));
    EXPECT_EQ(rec80(41), padded("0"));
    EXPECT_EQ(rec80(43), padded("1"));
    EXPECT_EQ(rec80(44), padded("0"));
    EXPECT_EQ(rec80(45), padded("2000"));
    EXPECT_EQ(rec80(50), padded(""));
}

// The load rules of every record kind, from blank, short, long and huge values.
TEST_F(LabelScreen, LoadRulesOfTheLayoutRecords) {
    struct Case {
        int16_t record;
        const char* stored;
        int box;
        const char* shown;
    };
    const Case cases[] = {
        {5, "12000", 4, "12000"},     {5, "9999999", 4, "9999999"}, {5, "12345678", 4, "1234567"},
        {6, "12.5", 5, "12"},         {7, "abc", 6, ""},            {29, "-250", 28, "-250"},
        {40, "31", 41, "30"},         {40, "2", 41, "3"},           {40, "3", 41, "3"},
        {40, "3.6", 41, "4"},         {42, "0", 42, "10"},          {42, "123", 42, "12"},
        {45, "0", 43, "2000"},        {45, "1234567", 43, "123456"}, {48, "-5000", 46, "-5000"},
        {63, "40000", 49, "30000"},   {63, "9", 49, "0"},           {64, "1E+9999", 50, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        write(kPrintLayoutFile, c.record, c.stored);
        PP88C& s = labels();
        EXPECT_EQ(s.Text1[c.box].text(), QString::fromLatin1(c.shown));
        s.unload();
    }
}

// A save writes each box from 20 blanks and the options as their codes.
TEST_F(LabelScreen, SaveWritesBoxesAndOptions) {
    layout({{62, "1500"}, {39, "AUTO1"}, {41, "9"}, {43, "2"}, {44, "9"}});
    PP88C& s = labels();
    EXPECT_EQ(s.autoMode, 1);
    EXPECT_EQ(tables.realRecipeFlag, 0);
    EXPECT_EQ(s.printMode, 2);
    EXPECT_EQ(s.historyTagOption, 2);
    enter(s.Text1, 48, QStringLiteral("700"));
    enter(s.Text1, 40, kSettingsCode);
    ASSERT_TRUE(s.Command1[1].enabled());
    s.Command1_Click(1);
    EXPECT_EQ(rec80(62), padded("700"));
    EXPECT_EQ(rec80(39), padded("AUTO2"));
    EXPECT_EQ(rec80(41), padded("9"));
    EXPECT_EQ(rec80(43), padded("2"));
    EXPECT_EQ(rec80(44), padded("9"));
    s.Label1_Click(122);
    s.Label1_Click(133);
    s.Label1_Click(135);
    s.Label2_Click(13);
    s.Command1_Click(1);
    EXPECT_EQ(rec80(39), padded(""));
    EXPECT_EQ(rec80(43), padded("1"));
    EXPECT_EQ(rec80(44), padded("0"));
}

// Entries of 8 characters or more get the old text back, the code among
// them when typed into any box but the code box.
TEST_F(LabelScreen, LongEntriesAndTheCodeOutsideTheCodeBoxAreRefused) {
    layout({{3, "800"}});
    PP88C& s = labels();
    enter(s.Text1, 2, QStringLiteral("12345678"));
    EXPECT_EQ(s.Text1[2].text(), QStringLiteral("800"));
    enter(s.Text1, 2, kSettingsCode);
    EXPECT_EQ(s.Text1[2].text(), QStringLiteral("800"));
    EXPECT_FALSE(s.Command1[1].enabled());
    enter(s.Text1, 40, QStringLiteral("1234567890"));
    EXPECT_FALSE(s.Command1[1].enabled());
    enter(s.Text1, 40, kSettingsCode + QLatin1Char(' '));
    EXPECT_TRUE(s.Command1[1].enabled());
}

// The real/nominal switch changes the amounts of every record archived
// from now on: only with the lock open, and at once.
TEST_F(LabelScreen, RealNominalSwitchIsBehindTheLock) {
    PP88C& s = labels();
    ASSERT_EQ(tables.realRecipeFlag, 1);
    s.Label1_Click(128);
    EXPECT_EQ(tables.realRecipeFlag, 1);
    EXPECT_EQ(s.Label1[127].backColor(), Colour(9));
    EXPECT_EQ(alerts().lastText(), s.text(PP88C::kLocked));
    s.Label2_Click(13);
    s.Label1_Click(128);
    EXPECT_EQ(tables.realRecipeFlag, 0);
    EXPECT_EQ(s.Label1[128].backColor(), Colour(9));
    EXPECT_EQ(rec80(41).trimmed(), QByteArray());  // not saved until SAVE
    s.Label1_Click(127);
    EXPECT_EQ(tables.realRecipeFlag, 1);
}

// After a pick, leaving a layout box redraws the preview; with the lock
// open it saves the whole file first, without it the stored layout stays.
TEST_F(LabelScreen, LeavingALayoutBoxAfterAPickRedrawsAndSavesOnlyWithTheLock) {
    addLine({.code = "FIRST", .lines = {{"RED1", 1.0}}});
    layout({{1, "9"}, {2, "500"}, {3, "800"}});
    PP88C& s = labels();
    s.Label3_Click(0);
    ASSERT_NE(s.preview.find("FIRST"), nullptr);
    enter(s.Text1, 1, QStringLiteral("900"));
    EXPECT_EQ(rec80(2), padded("500"));
    EXPECT_EQ(s.preview.find("FIRST")->x, 500);
    s.Label2_Click(13);
    enter(s.Text1, 1, QStringLiteral("1100"));
    EXPECT_EQ(rec80(2), padded("1100"));
    EXPECT_EQ(s.preview.find("FIRST")->x, 1100);
}

}  // namespace
}  // namespace qv::test
