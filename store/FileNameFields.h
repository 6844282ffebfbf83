#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace qv {

// Numbers that become part of a file name ("D2026.dat", "no07.DAT",
// "txccm2.qv"). Each is checked before use, so a bad value can never name a
// different file; a value outside its range throws FileError.

// `value` with leading zeros in exactly `width` digits, lo <= value <= hi.
QByteArray digitsField(int value, int width, int lo, int hi, QByteArrayView what);

// The number written without leading zeros or blanks, lo <= value <= hi.
QByteArray plainNumberField(int value, int lo, int hi, QByteArrayView what);

// A year of four digits (0..9999).
inline QByteArray yearField(int year) { return digitsField(year, 4, 0, 9999, "year"); }

}  // namespace qv
