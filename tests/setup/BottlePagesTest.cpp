/*
 * Loads the bottle position page over settings files in a temporary data root and checks what it
 * shows and what it leaves on disk. The tests that need particular file or table contents write
 * them before screen(), because loading the page fills its boxes. Unlocking, typing and a button
 * click follow, then the files, the shared tables and the refreshed page are compared. A row joins
 * six records of file 66 with one of file 56 (last use) and one of file 87 (stamp and shelf life).
 */
#include "platform/forms/FormView.h"
#include "setup/QV09D.h"
#include "store/MachineTables.h"
#include "tests/setup/SetupRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class BottlePages : public SetupRig {
protected:
    BottlePages() { clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))); }
    QV09D& screen() { return show<QV09D>(QStringLiteral("QV09D")); }
    static void unlock(QV09D& d) { d.Label7.click(8); }
    qint64 sizeOf(int16_t file) {
        return bytesOf(QStringLiteral("C:\\KVRSEXE\\QVDAT\\QV%1.DAT").arg(file)).size();
    }
};

TEST(BottlePageFields, ShelfLivesAndLastUse) {
    // Hours outside 1 to 720, and text that is no number, become the four-character mark " -99". A
    // fraction is rounded, so 9.5 is stored as 0010.
    const std::pair<const char*, const char*> lives[] = {{"720", "0720"}, {"721", " -99"}, {"0", " -99"},   {"", " -99"},
                                                         {"-5", " -99"},  {"999", " -99"}, {"1", "0001"},   {"abc", " -99"},
                                                         {"9.5", "0010"}};
    for (const auto& [typed, field] : lives) EXPECT_EQ(QV09D::shelfLifeField(QString::fromLatin1(typed)), field) << typed;
    // The last seven characters are a two-digit day and five digits of seconds since midnight:
    // 1445030 is day 14 and 45030 s, hence 12:30. 99999 s is more than the 86400 of a day and
    // gives dashes, while unreadable digits count as 0.
    const std::pair<const char*, const char*> uses[] = {{"0012.50      1445030", "14 12 30"},
                                                        {"0012.50      0286370", "02 23 59"},
                                                        {"0012.50      0500000", "05 00 00"},
                                                        {"0012.50      05xx", "05 00 00"},
                                                        {"0012.50      0599999", "05 -- --"},
                                                        {"", "   00 00"}};
    for (const auto& [rec, text] : uses) EXPECT_EQ(QV09D::lastUseText(rec), QString::fromLatin1(text)) << rec;
}

TEST_F(BottlePages, SaveWritesOnlyTheTypedBoxesAndTheShelfLivesOfThePage) {
    write(66, 1, "5000");  // X of position 1 as taught
    write(66, 2, "6000");
    write(66, 6, "012-1");
    write(87, 1, "2026/03/13 23:15  10");
    write(56, 1, "0012.50      1445030");
    tables.positionX[1] = 20000;  // the shared table holds something else (clamped, or not reloaded yet)
    tables.positionY[1] = 6000;
    tables.positionZ1[1] = 30000;
    const QByteArray file56 = record(56, 1);
    QV09D& d = screen();
    EXPECT_EQ(d.Label4[0].caption(), "1");
    EXPECT_EQ(d.Text1[0].text(), "20000");
    EXPECT_EQ(d.Text1[3].text(), "");
    EXPECT_EQ(d.Text1[5].text(), "012-1");
    EXPECT_EQ(d.Label1[0].caption(), "12.50");
    EXPECT_EQ(d.Label2[0].caption(), "14 12 30");
    EXPECT_EQ(d.Label3[0].caption(), "2026/03/13 23:15");
    EXPECT_EQ(d.Text2[0].text(), "10");
    // 23:15 plus 10 hours is 09:15, a quarter of an hour after the rig's clock.
    EXPECT_EQ(d.Label6[0].caption(), "0.25");
    EXPECT_EQ(d.Label6[0].foreColor(), Colour(14));
    EXPECT_FALSE(d.Command1[1].enabled());

    unlock(d);
    EXPECT_TRUE(d.Command1[1].enabled());
    EXPECT_TRUE(d.Command1[3].enabled());
    SetupRig::enter(d.Text1, 1, "7000");  // Y of position 1
    SetupRig::enter(d.Text2, 0, "720");
    SetupRig::enter(d.Text2, 1, "1000");  // more than 3 characters: emptied
    EXPECT_EQ(d.Text2[1].text(), "");
    d.Command1.click(1);
    // The page showed 20000 for X while the file held 5000. Writing every box would have replaced
    // the taught value with the table's.
    EXPECT_EQ(record(66, 1).trimmed(), "5000");  // beside the edited box, still as taught
    EXPECT_EQ(record(66, 2).trimmed(), "7000");
    EXPECT_EQ(record(66, 3).trimmed(), "");
    EXPECT_EQ(record(66, 6).trimmed(), "012-1");
    // The shelf life takes only the last 4 of the record's 20 characters, so the stamp in front of
    // it survives.
    EXPECT_EQ(record(87, 1), "2026/03/13 23:150720");
    EXPECT_EQ(record(87, 2).mid(16, 4), " -99");
    EXPECT_EQ(record(56, 1), file56);
    // The reload put the file's values into the shared tables, and the page shows them.
    EXPECT_EQ(tables.positionX[1], 5000);
    EXPECT_EQ(d.Text1[0].text(), "5000");
    EXPECT_EQ(d.Text1[1].text(), "7000");
    EXPECT_TRUE(d.Command1[1].enabled());
}

TEST_F(BottlePages, PageSevenShowsTheTailAndFile87DoesNotGrow) {
    write(66, (191 - 1) * 6 + 6, "flush");
    QV09D& d = screen();
    const qint64 size87 = sizeOf(87);
    d.Label5.click(6);
    EXPECT_EQ(d.Label4[0].caption(), "181");
    EXPECT_EQ(d.Label4[29].caption(), "210");
    // Position 191 is row 10 of this page, counted from 0, so its first box is 60 and its sixth
    // 65. In file 66 it owns records 1141 to 1146.
    EXPECT_EQ(d.Text1[10 * 6 + 5].text(), "flush");
    EXPECT_EQ(d.Text1[10 * 6].text(), "");
    unlock(d);
    for (int r = 0; r < 30; ++r) SetupRig::enter(d.Text2, r, "24");
    SetupRig::enter(d.Text1, 10 * 6, "123");  // X of position 191: the table has none, the file takes it
    d.Command1.click(1);
    // File 87 ends at position 180, so the shelf lives typed for 181 to 210 have no record to go
    // to and are not stored there.
    EXPECT_EQ(sizeOf(87), size87);
    EXPECT_EQ(sizeOf(87), 180 * 20);
    EXPECT_EQ(record(66, (191 - 1) * 6 + 1).trimmed(), "123");
    EXPECT_EQ(record(66, (191 - 1) * 6 + 6).trimmed(), "flush");
}

TEST_F(BottlePages, HoursLeftColoursAndDelKeepsTheShelfLives) {
    write(87, 1, "2026/03/13 22:15  10");
    write(87, 2, "2026/03/14 08:00 -99");
    write(87, 3, "                  12");
    QV09D& d = screen();
    EXPECT_EQ(d.Label6[0].caption(), "-0.75");
    EXPECT_EQ(d.Label6[0].foreColor(), Colour(12));
    const Colour before = d.Label6[1].foreColor();
    // A life of -99 counts as 0 hours: the hour since 08:00 leaves -1.00, and unlike row 1 the
    // label keeps the colour it had.
    EXPECT_EQ(d.Label6[1].caption(), "-1.00");
    EXPECT_EQ(d.Label6[1].foreColor(), before);
    EXPECT_EQ(d.Text2[1].text(), "-99");
    EXPECT_EQ(d.Label6[2].caption(), "12.00");  // a blank stamp gives 0 hours
    EXPECT_EQ(d.Label6[2].foreColor(), Colour(0));
    unlock(d);
    // Blanks the stamps of all 180 positions, not just the 30 shown. Without a stamp no time has
    // elapsed, so row 1 then shows its whole 10 hours.
    d.Command1.click(3);
    for (int n = 1; n <= 180; ++n) ASSERT_EQ(record(87, int16_t(n)).left(16), QByteArray(16, ' ')) << n;
    EXPECT_EQ(record(87, 1).mid(16, 4), "  10");
    EXPECT_EQ(d.Label6[0].caption(), "10.00");
    EXPECT_EQ(d.Label3[0].caption().trimmed(), "");
}

TEST_F(BottlePages, LinkedBottlesAreCheckedOnEntryAndTheCodeOpensOnlySave) {
    QV09D& d = screen();
    // A linked bottle has to be a positive number of at most three digits; anything else empties
    // the box.
    const std::pair<const char*, const char*> cases[] = {{"12", "12"}, {"1234", ""}, {"0", ""}, {"-3", ""}, {"x", ""}};
    for (const auto& [typed, kept] : cases) {
        SetupRig::enter(d.Text1, 4, QString::fromLatin1(typed));
        EXPECT_EQ(d.Text1[4].text(), QString::fromLatin1(kept)) << typed;
    }
    SetupRig::enter(d.Text1, 0, "1234567");  // other boxes are not checked
    EXPECT_EQ(d.Text1[0].text(), "1234567");
    SetupRig::enter(d.Text1, QV09D::kCodeBox, kSettingsCode);
    EXPECT_TRUE(d.Command1[1].enabled());
    EXPECT_FALSE(d.Command1[3].enabled());
    d.Label1.click(29);
    EXPECT_FALSE(d.Command1[3].enabled());
}

TEST_F(BottlePages, GarbageFilesShowAndTheViewClosesLikeEnd) {
    write(56, 1, "xyz");
    write(87, 1, "garbage garbage garbage");
    write(66, 6, "\xff\xfe");
    QV09D& d = screen();
    EXPECT_EQ(d.Label1[0].caption(), "0.00");
    // The shelf life is cut from characters 17 to 20, here "garb", which reads as 0.
    EXPECT_EQ(d.Text2[0].text(), "0");
    {
        FormView view(d);
        view.show();
        EXPECT_TRUE(d.isVisible());
        view.close();
    }
    EXPECT_FALSE(d.isLoaded());
}

}  // namespace
}  // namespace qv::test
