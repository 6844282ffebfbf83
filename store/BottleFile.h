#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace qv {

class DataRoot;

// One 80-byte record of the bottle file TXD20.DAT (record = bottle number),
// written by another program; kept as raw bytes.
class BottleRecord {
public:
    static constexpr int kLength = 80;
    static constexpr int kPreparedAtOffset = 20;
    static constexpr int kPreparedAtWidth = 20;

    BottleRecord() : bytes(kLength, ' ') {}
    explicit BottleRecord(QByteArrayView raw);

    QByteArray bytes;

    // Preparation time "yyyy/mm/dd hh:mm" in a 20-character field.
    QByteArray preparedAt() const;
    void setPreparedAt(QByteArrayView text);
};

class BottleFile {
public:
    static constexpr int kBottles = 180;

    explicit BottleFile(const DataRoot& root);

    BottleRecord bottleBuffer;

    // Mode 1 reads record recNo into bottleBuffer. A file shorter than 180
    // records is first extended with blank records (records present are kept).
    // A record number of 0 or below or past the end gives a blank record.
    // File errors throw. The third argument is not used.
    void accessBottleFile(int16_t mode, int16_t recNo, int16_t unused = 0);
    // Every record from one opening, after the extension mode 1 makes, each
    // as mode 1 reads it: for a reader that looks at several bottles in one
    // go. File errors throw.
    std::vector<BottleRecord> readRecords();

    static QString systemPath() { return QStringLiteral("c:\\kvrsexe\\data\\TXD20.DAT"); }

private:
    const DataRoot& root_;
};

}  // namespace qv
