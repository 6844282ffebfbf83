#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace qv {

// A read-only opening of one history or line file, for reads one record per
// accessor call (the history browser pages a month that way): open, read the
// record, close, with no buffering in between, so a call costs a few system
// calls; a walk over a month reads ahead in blocks. Record n (from 1) lies at
// (n - 1) x length, as in RecordFile.
class MonthHistoryReader {
public:
    // Opens the file, creating it empty when missing. Throws FileError.
    MonthHistoryReader(const QString& path, int recordLength);
    // Opens the file only if it exists (nullopt when missing). Throws FileError on other failures.
    static std::optional<MonthHistoryReader> openExisting(const QString& path, int recordLength);
    // The same with the file system's own name of the path already at hand.
    MonthHistoryReader(const QString& path, const QByteArray& nativePath, int recordLength);
    static std::optional<MonthHistoryReader> openExisting(const QString& path, const QByteArray& nativePath,
                                                          int recordLength);

    ~MonthHistoryReader();
    MonthHistoryReader(MonthHistoryReader&& other) noexcept;
    MonthHistoryReader& operator=(MonthHistoryReader&&) = delete;
    MonthHistoryReader(const MonthHistoryReader&) = delete;
    MonthHistoryReader& operator=(const MonthHistoryReader&) = delete;

    // Throws FileError unless it is a plain file.
    int64_t byteSize() const;
    // Length / record length, rounded with halves to even.
    int64_t count() const;
    // Record n into `out`; what lies beyond the end of the file is `fill`.
    // Returns how many of its bytes the file holds (0 for n <= 0).
    qsizetype read(int64_t n, QByteArray& out, char fill) const;
    // From now on a read that misses fetches a block of `records` records
    // around it in the direction the reads go, and later reads within the
    // block are served from it. Only for a file that does not change while
    // it is open.
    void readAhead(int records);

private:
    MonthHistoryReader(int fd, const QString& path, int recordLength);
    // Reads up to `size` bytes at `offset`, short only at the end of the file.
    qsizetype readAt(int64_t offset, char* data, qsizetype size) const;
    qsizetype readFromBlock(int64_t n, char* data) const;

    int fd_ = -1;
    QString path_;
    int length_;
    mutable int64_t size_ = -1;  // measured on first use
    int ahead_ = 0;
    mutable QByteArray block_;
    mutable int64_t blockFirst_ = 0;  // record number of the block's first record; 0 = none
    mutable qsizetype blockGot_ = 0;  // bytes of the block the file held
    mutable int64_t lastRead_ = 0;
};

}  // namespace qv
