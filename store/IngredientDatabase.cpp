/*
 * Looks up ingredients by name or by bottle in a file of fixed-length records. Lookups load the
 * file through readPadded and scan it in record order, so the first match wins.
 * accessIngredientFile and searchIngredientFile leave the record in the shared ingredientBuffer,
 * which the next lookup overwrites. BottleSearch instead keeps its own copy and an index, for many
 * bottle lookups on one read.
 */
#include "store/IngredientDatabase.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>

namespace qv {

IngredientDatabase::IngredientDatabase(const DataRoot& root, const Clock& clock) : root_(root), clock_(clock) {}

QByteArray IngredientDatabase::readPadded(int limit, qsizetype& countOut) const {
    countOut = 0;
    // A missing file is created empty, as every accessor does; it then holds no ingredient.
    QByteArray all = readFileBytes(root_.map(systemPath()), int64_t(std::max(limit, 0)) * IngredientRecord::kLength, true);
    // The count is held within 0..limit, and the bytes are then cut or padded with blanks to match
    // it, so callers can slice whole records without a length check.
    const int64_t count = std::clamp<int64_t>(roundedRecordCount(all.size(), IngredientRecord::kLength), 0, std::max(limit, 0));
    const int64_t bytes = count * IngredientRecord::kLength;
    if (all.size() > bytes) all.truncate(qsizetype(bytes));
    if (all.size() < bytes) all.append(qsizetype(bytes - all.size()), ' ');
    countOut = qsizetype(count);
    return all;
}

QList<QByteArray> IngredientDatabase::readRecords(int limit) const {
    qsizetype count = 0;
    const QByteArray all = readPadded(limit, count);
    QList<QByteArray> out;
    out.reserve(count);
    for (qsizetype n = 0; n < count; ++n) out.append(all.mid(n * IngredientRecord::kLength, IngredientRecord::kLength));
    return out;
}

void IngredientDatabase::accessIngredientFile(int16_t mode, int16_t& recNo, QByteArray& name, float& concOut,
                                              int16_t& errOut) {
    errOut = 0;
    if (mode == 7) {
        // Both sides are trimmed and upper-cased, so case and outer blanks do not matter in this
        // mode.
        const QByteArray key = bytes::trimBlanks(name).toUpper();
        recNo = 0;
        try {
            const QList<QByteArray> records = readRecords(kSearchRecords);
            for (qsizetype i = 0; i < records.size(); ++i) {
                // The buffer is filled before the comparison, so after a failed search it holds
                // the last record read; recNo above 0 is what tells a match.
                ingredientBuffer = IngredientRecord(records[i]);
                if (bytes::trimBlanks(ingredientBuffer.name()).toUpper() == key) {
                    recNo = int16_t(i + 1);
                    return;
                }
            }
        } catch (const FileError& e) {
            qCWarning(lcStore) << "ingredient database:" << e.what();
            errOut = kFileError;
        }
    } else if (mode == 8) {
        // In this mode recNo brings in the bottle number and is not changed; a match shows in name
        // and concOut.
        const int16_t wanted = recNo;
        concOut = 0.0f;
        name.clear();
        if (wanted < 1) return;  // no pair that counts holds such a bottle
        try {
            const QList<QByteArray> records = readRecords(kSearchRecords);
            for (const QByteArray& raw : records) {
                ingredientBuffer = IngredientRecord(raw);
                for (int p = 1; p <= IngredientRecord::kPairs; ++p) {
                    // Every pair as stored: pairs 5 and 6 beyond their limits still name the bottle's ingredient.
                    if (ingredientBuffer.concentration(p) > 0.0f && ingredientBuffer.bottle(p) == wanted) {
                        concOut = ingredientBuffer.concentration(p);
                        name = ingredientBuffer.name();
                        return;
                    }
                }
            }
        } catch (const FileError& e) {
            qCWarning(lcStore) << "ingredient database:" << e.what();
            errOut = kFileError;
        }
    }
}

// Reads the file once and indexes it, so later changes to the file are not seen by this object. A
// FileError from the read is not caught here and reaches the caller.
IngredientDatabase::BottleSearch::BottleSearch(const IngredientDatabase& db) {
    all_ = db.readPadded(kSearchRecords, count_);
    for (qsizetype i = 0; i < count_; ++i) {
        const QByteArrayView r = QByteArrayView(all_).sliced(i * IngredientRecord::kLength, IngredientRecord::kLength);
        for (int p = 1; p <= IngredientRecord::kPairs; ++p) {
            const int16_t b = IngredientRecord::bottleIn(r, p);
            // Keeping the first entry for a bottle gives the same answer as mode 8, which stops at
            // the first record and pair that match.
            if (b >= 1 && IngredientRecord::concentrationIn(r, p) > 0.0f && !first_.contains(b)) first_.insert(b, {i, p});
        }
    }
}

// The result points to found_, which the next find overwrites. A null result means a bottle below
// 1 or an empty database; a bottle that is merely unknown still returns a record, with name empty
// and concOut 0.
const IngredientRecord* IngredientDatabase::BottleSearch::find(int16_t bottle, QByteArray& name, float& concOut) {
    concOut = 0.0f;
    name.clear();
    if (bottle < 1 || count_ == 0) return nullptr;
    const auto hit = first_.constFind(bottle);
    // Mode 8 without a match reads every record, leaving the last one.
    const qsizetype at = hit == first_.constEnd() ? count_ - 1 : hit->first;
    found_ = IngredientRecord(QByteArrayView(all_).sliced(at * IngredientRecord::kLength, IngredientRecord::kLength));
    if (hit != first_.constEnd()) {
        concOut = found_.concentration(hit->second);
        name = found_.name();
    }
    return &found_;
}

void IngredientDatabase::searchIngredientFile(int16_t mode, int16_t& recNo, QByteArray& name, float& conc) {
    Q_UNUSED(conc);
    if (mode != 6) return;
    // Unlike mode 7, blanks are not trimmed here, so the name must match in them too.
    const QByteArray key = name.toLower();
    recNo = 0;
    const QList<QByteArray> records = readRecords(kNameSearchRecords);
    for (qsizetype i = 0; i < records.size(); ++i) {
        ingredientBuffer = IngredientRecord(records[i]);
        if (ingredientBuffer.name().toLower() == key) {
            // Extra pairs outside their limits are zeroed in the buffer alone; the file is not
            // written.
            for (int p = 5; p <= IngredientRecord::kPairs; ++p)
                if (!ingredientBuffer.extraPairValid(p)) ingredientBuffer.setPair(p, 0.0f, 0);
            recNo = int16_t(i + 1);
            return;
        }
    }
}

// A set retryPause replaces the wait entirely. Otherwise the loop polls about every half
// millisecond and ends as soon as either clock has passed the pause.
void IngredientDatabase::pauseBeforeRetry() {
    if (retryPause) {
        retryPause();
        return;
    }
    // Measured on the program's clock; the wall-time bound keeps a clock that
    // does not move from holding the screen for ever.
    const QDateTime start = clock_.now();
    QElapsedTimer wall;
    wall.start();
    const qint64 ms = qint64(kRetryPauseSeconds * 1000);
    while (start.msecsTo(clock_.now()) < ms && wall.elapsed() < ms) QThread::usleep(500);
}

// Returns 0 both for a bottle not found and for a failed read, and overwrites ingredientBuffer as
// a side effect.
float IngredientDatabase::concentrationOfBottle(int16_t bottle) {
    // The lookup takes its number by reference, so it is handed a copy.
    int16_t rec = bottle, err = 0;
    QByteArray name;
    float conc = 0;
    accessIngredientFile(8, rec, name, conc, err);
    return err == 0 ? conc : 0.0f;
}

}  // namespace qv
