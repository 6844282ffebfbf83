#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>

namespace qv {

// One dispensing result, 640 bytes: blank-padded 8-bit text with one block of
// little-endian 16-bit bottle numbers, ending in CR LF. The month history, the
// monthly line files and the cumulative line file hold it, and the label
// program reads it, so the layout is fixed byte for byte. Lines are indexed
// 0..14.
struct LineRecord {
    static constexpr int kLength = 640;
    static constexpr int kLines = 15;

    QByteArray code;                                 // 0, 30
    QByteArray material;                             // 30, 30
    std::array<QByteArray, kLines> ingredientCodes;  // 60, 15 x 20
    std::array<QByteArray, kLines> amounts;          // 360, 15 x 10: "0000.00000", % or g/l
    QByteArray units;                                // 510, 15: one "%" or "g" (g/l) per line
    std::array<int16_t, kLines> bottles{};           // 525, 15 x 2
    QByteArray kinds;                                // 555, 15: one "D" or "A" per line
    QByteArray liquorRatio;                          // 570, 3: "000"
    QByteArray fabricWeight;                         // 573, 5: "00.00"
    QByteArray totalBath;                            // 578, 7: "0000.00"
    QByteArray technician;                           // 585, 20
    QByteArray year;                                 // 605, 4: stamped by the month-history append
    QByteArray month;                                // 609, 2
    QByteArray day;                                  // 611, 2
    QByteArray hour;                                 // 613, 2
    QByteArray minute;                               // 615, 2
    QByteArray priceCopy;                            // 617, 15: line files only: the price + 9 blanks
    QByteArray price;                                // 632, 6
    QByteArray endOfRecord;                          // 638, 2: CR LF

    // Text blank, bottles 0, CR LF at the end.
    LineRecord();

    // Bytes of a record; shorter input is padded with blanks, longer is cut.
    static LineRecord decode(QByteArrayView bytes);
    // The same into this record, reusing its storage (a month is read record
    // by record into one buffer).
    void assign(QByteArrayView bytes);
    // Exactly kLength bytes, each text field fitted to its width.
    QByteArray encode() const;

    void setEndOfRecord() { endOfRecord = "\r\n"; }

    bool operator==(const LineRecord&) const = default;

private:
    struct Unfilled {};
    explicit LineRecord(Unfilled) {}  // decode fills every field itself
};

}  // namespace qv
