/*
 * Keeps recipes in two fixed-slot files, and judges how far the dispensed amounts of a recipe lie
 * from its targets. Callers and methods share recipeBuffer: most store operations load, change or
 * write it, so a call can replace what an earlier one left there. Each operation opens its files
 * through placeOf, works on whole records and turns a FileError into a log entry plus an error
 * value or an empty result. Judging goes from a slot read to judgeSlot, which asks a supplied
 * function for the grams of each line. That function is either the plain database choice or one
 * with a cache for a single redraw.
 */
#include "store/RecipeStore.h"

#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/DoseArithmetic.h"
#include "store/IngredientDatabase.h"
#include "store/MachineTables.h"
#include "store/RecordFile.h"

#include <QFileInfo>
#include <QHash>
#include <memory>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {
namespace {

constexpr int kLength = RecipeRecord::kLength;
constexpr int kRecords = RecipeStore::kRecords;

// Encoded once and reused, since padding a new store writes these same bytes thousands of times.
const QByteArray& emptySlotBytes() {
    static const QByteArray bytes = RecipeRecord().encode();
    return bytes;
}

// A slot is free while its code (the record's first field) is blank.
bool slotIsFree(const QByteArray& bytes) { return trimBlanks(QByteArrayView(bytes).first(30)).isEmpty(); }

// Record n of a store; a slot beyond the end is empty.
RecipeRecord slotOf(const RecordFile& f, int64_t n) {
    QByteArray bytes;
    // A failed read of this kind is not an error here: the caller gets a blank record, which
    // counts as a free slot.
    if (!f.read(n, bytes)) return RecipeRecord();
    return RecipeRecord::decode(bytes);
}

// Writes record n; slots a write beyond the end skips over become empty slots,
// so every record of the file keeps its CR LF.
void putSlot(RecordFile& f, int64_t n, const QByteArray& bytes) {
    // With 10 records in the file and n = 13, records 11 and 12 are written empty before 13. For n
    // up to count + 1 the loop does nothing.
    for (int64_t k = f.count() + 1; k < n; ++k) f.write(k, emptySlotBytes());
    f.write(n, bytes);
}

void padToFullStore(RecordFile& f) {
    for (int64_t k = f.count() + 1; k <= kRecords; ++k) f.write(k, emptySlotBytes());
}

// The exception is meant for the catch block of accessRecipeStore, which turns it into errOut =
// -9999.
void checkSlot(int n, const RecordFile& f) {
    if (n < 1 || n > kRecords)
        throw FileError(QStringLiteral("record %1 is not a slot of %2").arg(n).arg(f.path()));
}

// Each end is clamped by itself, so 0..5000 becomes 1..4608, while a reversed range stays reversed
// and the loops over it do nothing.
void clampRange(int16_t& from, int16_t& to) {
    from = int16_t(std::clamp<int>(from, 1, kRecords));
    to = int16_t(std::clamp<int>(to, 1, kRecords));
}

}  // namespace

// The returned function holds references, so db and tables must outlive it and every copy of it.
// The preferred pair goes in through bottle; of the results only grams and kind are passed on.
LineSolutionFn ingredientLineSolution(IngredientDatabase& db, MachineTables& tables) {
    return [&db, &tables](const QByteArray& code, float nominal, float fabricWeight, float totalBath, int16_t pair) {
        float weight = fabricWeight, conc = 0, grams = 0;
        QByteArray kind, unit, unitRaw;
        int16_t bottle = pair;
        chooseBottleAndAmount(db, tables, code, nominal, weight, totalBath, kind, unit, unitRaw, bottle, conc, grams);
        return LineSolution{grams, kind};
    };
}

LineSolutionScope ingredientLineSolutionScope(IngredientDatabase& db, MachineTables& tables) {
    return [&db, &tables]() -> LineSolutionFn {
        // The choice fields and kind of each code as given; nothing for a code not found.
        struct Found {
            PairChoiceFields fields;
            QByteArray kind;
        };
        // Each call of the scope starts an empty cache. It is shared by pointer because a
        // std::function can be copied, and all copies must use the same cache. It disappears with
        // the last copy, so the next redraw sees changed ingredient data.
        auto found = std::make_shared<QHash<QByteArray, std::optional<Found>>>();
        return [&db, &tables, found](const QByteArray& code, float nominal, float fabricWeight, float totalBath,
                                     int16_t pair) {
            // Taken afresh for each line, unlike the ingredient data, which stays as first found.
            const float minDose = minDoseOf(tables);
            auto hit = found->constFind(code);
            if (hit == found->constEnd()) {
                // An unknown code is stored as an empty optional. It is therefore searched for
                // once too, and its later lines get 0 grams and an empty kind straight from the
                // cache.
                std::optional<Found> f;
                if (findIngredient(db, code) > 0)
                    f = Found{pairChoiceFields(db.ingredientBuffer), db.ingredientBuffer.kind()};
                hit = found->insert(code, f);
            }
            if (!*hit) return LineSolution{};
            int16_t bottle = 0;
            float conc = 0, grams = 0;
            choosePair((*hit)->fields, pair, minDose, nominal, fabricWeight, totalBath, bottle, conc, grams);
            return LineSolution{grams, (*hit)->kind};
        };
    };
}

// Without a redraw scope redrawSolution_ stays empty and redrawLineSolution falls back to the
// plain choice. root and tables are held by reference and must outlive the store.
RecipeStore::RecipeStore(const DataRoot& root, const MachineTables& tables, LineSolutionFn lineSolution)
    : root_(root), tables_(tables), lineSolution_(std::move(lineSolution)) {}

RecipeStore::RecipeStore(const DataRoot& root, const MachineTables& tables, LineSolutionFn lineSolution,
                         LineSolutionScope redraw)
    : root_(root), tables_(tables), lineSolution_(std::move(lineSolution)), redrawSolution_(std::move(redraw)) {}

LineSolutionFn RecipeStore::redrawLineSolution() const {
    return redrawSolution_ ? redrawSolution_() : lineSolution_;
}

// The limit on count is written as a subtraction so that first + count cannot overflow. For first
// = 4600 it allows 4608 - 4600 + 1 = 9 records and refuses 10.
std::optional<std::vector<RecipeRecord>> RecipeStore::readRecords(int16_t store, int first, int count) {
    if ((store != kMain && store != kWaiting) || count <= 0 || first < 1 || first > kRecords ||
        count > kRecords - first + 1)
        return std::nullopt;
    try {
        RecordFile main(placeOf(kMain), kLength);
        std::optional<RecordFile> waiting;
        // The waiting store is opened only to be read or to be padded together with a main store
        // that is still short.
        if (store == kWaiting || main.count() < kRecords) waiting.emplace(placeOf(kWaiting), kLength);
        if (store == kMain && main.count() < kRecords) {
            padToFullStore(main);
            padToFullStore(*waiting);
        }
        const RecordFile& f = store == kMain ? main : *waiting;
        const QByteArray span = f.readSpan(first, count);
        std::vector<RecipeRecord> out;
        out.reserve(size_t(count));
        for (int k = 0; k < count; ++k) {
            // The span can end early. If it held 1,000 bytes, record 0 would be whole, record 1
            // would get 128 bytes and 744 blanks, and record 2, starting at 1,744, would be an
            // empty slot.
            const qsizetype at = qsizetype(k) * kLength;
            if (at >= span.size()) {
                out.emplace_back();  // beyond the end: an empty slot, as a single read gives
                continue;
            }
            QByteArray bytes(kLength, ' ');
            const QByteArrayView got = QByteArrayView(span).sliced(at, std::min<qsizetype>(kLength, span.size() - at));
            bytes.replace(0, got.size(), got.toByteArray());
            out.push_back(RecipeRecord::decode(bytes));
        }
        // Closing inside the try lets a FileError raised there give an empty result as well.
        main.close();
        if (waiting) waiting->close();
        return out;
    } catch (const FileError& e) {
        qCWarning(lcStore) << "recipe store" << store << "records" << first << "to" << first + count - 1
                           << ": not read at once:" << e.what();
        return std::nullopt;
    }
}

const TextCodec& RecipeStore::recordText() const { return tables_.recordText; }

// store is used as an index into places_, so it must be 0 or 1; callers check this or pass a
// constant. The cached path is changed from const methods, hence the mutable member.
QString RecipeStore::placeOf(int store) const {
    QString& place = places_[store];
    // Matching a name lists its folder, so the match is kept while the file is there.
    if (place.isEmpty() || !QFileInfo::exists(place))
        place = root_.map(QString::fromLatin1(store == kMain ? kMainPath : kWaitingPath));
    return place;
}

// Letter case, slash direction, outer blanks and a leading "c:" do not matter:
// "C:/LineTx/tx555.dat " is the waiting store. A path on another drive keeps its drive letter and
// matches neither.
std::optional<int> RecipeStore::storeOfPath(QByteArrayView path) {
    QByteArray p = trimBlanks(path).toLower();
    p.replace('/', '\\');
    if (p.startsWith("c:")) p.remove(0, 2);
    if (p == "\\linetx\\tx000.dat") return kMain;
    if (p == "\\linetx\\tx555.dat") return kWaiting;
    return std::nullopt;
}

// A value that does not fit 16 bits is dropped by tryInt16 before the range check, so it cannot
// wrap round into a valid slot number.
std::optional<int16_t> RecipeStore::slotOfText(QByteArrayView text) {
    const std::optional<int16_t> n = tryInt16(leadingValue(text));
    if (!n || *n < 1 || *n > kRecords) return std::nullopt;
    return n;
}

// The range codes need real variables to clamp. Called through this overload they would act on
// slot 1 alone.
void RecipeStore::accessRecipeStore(int16_t mode, int16_t& recNo, int16_t store, int16_t& errOut) {
    int16_t from = 1, to = 1;
    accessRecipeStore(mode, recNo, store, from, to, errOut);
}

void RecipeStore::accessRecipeStore(int16_t mode, int16_t& recNo, int16_t store, int16_t& fromRec, int16_t& toRec,
                                    int16_t& errOut) {
    // This mode and the clearing of the buffer are settled before store is looked at, so its value
    // has no effect on them.
    if (mode == kWriteBack) {
        writeBack(errOut);
        return;
    }
    if (mode == kClearBuffer) {
        recipeBuffer.clear();
        return;
    }
    // reading and read together tell the catch block whether a requested read was still unfinished
    // when the error came.
    const bool reading = mode == kRead && (store == kMain || store == kWaiting);
    bool read = false;
    try {
        RecordFile main(placeOf(kMain), kLength);
        // A look at the main store leaves the waiting one shut unless both
        // are to be padded: the browser reads slot after slot each pass.
        const bool mainLook = store == kMain && (mode == kRead || mode == kCount || mode == kRackColours);
        std::optional<RecordFile> waitingFile;
        if (!mainLook || main.count() < kRecords) waitingFile.emplace(placeOf(kWaiting), kLength);
        // Null only when a full main store is just being looked at. The branches that dereference
        // it are the padding of a short main store, the waiting store and the range codes, and for
        // all of these the file has been opened.
        RecordFile* const waiting = waitingFile ? &*waitingFile : nullptr;
        switch (store) {
        case kMain:
        case kWaiting: {
            // This comes before the mode is acted on, so even a count of the main store can make
            // both files grow. Access to the waiting store alone does not pad it.
            if (store == kMain && main.count() < kRecords) {
                padToFullStore(main);
                padToFullStore(*waiting);
            }
            RecordFile& f = store == kMain ? main : *waiting;
            switch (mode) {
            case kCount:
                // Capped at 32,767, as a larger count would not fit the caller's 16-bit number.
                recNo = int16_t(std::min<int64_t>(f.count(), std::numeric_limits<int16_t>::max()));
                break;
            case kRead:
                checkSlot(recNo, f);
                recipeBuffer = slotOf(f, recNo);
                read = true;
                break;
            case kWrite:
                checkSlot(recNo, f);
                recipeBuffer.setEndOfRecord();
                putSlot(f, recNo, recipeBuffer.encode());
                break;
            case kRackColours:
                rackColours(f, store == kMain ? rackColoursMain : rackColoursWaiting);
                break;
            default:
                break;
            }
            break;
        }
        case kMoveFromWaiting:
            clampRange(fromRec, toRec);
            for (int n = fromRec; n <= toRec; ++n) {
                // The main slot is looked at first: when it is taken, the waiting record stays
                // where it is. Otherwise the copy is written and synced before the waiting slot is
                // cleared, so an interruption between the two leaves the recipe in both stores
                // rather than in none.
                recipeBuffer = slotOf(main, n);
                if (!recipeBuffer.isFree()) continue;
                recipeBuffer = slotOf(*waiting, n);
                putSlot(main, n, recipeBuffer.encode());
                main.sync();  // on disk in the main store before it leaves the waiting one
                recipeBuffer.clear();
                putSlot(*waiting, n, recipeBuffer.encode());
            }
            break;
        case kClearMain:
        case kClearWaiting: {
            clampRange(fromRec, toRec);
            // Leaving before clear() keeps the caller's buffer when the range is reversed and
            // nothing is to be written.
            if (fromRec > toRec) break;
            recipeBuffer.clear();
            const QByteArray cleared = recipeBuffer.encode();
            RecordFile& f = store == kClearMain ? main : *waiting;
            for (int n = fromRec; n <= toRec; ++n) putSlot(f, n, cleared);
            break;
        }
        case kBlankRealAmounts:
            clampRange(fromRec, toRec);
            for (int n = fromRec; n <= toRec; ++n) {
                recipeBuffer = slotOf(main, n);
                // Blanking at the present size keeps the decoded width of 10. Nominal amounts
                // stay, so the recipe's lines count as not dispensed again. After the loop the
                // buffer holds the last record treated.
                for (auto& a : recipeBuffer.realAmounts) a = QByteArray(a.size(), ' ');
                putSlot(main, n, recipeBuffer.encode());
            }
            break;
        default:
            break;
        }
        main.close();
        if (waiting) waiting->close();
    } catch (const FileError& e) {
        errOut = kErrorValue;
        // Only an unfinished read blanks the buffer. If the error comes after the record was
        // loaded, while closing for example, the record stays and errOut alone reports it.
        if (reading && !read) recipeBuffer = RecipeRecord();
        qCWarning(lcStore) << "recipe store mode" << mode << "store" << store << "record" << recNo << ":" << e.what();
    }
}

// Works on a local span and leaves recipeBuffer alone, so it can be called while a recipe is being
// edited there.
std::array<bool, RecipeStore::kTrays> RecipeStore::traysInUse(int16_t store, int rack) const {
    std::array<bool, kTrays> used{};
    if ((store != kMain && store != kWaiting) || rack < 0 || rack >= kRacks) return used;
    try {
        const RecordFile f(placeOf(store), kLength);
        // Offsets count from the rack's first record. For rack 2 that is 385; tray 1, slot 1 is
        // record 409, so it begins 24 x 872 = 20,928 bytes into the span.
        const int first = recordNumber(rack, 0, 1);
        const QByteArray span = f.readSpan(first, kRackRecords);
        for (int tray = 0; tray < kTrays; ++tray)
            for (int slot = 1; slot <= kSlots && !used[size_t(tray)]; ++slot) {
                // A record that begins beyond the end is free; a short one is padded with blanks.
                const qsizetype at = qsizetype(recordNumber(rack, tray, slot) - first) * kLength;
                if (at >= span.size()) continue;
                // Only the 30 bytes of the code decide whether a slot is used, so the rest is not
                // decoded. The slot loop stops at the first used slot of a tray.
                QByteArray code(30, ' ');
                const QByteArrayView got = QByteArrayView(span).sliced(at, std::min<qsizetype>(30, span.size() - at));
                code.replace(0, got.size(), got.toByteArray());
                used[size_t(tray)] = !slotIsFree(code);
            }
    } catch (const FileError& e) {
        qCWarning(lcStore) << "recipe store" << store << "rack" << rack << ": trays not read:" << e.what();
        // Trays found before the error are dropped, so a failure does not give a partial answer.
        used.fill(false);
    }
    return used;
}

void RecipeStore::rackColours(const RecordFile& f, Cells<int16_t, kRacks>& colours) const {
    for (int rack = 0; rack < kRacks; ++rack) {
        int16_t colour = kColourEmpty;
        // The trays of a rack are consecutive records, so one loop covers them: rack 23 runs from
        // 4,417 to 4,608. It ends at the first used slot, and a record that cannot be read counts
        // as empty.
        for (int n = recordNumber(rack, 0, 1); n <= recordNumber(rack, kTrays - 1, kSlots); ++n) {
            QByteArray bytes;
            if (f.read(n, bytes) && !slotIsFree(bytes)) {
                colour = kColourUsed;
                break;
            }
        }
        colours[rack + 1] = colour;
    }
}

void RecipeStore::writeBack(int16_t& errOut) {
    // The path and number come from the record itself: only a slot of one of
    // the two stores may be written this way.
    const std::optional<int> store = storeOfPath(recipeBuffer.sourcePath);
    const std::optional<int16_t> n = slotOfText(recipeBuffer.sourceRecord);
    if (!store || !n) {
        errOut = kErrorValue;
        qCWarning(lcStore) << "recipe write-back refused: path" << trimBlanks(recipeBuffer.sourcePath) << "record"
                           << trimBlanks(recipeBuffer.sourceRecord);
        return;
    }
    try {
        RecordFile f(placeOf(*store), kLength);
        // Only the named store is opened, and it is not padded to full size; putSlot fills just
        // the gap up to record n.
        putSlot(f, *n, recipeBuffer.encode());
        f.close();
    } catch (const FileError& e) {
        errOut = kErrorValue;
        qCWarning(lcStore) << "recipe write-back:" << e.what();
    }
}

// storeInDoneOut works both ways: it brings in the store code and takes back the number of
// dispensed lines, so it must be set again before every call.
void RecipeStore::measureSlotDeviation(int32_t recipeNo, QByteArray& codeOut, int16_t& storeInDoneOut,
                                       float& dispensedOut, float& targetOut) {
    // A number beyond 16 bits is no slot: the read is refused like record 0.
    int16_t rec = recipeNo >= 1 && recipeNo <= kRecords ? int16_t(recipeNo) : int16_t(0);
    int16_t err = 0;
    if (storeInDoneOut == kMain || storeInDoneOut == kWaiting) {
        // err is not passed on. A failed read leaves a blank buffer, which is then judged like a
        // free slot: empty code and no dispensed lines.
        accessRecipeStore(kRead, rec, storeInDoneOut, err);
    } else {
        // Any other code would make the read a move or a clear of slots.
        qCWarning(lcStore) << "slot judged without a store:" << storeInDoneOut;
        recipeBuffer = RecipeRecord();
    }
    judgeSlot(recipeBuffer, lineSolution_, codeOut, storeInDoneOut, dispensedOut, targetOut);
}

void RecipeStore::judgeSlot(const RecipeRecord& record, const LineSolutionFn& solve, QByteArray& codeOut,
                            int16_t& storeInDoneOut, float& dispensedOut, float& targetOut) {
    // measureSlotDeviation passes the buffer itself, which needs no copy. Any other record
    // replaces the buffer, because the steps below read from there.
    if (&record != &recipeBuffer) recipeBuffer = record;
    targetOut = 0;
    storeInDoneOut = 0;
    recipeLineCount = 0;
    float worst = 0;
    codeOut = recipeBuffer.trimmedCode();
    // A free slot ends here with the counts and targetOut already at 0.
    if (codeOut.isEmpty()) return;

    const QByteArray kinds = trimBlanks(tables_.dispensedKinds);
    const float weight = float(leadingValue(recipeBuffer.fabricWeight));
    const float bath = float(leadingValue(recipeBuffer.totalBath));
    for (int i = 1; i <= RecipeRecord::kLines; ++i) {
        const float nominal = recipeBuffer.nominalValue(i);
        const float real = recipeBuffer.realValue(i);
        if (nominal > 0) ++recipeLineCount;
        // Written as a negation so that a NaN amount is skipped too. Past this point nominal is
        // above 0 and can be divided by.
        if (!(nominal > 0) || real == 0) continue;
        ++storeInDoneOut;
        LineSolution s;
        if (solve)
            s = solve(trimBlanks(recipeBuffer.ingredientCodes[i - 1]), nominal, weight, bath,
                              recipeBuffer.preferredPair(i));
        const float grams = s.grams;
        // The share dispensed is applied to the grams of stock solution. With nominal 2.0, real
        // 1.9 and 50 g this gives 47.5 g, a deviation of 5 percent.
        const float dispensed = real / nominal * grams;
        // A setting of "AD" accepts every kind. Lines left out here, or with no grams to divide
        // by, were still counted as dispensed above.
        if (grams > 0 && (trimBlanks(s.kind) == kinds || kinds == "AD")) {
            const float dev = std::fabs(grams - dispensed) / grams * 100.0f;
            // Of equal deviations the first line is kept. A line that matches its target exactly
            // is not reported, so targetOut stays 0 when all of them do.
            if (dev > worst) {
                worst = dev;
                targetOut = grams;
                dispensedOut = dispensed;
            }
        }
    }
}

// Each slot tried is read into recipeBuffer and changes recipeLineCount. On success both belong to
// the slot found.
void RecipeStore::findNextPendingSlot(int16_t& slot) {
    while (slot <= kSlots - 2) {
        QByteArray code;
        // Set anew for each slot, because the call replaces the store code with a line count; a
        // leftover 1 would make the next read go to the waiting store.
        int16_t done = kMain;
        float dispensed = 0, target = 0;
        measureSlotDeviation(recordNumber(storeRack, storeTray, slot + 1), code, done, dispensed, target);
        if (!code.isEmpty() && done == 0) return;
        ++slot;
    }
}

}  // namespace qv
