#pragma once

#include "store/HistorySideRecords.h"
#include "store/LineRecord.h"
#include "store/MonthHistoryReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace qv {

class Clock;
struct DateParts;
class DataRoot;
class FileSteps;
class MonthHistoryPass;
class RecordFile;
struct MachineTables;

// The dispensing history: per month (key yymm) the month history file with
// its two side files, the monthly line file with its side file, and the
// cumulative line file the label program reads. The two accessors share the
// three record buffers: the archiving step builds a result in them, appends
// it to the month history (which stamps it) and then writes the line files.
// Every call opens, acts and closes; what it writes is on disk when it
// returns. Nothing here yields.
class MonthHistory {
public:
    static constexpr int32_t kErrorValue = -999;
    // A cumulative line file holding more than this is set aside before the next append.
    static constexpr int64_t kCumulativeLimit = 10000;

    enum Mode : int16_t { kCount = 0, kRead = 1, kWrite = 2, kDelete = 5 };

    MonthHistory(const DataRoot& root, const Clock& clock, const MachineTables& tables);

    LineRecord lineBuffer;
    NominalAmountsRecord nominalAmountsBuffer;
    WeighResultsRecord weighResultsBuffer;

    // Month history A<yymm>.dat with b<yymm>.dat and c<yymm>.dat (all created
    // when missing). Mode 0: recNo := record count. Mode 1: reads record recNo
    // of the three files into the buffers when 1 <= recNo <= count (above the
    // count the buffers stay as they are). Mode 2: recNo 0 appends at count + 1
    // and returns the number; the date and time and CR LF are set in
    // lineBuffer; the side records are written first, the history record last,
    // so a record counts only once all three are on disk; when the history
    // file cannot be opened or counted nothing is written. Mode 5: deletes the
    // history and the c file (the b file stays).
    // Any failure (a bad month key included) sets recNo to -999; the other
    // steps still run. A buffer whose read failed is left blank.
    void accessMonthHistory(int16_t mode, int32_t& recNo, QByteArrayView monthKey);

    // A walk over a month with the files opened once (MonthHistoryPass).
    MonthHistoryPass openPass(QByteArrayView monthKey);

    // Monthly line file QV<yymm>.dat with its side file BB<yymm>.dat, and the
    // cumulative line file at tables.cumulativeLinePath. lineCountOut := the
    // cumulative file's count as found on opening (0 when it cannot be
    // opened). Mode 0: recNo := count of the monthly file. Mode 1, recNo > 0:
    // reads that record of the monthly and side file into lineBuffer and
    // nominalAmountsBuffer (beyond the end the buffers stay as they are).
    // Mode 2, recNo > 0: priceCopy := price + 9 blanks; writes the side
    // record, the monthly record at recNo, and appends to the cumulative file;
    // a cumulative file over 10,000 records is first renamed to <name>.old
    // (replacing the older copy) so the record starts a new file. An empty
    // monthly file is removed again after the call.
    // Returns false when any step failed or was refused (bad month key, a
    // cumulative path that is not a line file, no record number for mode 1/2,
    // a failed rotation); the other steps still run, and a record that could
    // not be rotated is still appended.
    bool accessLineFiles(int16_t mode, int32_t& recNo, QByteArrayView monthKey, int32_t& lineCountOut);

    // The stamp an append puts on a history record: the date and time of
    // `at` and the closing CR LF.
    static void stamp(LineRecord& line, const DateParts& at);

    // Four digits: the only keys that may go into a file name.
    static bool isMonthKey(QByteArrayView key);
    // The month key of a date: last two digits of the year and the month "00".
    static QByteArray monthKeyOf(int year, int month);

    // System paths of a month's files (key already checked).
    static QString historyPath(QByteArrayView key);        // c:\QV07EXE\DATM\A<yymm>.dat
    static QString nominalSidePath(QByteArrayView key);    // c:\LINETX2\b<yymm>.dat
    static QString weighSidePath(QByteArrayView key);      // c:\LINETX2\c<yymm>.dat
    static QString monthlyLinePath(QByteArrayView key);    // C:\LINE5\QV<yymm>.dat
    static QString lineSidePath(QByteArrayView key);       // C:\LINE5\BB<yymm>.dat

private:
    friend class MonthHistoryPass;
    bool readMonth(int16_t mode, int32_t& recNo, QByteArrayView key);
    // Opens the three month files for reading; a file that fails is logged and left closed.
    void openMonth(QByteArrayView key, std::optional<MonthHistoryReader>& a, std::optional<MonthHistoryReader>& b,
                   std::optional<MonthHistoryReader>& c, FileSteps& step) const;
    void countMonth(const std::optional<MonthHistoryReader>& a, int32_t& recNo, FileSteps& step) const;
    void readRecord(const std::optional<MonthHistoryReader>& a, const std::optional<MonthHistoryReader>& b,
                    const std::optional<MonthHistoryReader>& c, int32_t recNo, QByteArrayView key, FileSteps& step);
    bool appendToMonth(int32_t& recNo, QByteArrayView key);
    bool readLineFiles(int16_t mode, int32_t& recNo, QByteArrayView key, bool cumulativeKnown, int32_t& lineCountOut);
    bool writeLineFiles(int32_t& recNo, QByteArrayView key, bool cumulativeKnown, int32_t& lineCountOut);
    QString placeOf(const QString& systemPath) const;
    // A read-only opening through the kept match, without listing the folder again.
    MonthHistoryReader readerOf(const QString& systemPath, int length) const;
    void forget(const QString& systemPath) const;
    // The system paths of a month's files, built once per month key.
    enum MonthFile { kHistory, kNominalSide, kWeighSide, kMonthlyLine, kLineSide };
    const QString& monthPath(MonthFile file, QByteArrayView key) const;
    // Writes line record n; records skipped over by a write beyond the end
    // become blank line records.
    static void putLine(RecordFile& f, int64_t n, const QByteArray& bytes);
    // Closes a file an append wrote (its data on disk); one that was empty
    // when opened may have just been created, so its folder entry is synced too.
    static void closeWritten(RecordFile& f, bool wasEmpty);

    const DataRoot& root_;
    const Clock& clock_;
    const MachineTables& tables_;
    // The place of each system path, and its name for the file system.
    struct Place {
        QString path;
        QByteArray native;
    };
    mutable QHash<QString, Place> places_;
    QByteArray scratch_;  // the record bytes of a read
    mutable QByteArray pathsKey_;
    mutable std::array<QString, 5> paths_;
};

// A walk over a month (the browser's scans and statistics): the three files
// opened once, and each call giving the buffers and the number that
// accessMonthHistory would give in that mode, byte for byte. The files stay
// open until the pass ends, so a pass is kept for one slice of work, in which
// nothing else writes the month.
class MonthHistoryPass {
public:
    // Mode 0: recNo := the record count, or -999.
    void count(int32_t& recNo) const;
    // Mode 1: record recNo into the history's buffers; -999 on a failure.
    void read(int32_t& recNo);

private:
    friend class MonthHistory;
    MonthHistoryPass(MonthHistory& history, QByteArrayView key);

    MonthHistory& history_;
    QByteArray key_;
    bool keyOk_ = false, opened_ = false;
    std::optional<MonthHistoryReader> a_, b_, c_;
};

}  // namespace qv
