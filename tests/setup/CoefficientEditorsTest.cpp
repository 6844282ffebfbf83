/*
 * Types values into the three coefficient screens and checks what the entry checks leave, which
 * codes open Save, and what Save writes. A screen has 16 pages of 10 rows, and row r of page p,
 * both counted from 1, is record (p - 1) * 10 + r of its settings file. The entry checks depend on
 * both page and row, so the tables of cases name both. Files are written before the editor is
 * opened, since opening it loads the boxes.
 */
#include "setup/CoefficientEditors.h"
#include "store/SettingsRecordMap.h"
#include "tests/setup/SetupRig.h"

#include <QDir>
#include <gtest/gtest.h>

namespace qv {
namespace {

class CoefficientEditorsTest : public test::SetupRig {
protected:
    template <class Editor>
    Editor& editor(const char* name) {
        return show<Editor>(QString::fromLatin1(name));
    }
    struct Entry {
        int page;
        int box;
        const char* typed;
        const char* after;
    };
    void expectChecks(CoefficientEditor& e, const std::vector<Entry>& entries) {
        for (const Entry& c : entries) {
            // Changing the page reloads the boxes, so the label is clicked only when the page
            // differs. The entries run in order on one screen, and a value stays in its box until
            // a later entry replaces it.
            if (e.currentPage() != c.page) e.Label8.click(c.page);
            enter(e.Text1, c.box, QString::fromLatin1(c.typed));
            EXPECT_EQ(e.Text1[c.box].text(), QString::fromLatin1(c.after))
                << e.name().toStdString() << " page " << c.page + 1 << " row " << c.box + 1 << " '" << c.typed << "'";
        }
    }
};

TEST_F(CoefficientEditorsTest, StepperChecks) {
    QV09A& a = editor<QV09A>("QV09A");
    // Row 2 is first limited to 0 to 500 and only then checked for length: 1000 becomes 500 and
    // passes, while 0100 is within range but has four characters and is emptied. Text that is no
    // number is left alone. Row 3 takes 12345 on pages 1 and 5 but not on page 3.
    expectChecks(a, {
                        {0, 1, "-5", "0"},     {0, 1, "600", "500"},  {0, 1, "1000", "500"}, {0, 1, "0100", ""},
                        {0, 1, "250", "250"},  {0, 1, "abc", "abc"},  {0, 1, "", ""},
                        {0, 9, "4", ""},       {0, 9, "-3", "-3"},    {0, 9, "3.5", ""},     {0, 9, "+1", "+1"},
                        {0, 2, "12345", "12345"}, {2, 2, "12345", ""}, {3, 2, "-99", "-99"}, {4, 2, "12345", "12345"},
                        {0, 0, "99999999", "99999999"},
                    });
}

TEST_F(CoefficientEditorsTest, StepperPagesSetTheirRowCaptions) {
    QV09A& a = editor<QV09A>("QV09A");
    EXPECT_EQ(a.Label7[2].caption(), QStringLiteral("-"));
    a.Label8.click(2);
    EXPECT_EQ(a.Label7[2].caption(), QStringLiteral("< + - >"));
    EXPECT_EQ(a.Label7[5].caption(), QStringLiteral("<4>+"));
    EXPECT_EQ(a.Label7[9].caption(), QStringLiteral("+1"));
    EXPECT_EQ(a.Label8[2].backColor(), Colour(9));
    EXPECT_EQ(a.Label8[0].backColor(), Colour(0));
    // Called directly because there is no label to click for these numbers; both must leave the
    // current page as it is.
    a.Label8_Click(16);  // no such page
    a.Label8_Click(-1);
    EXPECT_EQ(a.currentPage(), 2);
    EXPECT_TRUE(QDir(root.map(QStringLiteral("c:\\QV09TX\\DATM"))).exists());
}

TEST_F(CoefficientEditorsTest, BalanceChecksAndTheSecondCode) {
    QV09A2& b = editor<QV09A2>("QV09A2");
    expectChecks(b, {
                        {0, 0, "0.4", ""},      {0, 0, "0.75", "0.75"}, {0, 0, "1.5", ""},    {0, 0, "1", "1"},
                        {0, 4, "0.01", "0.01"}, {0, 4, "0.02", ""},     {4, 4, "0.02", ""},   {0, 5, "12345678", ""},
                        {0, 5, "1234567", "1234567"}, {0, 2, "-", "-"},
                    });
    enter(b.Text1, CoefficientEditor::kCodeBox, kBalanceCode);
    EXPECT_TRUE(b.Command1[1].enabled()) << "the second code opens Save too";
    // With the second code in the box, the limit of row 5 rises from below 0.02 to 0.03, but on
    // page 5 only: the same 0.02 is still emptied on page 1.
    expectChecks(b, {{4, 4, "0.02", "0.02"}, {4, 4, "0.03", "0.03"}, {4, 4, "0.031", ""}, {0, 4, "0.02", ""}});
    // The second code counts only as typed, untrimmed.
    b.Text1[CoefficientEditor::kCodeBox].setText(kBalanceCode + QStringLiteral(" "));
    // The check looks at the code box anew for each entry, so changing the code brings the lower
    // limit back at once.
    expectChecks(b, {{4, 4, "0.02", ""}});
}

TEST_F(CoefficientEditorsTest, BalanceCodeBoxWithALongWrongCodeIsEmptied) {
    QV09A2& b = editor<QV09A2>("QV09A2");
    enter(b.Text1, CoefficientEditor::kCodeBox, QStringLiteral("123456789"));
    EXPECT_TRUE(b.Text1[CoefficientEditor::kCodeBox].text().isEmpty());
    EXPECT_FALSE(b.Command1[1].enabled());
    enter(b.Text1, CoefficientEditor::kCodeBox, kBalanceCode + QStringLiteral(" "));
    EXPECT_FALSE(b.Command1[1].enabled()) << "the second code is compared untrimmed";
    // Unlike the second code, the settings code is accepted with a blank behind it.
    enter(b.Text1, CoefficientEditor::kCodeBox, kSettingsCode + QStringLiteral(" "));
    EXPECT_TRUE(b.Command1[1].enabled());
}

TEST_F(CoefficientEditorsTest, ValveChecks) {
    QV09A3& v = editor<QV09A3>("QV09A3");
    // Some rows replace a bad value and others empty the box. Row 2 falls back to 50.00 on pages 1
    // and 6, even when left blank, and rewrites 58 with two decimals; on page 8 it keeps 80 as
    // typed and empties 600. Row 5 turns 0.5 into 0.95.
    expectChecks(v, {
                        {0, 0, "21", ""},        {0, 0, "20", "20"},       {0, 1, "80", "50.00"},
                        {0, 1, "58", "58.00"},   {0, 1, "", "50.00"},      {5, 1, "14.9", "50.00"},
                        {7, 1, "80", "80"},      {7, 1, "600", ""},        {0, 2, "0.11", ""},
                        {0, 3, "0.1", "0.1"},    {0, 4, "0.5", "0.95"},    {0, 4, "0.8", "0.8"},
                        {0, 5, "-0.01", ""},     {0, 5, "0.02", "0.02"},   {0, 6, "12345678", ""},
                        {0, 6, "1234567", "1234567"},
                    });
    enter(v.Text1, CoefficientEditor::kCodeBox, QStringLiteral("12345678"));
    EXPECT_TRUE(v.Text1[CoefficientEditor::kCodeBox].text().isEmpty()) << "a wrong code of 8 characters is emptied";
    enter(v.Text1, CoefficientEditor::kCodeBox, QStringLiteral("1234567"));
    EXPECT_EQ(v.Text1[CoefficientEditor::kCodeBox].text(), QStringLiteral("1234567"));
}

TEST_F(CoefficientEditorsTest, SaveWritesOnlyThePageShownAndReloads) {
    for (int16_t r = 1; r <= 160; ++r) write(settings::kStepperFile, r, "r" + QByteArray::number(r));
    QV09A& a = editor<QV09A>("QV09A");
    a.Label8.click(1);
    // Leaving the page without Save discards this text, so record 11 must still read r11 in the
    // loop below.
    a.Text1[0].setText(QStringLiteral("dropped"));
    a.Label8.click(2);
    EXPECT_EQ(a.Text1[0].text(), QStringLiteral("r21")) << "page 3 holds records 21..30";
    EXPECT_EQ(a.Text1[9].text(), QStringLiteral("r30"));
    for (int i = 0; i < 10; ++i) a.Text1[i].setText(QStringLiteral("%1").arg(1000 + i));
    a.Label7.click(9);
    EXPECT_EQ(a.Text1[CoefficientEditor::kCodeBox].text(), QString(11, QLatin1Char('*')));
    a.Command1.click(1);
    for (int16_t r = 1; r <= 160; ++r) {
        // Records 21 to 30 carry 1000 to 1009; any other changed record would mean that Save went
        // beyond the page shown.
        const QByteArray expected = r >= 21 && r <= 30 ? QByteArray::number(1000 + r - 21) : "r" + QByteArray::number(r);
        ASSERT_EQ(record(settings::kStepperFile, r), fitField(expected, 20)) << r;
    }
    // Record 21, the first of page 3, reaches the shared table without a separate reload, so Save
    // runs the loader itself.
    EXPECT_EQ(tables.unitCell(3, unit::kTopSpeed), 1000.0f) << "the loader took page 3 (unit 3)";
    EXPECT_TRUE(a.Command1[1].enabled()) << "Save stays open";
    EXPECT_EQ(a.currentPage(), 2);
}

TEST_F(CoefficientEditorsTest, OnlyTheLabelOfRow10OpensTheLock) {
    for (const char* name : {"QV09A", "QV09A2", "QV09A3"}) {
        auto& e = editor<CoefficientEditor>(name);
        for (int i = 0; i < 9; ++i) e.Label7.click(i);
        EXPECT_FALSE(e.Command1[1].enabled()) << name;
        e.Label7.click(9);
        EXPECT_TRUE(e.Command1[1].enabled()) << name;
    }
}

TEST_F(CoefficientEditorsTest, MissingShortOrGarbageFilesLoadWhatTheyCan) {
    // Record 1 is complete with its 20 bytes, record 2 stops after two bytes that are no text, and
    // the rest is absent. The screen shows what there is and leaves the other boxes empty, up to
    // the last row of page 16.
    writeBytes(QString::fromLatin1(SettingsDatabase::systemPath(settings::kBalanceFile)), QByteArray("0.75") + QByteArray(16, ' ') + "\xff\xfe");
    QV09A2& b = editor<QV09A2>("QV09A2");
    EXPECT_EQ(b.Text1[0].text(), QStringLiteral("0.75"));
    EXPECT_EQ(b.Text1[1].text(), QString::fromLatin1("\xff\xfe"));
    EXPECT_TRUE(b.Text1[2].text().isEmpty());
    b.Label8.click(15);
    EXPECT_TRUE(b.Text1[9].text().isEmpty());
    QV09A3& v = editor<QV09A3>("QV09A3");  // no file at all
    EXPECT_TRUE(v.Text1[0].text().isEmpty());
    // Opening the screen without a file leaves one with all 160 records, and no alert is raised
    // for it.
    EXPECT_EQ(store.settings.recordCount(settings::kValveFile), 160);
    EXPECT_TRUE(alerts().shown().empty());
}

}  // namespace
}  // namespace qv
