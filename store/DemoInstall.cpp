/*
 * Sets up a demonstration machine from five tab-separated text sources. Everything is first read
 * and checked in memory: ingredients come before recipes and water, because these are checked
 * against the ingredient codes and the bottles already taken, and the bottles in use are then
 * matched with the machine's rack places. Only after that are the settings, bottle, recipe and
 * ingredient files written, between the creation and the removal of a marker file. A fault in a
 * source therefore changes no data, and an install that fails while writing leaves the marker,
 * which makes the next call start again.
 */
#include "store/DemoInstall.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/TextCodec.h"
#include "platform/Values.h"
#include "store/BottleCalFile.h"
#include "store/BottleFile.h"
#include "store/IngredientDatabase.h"
#include "store/IngredientRecord.h"
#include "store/MachineTables.h"
#include "store/PrintJobFiles.h"
#include "store/RecipeRecord.h"
#include "store/RecipeStore.h"
#include "store/RecordFile.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace qv {

namespace {

constexpr int kCupsPerTurntable = 16;
// Rack lines and bottles use places 1 to 180; single place lines use 181 to 190.
constexpr int kMaxPosition = 190;
constexpr int kLastRackPlace = 180;
// Present while an install runs: an install cut short is done again.
const QString kPartialMarker = QStringLiteral("demo-install.partial");

// One source line with its origin, so that a failed check can name the file and line. Fields are
// kept as split; the number and text accessors trim them and check them on use.
struct Line {
    QString file;
    int number = 0;
    QStringList fields;

    [[noreturn]] void fail(const QString& why) const {
        throw FileError(QStringLiteral("%1 line %2: %3").arg(QFileInfo(file).fileName()).arg(number).arg(why));
    }
    const QString& field(int i) const {
        if (i >= fields.size()) fail(QStringLiteral("too few fields"));
        return fields[i];
    }
    double number_(int i, double lo, double hi) const {
        bool ok = false;
        const double v = field(i).trimmed().toDouble(&ok);
        // The negated test also rejects "nan", which converts without an error but compares false
        // with both limits.
        if (!ok || !(v >= lo && v <= hi)) fail(QStringLiteral("'%1' is not a number in %2..%3").arg(field(i)).arg(lo).arg(hi));
        return v;
    }
    int whole(int i, int lo, int hi) const {
        const double v = number_(i, lo, hi);
        // The range test has already run, so the conversion to int cannot overflow. "1e2" passes
        // as 100, "12.5" fails.
        if (v != double(int(v))) fail(QStringLiteral("'%1' is not a whole number").arg(field(i)));
        return int(v);
    }
    // 8-bit record text of at most `width` characters.
    QByteArray text(int i, int width) const {
        const QByteArray t = TextCodec().encode(field(i).trimmed());
        // The width is counted in encoded bytes after trimming, since these are what the record
        // field takes.
        if (t.size() > width) fail(QStringLiteral("'%1' is longer than %2 characters").arg(field(i)).arg(width));
        // Encoding can replace a character that the code page lacks; comparing the decoded text
        // with the source finds such a loss before it reaches a record.
        if (TextCodec().decode(t) != field(i).trimmed())
            fail(QStringLiteral("'%1' cannot be written in the record code page").arg(field(i)));
        return t;
    }
};

// The TAB-separated lines of a source, without comments and blank lines.
std::vector<Line> readLines(const QString& sourceDir, const QString& name) {
    const QString path = sourceDir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString all = utf8.decode(f.readAll());
    if (utf8.hasError()) throw FileError(QStringLiteral("%1 is not UTF-8").arg(path));
    std::vector<Line> out;
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        // A # starts a comment only in the first column; further along it is data. Skipped lines
        // still count, so a reported number matches the file.
        if (l.trimmed().isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        // The split keeps empty fields, so a column left empty does not shift the ones after it.
        out.push_back(Line{path, i + 1, l.split(QLatin1Char('\t'))});
    }
    return out;
}

// Brings a cup number onto 1..16. The second addition and modulo are for zero and below, where the
// C++ remainder can be negative: 17 becomes 1, 0 becomes 16 and -7 becomes 9.
int wrapCup(int m) { return ((m - 1) % kCupsPerTurntable + kCupsPerTurntable) % kCupsPerTurntable + 1; }

struct Ingredient {
    IngredientRecord record;
    std::vector<int16_t> bottles;
};

struct Recipe {
    int32_t recordNumber = 0;
    RecipeRecord record;
};

struct Setting {
    int16_t file = 0, record = 0;
    QByteArray text;
};

struct DemoSources {
    DemoMachine machine;
    std::vector<Ingredient> ingredients;
    std::vector<Recipe> recipes;
    std::vector<Setting> settings;
};

std::vector<Ingredient> readIngredients(const QString& dir) {
    std::vector<Ingredient> out;
    std::set<QByteArray> codes;
    std::set<int16_t> bottles;
    for (const Line& l : readLines(dir, QStringLiteral("ingredients.txt"))) {
        Ingredient in;
        // Upper case here and in the recipe lines makes codes match whatever case the sources use,
        // and lets the duplicate test catch "abc" after "ABC".
        const QByteArray code = l.text(0, 12).toUpper();
        if (code.isEmpty()) l.fail(QStringLiteral("no ingredient code"));
        if (!codes.insert(code).second) l.fail(QStringLiteral("ingredient %1 given twice").arg(QString::fromLatin1(code)));
        const QByteArray kind = l.text(1, 1);
        if (kind != "D" && kind != "A") l.fail(QStringLiteral("kind must be D or A"));
        const QByteArray unit = l.text(2, 3);
        if (unit != "%" && unit != "g/l") l.fail(QStringLiteral("unit must be % or g/l"));
        // This only checks that the price is a number; it is stored as typed, in at most 8
        // characters.
        l.number_(3, 0, 99999);
        in.record.setName(code);
        in.record.setKind(kind);
        in.record.setUnit(unit);
        in.record.setUnitPrice(l.text(3, 8));
        in.record.setLongName(l.text(5, 50));
        const QStringList pairs = l.field(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pairs.isEmpty() || pairs.size() > IngredientRecord::kPairs) l.fail(QStringLiteral("one to six stock solutions"));
        for (int p = 0; p < pairs.size(); ++p) {
            const QStringList cb = pairs[p].split(QLatin1Char('@'));
            if (cb.size() != 2) l.fail(QStringLiteral("a stock solution is concentration@bottle"));
            // Each half goes back through the Line checks under the original line number. "5@12
            // 0.5@13" becomes pair 1 with 5 in bottle 12 and pair 2 with 0.5 in bottle 13.
            const Line pair{l.file, l.number, cb};
            const double conc = pair.number_(0, 0.001, 100);
            const int bottle = pair.whole(1, 1, kLastRackPlace);
            // The set spans all ingredients, so a bottle cannot hold two stock solutions.
            if (!bottles.insert(int16_t(bottle)).second) l.fail(QStringLiteral("bottle %1 used twice").arg(bottle));
            in.record.setPair(p + 1, float(conc), int16_t(bottle));
            in.bottles.push_back(int16_t(bottle));
        }
        out.push_back(std::move(in));
    }
    if (out.size() > size_t(IngredientDatabase::kNameSearchRecords))
        throw FileError(QStringLiteral("ingredients.txt: more than %1 ingredients").arg(IngredientDatabase::kNameSearchRecords));
    return out;
}

// Rack and tray are passed on counted from 0, the slot from 1: "B3-07" gives rack 1, tray 2, slot
// 7. The pattern admits slots 0 to 99, hence the separate range check.
int32_t storePlace(const Line& l, const QString& place) {
    static const QRegularExpression re(QStringLiteral("^([A-Xa-x])([1-8])-([0-9]{1,2})$"));
    const auto m = re.match(place.trimmed());
    if (!m.hasMatch()) l.fail(QStringLiteral("store place '%1' is not rack A..X, tray 1..8, slot 1..24").arg(place));
    const int rack = m.captured(1).toUpper().at(0).unicode() - 'A';
    const int tray = m.captured(2).toInt() - 1;
    const int slot = m.captured(3).toInt();
    if (slot < 1 || slot > RecipeStore::kSlots) l.fail(QStringLiteral("slot outside 1..24"));
    return RecipeStore::recordNumber(rack, tray, slot);
}

// Gives up to 8 significant digits without trailing zeros, so 12.50 in a source is stored as 12.5.
QByteArray amountText(double v) { return QByteArray::number(v, 'g', 8); }

// Lines are grouped by order alone: a "recipe" line opens a new recipe, and the "line" entries
// after it belong to it until the next one. A recipe without ingredient lines is accepted.
std::vector<Recipe> readRecipes(const QString& dir, const std::vector<Ingredient>& ingredients) {
    std::set<QByteArray> known;
    for (const Ingredient& in : ingredients) known.insert(trimBlanks(in.record.name()));
    std::vector<Recipe> out;
    std::set<int32_t> places;
    int lines = 0;
    for (const Line& l : readLines(dir, QStringLiteral("recipes.txt"))) {
        const QString kind = l.field(0);
        if (kind == QLatin1String("recipe")) {
            Recipe r;
            r.recordNumber = storePlace(l, l.field(1));
            if (!places.insert(r.recordNumber).second) l.fail(QStringLiteral("store place given twice"));
            r.record.code = l.text(2, 30);
            if (r.record.code.isEmpty()) l.fail(QStringLiteral("no recipe code"));
            r.record.material = l.text(3, 30);
            r.record.fabricWeight = amountText(l.number_(4, 0.1, 99999));
            r.record.liquorRatio = amountText(l.number_(5, 0, 999));
            r.record.totalBath = amountText(l.number_(6, 1, 99999));
            // An empty field leaves the record's own default for water; "no" stores -99999.
            const QString water = l.field(7).trimmed();
            if (water == QLatin1String("no"))
                r.record.water = "-99999";
            else if (!water.isEmpty())
                l.fail(QStringLiteral("water is empty (the rest of the bath) or 'no'"));
            r.record.technician = l.text(8, 20);
            out.push_back(std::move(r));
            // The counter is the index of the next free ingredient line in the newest recipe, so
            // it restarts with each one.
            lines = 0;
        } else if (kind == QLatin1String("line")) {
            if (out.empty()) l.fail(QStringLiteral("an ingredient line before the first recipe"));
            if (lines >= RecipeRecord::kLines) l.fail(QStringLiteral("more than 15 lines"));
            const QByteArray code = l.text(1, 20).toUpper();
            if (!known.count(code)) l.fail(QStringLiteral("ingredient %1 is not in ingredients.txt").arg(QString::fromLatin1(code)));
            out.back().record.ingredientCodes[size_t(lines)] = code;
            out.back().record.nominalAmounts[size_t(lines)] = amountText(l.number_(2, 0.0001, 9999));
            ++lines;
        } else {
            l.fail(QStringLiteral("expected 'recipe' or 'line'"));
        }
    }
    return out;
}

void readMachine(const QString& dir, DemoMachine& m) {
    std::set<QString> seen;
    std::set<int> positions;
    auto addPlace = [&](const Line& l, int p, int32_t x, int32_t y, int16_t depth) {
        if (!positions.insert(p).second) l.fail(QStringLiteral("position %1 given twice").arg(p));
        m.places.push_back({p, x, y, depth});
    };
    for (const Line& l : readLines(dir, QStringLiteral("machine.txt"))) {
        const QString& key = l.field(0);
        // Rack and place lines may repeat, other keys may not. The insertion made by this test is
        // also what the search for missing entries after the loop relies on.
        if (key != QLatin1String("rack") && key != QLatin1String("place") && !seen.insert(key).second)
            l.fail(QStringLiteral("'%1' given twice").arg(key));
        if (key == QLatin1String("rack")) {
            // The first place is the lower limit for the last, so the loop below runs at least
            // once.
            const int first = l.whole(1, 1, kLastRackPlace), last = l.whole(2, first, kLastRackPlace);
            const int perColumn = l.whole(3, 1, kLastRackPlace);
            const int32_t x0 = l.whole(4, 0, 9999999), dx = l.whole(5, -99999, 99999);
            const int32_t y0 = l.whole(6, 0, 9999999), dy = l.whole(7, -99999, 99999);
            const int16_t depth = int16_t(l.whole(8, -9999, 29999));
            for (int p = first; p <= last; ++p) {
                // Places fill a column along y before x moves on. With first 1, 10 per column, x0
                // 1000, dx 50, y0 200 and dy 40, place 13 has k = 12, so x = 1000 + 50 * 1 = 1050
                // and y = 200 + 40 * 2 = 280.
                const int k = p - first;
                addPlace(l, p, x0 + dx * (k / perColumn), y0 + dy * (k % perColumn), depth);
            }
        } else if (key == QLatin1String("place")) {
            addPlace(l, l.whole(1, kLastRackPlace + 1, kMaxPosition), l.whole(2, 0, 9999999), l.whole(3, 0, 9999999),
                     int16_t(l.whole(4, -9999, 29999)));
        } else if (key == QLatin1String("gantry")) {
            m.yApproach = l.whole(1, 0, 99999);
            m.secondHandOffset = l.whole(2, 0, 99999);
            m.travelHeight = l.whole(3, 0, 29999);
        } else if (key == QLatin1String("turntable")) {
            m.stepsPerCup = l.whole(1, 1, 99999);
            m.secondHeadOffset = l.whole(2, 0, kCupsPerTurntable - 1);
            m.nozzleOffset = l.whole(3, 0, kCupsPerTurntable - 1);
        } else if (key == QLatin1String("bottle")) {
            m.bottleGrams = l.number_(1, 0, 5000);
        } else {
            l.fail(QStringLiteral("unknown entry '%1'").arg(key));
        }
    }
    for (const char* k : {"gantry", "turntable", "bottle"})
        if (!seen.count(QString::fromLatin1(k))) throw FileError(QStringLiteral("machine.txt: no '%1' line").arg(QLatin1String(k)));
    std::sort(m.places.begin(), m.places.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
}

std::vector<Setting> readSettings(const QString& dir) {
    std::vector<Setting> out;
    std::set<std::pair<int, int>> seen;
    for (const Line& l : readLines(dir, QStringLiteral("settings.txt"))) {
        Setting s;
        s.file = int16_t(l.whole(0, 1, 99));
        const int records = SettingsDatabase::defaultRecordCount(s.file);
        // A settings file with a default count of 0 still accepts record 1.
        s.record = int16_t(l.whole(1, 1, std::max(records, 1)));
        if (!seen.insert({s.file, s.record}).second) l.fail(QStringLiteral("record given twice"));
        // A line without a third field writes an empty text, which differs from not listing the
        // record at all.
        s.text = l.fields.size() > 2 ? l.text(2, SettingsDatabase::kRecordLength) : QByteArray();
        out.push_back(std::move(s));
    }
    return out;
}

void readWater(const QString& dir, DemoMachine& m, const std::vector<Ingredient>& ingredients) {
    std::set<int16_t> used;
    // Starting from the ingredients' bottles and adding each water bottle keeps a bottle from
    // serving both an ingredient and water, or from being listed twice for water.
    for (const Ingredient& in : ingredients) used.insert(in.bottles.begin(), in.bottles.end());
    for (const Line& l : readLines(dir, QStringLiteral("water.txt"))) {
        const int group = l.whole(0, 1, 2);
        const int16_t bottle = int16_t(l.whole(1, 1, kLastRackPlace));
        if (!used.insert(bottle).second) l.fail(QStringLiteral("bottle %1 is already in use").arg(bottle));
        if (m.waterGroups[size_t(group)].size() >= 10) l.fail(QStringLiteral("a group holds ten bottles"));
        m.waterGroups[size_t(group)].push_back(bottle);
    }
}

DemoSources readSources(const QString& dir) {
    DemoSources s;
    s.ingredients = readIngredients(dir);
    s.recipes = readRecipes(dir, s.ingredients);
    readMachine(dir, s.machine);
    s.settings = readSettings(dir);
    readWater(dir, s.machine, s.ingredients);
    // Ingredient and water bottles together form the list that writeBottles stamps and calibrates.
    for (const Ingredient& in : s.ingredients) s.machine.bottles.insert(s.machine.bottles.end(), in.bottles.begin(), in.bottles.end());
    for (int g = 1; g <= 2; ++g)
        s.machine.bottles.insert(s.machine.bottles.end(), s.machine.waterGroups[size_t(g)].begin(), s.machine.waterGroups[size_t(g)].end());
    std::sort(s.machine.bottles.begin(), s.machine.bottles.end());
    // A bottle's number is also its rack place, so each one needs coordinates from machine.txt.
    // Testing this here, before installDemoData writes anything, keeps an incomplete description
    // from leaving half a machine behind.
    for (int16_t b : s.machine.bottles) {
        const bool placed = std::any_of(s.machine.places.begin(), s.machine.places.end(), [&](const auto& p) { return p.position == b; });
        if (!placed) throw FileError(QStringLiteral("machine.txt: bottle %1 has no taught rack place").arg(b));
    }
    return s;
}

QByteArray number(int64_t v) { return QByteArray::number(qint64(v)); }

void writeSettings(SettingsDatabase& db, const DemoSources& s) {
    using namespace settings;
    // The listed settings go first, so where one names a record that is derived below, the
    // machine's value replaces it.
    for (const Setting& r : s.settings) db.writeText(r.file, r.record, r.text);
    const DemoMachine& m = s.machine;
    for (const DemoMachine::Place& p : m.places) {
        db.writeText(kPositionFile, positionRecord(p.position, kPosX), number(p.x));
        db.writeText(kPositionFile, positionRecord(p.position, kPosY), number(p.y));
        // The one depth from the source goes into both records of the place.
        db.writeText(kPositionFile, positionRecord(p.position, kPosZ1), number(p.depth));
        db.writeText(kPositionFile, positionRecord(p.position, kPosZ2), number(p.depth));
    }
    db.writeText(kPositionFile, kGantryYApproach, number(m.yApproach));
    db.writeText(kPositionFile, kGantrySecondHandX, number(m.secondHandOffset));
    db.writeText(kPositionFile, kGantryTravelHeight, number(m.travelHeight));
    for (int station = 1; station <= 2; ++station) {
        for (int k = 1; k <= kCupsPerTurntable; ++k) {
            // Both stations get the same step counts. With 100 steps per cup and an offset of 2,
            // cup 14 gets 1600, while cup 15 wraps round to 1 and gets 100.
            db.writeText(kCupPositionFile, cupPositionRecord(station, 0, k), number(m.turntableSteps(k, 0)));
            db.writeText(kCupPositionFile, cupPositionRecord(station, 1, k), number(m.turntableSteps(k, m.secondHeadOffset)));
            db.writeText(kCupPositionFile, cupPositionRecord(station, 4, k), number(m.turntableSteps(k, m.nozzleOffset)));
            // The first station takes four blocks of 16 cups, so the second one starts 64 further
            // on.
            const int so = (station - 1) * 64;
            // With a second head offset of 8 and a nozzle offset of 4, cup 1 gets 9, 13, 9 and 5
            // in its four blocks. Each number is padded with blanks on the left to three
            // characters.
            auto cup = [&](int head, int v) {
                db.writeText(kCupGeometryFile, cupGeometryRecord(k, head, so), QByteArray::number(v).rightJustified(3, ' '));
            };
            // Under the first head: the cups under the second head and the nozzle;
            // under the second head: those under the first head and the nozzle.
            cup(0, DemoMachine::cupUnder(k, 0, m.secondHeadOffset));
            cup(16, DemoMachine::cupUnder(k, 0, m.nozzleOffset));
            cup(32, DemoMachine::cupUnder(k, m.secondHeadOffset, 0));
            cup(48, DemoMachine::cupUnder(k, m.secondHeadOffset, m.nozzleOffset));
        }
    }
    for (int g = 1; g <= 2; ++g) {
        const auto& bottles = m.waterGroups[size_t(g)];
        for (size_t e = 0; e < bottles.size(); ++e) db.writeText(kWaterGroupFile, waterGroupRecord(g, int(e) + 1), number(bottles[e]));
        // An empty group leaves this record as it is; otherwise it is set to 1, the number of the
        // group's first entry.
        if (!bottles.empty()) db.writeText(kWaterGroupFile, waterGroupPointerRecord(g), "1");
    }
}

void writeBottles(const DataRoot& root, BottleCalFile& cal, const Clock& clock, const DemoMachine& m) {
    const DateParts d = clock.parts();
    // One clock reading gives all bottles the same time. The parts are zero-filled to a fixed
    // width, so the text has the 16 characters that copyBottleDatesOnRequest later takes from the
    // field.
    const QByteArray prepared = formatPicture(double(d.year), "0000") + '/' + formatPicture(double(d.month), "00") + '/' +
                                formatPicture(double(d.day), "00") + ' ' + formatPicture(double(d.hour), "00") + ':' +
                                formatPicture(double(d.minute), "00");
    RecordFile f(root.map(BottleFile::systemPath()), BottleRecord::kLength);
    if (f.count() < BottleFile::kBottles) {
        // Records already present are kept; only missing ones are added, so each read below finds
        // its record.
        for (int64_t n = f.count() + 1; n <= BottleFile::kBottles; ++n) f.write(n, BottleRecord().bytes);
    }
    for (int16_t b : m.bottles) {
        // The record is read, changed and written back so that its other bytes survive.
        BottleRecord r(f.read(b));
        r.setPreparedAt(prepared);
        f.write(b, r.bytes);
        int16_t rec = b;
        // A calibration already stored for one of these bottles is replaced by 10 s and 58.0 g;
        // other bottles keep theirs.
        cal.bottleCalBuffer = BottleCalRecord::factoryDefault();
        cal.accessBottleCalFile(2, rec);
    }
    f.sync();
}

void writeRecipes(const DataRoot& root, const std::vector<Recipe>& recipes) {
    MachineTables tables;
    // A separate RecipeStore with fresh tables is used, so the buffer of the caller's store is not
    // disturbed.
    RecipeStore store(root, tables, {});
    for (const Recipe& r : recipes) {
        store.recipeBuffer = r.record;
        int16_t no = int16_t(r.recordNumber), err = 0;
        store.accessRecipeStore(RecipeStore::kWrite, no, RecipeStore::kMain, err);
        // A failed write is reported through err; throwing here stops the install while its marker
        // is still in place.
        if (err != 0) throw FileError(QStringLiteral("demo recipe %1 not written to the main store").arg(r.recordNumber));
    }
}

void writeIngredients(const DataRoot& root, const std::vector<Ingredient>& ingredients) {
    const QString path = root.map(IngredientDatabase::systemPath());
    const QString temp = path + QStringLiteral(".new");
    {
        RecordFile f(temp, IngredientRecord::kLength);
        // A stopped attempt may have left a longer file under this name, and without the cut its
        // extra records would stay behind the new ones.
        f.truncate(0);
        for (size_t i = 0; i < ingredients.size(); ++i) f.write(int64_t(i) + 1, ingredients[i].record.bytes);
        // The contents are flushed before the file takes its final name, so that name does not
        // come to stand for a half-written database.
        f.sync();
    }
    // QFile::rename does not replace an existing file, so the old one has to go first. A stop
    // between the two steps leaves no database, but the marker remains and the install is
    // repeated.
    removeFile(path);
    if (!QFile::rename(temp, path)) throw FileError(QStringLiteral("cannot put the demo ingredient database in place at %1").arg(path));
    syncFolderOf(path);
}

}  // namespace

// The wrapped cup number runs from 1 to 16, so the result is one to sixteen cup widths and never
// 0.
int32_t DemoMachine::turntableSteps(int cup, int offset) const { return wrapCup(cup + offset) * stepsPerCup; }

// Works against turntableSteps: that one adds the device's offset to find where the table must
// stand, this one subtracts it to find which cup is there. With cup 1 brought under offset 8,
// offset 4 has cup 1 + 8 - 4 = 5.
int DemoMachine::cupUnder(int cup, int at, int offset) { return wrapCup(cup + at - offset); }

DemoMachine readDemoMachine(const QString& sourceDir) { return readSources(sourceDir).machine; }

bool demoInstallWanted(const DataRoot& root) {
    // The marker is tested first, because a stopped install may already have created some of the
    // files whose presence would otherwise mean that no demo data is wanted.
    if (QFile::exists(root.root() + QLatin1Char('/') + kPartialMarker)) return true;
    const QString general = QString::fromLatin1(SettingsDatabase::systemPath(settings::kGeneralFile));
    // One of these three files is enough to refuse, so an installation with real data is not
    // overwritten because another file is absent.
    for (const QString& p : {IngredientDatabase::systemPath(), general, QString::fromLatin1(RecipeStore::kMainPath)})
        if (QFile::exists(root.map(p))) return false;
    return true;
}

bool installDemoData(const DataRoot& root, Store& store, const Clock& clock, const QString& sourceDir) {
    if (!demoInstallWanted(root)) return false;
    // Sources are read before the marker is created: a faulty one throws here and leaves the data
    // folder as it was.
    const DemoSources s = readSources(sourceDir);
    const QString marker = root.root() + QLatin1Char('/') + kPartialMarker;
    {
        QFile m(marker);
        if (!m.open(QIODevice::WriteOnly)) throw FileError(QStringLiteral("cannot write %1: %2").arg(marker, m.errorString()));
    }
    // The marker's folder entry is flushed before the first data file is written, so a power cut
    // cannot leave partial data without the marker.
    syncFolderOf(marker);
    writeSettings(store.settings, s);
    writeBottles(root, store.bottleCal, clock, s.machine);
    writeRecipes(root, s.recipes);
    writeIngredients(root, s.ingredients);
    // The label program's job folder, so that END and the job slots find it
    // from the first start.
    if (const std::optional<QString> why = PrintJobFiles::createFolder(root))
        throw FileError(QStringLiteral("cannot create the print-job folder: %1").arg(*why));
    // Reached only when every step above has succeeded; an exception skips it, and the next call
    // writes all the data again.
    removeFile(marker);
    syncFolderOf(marker);
    qCInfo(lcStore) << "demo machine installed:" << s.ingredients.size() << "ingredients," << s.machine.bottles.size()
                    << "bottles," << s.recipes.size() << "recipes";
    return true;
}

}  // namespace qv
