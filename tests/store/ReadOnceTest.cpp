// The paths that read or parse a record once for many uses give what the
// record-by-record paths give: the pair choice on parsed fields, the bottle
// search over one reading of the ingredient database, and the bottle file
// read whole.
#include "platform/Clock.h"
#include "store/BottleFile.h"
#include "store/DoseArithmetic.h"
#include "store/IngredientDatabase.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"
#include "store/SettingsDatabase.h"
#include "tests/support/TempRoot.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qv {
namespace {

// The pair choice as it was written before the record's fields were parsed
// once: every field read from the record on every call.
void choosePairFromRecord(const IngredientRecord& rec, int16_t preferred, float minDose, float value, float weight,
                          float bath, int16_t& bottleOut, float& concOut, float& amountOut) {
    // An override counts when it is exactly "A" or "D"; a blank or "x" falls back to the record's
    // own kind. The match is case sensitive, so kind "a" is not "A" and takes the fabric weight as
    // its base instead of the bath.
    const QByteArray kindOverride = rec.kindOverride();
    const QByteArray baseKind = (kindOverride == "A" || kindOverride == "D") ? kindOverride : rec.kind();
    const int16_t kindFlag = baseKind == "A" ? 1 : 0;
    const float base = kindFlag ? bath : weight;
    // Blanks around the unit do not matter, so " % " divides by 1 like "%"; other units divide the
    // amount by 10.
    const float divisor = bytes::trimBlanks(rec.unit()) == "%" ? 1.0f : 10.0f;
    bottleOut = 0;
    concOut = 0.0f;
    amountOut = 0.0f;
    // Overwrites all three outputs on each call, so the pair tried last is the one the caller
    // sees, even when its amount is below minDose.
    auto tryPair = [&](float conc, int16_t bottle) {
        float dye = 0.0f, amount = 0.0f;
        solutionAmount(kindFlag, base, conc, value, dye, amount);
        bottleOut = bottle;
        amountOut = amount / divisor;
        concOut = conc;
    };
    if (preferred >= 1 && preferred <= 4) {
        // A usable preferred pair is taken without a look at minDose. NaN fails c > 0 and is
        // passed over. If the pair's bottle is 0, bottleOut stays 0 and the search below runs as
        // if no pair had been preferred.
        const float c = rec.concentration(preferred);
        if (c > 0.0f) tryPair(c, rec.bottle(preferred));
    }
    if (bottleOut == 0) {
        for (int p = 1; p <= IngredientRecord::kPairs; ++p) {
            float c = rec.choiceConcentration(p);
            // Infinity falls under this limit too, while NaN fails both comparisons and is
            // skipped; 1000 itself still counts.
            if (c > 1000.0f) c = 0.0f;
            if (c > 0.0f) {
                tryPair(c, rec.choiceBottle(p));
                // Stops at the first pair whose amount reaches minDose. When none does, the last
                // usable pair stays in the outputs, and with no usable pair they keep the zeros
                // set above.
                if (amountOut >= minDose) break;
            }
        }
    }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Pairs are numbered from 1 in the order given; those not listed keep what a new record holds.
IngredientRecord record(const char* kind, const char* unit, const char* kindOverride,
                        std::vector<std::pair<float, int16_t>> pairs) {
    IngredientRecord r;
    r.setName("X");
    r.setKind(kind);
    r.setUnit(unit);
    r.setKindOverride(kindOverride);
    for (size_t p = 0; p < pairs.size(); ++p) r.setPair(int(p + 1), pairs[p].first, pairs[p].second);
    return r;
}

// Records with every kind of field the choice reads: kinds and overrides,
// units with blanks, concentrations not finite, above the choice limit,
// negative or 0, and pairs 5 and 6 outside their limits.
std::vector<IngredientRecord> recordTable() {
    // The last two rows are raw bytes that reach the fields without going through the setters.
    return {
        record("D", "%", " ", {{1.0f, 7}, {5.0f, 8}}),
        record("A", "g/l", " ", {{0.5f, 3}, {10.0f, 4}, {50.0f, 5}}),
        record("D", " % ", "A", {{2.0f, 9}}),
        record("A", "%", "D", {{0.1f, 1}, {0.2f, 2}, {0.3f, 3}, {0.4f, 4}, {60.0f, 5}, {70.0f, 6}}),
        record("a", "%", "x", {{0.0f, 11}, {-1.0f, 12}, {kNaN, 13}, {kInf, 14}, {99.0f, 15}, {100.0f, 16}}),
        record("D", "%", " ", {{1500.0f, 21}, {1000.0f, 22}, {0.0f, 0}, {0.0f, 0}, {101.0f, 23}, {50.0f, 1001}}),
        record(" ", "g/l", " ", {{0.0f, 0}, {0.0f, 0}, {0.0f, 0}, {0.0f, 0}, {-kInf, 30}, {20.0f, 0}}),
        record("D", "%", " ", {{0.0f, 0}, {0.0f, 0}, {0.0f, 0}, {0.0f, 0}, {kNaN, 31}, {5.0f, 32}}),
        record("A", "g/l", "A", {{3.0f, -4}, {4.0f, 0}, {1e-30f, 33}, {1e30f, 34}}),
        IngredientRecord(),
        IngredientRecord(QByteArray(256, '\xff')),
        IngredientRecord(QByteArray(256, '\0')),
    };
}

// Runs 12 records through 8 preferred pairs, 3 minimum doses, 6 values, 3 weights and 3 baths,
// 15552 combinations. The preferred numbers go from -1 to 6 so that both sides of the 1 to 4 range
// are tried.
TEST(ParsedPairChoice, GivesWhatTheRecordGivesOnATableOfRecords) {
    const std::vector<IngredientRecord> records = recordTable();
    const float values[] = {0.0f, 0.01f, 1.0f, 2.5f, 100.0f, -3.0f};
    const float weights[] = {0.0f, 10.0f, 250.0f};
    const float baths[] = {0.0f, 200.0f, 1500.0f};
    int compared = 0;
    for (size_t r = 0; r < records.size(); ++r) {
        // Parsed outside the inner loops, so one set of fields has to serve all the calls for its
        // record.
        const PairChoiceFields fields = pairChoiceFields(records[r]);
        for (int16_t preferred = -1; preferred <= 6; ++preferred)
            for (float minDose : {1.0f, 3.0f, 10.0f})
                for (float value : values)
                    for (float weight : weights)
                        for (float bath : baths) {
                            SCOPED_TRACE(testing::Message() << "record " << r << " preferred " << preferred << " value "
                                                            << value << " weight " << weight << " bath " << bath);
                            // No start value is 0, so an output that a call leaves unset differs
                            // from the zeros of the reference.
                            int16_t b1 = -1, b2 = -1, b3 = -1;
                            float c1 = -1, c2 = -1, c3 = -1, a1 = -1, a2 = -1, a3 = -1;
                            choosePairFromRecord(records[r], preferred, minDose, value, weight, bath, b1, c1, a1);
                            choosePair(fields, preferred, minDose, value, weight, bath, b2, c2, a2);
                            choosePair(records[r], preferred, minDose, value, weight, bath, b3, c3, a3);
                            EXPECT_EQ(b2, b1);
                            EXPECT_EQ(b3, b1);
                            // Bit for bit, not within a tolerance.
                            EXPECT_EQ(std::memcmp(&c2, &c1, sizeof c1), 0) << c2 << " " << c1;
                            // Comparing bytes lets two identical NaN amounts pass and tells 0 from
                            // -0; == would do neither.
                            EXPECT_EQ(std::memcmp(&a2, &a1, sizeof a1), 0) << a2 << " " << a1;
                            EXPECT_EQ(std::memcmp(&c3, &c1, sizeof c1), 0);
                            EXPECT_EQ(std::memcmp(&a3, &a1, sizeof a1), 0);
                            ++compared;
                        }
    }
    EXPECT_GT(compared, 1000);
}

class ReadOnceFiles : public test::TempRoot {
protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 3), QTime(9, 0, 0))};
};

TEST_F(ReadOnceFiles, TheBottleSearchGivesWhatMode8GivesAndLeavesTheSameBuffer) {
    // Bottles named twice (the first record and pair win), by pairs that do
    // not count (concentration 0, negative, not finite), and by pairs 5 and
    // 6 outside their limits.
    std::vector<IngredientRecord> records = recordTable();
    // These two become ING12 and ING13. Bottle 41 stands in both and belongs to ING12 with 2.0;
    // bottle 40 has concentration 0 in ING12, so ING13 gives it; bottle 7 already belongs to ING0.
    records.push_back(record("D", "%", " ", {{0.0f, 40}, {2.0f, 41}, {3.0f, 7}}));
    records.push_back(record("D", "%", " ", {{1.0f, 40}, {kNaN, 42}, {1.0f, 41}}));
    QByteArray all;
    for (size_t i = 0; i < records.size(); ++i) {
        // The name must be set before the bytes are appended. Distinct names let the comparison
        // tell which record was found, as the table's own records mostly share "X".
        records[i].setName("ING" + QByteArray::number(int(i)));
        all += records[i].bytes;
    }
    all += QByteArray(200, 'z');  // a short last record, padded
    writeBytes(IngredientDatabase::systemPath(), all);

    IngredientDatabase db(root, clock);
    IngredientDatabase::BottleSearch search(db);
    const IngredientRecord before(QByteArray(256, 'b'));
    for (int16_t bottle = -2; bottle <= 1100; ++bottle) {
        SCOPED_TRACE(bottle);
        // Put back for each bottle, so that a search without a hit shows as 256 bytes of 'b' and
        // not as the previous bottle's record.
        db.ingredientBuffer = before;
        // A copy of the bottle number goes into the call, which keeps the loop counter out of its
        // reach.
        int16_t rec = bottle, err = -1;
        QByteArray name1 = "old", name2 = "old";
        float conc1 = -1, conc2 = -1;
        db.accessIngredientFile(8, rec, name1, conc1, err);
        ASSERT_EQ(err, 0);
        // Copied before the search runs, so it holds what mode 8 alone left.
        const QByteArray left = db.ingredientBuffer.bytes;
        const IngredientRecord* found = search.find(bottle, name2, conc2);
        EXPECT_EQ(name2, name1);
        EXPECT_EQ(std::memcmp(&conc2, &conc1, sizeof conc1), 0);
        // A null result stands for "buffer untouched", and is compared with the bytes put there
        // beforehand.
        EXPECT_EQ(found ? found->bytes : before.bytes, left);
    }
}

// No database file is written here. The search still has to clear the name and set the
// concentration to 0 when it returns null.
TEST_F(ReadOnceFiles, TheBottleSearchOfAnEmptyDatabaseLeavesTheBuffer) {
    IngredientDatabase db(root, clock);
    IngredientDatabase::BottleSearch search(db);
    QByteArray name = "old";
    float conc = -1;
    EXPECT_EQ(search.find(7, name, conc), nullptr);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(conc, 0.0f);
}

TEST_F(ReadOnceFiles, TheBottleFileReadWholeGivesEachRecordAsMode1ReadsIt) {
    const struct {
        const char* name;
        int bytes;
    } cases[] = {{"missing", -1},   {"empty", 0},          {"short", 80 * 12 + 30},
                 {"full", 80 * 180}, {"longer", 80 * 200 + 50}, {"tail rounded up", 80 * 179 + 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Run before each of the two readers, because reading can extend the file and the second
        // must start from the same bytes. A size of -1 means no file.
        const auto prepare = [&] {
            QFile::remove(root.map(BottleFile::systemPath()));
            if (c.bytes < 0) return;
            QByteArray b(c.bytes, ' ');
            // Neighbouring records differ in every byte: byte 0 is 'A', and byte 80 is 'A' + (1 +
            // 3), so 'E'. A record read one place off cannot pass.
            for (int i = 0; i < c.bytes; ++i) b[i] = char('A' + (i / 80 + i % 7) % 26);
            writeBytes(BottleFile::systemPath(), b);
        };
        prepare();
        BottleFile single(root);
        single.accessBottleFile(1, 1);
        const QByteArray afterSingle = bytesOf(BottleFile::systemPath());
        prepare();
        BottleFile whole(root);
        const std::vector<BottleRecord> all = whole.readRecords();
        // Both extend a short file the same way.
        EXPECT_EQ(bytesOf(BottleFile::systemPath()), afterSingle);
        // Goes three past the end, and the loop starts at -1, so numbers outside the file are
        // covered; for those the single read must give a blank record.
        const int last = int(all.size()) + 3;
        for (int16_t n = -1; n <= last; ++n) {
            single.accessBottleFile(1, n);
            const QByteArray expected = single.bottleBuffer.bytes;
            const QByteArray got = n >= 1 && size_t(n) <= all.size() ? all[size_t(n - 1)].bytes : BottleRecord().bytes;
            EXPECT_EQ(got, expected) << n;
        }
        // Even a missing or short file yields the full number of bottles; a longer one may yield
        // more.
        EXPECT_GE(all.size(), size_t(BottleFile::kBottles));
    }
}

TEST_F(ReadOnceFiles, ASettingsFileReadAsOneBlockHoldsEachRecordAsAReadGivesIt) {
    SettingsDatabase settings(root);
    // No records, five whole ones, and five followed by a piece of 7 bytes.
    for (const int bytes : {0, 20 * 5, 20 * 5 + 7}) {
        SCOPED_TRACE(bytes);
        QByteArray b(bytes, ' ');
        for (int i = 0; i < bytes; ++i) b[i] = char('a' + i % 26);
        writeBytes(QString::fromLatin1(SettingsDatabase::systemPath(57)), b);
        const QByteArray block = settings.readFile(57);
        const std::vector<QByteArray> records = settings.readRecords(57);
        for (int16_t n = 1; n <= int16_t(records.size()) + 2; ++n) {
            int16_t rec = n;
            settings.accessSettingsFile(1, rec, 57);
            // mid() gives fewer bytes, or none, at the end of the block, and the blanks make up
            // the rest: with 107 bytes, record 6 is 7 bytes and 13 blanks, and record 7 is 20
            // blanks.
            QByteArray fromBlock = block.mid((n - 1) * 20, 20);
            fromBlock.append(20 - fromBlock.size(), ' ');
            EXPECT_EQ(fromBlock, settings.settingsBuffer) << n;
            // The two numbers past the list are checked against the block alone.
            if (size_t(n) <= records.size()) {
                EXPECT_EQ(records[size_t(n - 1)], settings.settingsBuffer) << n;
            }
        }
    }
}

}  // namespace
}  // namespace qv
