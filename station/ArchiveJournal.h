#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace qv {

class DataRoot;

// Everything one archiving of a finished cup slot writes, built as values
// before the first write, so that a stop at any point can be finished from
// it at the next start without asking the (lost) job table again.
struct ArchivePlan {
    int16_t slot = 0;
    int16_t recordNumber = 0;        // main-store record of the slot's recipe
    QByteArray monthKey;             // yymm of the month files
    QDateTime stamp;                 // the time the history record carries
    int32_t historyNumber = 0;       // month-history record the append takes
    QByteArray historyLine;          // lineRecord as the month history holds it (stamped)
    QByteArray nominalAmounts;       // nominalAmountsRecord of the month and line side files
    QByteArray weighResults;         // weighResultsRecord of the month side file
    QByteArray lineFileLine;         // lineRecord as the line files hold it (price copy set)
    QByteArray cumulativePath;       // the cumulative line file in use
    int64_t cumulativeCountBefore = 0;  // its whole records when the plan was made
    QByteArray sourceRecipe;         // recipeRecord for the write-back (earlier serial)
    QByteArray mainRecipe;           // recipeRecord for the main store (new serial)

    // The main-store record when the history append failed: blank serial.
    QByteArray mainRecipeWithoutSerial() const;
    // The serial text "yymm" + n formatted "####0".
    static QByteArray serialText(QByteArrayView monthKey, int32_t n);

    // Journal bytes: magic, the fields each as (32-bit length, bytes), and a
    // SHA-256 of all that at the end.
    QByteArray encode() const;
    // nullopt when the bytes are not a whole, unaltered journal.
    static std::optional<ArchivePlan> decode(const QByteArray& bytes);

    bool operator==(const ArchivePlan&) const = default;
};

// The one archiving journal file. It appears whole or not at all (written to
// a new file, synced, renamed into place, folder synced), and is deleted when
// every step it holds is done.
class ArchiveJournal {
public:
    static constexpr const char* kSystemPath = "c:\\KVRSEXE\\journal\\archive.jnl";

    explicit ArchiveJournal(const DataRoot& root);

    QString path() const;
    bool exists() const;
    // Throws FileError.
    void write(const ArchivePlan& plan) const;
    // The raw bytes (empty when missing). Throws FileError when unreadable.
    QByteArray readBytes() const;
    // Throws FileError.
    void remove() const;
    // Renames a damaged journal to a dated name beside it and returns that
    // name. Throws FileError.
    QString keepAside(const QDateTime& now) const;

private:
    const DataRoot& root_;
};

// Writes `bytes` to `path` so that the file is either the old one or wholly
// the new one: a new file beside it, synced, renamed over it, folder synced.
// Throws FileError.
void replaceFileDurably(const QString& path, const QByteArray& bytes);

// SHA-256 of `bytes`.
QByteArray checksumOf(QByteArrayView bytes);

}  // namespace qv
