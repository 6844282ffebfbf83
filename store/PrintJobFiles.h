#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qv {

class Clock;
class DataRoot;

// One print job for the external label program, 74 bytes.
struct PrintJobRecord {
    static constexpr int kLength = 74;
    static constexpr int kEntries = 15;

    QByteArray monthKey = "    ";  // yymm of the month history and line files
    std::array<int32_t, kEntries> lineRecordNumbers{};  // entries 1..15; 0 = none
    QByteArray stamp = QByteArray(8, ' ');  // "ddhhmmss", set on every write
    QByteArray spare = "  ";

    // Entry i = 1..15 of lineRecordNumbers (throws std::out_of_range otherwise).
    int32_t& lineRecordNumber(int i);
    int32_t lineRecordNumber(int i) const;

    QByteArray toBytes() const;
    static PrintJobRecord fromBytes(QByteArrayView record);
    bool operator==(const PrintJobRecord&) const = default;
};

// The print-job files c:\qvdats\no<nn>.DAT: job slots no01..no10 (record 1
// each), the probe no11 (only counted) and the job log no99 (appended). The
// folder c:\qvdats belongs to the label program: the accessor never creates
// it; the writers of jobs do, through createFolder.
class PrintJobFiles {
public:
    static constexpr int16_t kSlots = 10;
    static constexpr int16_t kProbe = 11;
    static constexpr int16_t kJobLog = 99;
    static constexpr int kMaxLogRecords = 10000;

    PrintJobFiles(const DataRoot& root, const Clock& clock);

    PrintJobRecord printJobBuffer;

    // errOut := 0, or 1 after any file error (a missing c:\qvdats folder, a
    // file number outside 0..99), which ends the call. A missing folder is
    // logged once until the folder appears. Mode 0: recNo := count.
    // 1: read record recNo (0 or below or past the end gives a blank record).
    // 2 (recNo > 0): stamp printJobBuffer; for the job log recNo := count + 1
    // (append, returned), a log already holding 10,000 records being kept as
    // its ".old" copy first; write record recNo. 3: delete the file. A file
    // left with no record is removed.
    void accessPrintJobFile(int16_t mode, int16_t& recNo, int16_t fileNo, int16_t& errOut);

    // How a job handed to an empty slot ended.
    enum class EmptySlotWrite {
        kQueued,           // in the slot and in the job log
        kQueuedNotLogged,  // in the slot; the job log append failed
        kSlotTaken,        // the slot holds a job at this moment: nothing written
        kNotRead,          // the slot could not be counted: nothing written
        kNotWritten,       // the slot write failed: nothing queued
    };
    // Writes job as record 1 of slot when the slot file holds no record at
    // this moment, then appends it to the job log. Counts shown elsewhere can
    // be seconds old; nothing yields between this look and the write, so a
    // job just queued by another screen is never overwritten.
    EmptySlotWrite writeIntoEmptySlot(int16_t slot, const PrintJobRecord& job);

    // Creates c:\qvdats when missing (a fresh machine may not have it yet);
    // the reason when it cannot.
    static std::optional<QString> createFolder(const DataRoot& root);

    static QString systemPath(int fileNo);
    // Whether c:\qvdats exists (looking does not create it).
    static bool folderExists(const DataRoot& root);

private:
    const DataRoot& root_;
    const Clock& clock_;
    bool folderMissingLogged_ = false;
};

}  // namespace qv
