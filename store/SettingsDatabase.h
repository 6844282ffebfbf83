#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace qv {

class DataRoot;

// The settings files QVnn.DAT: 20-character text records, one shared buffer.
class SettingsDatabase {
public:
    static constexpr int kRecordLength = 20;

    explicit SettingsDatabase(const DataRoot& root);

    // The one shared record: a reader calls read and parses it at once, a
    // writer fills it and calls write, with no yield in between.
    QByteArray settingsBuffer = QByteArray(kRecordLength, ' ');

    // Mode 0: recNo := record count (after any creation); 1: read recNo into
    // the buffer; 2: write the buffer as recNo; 3: delete the file; any other
    // mode only opens (filling an empty file) and closes. A read of record 0
    // or below, or one that fails, leaves a blank buffer. A file number
    // outside 0..99 is refused with a FileError.
    void accessSettingsFile(int16_t mode, int16_t& recNo, int16_t fileNo);

    // Blank records a new or empty settings file is filled with.
    static int defaultRecordCount(int fileNo);
    // "C:\KVRSEXE\QVDAT\QVnn.DAT".
    static QByteArray systemPath(int fileNo);

    // Conveniences over the buffer: read a record and take the number in its
    // first k characters; write a text left-aligned into a record.
    double readValue(int16_t fileNo, int16_t recNo, int k);
    QByteArray readText(int16_t fileNo, int16_t recNo);
    void writeText(int16_t fileNo, int16_t recNo, QByteArrayView text);
    int16_t recordCount(int16_t fileNo);

    // Every record of a file from one opening, each as a mode 1 read gives it
    // (an empty file is first filled as any access fills it): for a reader
    // that looks at many records of one file in one go. Throws FileError.
    std::vector<QByteArray> readRecords(int16_t fileNo);
    // The bytes of those records as one block, for a reader that looks at
    // only some of them. Throws FileError.
    QByteArray readFile(int16_t fileNo);

private:
    const DataRoot& root_;
};

}  // namespace qv
