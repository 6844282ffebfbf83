/*
 * Drives the bottle checks against a test view whose boxes, readings, writes and notice are plain
 * data. The first half covers the problem list: finding and listing a bottle, blocking a head's
 * channel, and the low-content and shelf-life checks that feed the list. The second half covers
 * weighing a bottle in on a head and spotting a refill from the weigh-back file. The checks object
 * works on the rig's own state and files, so a test prepares those, calls one check and reads them
 * again.
 */
#include "tests/station/ChecksRig.h"

#include <cmath>
#include <limits>

namespace qv {
namespace {

class BottleChecksTest : public test::ChecksRig {
protected:
    // Starts from 7, which no check returns, so a result left unset would show up as a mismatch.
    int16_t k2727(int16_t s, int16_t bottle) {
        int16_t found = 7;
        checks.k2727(s, bottle, found);
        return found;
    }
    int16_t j100ddd(int16_t bottle) {
        int16_t result = 7;
        checks.j100ddd(bottle, result);
        return result;
    }
    // Numbers 104 to 127, clear of the bottles 41 to 43 that the full-list test asks for.
    void fillList() {
        for (int i = 4; i <= 27; ++i) view.boxes[i] = QString::number(100 + i);
    }

    BottleChecks checks{state, tables, store, clock, view};
};

// Called with -1 the check merely searches, answering -1 for found and 0 for not found. Unreadable
// or blank boxes must not count as bottle 0, and "44.5" matches 44 but not 45, as a half goes to
// the even number.
TEST_F(BottleChecksTest, SearchSeesOnlyBoxes4To27AndNeverWrites) {
    view.boxes[0] = "12";   // a head's bottle box
    view.boxes[9] = " 12 ";
    view.boxes[28] = "33";  // bars the line pick, not seen here
    view.boxes[10] = "abc";
    view.boxes[11] = "-0";
    view.boxes[12] = "999";
    view.boxes[13] = "   ";
    view.boxes[14] = "44.5";  // to the nearest whole number, halves to even
    struct Case {
        int16_t bottle;
        int16_t found;
    } cases[] = {{12, -1}, {33, 0}, {0, 0}, {-5, 0}, {999, -1}, {44, -1}, {45, 0}, {13, 0}};
    for (const Case& c : cases) EXPECT_EQ(k2727(-1, c.bottle), c.found) << c.bottle;
    EXPECT_TRUE(view.writes.empty());
    EXPECT_TRUE(view.lostFocus.empty());
    EXPECT_EQ(j100ddd(33), 0);  // box 28 does not bar it here either
}

// A first argument of 1 to 4 names the head whose channel is blocked. 0 and 5 list the bottle
// without blocking, which is why 88 in channel 2 is the sole block at the end.
TEST_F(BottleChecksTest, ListingTakesTheFirstEmptyBoxAndBlocksTheNamedChannel) {
    view.boxes[4] = "7";
    view.boxes[5] = "   ";  // blanks hold no bottle
    state.channelBlockedBottle[2] = 0;
    EXPECT_EQ(k2727(2, 88), 0);
    EXPECT_EQ(view.boxes[5], QStringLiteral("88"));
    EXPECT_EQ(view.lostFocus, std::vector<int>{5});
    EXPECT_EQ(state.channelBlockedBottle[2], 88);

    // Already listed: found, nothing written, no channel blocked.
    EXPECT_EQ(k2727(3, 88), -1);
    EXPECT_EQ(state.channelBlockedBottle[3], 0);
    EXPECT_EQ(view.writes.size(), 1u);

    EXPECT_EQ(k2727(0, 6), 0);
    EXPECT_EQ(view.boxes[6], QStringLiteral("6"));
    EXPECT_EQ(k2727(5, 19), 0);  // no such head: listed only
    EXPECT_EQ(view.boxes[7], QStringLiteral("19"));
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(state.channelBlockedBottle[c], c == 2 ? 88 : 0) << c;
}

// Bottle numbers of 0 and below leave an existing block standing; writing them through would
// release bottle 17.
TEST_F(BottleChecksTest, NoBottleIsNeitherListedNorClearsABlock) {
    state.channelBlockedBottle[1] = 17;
    for (int16_t b : {0, -1, -300}) {
        EXPECT_EQ(k2727(1, b), 0) << b;
        EXPECT_EQ(state.channelBlockedBottle[1], 17) << b;
    }
    EXPECT_TRUE(view.writes.empty());
}

// 180 is the highest bottle. 181 cannot be listed, yet its channel is blocked and it is refused
// for use.
TEST_F(BottleChecksTest, ABottleAboveTheHighestIsBlockedButNotListed) {
    EXPECT_EQ(k2727(4, 181), 0);
    EXPECT_EQ(state.channelBlockedBottle[4], 181);
    EXPECT_TRUE(view.writes.empty());
    EXPECT_EQ(j100ddd(181), -1);
    EXPECT_EQ(j100ddd(180), 0);
}

// Blocking must not depend on room in the list: with 24 boxes taken, the head is still barred and
// the notice names the latest bottle that found no place. Box 28 lies outside the list and must
// not serve as overflow.
TEST_F(BottleChecksTest, AFullListStillBlocksAndTellsTheOperator) {
    fillList();
    const auto before = view.boxes;
    EXPECT_EQ(k2727(3, 42), 0);
    EXPECT_EQ(state.channelBlockedBottle[3], 42);
    EXPECT_EQ(view.boxes, before);  // nothing written, box 28 included
    EXPECT_TRUE(view.lostFocus.empty());
    EXPECT_TRUE(view.notice.endsWith(QStringLiteral("42"))) << view.notice.toStdString();
    // Asked again, for another head: blocked there too, still not listed.
    EXPECT_EQ(k2727(1, 42), 0);
    EXPECT_EQ(state.channelBlockedBottle[1], 42);
    EXPECT_EQ(k2727(0, 41), 0);
    EXPECT_TRUE(view.notice.endsWith(QStringLiteral("41")));
    EXPECT_EQ(view.boxes, before);

    // Room again: the next listing takes the freed box and the notice goes.
    view.boxes[20].clear();
    EXPECT_EQ(k2727(0, 43), 0);
    EXPECT_EQ(view.boxes[20], QStringLiteral("43"));
    EXPECT_TRUE(view.notice.isEmpty());
}

TEST_F(BottleChecksTest, LowContentListsAndBlocksOnlyWithALimit) {
    struct Case {
        int16_t limit;
        const char* shown;
        bool listed;
    } cases[] = {
        {0, "0.00", false},       // off at 0, whatever the reading
        {50, "349.99", true},     // 49.99 g left
        {50, "350.00", false},    // exactly the limit is not low
        {50, "   352.5", false},
        {50, "", true},           // nothing shown reads as 0
    };
    for (const Case& c : cases) {
        // Bottle 61 has to leave the list between rows, because a bottle already listed is not
        // blocked again. Reading 1 belongs to head 2, as the readings count from 0.
        view.boxes.fill(QString());
        state.channelBlockedBottle[2] = 0;
        tables.lowContentLimit = c.limit;
        view.readings[1] = QString::fromLatin1(c.shown);
        checks.k100d100(2, 61);
        EXPECT_EQ(view.boxes[4] == QStringLiteral("61"), c.listed) << c.limit << " " << c.shown;
        EXPECT_EQ(state.channelBlockedBottle[2], c.listed ? 61 : 0) << c.limit << " " << c.shown;
    }
}

// The settings record holds a 16-character date and then four characters of shelf life in hours;
// its date does not decide, the preparation time in the bottle file does. Prepared 03/12 09:00
// plus 48 hours is exactly now and still good, while 08:59 is a minute over. A shelf life or
// preparation time that cannot be read never condemns a bottle.
TEST_F(BottleChecksTest, ShelfLifeFromSettings87AndTheBottleFile) {
    // Now is 2026-03-14 09:00.
    struct Case {
        const char* name;
        QByteArray record87;
        QByteArray prepared;
        int16_t result;
    } cases[] = {
        {"no shelf life", "2026/03/01 09:00 -99", "2026/03/01 09:00", 0},
        {"blank record", "", "2026/03/01 09:00", 0},
        {"within", "2026/03/12 09:00  48", "2026/03/12 09:01", 0},
        {"exactly at the limit", "2026/03/12 09:00  48", "2026/03/12 09:00", 0},
        {"expired", "2026/03/12 09:00  48", "2026/03/12 08:59", -1},
        {"malformed date in 87", "20x6/1?/4! ab:cd0048", "2026/03/12 08:00", -1},
        {"malformed shelf", "2026/03/12 09:00 ab1", "2026/03/01 09:00", 0},
        {"blank preparation", "2026/03/12 09:00  48", "", 0},
        {"malformed preparation", "2026/03/12 09:00  48", "yyyy/mm/dd hh:mm", 0},
    };
    int16_t b = 20;
    for (const Case& c : cases) {
        // A new bottle per row, 21 to 29, keeps the file records of the rows apart.
        ++b;
        setting(settings::kBottleDateFile, b, c.record87);
        preparedAt(b, c.prepared);
        view.boxes.fill(QString());
        EXPECT_EQ(j100ddd(b), c.result) << c.name;
        // An expired bottle is listed, without a channel block.
        EXPECT_EQ(view.boxes[4], c.result == -1 ? QString::number(b) : QString()) << c.name;
    }
    for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(state.channelBlockedBottle[ch], 0);
    EXPECT_EQ(j100ddd(0), 0);
    EXPECT_EQ(j100ddd(-2), 0);
}

// The list is looked at before the files: box 27, its last, is enough to refuse, and the settings
// file is not even created.
TEST_F(BottleChecksTest, AListedBottleIsRefusedWithoutReadingOrWriting) {
    view.boxes[27] = "15";
    EXPECT_EQ(j100ddd(15), -1);
    EXPECT_TRUE(view.writes.empty());
    EXPECT_FALSE(exists(settingsPath(settings::kBottleDateFile)));
}

TEST_F(BottleChecksTest, UnreadableShelfFilesMeanNoShelfLifeKnown) {
    blockFile(settingsPath(settings::kBottleDateFile));
    EXPECT_EQ(j100ddd(30), 0);
    EXPECT_TRUE(view.writes.empty());
}

// Puts bottle 9 on head 1, not yet weighed in (-99). Cell 5, four above the head's own, holds the
// amount booked since weigh-in; it starts at 3 so that its reset to 0 can be seen.
class WeighInTest : public BottleChecksTest {
protected:
    WeighInTest() {
        state.channelBottle[1] = 9;
        state.channelWeights[1] = -99;
        state.channelWeights[5] = 3;
    }
    void weighBack(const QByteArray& record) { setting(settings::kWeighBackFile, 9, record); }
};

// A head takes a weight if it is enabled, holds -99 or 0, and reads a finite value strictly above
// 300. The stored weight is the reading less 15, so 812 becomes 797. The flag of head 1 is the
// first character, and a missing flag counts as off.
TEST_F(WeighInTest, OnlyAReadingAbove300gOnAnEnabledHeadWeighsIn) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        QByteArray flags;
        float before;
        float reading;
        float after;
    } cases[] = {
        {"exactly 300 g", "1111", -99, 300.0f, -99},
        {"above 300 g", "1111", -99, 300.5f, 285.5f},
        {"none on the head", "1111", 0, 812.0f, 797.0f},
        {"head off", "0111", -99, 812.0f, -99},
        {"short flags", "", -99, 812.0f, -99},
        {"weighed in already", "1111", 640, 812.0f, 640},
        {"not a number", "1111", -99, std::nanf(""), -99},
        {"infinite", "1111", -99, inf, -99},
    };
    for (const Case& c : cases) {
        state.channelEnableFlags = c.flags;
        state.channelWeights[1] = c.before;
        state.channelWeights[5] = 3;
        reading(1, c.reading);
        checks.twbttwbt(1);
        EXPECT_EQ(state.channelWeights[1], c.after) << c.name;
        // The booked amount is cleared just when a new weight is taken; otherwise it has to
        // survive.
        EXPECT_EQ(state.channelWeights[5], c.after != c.before ? 0.0f : 3.0f) << c.name;
    }
    // Exactly 300 g first, then the next reading above it weighs in.
    state.channelEnableFlags = "1111";
    state.channelWeights[1] = -99;
    reading(1, 300);
    checks.twbttwbt(1);
    reading(1, 301);
    checks.twbttwbt(1);
    EXPECT_EQ(state.channelWeights[1], 286.0f);
}

// The gain is reading - 300 - weigh-back, and it must exceed 100. The day stands in characters 14
// and 15 of the record and goes back by one, 15 to 14, with 01 or no day becoming 28; the
// characters after it stay. A blank weigh-back counts as 0, so 420 is a gain of 120, while letters
// rule out a refill.
TEST_F(WeighInTest, ARefillOfMoreThan100gMovesTheDayBackAndStampsTheTime) {
    // Weigh-back 150 g, empty bottle 300 g: a reading of 550 g is a gain of exactly 100 g.
    struct Case {
        const char* name;
        QByteArray use;  // settings file 56 record
        float reading;
        QByteArray useAfter;
        bool stamped;
    } cases[] = {
        {"exactly 100 g", "0150.00      1532400", 550.0f, "0150.00      1532400", false},
        {"above 100 g", "0150.00      1532400", 550.5f, "0150.00      1432400", true},
        {"day 1 becomes 28", "0150.00      0100012", 700.0f, "0150.00      2800012", true},
        {"no day", "0150.00", 700.0f, "0150.00      28     ", true},
        {"blank weigh-back", "             1000000", 420.0f, "             0900000", true},
        {"malformed weigh-back", "abcdefg      1000000", 420.0f, "abcdefg      1000000", false},
        // No exponent is read: -1 g, a gain of 121 g.
        {"weigh-back with an exponent", "-1e39        1000000", 420.0f, "-1e39        0900000", true},
    };
    for (const Case& c : cases) {
        // Without this the head would count as weighed in after the first row and the later
        // readings would be ignored.
        state.channelWeights[1] = -99;
        weighBack(c.use);
        setting(settings::kBottleDateFile, 9, "2025/01/01 00:00 720");
        reading(1, c.reading);
        checks.twbttwbt(1);
        // The stamp replaces the first 16 characters of the date record and leaves the shelf life
        // of 720 behind it.
        EXPECT_EQ(settingText(settings::kWeighBackFile, 9), fitField(c.useAfter, 20)) << c.name;
        EXPECT_EQ(settingText(settings::kBottleDateFile, 9),
                  c.stamped ? QByteArray("2026/03/14 09:00 720") : QByteArray("2025/01/01 00:00 720"))
            << c.name;
    }
}

// The weight is still taken, 900 - 15 = 885, but numbers outside 1 to 180 have no record, so
// neither file may be created.
TEST_F(WeighInTest, NoRefillCheckForNoBottleOrOneOutsideTheFiles) {
    for (int16_t b : {0, -4, 181, 250}) {
        state.channelBottle[1] = b;
        state.channelWeights[1] = -99;
        reading(1, 900);
        checks.twbttwbt(1);
        EXPECT_EQ(state.channelWeights[1], 885.0f) << b;
    }
    EXPECT_FALSE(exists(settingsPath(settings::kWeighBackFile)));
    EXPECT_FALSE(exists(settingsPath(settings::kBottleDateFile)));
}

// An unreadable file is not the same as a blank record: read as 0, the weigh-back would make 900 a
// gain of 600 and stamp the date.
TEST_F(WeighInTest, AnUnreadableWeighBackFileWeighsInWithoutRefill) {
    blockFile(settingsPath(settings::kWeighBackFile));
    setting(settings::kBottleDateFile, 9, "2025/01/01 00:00 720");
    reading(1, 900);
    checks.twbttwbt(1);
    EXPECT_EQ(state.channelWeights[1], 885.0f);
    EXPECT_EQ(settingText(settings::kBottleDateFile, 9), QByteArray("2025/01/01 00:00 720"));
}

// The two files are updated independently: when the date cannot be stamped, the day in the
// weigh-back record still moves from 15 to 14 and is not put back.
TEST_F(WeighInTest, AnUnreadableDateFileKeepsTheDayMark) {
    weighBack("0150.00      1532400");
    blockFile(settingsPath(settings::kBottleDateFile));
    reading(1, 900);
    checks.twbttwbt(1);
    EXPECT_EQ(settingText(settings::kWeighBackFile, 9), QByteArray("0150.00      1432400"));
}

// Head 3 has its weigh-in in cell 3 and its booked amount in cell 7: 800 - 25.5 - 300 = 474.5.
// Heads 0 and 5 throw instead of reading a neighbouring cell.
TEST(HeadBottleContent, WeighInLessBookedLessEmptyBottle) {
    StationState s;
    s.supervisorState[10] = 300;
    s.channelWeights[3] = 800;
    s.channelWeights[7] = 25.5f;
    EXPECT_EQ(s.headBottleContent(3), 474.5f);
    EXPECT_THROW(s.headBottleContent(0), CellRangeError);
    EXPECT_THROW(s.headBottleContent(5), CellRangeError);
}

}  // namespace
}  // namespace qv
