#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace qv {

class DataRoot;

// One label layout, 120 bytes: 60 16-bit values (twips from the label corner,
// 0 = not printed), element 1 first. Moved as raw bytes.
class LabelLayoutRecord {
public:
    static constexpr int kLength = 120;
    static constexpr int kElements = 60;

    LabelLayoutRecord() : bytes(kLength, '\0') {}
    explicit LabelLayoutRecord(QByteArrayView raw);

    QByteArray bytes;

    // Element k = 1..60 (throws std::out_of_range otherwise).
    int16_t element(int k) const;
    void setElement(int k, int16_t value);
};

// The label layout file c:\kvrsexe\data\pp88.dat, one record per layout 1..8.
class LabelLayoutFile {
public:
    static constexpr int kMinimumRecords = 6;
    static constexpr int kPaddedRecords = 12;

    explicit LabelLayoutFile(const DataRoot& root);

    LabelLayoutRecord labelLayout;

    // Nothing happens unless recNo > 0. `fileName` must be the system's own
    // "pp88.dat" (any case); another name throws FileError. A file with fewer
    // than 6 records is first filled up to 12 records from labelLayout
    // (records present are kept). Mode 0 sets recNo := the count found before
    // that filling; mode 1 reads record recNo into labelLayout (past the end:
    // all zeros); mode 2 writes it. File errors throw.
    void accessLabelLayoutFile(int16_t mode, int16_t& recNo, const QByteArray& fileName);

    static constexpr const char* kFileName = "pp88.dat";

private:
    const DataRoot& root_;
};

}  // namespace qv
