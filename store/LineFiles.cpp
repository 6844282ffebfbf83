/*
 * Serves the three line files that go with a month: the monthly lines, the side file of nominal
 * amounts under the same record numbers, and the cumulative file, which gets each written line at
 * its end. accessLineFiles checks the month key and the cumulative path, then hands over to
 * readLineFiles or writeLineFiles. Both work in separate steps that gather failures in step.ok, so
 * trouble with one file need not stop work on the others. Records pass through the shared
 * lineBuffer and nominalAmountsBuffer, which must be filled before a write.
 */
#include "store/LineFiles.h"

#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/LogRotation.h"
#include "store/MachineTables.h"
#include "store/MonthHistory.h"

#include "store/FileSteps.h"
#include "store/MonthHistoryReader.h"
#include "store/RecordFile.h"

#include <QFileInfo>
#include <limits>
#include <optional>

namespace qv {

QString cumulativeLineFilePath(int number) {
    if (number <= 0) return QStringLiteral("C:\\LINE5\\QVLINE.dat");
    return QStringLiteral("C:\\LINE5\\QVLINE%1.dat").arg(number);
}

// Lower case and backslashes are applied first and the drive is optional, so
// "C:/LINE5/QVLINE7.DAT" becomes "\line5\qvline7.dat" and gives 7.
std::optional<int> cumulativeLineFileNumber(QByteArrayView path) {
    QByteArray p = path.toByteArray().toLower();
    p.replace('/', '\\');
    if (p.startsWith("c:")) p.remove(0, 2);
    const QByteArrayView stem = "\\line5\\qvline";
    if (!p.startsWith(stem) || !p.endsWith(".dat")) return std::nullopt;
    // The 4 is the length of ".dat". Stem and ending cannot overlap, so the length is never
    // negative.
    const QByteArray digits = p.mid(stem.size(), p.size() - stem.size() - 4);
    if (digits.isEmpty()) return 0;
    // A leading zero is refused, so "07" and "0" give no number and each file has a single
    // accepted digit form.
    if (digits.size() > 2 || digits.startsWith('0')) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    const int n = digits.toInt();
    if (n < 1 || n > 12) return std::nullopt;
    return n;
}

// An unknown cumulative path does not stop the monthly and side files from being read or written,
// but the result is then false and lineCountOut stays 0.
bool MonthHistory::accessLineFiles(int16_t mode, int32_t& recNo, QByteArrayView monthKey, int32_t& lineCountOut) {
    lineCountOut = 0;
    if (!isMonthKey(monthKey)) {
        qCWarning(lcStore) << "line files: bad month key" << monthKey.toByteArray();
        return false;
    }
    // The path is a shared field: only one of the line files may be opened through it.
    const bool cumulativeKnown = cumulativeLineFileNumber(tables_.cumulativeLinePath).has_value();
    if (!cumulativeKnown)
        qCWarning(lcStore) << "line files: not a cumulative line file:" << tables_.cumulativeLinePath;
    const bool ok = mode == kWrite ? writeLineFiles(recNo, monthKey, cumulativeKnown, lineCountOut)
                                   : readLineFiles(mode, recNo, monthKey, cumulativeKnown, lineCountOut);
    return ok && cumulativeKnown;
}

// Each reader is opened in its own step. One that fails to open leaves its optional empty, which
// the code below tests before use.
bool MonthHistory::readLineFiles(int16_t mode, int32_t& recNo, QByteArrayView key, bool cumulativeKnown,
                                 int32_t& lineCountOut) {
    FileSteps step("line files", key);
    const QString &monthlyPath = monthPath(kMonthlyLine, key), &sidePath = monthPath(kLineSide, key);
    const QString cumulativePath = QString::fromLatin1(tables_.cumulativeLinePath);
    std::optional<MonthHistoryReader> monthly, cumulative, side;
    step([&] { monthly.emplace(readerOf(monthlyPath, LineRecord::kLength)); });
    if (cumulativeKnown) step([&] {
            cumulative.emplace(readerOf(cumulativePath, LineRecord::kLength));
            lineCountOut = int32_t(std::min<int64_t>(cumulative->count(), std::numeric_limits<int32_t>::max()));
        });
    step([&] { side.emplace(readerOf(sidePath, NominalAmountsRecord::kLength)); });

    bool holdsRecords = false;
    switch (mode) {
    case kCount:
        if (monthly) step([&] {
                const int64_t n = monthly->count();
                recNo = int32_t(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
                // Judged by bytes, not by the count, so a file holding only a fragment of a record
                // is not taken for empty.
                holdsRecords = monthly->byteSize() > 0;
            });
        break;
    case kRead: {
        if (recNo <= 0 || !monthly) {
            step.ok = false;
            break;
        }
        bool inRange = false;
        step([&] {
            try {
                const qsizetype got = monthly->read(recNo, scratch_, ' ');
                holdsRecords = got > 0;
                // A full record is always accepted; a shorter one at the end of the file only when
                // the reader's count includes it. The missing tail then reads as blanks.
                inRange = got == LineRecord::kLength || (got > 0 && recNo <= monthly->count());
                if (inRange) lineBuffer.assign(scratch_);
            } catch (const FileError&) {
                // After a failed read the buffer holds a blank record, not the previous line, and
                // the error still reaches the step.
                lineBuffer = LineRecord();
                throw;
            }
        });
        if (!inRange) break;  // beyond the end the buffers stay as they are
        // A side record missing from its file reads as zeros.
        nominalAmountsBuffer = NominalAmountsRecord();
        // The amounts are cleared beforehand, so a side file that cannot be opened or read does
        // not leave those of another record. scratch_ can be used again because lineBuffer has
        // already taken its fields.
        if (side) step([&] {
                side->read(recNo, scratch_, '\0');
                nominalAmountsBuffer = NominalAmountsRecord::decode(scratch_);
            });
        break;
    }
    default:
        break;
    }
    // A month without line records keeps no line file.
    bool empty = false;
    // The size is asked while the reader is still open; all three readers are closed before the
    // file is removed.
    if (monthly && !holdsRecords) step([&] { empty = monthly->byteSize() == 0; });
    monthly.reset();
    cumulative.reset();
    side.reset();
    if (empty) step([&] {
            removeFile(placeOf(monthlyPath));
            forget(monthlyPath);
        });
    return step.ok;
}

// Writes side record and monthly line at recNo and appends the same line to the cumulative file. A
// recNo of 0 or less writes nothing and gives false, though the files are still opened and
// lineCountOut is set.
bool MonthHistory::writeLineFiles(int32_t& recNo, QByteArrayView key, bool cumulativeKnown, int32_t& lineCountOut) {
    FileSteps step("line files", key);
    const QString &monthlyPath = monthPath(kMonthlyLine, key), &sidePath = monthPath(kLineSide, key);
    const QString cumulativePath = QString::fromLatin1(tables_.cumulativeLinePath);
    std::optional<RecordFile> monthly, cumulative, side;
    QString monthlyPlace, cumulativePlace;
    bool monthlyNew = false, cumulativeNew = false, sideNew = false;
    step([&] {
        monthlyPlace = placeOf(monthlyPath);
        monthly.emplace(monthlyPlace, LineRecord::kLength);
        // Noted before the write, since the size is no longer 0 when closeWritten needs to know
        // whether the file was new.
        monthlyNew = monthly->byteSize() == 0;
    });
    if (cumulativeKnown) step([&] {
            cumulativePlace = placeOf(cumulativePath);
            cumulative.emplace(cumulativePlace, LineRecord::kLength);
            cumulativeNew = cumulative->byteSize() == 0;
            lineCountOut = int32_t(std::min<int64_t>(cumulative->count(), std::numeric_limits<int32_t>::max()));
        });
    step([&] {
        side.emplace(placeOf(sidePath), NominalAmountsRecord::kLength);
        sideNew = side->byteSize() == 0;
    });

    bool wroteMonthly = false;
    if (recNo > 0) {
        // Six characters of price and nine blanks fill the 15-character field. This must come
        // before encode, whose bytes go to both line files.
        lineBuffer.priceCopy = fitField(lineBuffer.price, 6) + QByteArray(9, ' ');
        const QByteArray bytes = lineBuffer.encode();
        // The amounts go first: if the program stops between the two writes, there are amounts
        // without a line and not a line without its amounts.
        step([&] {
            if (!side) throw FileError(QStringLiteral("%1 is not open").arg(sidePath));
            side->write(recNo, nominalAmountsBuffer.encode(), '\0');
            closeWritten(*side, sideNew);
        });
        step([&] {
            if (!monthly) throw FileError(QStringLiteral("%1 is not open").arg(monthlyPath));
            putLine(*monthly, recNo, bytes);
            closeWritten(*monthly, monthlyNew);
            wroteMonthly = true;
        });
        // A count equal to the limit still takes one more record; the next write finds limit + 1
        // and rotates. The + 1 passed below matches this test, because rotateBeforeAppend already
        // acts at its maximum.
        if (cumulative && cumulative->count() > kCumulativeLimit) {
            step([&] {
                // The file has to be closed before it is renamed, and the empty optional makes the
                // next step open it again.
                cumulative->close();
                cumulative.reset();
                rotateBeforeAppend(cumulativePlace, LineRecord::kLength, kCumulativeLimit + 1);
                forget(cumulativePath);
            });
            // Whether or not the full file could be set aside, the record goes on.
            step([&] {
                // After a rotation this opens a fresh file and cumulativeNew becomes true; after a
                // failed rename it opens the full one and the record goes past the limit.
                if (!cumulative) {
                    cumulative.emplace(placeOf(cumulativePath), LineRecord::kLength);
                    cumulativeNew = cumulative->byteSize() == 0;
                }
            });
        }
        if (cumulative) step([&] {
                cumulative->write(cumulative->count() + 1, bytes);
                closeWritten(*cumulative, cumulativeNew);
            });
    } else {
        step.ok = false;
    }

    // One step per file, so an error in closing one does not keep the next from being closed.
    for (auto* f : {&monthly, &cumulative, &side}) step([&] {
            if (*f) (*f)->close();
        });
    // A month without line records keeps no line file.
    if (monthly && !wroteMonthly) step([&] {
            monthly.reset();
            if (QFileInfo(monthlyPlace).size() == 0) {
                removeFile(monthlyPlace);
                forget(monthlyPath);
            }
        });
    return step.ok;
}

}  // namespace qv
