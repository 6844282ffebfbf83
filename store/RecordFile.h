#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qv {

// One opening of a fixed-record file: record n (from 1) lies at (n - 1) x length.
// An accessor makes one of these per call, so nothing stays open between
// calls. A missing file is created empty. Writes are flushed to disk when the
// object closes (or on sync()), so a write is durable once the accessor returns.
class RecordFile {
public:
    // Opens (creating when missing) for reading and writing. Throws FileError.
    RecordFile(const QString& path, int recordLength);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    int recordLength() const { return length_; }
    int64_t byteSize() const;
    // Length / record length, rounded with halves to even.
    int64_t count() const;

    // Record n; a record beyond the end (or the short tail of one) is padded
    // with `fill`. Returns false when no byte of it was in the file.
    bool read(int64_t n, QByteArray& out, char fill = ' ') const;
    QByteArray read(int64_t n, char fill = ' ') const;
    // The bytes of records first..first + count - 1 that the file holds
    // (short or empty where it ends); first >= 1.
    QByteArray readSpan(int64_t first, int64_t count) const;
    // Every byte of the file.
    QByteArray readAll() const;

    // Writes record n (padded or cut to the record length). Records skipped
    // over by a write beyond the end are filled with `fill`.
    void write(int64_t n, QByteArrayView record, char fill = ' ');
    // Writes records 1..n of `fill` into an empty file.
    void fill(int64_t records, char fill = ' ');
    // Cuts the file to `records` records.
    void truncate(int64_t records);

    // Flushes what was written to the disk.
    void sync();
    void close();

    const QString& path() const { return path_; }

private:
    // The size as the file system has it now: another opening (here or in a
    // sibling program) may have changed it since the last call.
    int64_t size() const;
    // Reads `want` bytes at `offset`, fewer where the file ends.
    QByteArray readAt(int64_t offset, int64_t want) const;
    void writeAt(int64_t offset, QByteArrayView bytes);

    QString path_;
    int length_;
    int fd_ = -1;  // a plain descriptor: one open, then one call per step
    bool dirty_ = false;
};

// Every byte of a file, at most `maxBytes`, read through one opening; a
// missing file is created empty when `createMissing`. Throws FileError.
QByteArray readFileBytes(const QString& path, int64_t maxBytes, bool createMissing);

// Deletes a file (no error when it does not exist). Throws FileError when it
// exists and cannot be removed.
void removeFile(const QString& path);

// Makes a rename or removal in a folder durable.
void syncFolderOf(const QString& path);

}  // namespace qv
