/*
 * Keeps print jobs as fixed-length records in numbered files, one of which is the job log.
 * accessPrintJobFile() does the file work for a mode number and passes records through
 * printJobBuffer, which callers fill before a write and look at after a read. writeIntoEmptySlot()
 * builds on it: it counts the slot, writes the job there and then adds it to the log. The folder
 * has to exist first, which createFolder() sees to.
 */
#include "store/PrintJobFiles.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "store/FileNameFields.h"
#include "store/LogRotation.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"
#include "store/Stamps.h"

#include <QDir>
#include <exception>
#include <limits>
#include <stdexcept>

namespace qv {
namespace {

}  // namespace

int32_t& PrintJobRecord::lineRecordNumber(int i) {
    if (i < 1 || i > kEntries) throw std::out_of_range("print-job entry outside 1..15");
    return lineRecordNumbers[size_t(i - 1)];
}

// The cast only shares the range check above; the value is returned as a copy and nothing is
// changed.
int32_t PrintJobRecord::lineRecordNumber(int i) const { return const_cast<PrintJobRecord*>(this)->lineRecordNumber(i); }

// Byte layout, which fromBytes() must match: month key at 0 to 3, fifteen 4-byte numbers at 4 to
// 63, stamp at 64 to 71, spare at 72 to 73. Entry 15 has index 14 and so starts at 60.
QByteArray PrintJobRecord::toBytes() const {
    QByteArray r(kLength, ' ');
    bytes::putText(r, 0, 4, monthKey);
    for (int i = 0; i < kEntries; ++i) bytes::putInt32(r, 4 + 4 * i, lineRecordNumbers[size_t(i)]);
    bytes::putText(r, 64, 8, stamp);
    bytes::putText(r, 72, 2, spare);
    return r;
}

PrintJobRecord PrintJobRecord::fromBytes(QByteArrayView r) {
    PrintJobRecord p;
    p.monthKey = bytes::textAt(r, 0, 4);
    for (int i = 0; i < kEntries; ++i) p.lineRecordNumbers[size_t(i)] = bytes::int32At(r, 4 + 4 * i);
    p.stamp = bytes::textAt(r, 64, 8);
    p.spare = bytes::textAt(r, 72, 2);
    return p;
}

PrintJobFiles::PrintJobFiles(const DataRoot& root, const Clock& clock) : root_(root), clock_(clock) {}

bool PrintJobFiles::folderExists(const DataRoot& root) {
    // Names are compared without regard to case, so a folder stored as QVDATS is found on a
    // case-sensitive file system too.
    const QStringList dirs = QDir(root.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& d : dirs)
        if (d.compare(QStringLiteral("qvdats"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

PrintJobFiles::EmptySlotWrite PrintJobFiles::writeIntoEmptySlot(int16_t slot, const PrintJobRecord& job) {
    int16_t count = 0, err = 0;
    accessPrintJobFile(0, count, slot, err);
    if (err != 0) return EmptySlotWrite::kNotRead;
    // A slot that holds a record is left untouched, so a waiting job is not overwritten.
    if (count > 0) return EmptySlotWrite::kSlotTaken;
    printJobBuffer = job;
    int16_t rec = 1;
    accessPrintJobFile(2, rec, slot, err);
    if (err != 0) return EmptySlotWrite::kNotWritten;
    // The slot write set a stamp in the buffer; the log entry starts again from the job as given
    // and gets its own. A failure from here on leaves the job queued, hence the separate result.
    printJobBuffer = job;
    int16_t logRec = 1;
    accessPrintJobFile(2, logRec, kJobLog, err);
    return err != 0 ? EmptySlotWrite::kQueuedNotLogged : EmptySlotWrite::kQueued;
}

std::optional<QString> PrintJobFiles::createFolder(const DataRoot& root) {
    try {
        root.mapFolder(QStringLiteral("c:\\qvdats"));
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

QString PrintJobFiles::systemPath(int fileNo) {
    return QStringLiteral("c:\\qvdats\\no") + QString::fromLatin1(digitsField(fileNo, 2, 0, 99, "print-job file")) +
           QStringLiteral(".DAT");
}

void PrintJobFiles::accessPrintJobFile(int16_t mode, int16_t& recNo, int16_t fileNo, int16_t& errOut) {
    errOut = 0;
    // Blanked before anything can fail, so after an error or a record number outside the file the
    // caller does not find the previous job in the buffer.
    if (mode == 1) printJobBuffer = PrintJobRecord();
    try {
        const QString name = systemPath(fileNo);
        // The job folder must already exist: DataRoot::map would create it.
        // Screens count the slots every few seconds: a missing folder is
        // said once, and again only after it has been there.
        if (!folderExists(root_)) {
            if (!folderMissingLogged_)
                qCWarning(lcStore) << "print-job file" << fileNo << ": the print-job folder c:\\qvdats does not exist";
            folderMissingLogged_ = true;
            errOut = 1;
            return;
        }
        folderMissingLogged_ = false;
        const QString path = root_.map(name);
        // Has to come before the opening, so that the count, and with it the log's next record
        // number, is taken from the file that is at the path after the rotation.
        if (mode == 2 && recNo > 0 && fileNo == kJobLog)
            rotateBeforeAppendOrKeep(path, PrintJobRecord::kLength, kMaxLogRecords);
        int64_t n = 0;
        {
            RecordFile f(path, PrintJobRecord::kLength);
            const int64_t count = f.count();
            n = count;
            switch (mode) {
            case 0:
                // Held at 32767, because a larger count would not fit the 16-bit result.
                recNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
                break;
            case 1:
                if (recNo > 0 && recNo <= count) printJobBuffer = PrintJobRecord::fromBytes(f.read(recNo));
                break;
            case 2:
                if (recNo > 0) {
                    printJobBuffer.stamp = daySecondStamp(clock_.parts());
                    // For the log the number passed in only has to be above 0; the record goes to
                    // the end and the caller gets its number back. In a slot the given number is
                    // used as it is.
                    if (fileNo == kJobLog) recNo = int16_t(count + 1);
                    f.write(recNo, printJobBuffer.toBytes(), '\0');
                    // n was the count before the write; left at 0 for a first record, it would
                    // have the file just written removed below.
                    n = recNo;
                }
                break;
            default:
                break;
            }
            f.close();
        }
        // A slot without a job has no file.
        if (mode == 3 || n == 0) removeFile(path);
    } catch (const FileError& e) {
        qCWarning(lcStore) << "print-job file" << fileNo << ":" << e.what();
        errOut = 1;
    }
}

}  // namespace qv
