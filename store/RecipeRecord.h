#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>

namespace qv {

// One slot of a recipe store: 872 bytes of blank-padded 8-bit text. The
// recipe-entry program reads and writes the same layout, so every field keeps
// its offset and width, and encode() of a decoded record gives back its bytes.
// Lines are indexed 0..14 in the arrays and 1..15 in the value helpers.
struct RecipeRecord {
    static constexpr int kLength = 872;
    static constexpr int kLines = 15;
    static constexpr int kEndOffset = 870;

    // Offset and width of each field, in the order they are laid out.
    QByteArray code;                                   // 0, 30: blank = free slot
    QByteArray material;                               // 30, 30
    std::array<QByteArray, kLines> ingredientCodes;    // 60, 15 x 20
    std::array<QByteArray, kLines> nominalAmounts;     // 360, 15 x 10: a line counts when above 0
    std::array<QByteArray, kLines> realAmounts;        // 510, 15 x 10: blank or 0 = not dispensed
    QByteArray historySerial;                          // 660, 10: month key + history record number
    QByteArray reserved670;                            // 670, 10
    QByteArray reserved680;                            // 680, 30: blanked by clear()
    QByteArray reserved710;                            // 710, 20: blanked by clear()
    QByteArray sourcePath;                             // 730, 40: store file the record came from
    QByteArray volume;                                 // 770, 10
    QByteArray liquorRatio;                            // 780, 10
    QByteArray fabricWeight;                           // 790, 10: base of the dye lines (g)
    QByteArray totalBath;                              // 800, 10: base of the auxiliary lines (ml)
    QByteArray sourceRecord;                           // 810, 10: record number in sourcePath
    QByteArray technician;                             // 820, 20
    QByteArray water;                                  // 840, 7: "-99999" = no water
    QByteArray historyTag;                             // 847, 1
    QByteArray preferredPairs;                         // 848, 15: one digit per line, blank = none
    QByteArray reserved863;                            // 863, 1
    QByteArray reserved864;                            // 864, 6
    QByteArray endOfRecord;                            // 870, 2: CR LF

    // Every field blank, CR LF at the end: the content of an empty slot.
    RecipeRecord();

    // Bytes of a record; shorter input is padded with blanks, longer is cut.
    static RecipeRecord decode(QByteArrayView bytes);
    // Exactly kLength bytes, each field fitted to its width.
    QByteArray encode() const;

    // Frees the slot: code, material, the fields at 680 and 710, sourceRecord
    // and the three line tables blanked, CR LF set; the rest is kept.
    void clear();
    void setEndOfRecord() { endOfRecord = "\r\n"; }

    QByteArray trimmedCode() const;
    bool isFree() const { return trimmedCode().isEmpty(); }
    // The numbers held by the line fields of line 1..15.
    float nominalValue(int line) const;
    float realValue(int line) const;
    // Preferred concentration pair of line 1..15 (0 = none).
    int16_t preferredPair(int line) const;

    bool operator==(const RecipeRecord&) const = default;
};

// A text without its leading and trailing blanks (only blanks: the files
// hold no other padding).
QByteArray trimBlanks(QByteArrayView text);

}  // namespace qv
