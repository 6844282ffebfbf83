/*
 * Brings the main screen up on a fake clock and compares the screen's state, the machine tables
 * and the controls with what the stored records should give. A test first writes its settings
 * records, message texts, clock time or faults and then calls start(), because start-up is what
 * reads them. The fixture and its test share one store and one set of machine tables, so a value
 * can be planted before start() and read back after it. The value parsers are also tested on their
 * own with padded records, without a screen. Later tests change the state after start() and
 * activate, click, end a run on or unload the same screen.
 */
#include "station/StartupValues.h"
#include "tests/station/MainScreenRig.h"

#include "store/BalanceLogs.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <gtest/gtest.h>

namespace qv {
namespace {

namespace general = settings::general;
using test::MainScreenRig;

// Adds folder comparison to the rig. Both helpers give paths relative to the root, in lower case
// and with forward slashes, so the folders on disk and the program's own folder list can be
// matched as plain strings.
class Startup : public MainScreenRig {
protected:
    // Every folder under the root, lower case, '/' separated.
    QSet<QString> foldersUnderRoot() const {
        QSet<QString> out;
        QDirIterator it(root.root(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) out.insert(QDir(root.root()).relativeFilePath(it.next()).toLower());
        return out;
    }
    // Drops the first three characters, the drive, colon and backslash, so c:\Abc\Def becomes
    // abc/def. A path without a drive would lose the start of its first folder name.
    static QString folderKey(const QString& systemPath) {
        return systemPath.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower();
    }
};

TEST_F(Startup, AFreshRootGetsItsFoldersTheControllerOnTheSimulatorAndTheDefaults) {
    useController();
    QV09E& e = start();

    const QSet<QString> folders = foldersUnderRoot();
    // The size is asserted first because the loop below checks just what the list holds: a folder
    // dropped from the list would otherwise go unnoticed.
    ASSERT_EQ(mainScreenDataFolders().size(), 26u);
    for (const QString& f : mainScreenDataFolders()) EXPECT_TRUE(folders.contains(folderKey(f))) << f.toStdString();
    EXPECT_FALSE(folders.contains(QStringLiteral("qvdats")));  // the label program's folder

    EXPECT_TRUE(rig.plc.openedPort().has_value());
    EXPECT_TRUE(e.machineLinked());
    EXPECT_EQ(plc.Timer1.interval, 10);
    EXPECT_EQ(e.Timer1.interval(), 10);
    EXPECT_EQ(e.activationDone, 1);
    EXPECT_EQ(tables.firstBalance, 1);
    EXPECT_EQ(tables.lastBalance, 4);

    // The defaults of a blank settings database.
    EXPECT_EQ(e.balanceCheckDays, 30);
    EXPECT_EQ(e.state.queueBatchOption, 5);
    EXPECT_EQ(e.state.fabricOffWater, 0);
    EXPECT_EQ(e.state.stationWaterOff[1], 0);
    EXPECT_EQ(e.state.cupSlotCursor1, 0);
    EXPECT_EQ(e.state.cupSlotCursor2, 16);
    EXPECT_FLOAT_EQ(e.state.minimumLineAmount, 0.03f);
    EXPECT_FLOAT_EQ(e.state.channelTimes[0], 2);
    EXPECT_EQ(e.state.labelPrintMode, 0);
    EXPECT_TRUE(launcher.launches().empty());
    // The values from here on are what blank records give; SettingsFlowIntoTheScreen stores other
    // values for many of the same fields.
    EXPECT_FLOAT_EQ(tables.minDoseAmount, 4.0f);
    EXPECT_FLOAT_EQ(tables.fastStirTimer[0], 3);
    EXPECT_EQ(e.state.queueOrder[0], 0);
    EXPECT_FLOAT_EQ(e.state.supervisorState[4], 1);
    EXPECT_EQ(e.Label1[39].backColor(), Colour(12));
    EXPECT_EQ(e.state.bottleLimits[1], 120);
    // The threshold is the stored position plus 100, so a blank position record leaves 100. With
    // 12345 stored, SettingsFlowIntoTheScreen expects 12445.
    EXPECT_EQ(tables.yThreshold, 100);
    EXPECT_EQ(e.state.gantryRehomeLimit, 100);
    EXPECT_FLOAT_EQ(e.state.dosingTimeLimit, 60);
    EXPECT_EQ(e.state.flushCup[1], 3);
    EXPECT_EQ(e.state.flushCup[2], 3);
    EXPECT_FLOAT_EQ(e.state.supervisorState[10], 300);
    EXPECT_EQ(e.state.queuePanelSetting, 0);
    EXPECT_EQ(e.Text1[28].text(), QString());

    // Blank record 9: every head off.
    for (int h = 0; h < 4; ++h) {
        EXPECT_EQ(e.Label19[h].caption(), QStringLiteral("OFF"));
        EXPECT_EQ(e.Label19[h].backColor(), Colour(5));
        EXPECT_EQ(e.Text1[h].text(), QStringLiteral("---"));
    }
    // A blank last-run stamp: fast stirring goes on.
    EXPECT_EQ(tables.plcWriteMailbox[21], 1);
    EXPECT_NEAR(tables.fastStirTimer[3], secondsOf(QTime(9, 0)), 1.0f) << "the load's PLC exchanges take a little time";
    // Both turntables are homed once; the later requests are refused while those are pending.
    EXPECT_FLOAT_EQ(tables.unitCell(1, unit::kState), unit::kReferenceRequested);
    EXPECT_FLOAT_EQ(tables.unitCell(2, unit::kState), unit::kReferenceRequested);

    // The screen itself.
    EXPECT_EQ(e.height(), 11400);
    EXPECT_EQ(e.width(), 16000);
    // The window is centred in an area of 19200 by 15360, which gives left 1600 and top 1980. The
    // top offset is zero here because its record is blank.
    EXPECT_EQ(e.left(), (19200 - 16000) / 2);
    EXPECT_EQ(e.top(), (15360 - 11400) / 2);
    EXPECT_EQ(e.backColor(), Colour(0));
    EXPECT_EQ(e.Label4[7].caption(), QStringLiteral("0"));
    // Controls are put out of sight by moving them to left -20000, far outside the window's width
    // of 16000. The link banner is hidden the same way, so its position tells whether it shows.
    for (int i : {46, 53, 54, 55, 56}) EXPECT_EQ(e.Label1[i].left(), -20000) << i;
    EXPECT_EQ(e.LinkBanner[0].left(), -20000);
    for (int i : {14, 1, 4}) EXPECT_TRUE(e.Command1[i].enabled());
    for (int i = 57; i <= 60; ++i) EXPECT_EQ(e.Label1[i].backColor(), rgb(60, 90, 90));
    // Shading: the last rows lightest.
    EXPECT_EQ(e.Label12[23].backColor(), rgb(150, 150, 150));
    EXPECT_EQ(e.Label14[0].backColor(), rgb(12, 12, 12));
    EXPECT_EQ(e.Label2[14].backColor(), rgb(150, 150, 150));
    EXPECT_EQ(e.Label2[15].backColor(), rgb(10, 10, 10));
    EXPECT_EQ(e.Label16[29].backColor(), rgb(150, 150, 150));
    // The first three labels are bright, matching the default of 3 flush cups. With 16 cups stored
    // for station 1, SettingsFlowIntoTheScreen expects all sixteen bright.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(e.Label8[k].foreColor(), Colour(k < 3 ? 15 : 7)) << k;
}

TEST_F(Startup, WithoutAPortTheScreenSaysSoAndAsksNothingOfTheMachine) {
    // The refusal is in place before the controller and the screen exist, so the first attempt to
    // open a port already meets it.
    rig.plc.failOpenAll(true);
    useController();
    QV09E& e = start();
    EXPECT_FALSE(e.machineLinked());
    EXPECT_EQ(e.LinkBanner[0].left(), QV09E::kLinkBannerLeft);
    EXPECT_TRUE(e.LinkBanner[0].caption().contains(QStringLiteral("NO MACHINE LINK")));
    EXPECT_TRUE(e.caption().contains(QStringLiteral("NO MACHINE LINK")));
    // No reference run that nothing would ever execute.
    EXPECT_FLOAT_EQ(tables.unitCell(1, unit::kState), 0);
    EXPECT_FLOAT_EQ(tables.unitCell(2, unit::kState), 0);
    // The captions still come up.
    EXPECT_EQ(e.activationDone, 1);
}

TEST_F(Startup, CaptionsComeFromTheMessageFileOfTheLanguage) {
    struct Caption {
        const char* array;
        int index;
        int16_t message;
    };
    // Pairs a control with the number of the message it shows. Several controls share a number,
    // such as 2211 for three labels, so a changed message text appears in more than one place.
    const Caption table[] = {
        {"Command1", 14, 2238}, {"Command1", 0, 80},    {"Command1", 7, 964},  {"Command1", 2, 2214},
        {"Command1", 1, 965},   {"Label1", 33, 2211},   {"Label4", 5, 949},    {"Label4", 6, 951},
        {"Command1", 5, 2214},  {"Command1", 4, 965},   {"Label1", 34, 2211},  {"Command1", 3, 1023},
        {"Label1", 50, 2318},   {"Label1", 51, 2320},   {"Label1", 15, 2318},  {"Label1", 16, 2320},
        {"Label1", 17, 1885},   {"Label1", 52, 1885},   {"Label4", 3, 965},    {"Label4", 2, 642},
        {"Command1", 6, 84},    {"Label1", 39, 2211},   {"Command1", 10, 951}, {"Command2", 6, 1855},
        {"Command2", 5, 275},
    };
    // The text carries its own message number, so a control that reads the wrong message fails
    // with that number in view. Language 2 is the one start-up falls back to when no language is
    // stored or set.
    for (const Caption& c : table) message(2, c.message, QStringLiteral("text %1").arg(c.message));
    // This message is the caption of Label19(8) while the slot order setting is 0. With the
    // setting at 1 the same label shows message 113, as SettingsFlowIntoTheScreen checks.
    message(2, 1566, QStringLiteral("slot order"));
    QV09E& e = start();

    for (const Caption& c : table) {
        QString shown;
        const QString array = QString::fromLatin1(c.array);
        if (array == QLatin1String("Command1")) shown = e.Command1[c.index].caption();
        if (array == QLatin1String("Command2")) shown = e.Command2[c.index].caption();
        if (array == QLatin1String("Label1")) shown = e.Label1[c.index].caption();
        if (array == QLatin1String("Label4")) shown = e.Label4[c.index].caption();
        EXPECT_EQ(shown, QStringLiteral("text %1").arg(c.message)) << c.array << "(" << c.index << ")";
    }
    EXPECT_EQ(e.caption(), QV09E::kProductTitle);
    EXPECT_EQ(e.Label19[8].caption(), QStringLiteral("slot order"));
    // Fixed captions stay.
    EXPECT_EQ(e.Command1[8].caption(), QStringLiteral("TO 1"));
    EXPECT_EQ(e.Command1[9].caption(), QStringLiteral("TO 2"));
    EXPECT_EQ(e.Command2[7].caption(), QStringLiteral("~ 0"));
    EXPECT_EQ(e.Command2[9].caption(), QStringLiteral("2"));
    for (int i : {0, 1, 2}) EXPECT_EQ(e.Command2[i].caption(), QStringLiteral("0"));
    for (int i : {3, 4}) EXPECT_EQ(e.Command2[i].caption(), QStringLiteral("+3"));
}

// The language rules of the caption routine.
struct LanguageCase {
    const char* name;
    int16_t stored;        // record 1000 of language 1 at start
    const char* record2;   // settings 44 record 2
    int16_t pending;       // picked before a second caption call (0: none)
    // The language the texts are read in, from 1 to 3. The last test of the group compares the
    // stored record separately, since the two can differ.
    int16_t messageLanguage;
    // Stays 0 when the language comes from the stored record or the fallback, and takes the number
    // of a setting or a pick.
    int16_t screenLanguage;
    // Start-up leaves the record alone unless a setting or a pick decides the language, so the
    // unusable 13 is still there afterwards.
    int16_t storedAfter;
};
// GoogleTest finds this overload through the parameter's namespace and prints the case's name in a
// failure instead of its raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LanguageRules : public MainScreenRig, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageRules, ChooseTheLanguageOfTheCaptions) {
    const LanguageCase& c = GetParam();
    // Gives the caption of Command1(0) a different text in each language, so the caption itself
    // proves which language was read.
    for (int16_t lang = 1; lang <= 3; ++lang) message(lang, 80, QStringLiteral("END %1").arg(lang));
    storedLanguage(c.stored);
    general(general::kLanguage, c.record2);
    QV09E& e = start();
    // A pick is made on the running screen and takes effect at the next caption call. With 0 the
    // checks look at what start() left.
    if (c.pending > 0) {
        e.pendingLanguage = c.pending;
        e.pvbvb();
    }
    EXPECT_EQ(store.messages.messageLanguage, c.messageLanguage);
    EXPECT_EQ(e.screenLanguage, c.screenLanguage);
    // The caption call uses the pick up, which is why a pick counts once.
    EXPECT_EQ(e.pendingLanguage, 0);
    EXPECT_EQ(e.Command1[0].caption(), QStringLiteral("END %1").arg(c.messageLanguage));
    EXPECT_EQ(storedLanguageNow(), c.storedAfter);
}

// The order of precedence is pick, setting, stored language, then 2. With 2 stored, setting 1 and
// pick 3, the captions come in language 3 and 3 is stored. The case names hold spaces and
// punctuation that GoogleTest does not accept in a test name, so the tests are numbered case0,
// case1 and so on.
INSTANTIATE_TEST_SUITE_P(
    MainScreen, LanguageRules,
    ::testing::Values(LanguageCase{"nothing stored, no setting: language 2", 0, "", 0, 2, 0, 0},
                      LanguageCase{"stored 3 is used", 3, "", 0, 3, 0, 3},
                      LanguageCase{"stored 13 is no language", 13, "", 0, 2, 0, 13},
                      LanguageCase{"the setting wins and is stored", 3, "1", 0, 1, 1, 1},
                      LanguageCase{"the setting agrees with the stored one", 1, "1", 0, 1, 1, 1},
                      LanguageCase{"a pick is shown and stored", 2, "", 3, 3, 3, 3},
                      LanguageCase{"a pick wins over the setting once", 2, "1", 3, 3, 3, 3}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Startup, ASettingLanguageWinsAgainAtTheNextCaptionCallWithoutAPick) {
    for (int16_t lang = 1; lang <= 3; ++lang) message(lang, 80, QStringLiteral("END %1").arg(lang));
    general(general::kLanguage, "1");
    QV09E& e = start();
    e.pendingLanguage = 3;
    e.pvbvb();
    ASSERT_EQ(e.Command1[0].caption(), QStringLiteral("END 3"));
    // The pick was used up by the call before, so this call goes back to the setting and stores 1
    // over the 3 that the pick had left.
    e.pvbvb();
    EXPECT_EQ(e.screenLanguage, 1);
    EXPECT_EQ(e.Command1[0].caption(), QStringLiteral("END 1"));
    EXPECT_EQ(storedLanguageNow(), 1);
}

// Start-up values from their settings records.
TEST(StartupValues, FlushCupsAreReadPerStationAndKeptToItsSlots) {
    struct Case {
        const char* record;
        int16_t one, two;
    };
    // The first two digits belong to station 1 and the next two to station 2, each held between 3
    // and 16: 1602 gives 16 and 3, 9999 gives 16 twice. When the second pair is not complete,
    // station 2 takes the number of station 1, so 161 gives 16 and 16, not 16 and 3.
    const Case cases[] = {
        {"16", 16, 16}, {"1614", 16, 14}, {"02", 3, 3},   {"", 3, 3},     {"0516", 5, 16},
        {"1602", 16, 3}, {"161", 16, 16}, {"20", 16, 16}, {"9999", 16, 16}, {"1699", 16, 16},
    };
    for (const Case& c : cases) {
        // Pads with blanks to 20 characters, the length in which the store hands a settings record
        // back.
        const FlushCups f = parseFlushCups(QByteArray(c.record).leftJustified(20, ' '));
        EXPECT_EQ(f.station1, c.one) << c.record;
        EXPECT_EQ(f.station2, c.two) << c.record;
    }
}

TEST(StartupValues, FabricWeightOffWaterOrWaterValvesOff) {
    struct Case {
        const char* record;
        int16_t fabric;
        bool off1, off2;
    };
    // Two stars lead a fabric weight, which counts from 10 to 90 and is otherwise 0: 05 and 95
    // both give 0. After a single star the next two places stand for stations 1 and 2, and a dash
    // there switches that station's water off, so "* -" means station 2 alone. Without the leading
    // star, "--" changes nothing.
    const Case cases[] = {
        {"**45", 45, false, false}, {"**05", 0, false, false}, {"**95", 0, false, false},
        {"*-", 0, true, false},     {"*--", 0, true, true},    {"* -", 0, false, true},
        {"--", 0, false, false},    {"", 0, false, false},     {"**10", 10, false, false},
        {"**90", 90, false, false},
    };
    for (const Case& c : cases) {
        const WaterSettings w = parseWaterSettings(QByteArray(c.record).leftJustified(20, ' '));
        EXPECT_EQ(w.fabricOffWater, c.fabric) << c.record;
        EXPECT_EQ(w.waterOff[0], c.off1) << c.record;
        EXPECT_EQ(w.waterOff[1], c.off2) << c.record;
    }
}

TEST(StartupValues, TheTopOffsetNeedsTwoDashesAndStaysWithin900) {
    struct Case {
        const char* record;
        int32_t previous, offset;
    };
    // Without the two dashes the previous offset stays, so 350 leaves 120. With them the number
    // replaces it and is limited to 900, so 1200 gives 900. Dashes with no number reset the offset
    // to 0, even from a previous 5.
    const Case cases[] = {{"--350", 0, 350}, {"--1200", 0, 900}, {"350", 120, 120}, {"", 120, 120},
                          {"-- 40", 0, 40},  {"--", 5, 0},       {"---50", 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(parseTopOffset(QByteArray(c.record).leftJustified(20, ' '), c.previous), c.offset) << c.record;
}

TEST_F(Startup, ActivationPlacesTheWindowAndOnlyTheFirstHomesTheTurntables) {
    general(13, "--350");
    QV09E& e = start();
    // The offset moves the window up from its centred place: 1980 - 350 = 1630.
    EXPECT_EQ(e.top(), (15360 - 11400) / 2 - 350);
    ASSERT_FLOAT_EQ(tables.unitCell(1, unit::kState), unit::kReferenceRequested);

    // The settings hub holds the main loop; coming back restarts it.
    e.state.mainLoopHeld = 1;
    e.Timer1.setInterval(0);
    tables.unitCell(1, unit::kState) = 0;
    tables.unitCell(2, unit::kState) = 0;
    general(13, "--1200");
    // Another window has to take the activation first, or activating the main screen again would
    // not be a change.
    other.show();
    // Moves the clock on so that a resume time left over from start() could not match the check
    // below.
    rig.clock.advance(42);
    wm.activate(e);
    EXPECT_EQ(e.state.mainLoopHeld, 0);
    EXPECT_EQ(e.Timer1.interval(), 10);
    EXPECT_FLOAT_EQ(e.mainLoopResumeTime, rig.clock.secondsSinceMidnight());
    // The record is read again at this activation, and 1200 is limited to 900, so the top is 1980
    // - 900 = 1080.
    EXPECT_EQ(e.top(), (15360 - 11400) / 2 - 900);
    EXPECT_FLOAT_EQ(tables.unitCell(1, unit::kState), 0) << "no second homing";
    EXPECT_FLOAT_EQ(tables.unitCell(2, unit::kState), 0);

    // A record without the dashes keeps the offset.
    general(13, "12");
    other.show();
    wm.activate(e);
    EXPECT_EQ(e.top(), (15360 - 11400) / 2 - 900);
}

TEST_F(Startup, SettingsFlowIntoTheScreen) {
    general(general::kCupsPerTurntable, "1614");
    general(41, "*-");
    general(general::kSlotOrder, "1");
    // One flag for each of the four heads, counted from 0. The second flag is 0, so head 1 shows
    // OFF and dashes while head 0 does not.
    general(general::kHeadFlags, "1011");
    general(general::kBalanceCheckPosition, "185");
    general(general::kBottleCount, "180");
    general(general::kBottleEmptyWeight, "51");
    general(general::kGantryRehomeMoves, "250");
    general(general::kDoseTimeLimit, "20");
    general(general::kSettleTime, "7");
    general(general::kFastStirMinutes, "12");
    general(general::kMinimumSolution, "2.5");
    general(general::kBalanceCheckDays, "999");
    general(general::kQueuePanel, "40");
    setting(settings::kPositionFile, settings::positionRecord(5, settings::kPosY), "12345");
    setting(settings::kPrintLayoutFile, settings::kTagHistoryCode, "9");
    message(2, 113, QStringLiteral("queue time"));
    QV09E& e = start();

    EXPECT_EQ(e.state.flushCup[1], 16);
    EXPECT_EQ(e.state.flushCup[2], 14);
    // The record "*-" has its dash in station 1's place. Water switched off is held as 9 here, and
    // station 2 keeps 0.
    EXPECT_EQ(e.state.stationWaterOff[1], 9);
    EXPECT_EQ(e.state.stationWaterOff[2], 0);
    EXPECT_EQ(e.state.queueOrder[0], 1);
    EXPECT_EQ(e.Label19[8].caption(), QStringLiteral("queue time"));
    EXPECT_EQ(e.state.channelEnableFlags, QByteArray("1011"));
    EXPECT_EQ(e.Label19[1].caption(), QStringLiteral("OFF"));
    EXPECT_EQ(e.Text1[1].text(), QStringLiteral("---"));
    EXPECT_NE(e.Label19[0].caption(), QStringLiteral("OFF"));
    EXPECT_EQ(e.state.bottleLimits[0], 185);
    EXPECT_EQ(e.Text1[28].text(), QStringLiteral("185"));
    EXPECT_EQ(e.state.bottleLimits[1], 180);
    EXPECT_FLOAT_EQ(e.state.supervisorState[10], 51);
    // A number outside its range goes to the nearest limit and not to the default. The 250 stored
    // becomes 200 where the default is 100, the time limit of 20 becomes 30 where the default is
    // 60, and the 12 minutes of stirring become 10 where the default is 3.
    EXPECT_EQ(e.state.gantryRehomeLimit, 200);
    EXPECT_FLOAT_EQ(e.state.dosingTimeLimit, 30);
    EXPECT_FLOAT_EQ(e.state.channelTimes[0], 7);
    EXPECT_FLOAT_EQ(tables.fastStirTimer[0], 10);
    EXPECT_FLOAT_EQ(tables.minDoseAmount, 2.5f);
    EXPECT_EQ(e.balanceCheckDays, 999);
    EXPECT_EQ(e.state.queuePanelSetting, 40);
    EXPECT_EQ(tables.yThreshold, 12445);
    EXPECT_EQ(e.state.historyCodeTag, 9);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(e.Label8[k].foreColor(), Colour(15)) << k;
}

TEST_F(Startup, AFailedSettingsReadTakesTheDefaultNotTheSharedBuffer) {
    // Settings file 44 cannot be opened: a folder stands in its place.
    ASSERT_TRUE(QDir().mkpath(root.map(QString::fromLatin1(SettingsDatabase::systemPath(44)))));
    // Plants text that would pass for real settings. Read as the water record it would give a
    // fabric weight of 45, so the 0 expected below shows that a failed read does not fall through
    // to what the buffer held before.
    store.settings.settingsBuffer = "**45 1614 AUTO --80";
    QV09E& e = start();
    EXPECT_EQ(e.balanceCheckDays, 30);
    EXPECT_EQ(e.state.fabricOffWater, 0);
    EXPECT_EQ(e.state.flushCup[1], 3);
    EXPECT_EQ(e.state.flushCup[2], 3);
    EXPECT_EQ(e.screenTopOffset, 0);
    EXPECT_FLOAT_EQ(e.state.dosingTimeLimit, 60);
    EXPECT_EQ(e.state.gantryRehomeLimit, 100);
    EXPECT_EQ(e.state.bottleLimits[1], 120);
    EXPECT_FLOAT_EQ(e.state.supervisorState[10], 300);
    EXPECT_FLOAT_EQ(e.state.channelTimes[0], 2);
    EXPECT_EQ(e.state.queueOrder[0], 0);
    // One blank for each head, the same as an empty record would give.
    EXPECT_EQ(e.state.channelEnableFlags, QByteArray("    "));
    EXPECT_EQ(e.activationDone, 1);
}

TEST_F(Startup, TheLabelProgramStartsInAutomaticModeWhenItsProbeIsEmpty) {
    // The longer word selects the same mode 2 as AUTO does in the next tests.
    setting(settings::kPrintLayoutFile, settings::kAutoLabelMode, "AUTOMATIC");
    QV09E& e = start();
    EXPECT_EQ(e.state.labelPrintMode, 2);
    ASSERT_EQ(launcher.launches().size(), 1u);
    EXPECT_EQ(launcher.launches()[0], (RecordingLauncher::Launch{QStringLiteral("c:\\kvrsexe\\rowcat.exe"), {QStringLiteral("P")}}));
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
}

TEST_F(Startup, TheLabelProgramIsNotStartedTwice) {
    setting(settings::kPrintLayoutFile, settings::kAutoLabelMode, "AUTO");
    // The folder has to be made here, because start-up does not create it and the file below needs
    // it.
    QDir().mkpath(root.root() + QStringLiteral("/qvdats"));
    // A single blank record is enough to hold the launch back. The mode is still 2, so the file
    // decides about starting the program and not about the way labels are printed.
    writeBytes(QStringLiteral("c:\\qvdats\\no11.DAT"), QByteArray(PrintJobRecord::kLength, ' '));
    QV09E& e = start();
    EXPECT_EQ(e.state.labelPrintMode, 2);
    EXPECT_TRUE(launcher.launches().empty());
}

TEST_F(Startup, AFailedLaunchOfTheLabelProgramIsShown) {
    setting(settings::kPrintLayoutFile, settings::kAutoLabelMode, "AUTO");
    // Start-up must survive the failed launch: the user gets one message with the launcher's
    // reason, the mode stays 2 and the activation completes.
    launcher.fail(QStringLiteral("no command is configured"));
    QV09E& e = start();
    EXPECT_EQ(e.state.labelPrintMode, 2);
    ASSERT_EQ(wm.recordedAlerts().shown().size(), 1u);
    EXPECT_TRUE(wm.recordedAlerts().lastText().contains(QStringLiteral("no command is configured")));
    EXPECT_EQ(e.activationDone, 1);
}

// The last-run stamp and fast stirring.
struct StampCase {
    const char* name;
    // Day of the month, hour and minute with two digits each, so 140815 is the 14th at 08:15.
    // There is no month or year in it.
    const char* stamp;
    // Days added to the rig's date, the 14th. The last-run stamp test below uses 1 to reach the
    // 15th.
    int dayOffset;
    QTime start;
    bool fastStir;
};
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }
class LastRunStampAtStart : public MainScreenRig, public ::testing::WithParamInterface<StampCase> {};

TEST_P(LastRunStampAtStart, SwitchesFastStirringOnAfterAPause) {
    const StampCase& c = GetParam();
    general(general::kLastRunStamp, c.stamp);
    at(c.start, c.dayOffset);
    start();
    EXPECT_EQ(tables.plcWriteMailbox[21] == 1, c.fastStir);
    if (c.fastStir) {
        // The time stirring was switched on, in seconds since midnight. The tolerance allows for
        // the clock moving on during start-up.
        EXPECT_NEAR(tables.fastStirTimer[3], secondsOf(c.start), 1.0f);
    }
}

// Stirring goes on when the pause is longer than 60 minutes, the day differs, or the stamp lies
// ahead of the clock. From 08:00 to 09:00 is exactly 60 and leaves it off, while 07:59 gives 61
// and switches it on. From 23:50 to 00:20 is just 30 minutes, but the day has changed.
INSTANTIATE_TEST_SUITE_P(
    MainScreen, LastRunStampAtStart,
    ::testing::Values(StampCase{"23:50, next day 00:20: the day differs", "132350", 0, QTime(0, 20), true},
                      StampCase{"45 minutes later, same day", "140815", 0, QTime(9, 0), false},
                      StampCase{"exactly 60 minutes later", "140800", 0, QTime(9, 0), false},
                      StampCase{"61 minutes later", "140759", 0, QTime(9, 0), true},
                      StampCase{"blank record", "", 0, QTime(9, 0), true},
                      StampCase{"two hours ahead of now (clock set back)", "141100", 0, QTime(9, 0), true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Startup, TheEndOfARunWritesTheStampOnlyAfter180Seconds) {
    // A recognisable old stamp, so that an unwanted write shows as a change.
    general(general::kLastRunStamp, "010101");
    at(QTime(23, 58, 0));
    QV09E& e = start();
    const QByteArray before = store.settings.readText(settings::kGeneralFile, general::kLastRunStamp);
    // 179 s later, just past midnight.
    rig.clock.set(QDateTime(QDate(2026, 3, 14), QTime(23, 58, 0)).addMSecs(qint64(1000 * 179)));
    // Set by hand so that the run counts from exactly 23:58, which is 86280 seconds after
    // midnight. The clock now stands at 59 seconds, so the length comes to 179 once a day of 86400
    // is added to the negative difference.
    e.startTime = secondsOf(QTime(23, 58, 0));
    e.ptiopop(0);
    EXPECT_EQ(store.settings.readText(settings::kGeneralFile, general::kLastRunStamp), before);

    // Across midnight: 23:58 to 00:02 is four minutes.
    at(QTime(0, 2, 0), 1);
    e.ptiopop(0);
    // The stamp holds the moment the run ended, the 15th at 00:02, and not the day it began.
    EXPECT_EQ(store.settings.readText(settings::kGeneralFile, general::kLastRunStamp), QByteArray("150002").leftJustified(20, ' '));
}

TEST_F(Startup, ABackgroundClickResetsOnlyAStoppedMachine) {
    QV09E& e = start();
    // Drops anything shown during start-up, so the counts below belong to the clicks.
    wm.recordedAlerts().clear();
    e.clicked();
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
    // The same click now finds the machine stopped, and the reset clears this flag again.
    tables.machineStopped = 1;
    e.clicked();
    ASSERT_EQ(wm.recordedAlerts().shown().size(), 1u);  // the reset's message box
    EXPECT_EQ(tables.machineStopped, 0);
}

TEST_F(Startup, TheProgramEndsWhenTheMainScreenUnloads) {
    QV09E& e = start();
    EXPECT_EQ(wm.endRequests(), 0);
    // Unloading asks the window manager to end the program. The count was 0 before, so the one
    // request comes from here.
    e.unload();
    EXPECT_EQ(wm.endRequests(), 1);
}

}  // namespace
}  // namespace qv
