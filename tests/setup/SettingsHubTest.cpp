/*
 * Drives the settings hub screen by clicks, typed text and hand-fired timer ticks, on a temporary
 * data root and a fake clock. The screen loads its boxes from the general settings file, and a
 * save writes them back and then reloads the machine tables, so the tests compare boxes, records
 * and tables. Save and some of the screen buttons start locked, and a test that needs them first
 * enters the code or clicks an unlocking label. Other tests cover the screens opened from the hub,
 * the stirring countdown and closing by the window's close box.
 */
#include "platform/forms/FormView.h"
#include "setup/QV09C.h"
#include "store/RecordFile.h"
#include "store/SettingsRecordMap.h"
#include "tests/setup/SetupRig.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace qv {
namespace {

// A screen of another issue, present in the registry.
class Stub final : public Form {
public:
    Stub(WindowManager& wm, const QString& name) : Form(wm, name) {}
};

class SettingsHubTest : public test::SetupRig {
protected:
    QV09C& hub() { return show<QV09C>(QStringLiteral("QV09C")); }
    // The factory keeps its own copy of the name because it runs later, when a button asks for the
    // screen and the caller's string may be gone.
    void stub(const QString& name) {
        registry.add(name, [this, name] { return std::make_unique<Stub>(wm, name); });
    }
    static constexpr int16_t kFile = settings::kGeneralFile;
};

TEST_F(SettingsHubTest, BoxIShowsAndSavesRecordIPlusOne) {
    for (int16_t r = 1; r <= 48; ++r) write(kFile, r, "  v" + QByteArray::number(r) + " ");
    write(kFile, 49, "kept");
    QV09C& h = hub();
    EXPECT_EQ(h.height(), QV09C::kFormHeight);
    for (int i = 0; i < 48; ++i) ASSERT_EQ(h.Text1[i].text(), QStringLiteral("v%1").arg(i + 1)) << "trimmed at load";
    EXPECT_TRUE(h.Text1[QV09C::kCodeBox].text().isEmpty());
    enter(h.Text1, QV09C::kCodeBox, kSettingsCode);
    // setText puts text in without moving the focus, so the checks made when a box loses it do not
    // run here. Boxes 30 and 23 are records 31 and 24.
    h.Text1[30].setText(QString());
    h.Text1[23].setText(QStringLiteral("6666666666"));
    h.Command1.click(1);
    EXPECT_EQ(record(kFile, 1), fitField("v1", 20));
    EXPECT_EQ(record(kFile, 31), QByteArray(20, ' ')) << "an emptied box writes 20 blanks";
    EXPECT_EQ(record(kFile, 49), fitField("kept", 20)) << "only records 1..48";
    EXPECT_EQ(tables.unitCount, 6) << "the machine settings were reloaded";
    EXPECT_EQ(tables.channelStuckSeconds, 12);
}

TEST_F(SettingsHubTest, OnlyRecords17And20AreChecked) {
    struct Case {
        int box;
        const char* typed;
        const char* after;
    };
    // Box 16 (record 17) is held to 7..70: 5 becomes 7, 100 becomes 70, and text that is no number
    // ends at the lower limit. Box 19 (record 20) is raised to at least 3. The other boxes keep
    // what was typed, even 25 characters for a record that holds 20.
    const Case cases[] = {
        {16, "5", "7"},   {16, "100", "70"}, {16, "abc", "7"}, {16, "30", "30"}, {16, "", "7"},
        {16, "-8", "7"},  {16, "70.5", "70"},
        {19, "1", "3"},   {19, "3", "3"},    {19, " x", "3"},
        {0, "abc", "abc"}, {4, "-5", "-5"},  {47, "1234567890123456789012345", "1234567890123456789012345"},
    };
    QV09C& h = hub();
    for (const Case& c : cases) {
        enter(h.Text1, c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(h.Text1[c.box].text(), QString::fromLatin1(c.after)) << c.box << " '" << c.typed << "'";
    }
    // The limits are applied silently; the corrected text in the box is the only sign.
    EXPECT_TRUE(alerts().shown().empty());
}

TEST_F(SettingsHubTest, TheLockOpensByCodeOrByItsLabels) {
    struct Case {
        const char* what;
        std::function<void(QV09C&)> act;
        std::vector<int> enabled;  // of the locked buttons 1, 4, 5, 9
    };
    // There are two separate locks: the code or label 47 frees buttons 1 and 5, label 23 frees 4
    // and 9. A trailing blank after the code does no harm, but a wrong last character does, and
    // the balance code opens nothing here.
    const Case cases[] = {
        {"nothing", [](QV09C&) {}, {}},
        {"the code", [](QV09C& h) { enter(h.Text1, QV09C::kCodeBox, kSettingsCode); }, {1, 5}},
        {"the code with a blank", [](QV09C& h) { enter(h.Text1, QV09C::kCodeBox, kSettingsCode + QStringLiteral(" ")); }, {1, 5}},
        {"a code one off", [](QV09C& h) { enter(h.Text1, QV09C::kCodeBox, QStringLiteral("1234567890-")); }, {}},
        {"the balance code", [](QV09C& h) { enter(h.Text1, QV09C::kCodeBox, kBalanceCode); }, {}},
        {"caption of record 48", [](QV09C& h) { h.Label7.click(47); }, {1, 5}},
        {"caption of record 24", [](QV09C& h) { h.Label7.click(23); }, {4, 9}},
        {"another caption", [](QV09C& h) { h.Label7.click(22); }, {}},
    };
    for (const Case& c : cases) {
        QV09C& h = hub();
        c.act(h);
        for (int b : {1, 4, 5, 9}) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), b) != c.enabled.end();
            EXPECT_EQ(h.Command1[b].enabled(), expected) << c.what << ": button " << b;
        }
        h.Command1.click(0);  // END locks it again for the next case
    }
    QV09C& h = hub();
    h.Label7.click(47);
    EXPECT_EQ(h.Text1[QV09C::kCodeBox].text(), QString(11, QLatin1Char('*'))) << "asterisks, never the code";
}

TEST_F(SettingsHubTest, EnterRunsDownTheBoxesToTheCodeBoxAndThenToEnd) {
    QV09C& h = hub();
    // Only the first box is focused by hand; each further Enter relies on the focus move before
    // it.
    h.Text1[46].setFocus();
    h.Text1.type(46, QStringLiteral("\r"));
    EXPECT_TRUE(h.Text1[47].hasFocus());
    h.Text1.type(47, QStringLiteral("\r"));
    EXPECT_TRUE(h.Text1[QV09C::kCodeBox].hasFocus());
    h.Text1.type(QV09C::kCodeBox, QStringLiteral("\r"));
    EXPECT_TRUE(h.Command1[0].hasFocus());
}

TEST_F(SettingsHubTest, ButtonsOpenTheirScreensThroughTheRegistry) {
    for (const char* name : {"QV09A5", "QV09A7", "QV09D", "QV09B", "QV09F", "QV09G"}) stub(QString::fromLatin1(name));
    QV09C& h = hub();
    // Both labels are needed, as label 23 frees buttons 4 and 9 and label 47 frees button 5.
    h.Label7.click(23);
    h.Label7.click(47);
    // 9 is the value a scheduled launch leaves. Opening the check by hand must put it back to 0,
    // or the screen would take the launch for a scheduled one.
    tables.balanceCheckLaunch = 9;
    struct Case {
        int button;
        const char* screen;
        Modality modality;
    };
    const Case cases[] = {
        {2, "QV09A5", Modality::Modeless}, {4, "QV09A7", Modality::Modeless}, {6, "QV09D", Modality::Modeless},
        {7, "QV09A2", Modality::Modeless}, {8, "QV09A3", Modality::Modeless}, {9, "QV09F", Modality::Modal},
        {10, "QV09B", Modality::Modeless}, {11, "QV09A", Modality::Modeless},
    };
    for (const Case& c : cases) {
        h.Command1.click(c.button);
        EXPECT_EQ(wm.showsOf(QString::fromLatin1(c.screen)), std::vector<Modality>{c.modality}) << c.screen;
    }
    EXPECT_EQ(tables.balanceCheckLaunch, 0) << "opened by hand";
    h.Label7.click(24);
    h.Label7.click(26);
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09I")).size(), 1u);
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09J")).size(), 1u);
    EXPECT_TRUE(h.isLoaded());
    // Button 5 comes last because it unloads the hub that all the clicks before it need.
    h.Command1.click(5);
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09G")).size(), 1u);
    EXPECT_FALSE(h.isLoaded()) << "the hub makes way for the teach screen";
    EXPECT_TRUE(alerts().shown().empty());
}

TEST_F(SettingsHubTest, TheBottlePagesOpenAndTheTeachScreenTakesTheHubsPlace) {
    QV09C& h = hub();
    // No stubs here: the buttons open the real QV09D and QV09G as the rig registered them.
    h.Command1.click(6);
    EXPECT_TRUE(alerts().shown().empty());
    EXPECT_TRUE(registry.screen(QStringLiteral("QV09D"))->isVisible());
    h.Label7.click(47);
    h.Command1.click(5);
    EXPECT_FALSE(h.isLoaded()) << "the hub makes way for the teach screen";
    EXPECT_TRUE(registry.screen(QStringLiteral("QV09G"))->isVisible());
}

TEST_F(SettingsHubTest, TheStirringSwitchAndItsCountdown) {
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 0)));
    // Cell 0 holds the stirring time in minutes and cell 3 the start in seconds since midnight:
    // 23:59:00 is 23 * 3600 + 59 * 60 = 86340. Mailbox cell 21 takes 1 for fast and 0 for slow.
    tables.fastStirTimer[0] = 3;
    tables.plcWriteMailbox[21] = -1;
    QV09C& h = hub();
    EXPECT_TRUE(h.Label2[2].caption().isEmpty());
    h.Label2.click(0);
    EXPECT_EQ(tables.plcWriteMailbox[21], 1);
    EXPECT_FLOAT_EQ(tables.fastStirTimer[3], 86340.0f);
    EXPECT_EQ(h.Label2[0].backColor(), Colour(12));
    EXPECT_EQ(h.Label2[1].backColor(), Colour(0));
    tables.plcWriteMailbox[21] = -1;  // the controller took the request
    // Past midnight the elapsed time needs a day added: 60 + 86400 - 86340 = 120 s, so 1.00 of the
    // 3 minutes is left.
    clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 1, 0)));
    ASSERT_TRUE(h.Timer1.fire());
    EXPECT_EQ(h.Label2[2].caption(), QStringLiteral("1.00"));
    // 179 s have passed, one short of the 180. The mailbox still at -1 shows that a tick before
    // the end sends no request.
    clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 1, 59)));
    h.Timer1.fire();
    EXPECT_EQ(tables.plcWriteMailbox[21], -1);
    clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 2, 0)));
    h.Timer1.fire();
    EXPECT_EQ(tables.plcWriteMailbox[21], 0) << "ends across midnight after 3 minutes";
    EXPECT_EQ(tables.fastStirTimer[3], 0);
    EXPECT_EQ(h.Label2[2].caption(), QStringLiteral("-"));
    EXPECT_EQ(h.Label2[0].backColor(), Colour(12)) << "the switch colours stay";

    h.Label2.click(0);
    h.Label2.click(2);  // the countdown label switches to slow
    EXPECT_EQ(tables.plcWriteMailbox[21], 0);
    EXPECT_EQ(tables.fastStirTimer[3], 0);
    EXPECT_EQ(h.Label2[1].backColor(), Colour(12));
    h.Command1.click(0);
    EXPECT_EQ(tables.plcWriteMailbox[21], 0);
}

TEST_F(SettingsHubTest, AFailedSaveSaysWhatWasWrittenAndReloadsNothing) {
    for (int16_t r = 1; r <= 10; ++r) write(kFile, r, "1");  // a short file of 10 records
    {
        // Cuts the file to exactly 10 records of 20 bytes, so that the limit of 200 bytes below
        // lets these be rewritten and stops record 11, the first that would make the file grow.
        RecordFile f(root.map(QString::fromLatin1(SettingsDatabase::systemPath(kFile))), 20);
        f.truncate(10);
    }
    QV09C& h = hub();
    h.Label7.click(47);
    h.Text1[23].setText(QStringLiteral("6666666666"));
    // Set to 0 so that a reload of the machine settings would show.
    tables.unitCount = 0;
    {
        // The limit applies to the whole process, so the block lifts it again as soon as the save
        // has returned.
        test::FileSizeLimit limit(200);
        h.Command1.click(1);
    }
    ASSERT_EQ(alerts().shown().size(), 1u);
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("QV44.DAT record 11 was not written"))) << alerts().lastText().toStdString();
    EXPECT_TRUE(alerts().lastText().contains(QStringLiteral("Records 1 to 10 were written")));
    EXPECT_EQ(tables.unitCount, 0) << "nothing reloaded from a half-written file";
    EXPECT_EQ(store.settings.recordCount(kFile), 10);
}

TEST_F(SettingsHubTest, GarbageAndShortFilesLoadWhatTheyCan) {
    // One whole record and 13 bytes of a second one, with control characters and zero bytes.
    // Loading has to cope with the partial record, and the save then brings the file up to its 48
    // records.
    writeBytes(QString::fromLatin1(SettingsDatabase::systemPath(kFile)), QByteArray("12345678901234567890\x01\xff garbage") + QByteArray(3, '\0'));
    QV09C& h = hub();
    EXPECT_EQ(h.Text1[0].text(), QStringLiteral("12345678901234567890"));
    EXPECT_FALSE(h.Text1[1].text().isEmpty());
    EXPECT_TRUE(h.Text1[47].text().isEmpty()) << "beyond the end reads blank";
    h.Label7.click(47);
    h.Command1.click(1);
    EXPECT_EQ(store.settings.recordCount(kFile), 48);
}

TEST_F(SettingsHubTest, WithNoCodeConfiguredOnlyTheLabelsOpen) {
    const Config empty;
    const AccessCodes none(empty);
    // The rig's own screens were registered with configured codes, so this test needs a second
    // registry whose services carry the empty set.
    ScreenRegistry own(wm);
    const SetupServices bare{tables, store, clock, none, own};
    registerSetupScreens(own, wm, bare);
    auto& h = dynamic_cast<QV09C&>(*own.show(QStringLiteral("QV09C")));
    // The asterisks are what an unlocking label puts into the code box; typed by hand they must
    // not count as a code, and neither must an empty box.
    for (const QString& typed : {kSettingsCode, QString(), QString(11, QLatin1Char('*'))}) {
        enter(h.Text1, QV09C::kCodeBox, typed);
        EXPECT_FALSE(h.Command1[1].enabled()) << typed.toStdString();
    }
    h.Label7.click(47);
    EXPECT_TRUE(h.Command1[1].enabled());
}

TEST_F(SettingsHubTest, EveryScreenClosesByItsCloseBoxAsByEnd) {
    for (const char* name : {"QV09C", "QV09A", "QV09A2", "QV09A3", "QV09A4", "QV09I", "QV09J"}) {
        Form* f = registry.show(QString::fromLatin1(name));
        ASSERT_NE(f, nullptr) << name;
        {
            // The view is gone before the checks, while the form itself stays with the registry
            // and can still be asked. A timer left armed would go on ticking for a closed screen.
            FormView view(*f);
            view.show();
            view.close();
        }
        EXPECT_FALSE(f->isLoaded()) << name;
        for (const FormTimer* t : f->timers()) EXPECT_FALSE(t->armed()) << name;
    }
}

}  // namespace
}  // namespace qv
