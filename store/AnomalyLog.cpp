/*
 * Keeps out-of-tolerance doses as fixed-length records in one file per year. accessAnomalyLog
 * picks the file from the clock and, by mode, counts, reads, appends or deletes, passing records
 * through anomalyBuffer. The two conversion methods define the byte layout for both directions, so
 * they must change together.
 */
#include "store/AnomalyLog.h"

#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "store/FileNameFields.h"
#include "store/LogRotation.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"
#include "store/Stamps.h"

#include <limits>

namespace qv {

QByteArray AnomalyRecord::toBytes() const {
    // The fields lie back to back without padding, the last ending at 55 + 4 = 59, the record
    // length. Moving one offset makes logs already written unreadable.
    QByteArray r(kLength, ' ');
    bytes::putText(r, 0, 12, ingredientCode);
    bytes::putInt16(r, 12, bottle);
    bytes::putText(r, 14, 1, kind);
    bytes::putText(r, 15, 1, balance);
    bytes::putText(r, 16, 1, valve);
    bytes::putFloat(r, 17, target);
    bytes::putInt16(r, 21, shots);
    bytes::putFloat(r, 23, deviationGrams);
    bytes::putFloat(r, 27, deviationPercent);
    bytes::putText(r, 31, 12, stamp);
    bytes::putFloat(r, 43, spareFloat);
    bytes::putFloat(r, 47, startReading);
    bytes::putFloat(r, 51, balanceReading);
    bytes::putText(r, 55, 4, spareText);
    return r;
}

AnomalyRecord AnomalyRecord::fromBytes(QByteArrayView r) {
    AnomalyRecord a;
    a.ingredientCode = bytes::textAt(r, 0, 12);
    a.bottle = bytes::int16At(r, 12);
    a.kind = bytes::textAt(r, 14, 1);
    a.balance = bytes::textAt(r, 15, 1);
    a.valve = bytes::textAt(r, 16, 1);
    a.target = bytes::floatAt(r, 17);
    a.shots = bytes::int16At(r, 21);
    a.deviationGrams = bytes::floatAt(r, 23);
    a.deviationPercent = bytes::floatAt(r, 27);
    a.stamp = bytes::textAt(r, 31, 12);
    a.spareFloat = bytes::floatAt(r, 43);
    a.startReading = bytes::floatAt(r, 47);
    a.balanceReading = bytes::floatAt(r, 51);
    a.spareText = bytes::textAt(r, 55, 4);
    return a;
}

AnomalyLog::AnomalyLog(const DataRoot& root, const Clock& clock) : root_(root), clock_(clock) {}

QString AnomalyLog::systemPath(int year) {
    return QStringLiteral("c:\\kvrsexe\\dat\\D") + QString::fromLatin1(yearField(year)) + QStringLiteral(".dat");
}

void AnomalyLog::accessAnomalyLog(int16_t mode, int32_t& recNo) {
    // One clock reading gives both the file's year and the stamp, so an append at the turn of the
    // year cannot mix the two.
    const DateParts now = clock_.parts();
    const QString path = root_.map(systemPath(now.year));
    // Blanked before the file is opened, so a read that throws leaves no earlier record behind.
    if (mode == 1) anomalyBuffer = AnomalyRecord();
    // Rotated once it holds more than the limit: the append that takes it to
    // 30,001 records still goes into it.
    if (mode == 2) rotateBeforeAppendOrKeep(path, AnomalyRecord::kLength, kMaxRecords + 1);
    {
        RecordFile f(path, AnomalyRecord::kLength);
        const int64_t count = f.count();
        switch (mode) {
        case 0:
            recNo = int32_t(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
            break;
        case 1:
            if (recNo > 0 && recNo <= count) anomalyBuffer = AnomalyRecord::fromBytes(f.read(recNo));
            break;
        case 2:
            anomalyBuffer.stamp = dayTimeStamp(now);
            // The count was taken after any rotation, so the first append to a new log becomes
            // record 1.
            f.write(count + 1, anomalyBuffer.toBytes());
            break;
        default:
            break;
        }
        f.close();
    }
    // Removed only after the block above has closed the file.
    if (mode == 3) removeFile(path);
}

}  // namespace qv
