/*
 * Drives the record browser's searches and the technician picker by calling their click handlers
 * on fixture records. Scans go on after the click that starts them, so finish() has to run before
 * any result is read. The two screens talk through the shared handBack: its date key carries the
 * month to the picker and the month and day back, next to the technician's name. When the browser
 * is activated it searches for what was handed back and blanks the key. Hits are compared as
 * record numbers, newest first.
 */
#include "tests/reports/HistoryRig.h"

#include "platform/TextCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Recipe;

class Search : public test::HistoryRig {
protected:
    // Types the key, starts the search and waits for the scan to end, then returns the record
    // numbers listed.
    std::vector<QString> codeSearch(pp88& s, const QString& key) {
        s.Text3[0].setText(key);
        s.Command1_Click(2);
        finish(s);
        return hits(s);
    }
    // Hands a technician and a day back from the picker.
    void handBackFromPicker(pp88& s, int day, const QByteArray& name) {
        // This click opens the picker, which is then fetched from the registry as the instance
        // already loaded.
        s.Label1_Click(4);
        namenn& p = dynamic_cast<namenn&>(*registry.existing(QStringLiteral("namenn")));
        finish(p);
        p.Label2_Click(day);
        finish(p);
        // Row 0 holds the records without a name, so the named technicians start at row 1.
        for (int r = 1; r <= 20; ++r)
            if (p.Label3[r].caption() == QString::fromLatin1(name)) p.Label3_Click(r);
        finish(p);
        p.Command1_Click(0);  // unloads: the browser is active again and searches
        finish(s);
    }
};

TEST_F(Search, CodeSearchMatchesTheBeginningOfTheTrimmedCode) {
    // Records are numbered from 1 in the order added, so the hits below refer to positions in this
    // list. "AB" finds 1, 3, 5 and 6: leading blanks are ignored, case counts, and XAB only
    // contains the key.
    for (const char* c : {"AB12", "ab12", "  AB", "XAB", "AB", "ABC-7"}) add({.code = c});
    pp88& s = browser();
    struct Case {
        const char* key;
        std::vector<QString> hits;
    } cases[] = {
        {"AB", {"6", "5", "3", "1"}},
        {"ab", {"2"}},
        {"ABC", {"6"}},
        {"ZZ", {}},
        {"AB12345678901234567890123456789012345678", {}},  // 40 characters: longer than every code
        {"", {"6", "5", "4", "3", "2", "1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(codeSearch(s, QString::fromLatin1(c.key)), c.hits) << c.key;
}

// With GBK configured for the records, their codes show as written, in the
// list and in the detail panel, and a typed key is compared in GBK bytes. A
// key that GBK cannot hold finds nothing, not the "?" it would turn into.
TEST_F(Search, GbkRecordsAreShownAndFoundInTheirCodePage) {
    tables.recordText = TextCodec("GBK");
    const QByteArray red = "\xBA\xEC\xC9\xAB\xC5\xE4\xB7\xBD";  // the four characters of "red recipe"
    // The literal is split before the 1 because a hex escape takes in every hex digit that follows
    // it.
    add({.code = red, .technician = "\xCD\xF5", .lines = {{.code = "\xBA\xEC" "1", .amount = 1}}});
    add({.code = "?AB"});
    // Two bytes to a character, so four bytes keep the first two characters of the name.
    add({.code = red.left(4) + "2"});
    pp88& s = browser();
    std::vector<QString> listed;
    for (int r = 0; r < 3; ++r) listed.push_back(s.Label8[r].caption());
    EXPECT_THAT(listed, ::testing::UnorderedElementsAre(QString::fromUtf8("红色配方"), QStringLiteral("?AB"), QString::fromUtf8("红色2")));
    struct Case {
        const char* key;
        std::vector<QString> hits;
    } cases[] = {
        {"红色", {"3", "1"}},
        {"红色配", {"1"}},
        {"?", {"2"}},
        {"ก", {}},  // Thai
    };
    // The Thai key must find nothing: turned into "?" it would wrongly hit record 2.
    for (const Case& c : cases) EXPECT_EQ(codeSearch(s, QString::fromUtf8(c.key)), c.hits) << c.key;
    // Searched again because the last key found nothing; the single hit is picked and fills the
    // panel checked next.
    codeSearch(s, QString::fromUtf8("红色配"));
    EXPECT_EQ(s.Label1[1].caption().trimmed(), QString::fromUtf8("红色配方"));
    EXPECT_EQ(s.Label1[5].caption().trimmed(), QString::fromUtf8("王"));
    EXPECT_EQ(s.Label3[0].caption().trimmed(), QString::fromUtf8("红1"));
}

TEST_F(Search, CodeSearchShowsThe40NewestAndPicksTheFirst) {
    // The 40 newest of 100 are records 100 down to 61.
    addCodes(100, "AB");
    pp88& s = browser();
    const auto found = codeSearch(s, QStringLiteral("AB"));
    ASSERT_EQ(found.size(), 40u);
    EXPECT_EQ(found.front(), QStringLiteral("100"));
    EXPECT_EQ(found.back(), QStringLiteral("61"));
    // The first hit is picked: the panel, the range and the full-page printout.
    EXPECT_EQ(s.shownRecord, 100);
    EXPECT_EQ(s.Text2[43].text(), QStringLiteral("100"));
    EXPECT_EQ(s.Label15[0].backColor(), Colour(12));
    EXPECT_TRUE(s.Command1[13].enabled());
    s.Command1_Click(13);
    EXPECT_EQ(hooks.pages, std::vector<int32_t>{100});
    EXPECT_FALSE(s.Command1[13].enabled());
    // An empty hit label only empties the panel.
    codeSearch(s, QStringLiteral("AB99"));
    // A marker in the panel, to show that the click clears it. The search before had one hit, so
    // label 5 is empty, and the range box keeps 99.
    s.Label1[13].setCaption(QStringLiteral("1.00"));
    s.Label15_Click(5);
    EXPECT_TRUE(s.Label1[13].caption().isEmpty());
    EXPECT_EQ(s.Text2[43].text(), QStringLiteral("99"));
}

TEST_F(Search, CodeSearchOfAnEmptyMonthFindsNothing) {
    pp88& s = browser();
    EXPECT_TRUE(codeSearch(s, QString()).empty());
    EXPECT_FALSE(s.scanRunning());
}

TEST_F(Search, TechnicianAndDayFromThePicker) {
    add({.code = "A1", .technician = "ANNA", .day = 3});
    add({.code = "B1", .technician = "BERT", .day = 3});
    add({.code = "A2", .technician = "ANNA", .day = 5});
    // Blanks around the name are ignored but case is not, so this record matches ANNA and the next
    // one does not.
    add({.code = "A3", .technician = "  ANNA ", .day = 3});
    add({.code = "a4", .technician = "anna", .day = 3});
    pp88& s = browser();
    handBackFromPicker(s, 3, "ANNA");
    EXPECT_EQ(hits(s), (std::vector<QString>{"4", "1"}));
    EXPECT_EQ(s.Label1[4].backColor(), Colour(9));
    EXPECT_EQ(handBack.reportDateKey, QByteArray(8, ' '));
    // No hit is picked; the search runs once per hand-back.
    EXPECT_TRUE(s.Label15[0].backColor() != Colour(12));
    // With the key blanked, a second activation must not search. If it did, the emptied label
    // would be filled again.
    s.Label15[0].setCaption(QString());
    s.Form_Activate();
    finish(s);
    EXPECT_TRUE(s.Label15[0].caption().isEmpty());
    // All days: the whole month.
    handBackFromPicker(s, 0, "ANNA");
    EXPECT_EQ(hits(s), (std::vector<QString>{"4", "3", "1"}));
}

// Day "00", the picker's all-days setting, searches the whole month: the
// hits of an earlier search give way to the technician's, once.
TEST_F(Search, AHandBackWithDay00SearchesEveryDayOfTheMonth) {
    add({.code = "AB1", .technician = "BERT", .day = 1});
    add({.code = "AB2", .technician = "ANNA", .day = 2});
    add({.code = "AB3", .technician = "BERT", .day = 3});
    add({.code = "AB4", .technician = "ANNA", .day = 28});
    pp88& s = browser();
    // Leaves four hits on the screen, so any that the technician's search failed to replace would
    // show up below.
    ASSERT_EQ(codeSearch(s, QStringLiteral("AB")), (std::vector<QString>{"4", "3", "2", "1"}));
    handBackFromPicker(s, 0, "BERT");
    EXPECT_EQ(hits(s), (std::vector<QString>{"3", "1"}));
    EXPECT_EQ(handBack.reportDateKey, QByteArray(8, ' '));
    // As the picker writes it.
    handBack.reportDateKey = "260300  ";
    handBack.pickedTechnician = "ANNA";
    s.Form_Activate();
    finish(s);
    EXPECT_EQ(hits(s), (std::vector<QString>{"4", "2"}));
    // Without a name the picker hands nothing back, and nothing is searched.
    s.Label1_Click(4);
    namenn& p = dynamic_cast<namenn&>(*registry.existing(QStringLiteral("namenn")));
    finish(p);
    // No name was picked, so the browser comes back without a new search and the two hits stay.
    p.Command1_Click(0);
    finish(s);
    EXPECT_EQ(hits(s), (std::vector<QString>{"4", "2"}));
}

TEST_F(Search, TechnicianSearchKeeps40NewestAndRefusesBadDays) {
    // Five more than the list holds, so records 5 to 1 must drop out.
    for (int i = 1; i <= 45; ++i) add({.code = "T" + QByteArray::number(i), .technician = "EVA", .day = 9});
    pp88& s = browser();
    handBack.pickedTechnician = "EVA";
    handBack.reportDateKey = "260309  ";
    s.Form_Activate();
    finish(s);
    const auto found = hits(s);
    ASSERT_EQ(found.size(), 40u);
    EXPECT_EQ(found.front(), QStringLiteral("45"));
    EXPECT_EQ(found.back(), QStringLiteral("6"));
    // Day 32, two days that are not numbers, a year that is not one, and a well-formed key of a
    // month other than the records' own.
    for (const char* key : {"260332  ", "2603-1  ", "2603xx  ", "ab0309  ", "260209  "}) {
        // A search would overwrite this marker. The key is blanked even when it is refused, so a
        // bad one is not tried again at the next activation.
        s.Label15[0].setCaption(QStringLiteral("kept"));
        handBack.reportDateKey = key;
        s.Form_Activate();
        finish(s);
        EXPECT_EQ(s.Label15[0].caption(), QStringLiteral("kept")) << key;
        EXPECT_EQ(handBack.reportDateKey, QByteArray(8, ' ')) << key;
    }
}

TEST_F(Search, AMonthClickEndsASearchOfTheMonthBefore) {
    addCodes(50, "AB");
    pp88& s = browser();
    s.Text3[0].setText(QStringLiteral("AB"));
    s.Command1_Click(2);
    // No finish() before this: the test needs the scan still under way when the month is clicked.
    // Otherwise it would prove nothing.
    ASSERT_TRUE(s.scanRunning());
    // Hits of the old month must not arrive in the new month's list, so the click has to stop the
    // scan and leave the list empty.
    s.Label13_Click(1);
    EXPECT_FALSE(s.scanRunning());
    EXPECT_TRUE(hits(s).empty());
}

// ---- the picker -----------------------------------------------------------

class Picker : public test::HistoryRig {
protected:
    // The picker takes its month from the first four characters of the key; the day is left blank.
    namenn& open(const QByteArray& month = "2603") {
        handBack.reportDateKey = month + "    ";
        namenn& p = show<namenn>(QStringLiteral("namenn"));
        finish(p);
        return p;
    }
    // A row is left out only when both its name and its count are blank, so the row for records
    // without a technician is kept.
    static std::vector<std::pair<QString, QString>> rows(namenn& p) {
        std::vector<std::pair<QString, QString>> out;
        for (int r = 0; r <= 20; ++r)
            if (!p.Label3[r].caption().isEmpty() || !p.Label4[r].caption().isEmpty())
                out.push_back({p.Label3[r].caption(), p.Label4[r].caption()});
        return out;
    }
};

TEST_F(Picker, CountsPerTechnicianWithAndWithoutADay) {
    add({.technician = "ANNA", .day = 3});
    add({.technician = "", .day = 3});
    add({.technician = "BERT", .day = 4});
    add({.technician = "ANNA", .day = 4});
    namenn& p = open();
    using Rows = std::vector<std::pair<QString, QString>>;
    // The nameless records come first, then the names by their latest record: ANNA's is the
    // fourth, BERT's the third.
    EXPECT_EQ(rows(p), (Rows{{"", "1"}, {"ANNA", "2"}, {"BERT", "1"}}));
    p.Label2_Click(3);
    finish(p);
    EXPECT_EQ(rows(p), (Rows{{"", "1"}, {"ANNA", "1"}}));
    EXPECT_EQ(p.Label2[3].backColor(), Colour(11));
    p.Label2_Click(0);
    finish(p);
    p.Label3_Click(2);  // BERT
    finish(p);
    EXPECT_EQ(rows(p), (Rows{{"BERT", "1"}}));
    // BERT's only record is on day 4, so day 3 with his name still picked leaves no rows. Both
    // choices are handed back all the same.
    p.Label2_Click(3);
    finish(p);
    EXPECT_TRUE(rows(p).empty());
    // End hands the name and the day back.
    p.Command1_Click(0);
    EXPECT_EQ(handBack.reportDateKey, "260303  ");
    EXPECT_EQ(handBack.pickedTechnician, "BERT");
}

TEST_F(Picker, AnEmptyMonthShowsZeroAndEndWithoutANameHandsNothingBack) {
    namenn& p = open();
    EXPECT_EQ(p.Label3[0].caption(), QStringLiteral("0"));
    // A marker, to show that End leaves the name alone when none was picked.
    handBack.pickedTechnician = "KEPT";
    p.Command1_Click(0);
    EXPECT_EQ(handBack.reportDateKey, "2603    ");
    EXPECT_EQ(handBack.pickedTechnician, "KEPT");
}

TEST_F(Picker, TwentyFiveTechniciansListTheTwentyMostRecent) {
    // T25 and then T1 are added once more below, which makes them the most recent. After them come
    // T24 down to T7, filling the 20 rows, and T2 to T6 drop out.
    for (int t = 1; t <= 25; ++t) add({.technician = "T" + QByteArray::number(t)});
    add({.technician = "T25"});
    add({.technician = "T1"});
    namenn& p = open();
    const auto r = rows(p);
    ASSERT_EQ(r.size(), 20u);
    EXPECT_EQ(r.front(), std::pair(QStringLiteral("T1"), QStringLiteral("2")));
    EXPECT_EQ(r[1], std::pair(QStringLiteral("T25"), QStringLiteral("2")));
    EXPECT_EQ(r.back(), std::pair(QStringLiteral("T7"), QStringLiteral("1")));
}

TEST_F(Picker, ABadMonthKeyCountsNothing) {
    // The key is not a year and month, so the picker has to end up as for an empty month, with 0
    // in the first row.
    namenn& p = open("../x");
    EXPECT_EQ(p.Label3[0].caption(), QStringLiteral("0"));
}

}  // namespace
}  // namespace qv
