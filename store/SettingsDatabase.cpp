/*
 * Gives numbered access to the settings files, mapping a file number to a path under the data
 * root. Each access opens the file, fills it with blank records if it counts as empty, does its
 * work and closes it again. The single-record helpers all go through accessSettingsFile; those
 * that read or write a record pass it through the shared settingsBuffer, so the next such call
 * replaces its content. readFile and readRecords bypass that buffer and leave it untouched.
 */
#include "store/SettingsDatabase.h"

#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Values.h"
#include "store/RecordFile.h"

#include <algorithm>
#include <limits>

namespace qv {

SettingsDatabase::SettingsDatabase(const DataRoot& root) : root_(root) {}

int SettingsDatabase::defaultRecordCount(int fileNo) {
    switch (fileNo) {
    case 11: case 22: case 24: case 33: case 55: case 77: case 99: return 160;
    case 15: return 10;
    case 23: case 56: return 200;
    case 44: return 100;
    case 66: return 2200;
    case 70: return 924;
    case 86: return 800;
    case 87: return 180;
    case 88: return 128;
    case 93: return 22;
    case 95: return 1;
    // With 0 the fill writes nothing, so such a file stays empty until a record is written.
    default: return 0;
    }
}

QByteArray SettingsDatabase::systemPath(int fileNo) {
    // The number is padded to two digits, so file 5 becomes QV05.DAT; root_.map turns this into
    // the path really opened.
    return "C:\\KVRSEXE\\QVDAT\\QV" + formatPicture(double(fileNo), "00") + ".DAT";
}

void SettingsDatabase::accessSettingsFile(int16_t mode, int16_t& recNo, int16_t fileNo) {
    if (fileNo < 0 || fileNo > 99) throw FileError(QStringLiteral("settings file %1 does not exist").arg(fileNo));
    const QString path = root_.map(QString::fromLatin1(systemPath(fileNo)));
    // Done before the open, so that a throw from there cannot leave an earlier record in the
    // buffer to be taken for this one.
    if (mode == 1) settingsBuffer = QByteArray(kRecordLength, ' ');  // a failed or refused read leaves blanks
    {
        RecordFile f(path, kRecordLength);
        int64_t count = f.count();
        // The count is rounded, so a file of up to 10 bytes (half a record) also counts as empty
        // and is overwritten from its start.
        if (count == 0) {
            count = defaultRecordCount(fileNo);
            f.fill(count);
        }
        switch (mode) {
        case 0:
            // recNo has 16 bits, so a larger count is reported as 32767.
            recNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
            break;
        case 1:
            if (recNo > 0) settingsBuffer = f.read(recNo);
            break;
        case 2:
            // The buffer is public and may have been given another length, so it is fitted again
            // here.
            if (recNo > 0) f.write(recNo, fitField(settingsBuffer, kRecordLength));
            break;
        default:
            break;
        }
        // Closed explicitly because a failed flush throws from here, while the destructor would
        // hide it.
        f.close();
    }
    // Runs after the block has closed the file. The open above creates a missing file, so there is
    // one to delete even then.
    if (mode == 3) removeFile(path);
}

QByteArray SettingsDatabase::readFile(int16_t fileNo) {
    if (fileNo < 0 || fileNo > 99) throw FileError(QStringLiteral("settings file %1 does not exist").arg(fileNo));
    RecordFile f(root_.map(QString::fromLatin1(systemPath(fileNo))), kRecordLength);
    if (f.count() == 0) f.fill(defaultRecordCount(fileNo));
    QByteArray all = f.readAll();
    f.close();
    return all;
}

std::vector<QByteArray> SettingsDatabase::readRecords(int16_t fileNo) {
    const QByteArray all = readFile(fileNo);
    // Every record the file holds a byte of, as a single read finds them.
    const int64_t held = (int64_t(all.size()) + kRecordLength - 1) / kRecordLength;
    // Rounds up, unlike recordCount: 50 bytes give (50 + 19) / 20 = 3 records here but a count of
    // 2 there. Element 0 holds record 1.
    std::vector<QByteArray> records(size_t(std::min<int64_t>(held, std::numeric_limits<int16_t>::max())));
    for (size_t i = 0; i < records.size(); ++i) {
        // A short last record is padded with blanks, as a single read pads it.
        QByteArray r = all.mid(qsizetype(i) * kRecordLength, kRecordLength);
        if (r.size() < kRecordLength) r.append(kRecordLength - r.size(), ' ');
        records[i] = r;
    }
    return records;
}

double SettingsDatabase::readValue(int16_t fileNo, int16_t recNo, int k) {
    accessSettingsFile(1, recNo, fileNo);
    return leadingValue(settingsBuffer, k);
}

QByteArray SettingsDatabase::readText(int16_t fileNo, int16_t recNo) {
    accessSettingsFile(1, recNo, fileNo);
    return settingsBuffer;
}

void SettingsDatabase::writeText(int16_t fileNo, int16_t recNo, QByteArrayView text) {
    settingsBuffer = fitField(text, kRecordLength);
    // A record number of 0 or below writes nothing to the file, though the buffer has already
    // changed.
    accessSettingsFile(2, recNo, fileNo);
}

int16_t SettingsDatabase::recordCount(int16_t fileNo) {
    int16_t n = 0;
    accessSettingsFile(0, n, fileNo);
    return n;
}

}  // namespace qv
