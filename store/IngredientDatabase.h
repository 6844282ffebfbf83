#pragma once

#include "store/IngredientRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>

namespace qv {

class Clock;
class DataRoot;

// The ingredient database kvrs50.80, written by another program and only read
// here. Each search opens the file once and closes it after the search.
class IngredientDatabase {
public:
    static constexpr int kSearchRecords = 264;      // modes 7 and 8
    static constexpr int kNameSearchRecords = 200;  // searchIngredientFile mode 6
    static constexpr int16_t kFileError = -9999;
    static constexpr double kRetryPauseSeconds = 0.35;

    IngredientDatabase(const DataRoot& root, const Clock& clock);

    IngredientRecord ingredientBuffer;

    // errOut := 0, or -9999 after a file error (the search then ends).
    // Mode 7, find by code: recNo := the first record of 1..264 whose name,
    // trimmed and upper case, equals `name` trimmed and upper case; 0 when
    // none. The record last read stays in ingredientBuffer.
    // Mode 8, find by bottle: the first pair of records 1..264 (pairs 1..6 in
    // order, as stored) with a concentration above 0 and bottle = recNo > 0
    // gives concOut := its concentration and name := the record's 12-character
    // name; concOut 0 and an empty name when none.
    void accessIngredientFile(int16_t mode, int16_t& recNo, QByteArray& name, float& concOut, int16_t& errOut);
    // Mode 8 for one bottle: the concentration of the ingredient that uses it,
    // 0 when none or when the file fails.
    float concentrationOfBottle(int16_t bottle);

    // Mode 8 for many bottles from one reading of the file, for a reader that
    // looks up several bottles in one go and keeps this no longer than that.
    class BottleSearch {
    public:
        // Reads records 1..264. Throws FileError.
        explicit BottleSearch(const IngredientDatabase& db);
        // What mode 8 gives for the bottle (name, concOut), and the record it
        // leaves in the buffer: nullptr when it leaves the buffer as it was.
        // The record stays valid until the next find.
        const IngredientRecord* find(int16_t bottle, QByteArray& name, float& concOut);

    private:
        // The records read, each padded to its full length.
        QByteArray all_;
        qsizetype count_ = 0;
        // Per bottle, the first record and pair (in mode 8's order) that names it.
        QHash<int16_t, std::pair<qsizetype, int>> first_;
        IngredientRecord found_;
    };

    // Mode 6, find by code: recNo := the first record of 1..200 whose
    // 12-character name in lower case equals `name` in lower case (callers
    // pad the code to 12 characters); 0 when none. The found record stays in
    // ingredientBuffer with invalid pairs 5 and 6 cleared. File errors throw.
    void searchIngredientFile(int16_t mode, int16_t& recNo, QByteArray& name, float& conc);

    // The 0.35 s wait between lookups of a locked database: a busy wait on the
    // clock that does not yield. Tests replace it through `retryPause`.
    void pauseBeforeRetry();
    std::function<void()> retryPause;

    static QString systemPath() { return QStringLiteral("c:\\kvrsexe\\data\\kvrs50.80"); }

private:
    // Records 1..min(limit, count) of the file. Throws FileError.
    QList<QByteArray> readRecords(int limit) const;
    // The same records from one read, the last one padded to its full
    // length; count := how many.
    QByteArray readPadded(int limit, qsizetype& count) const;

    const DataRoot& root_;
    const Clock& clock_;
};

}  // namespace qv
