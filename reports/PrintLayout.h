#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class Printer;
class SettingsDatabase;
class TextCodec;
struct LineRecord;

// Settings file 80 as the printouts read it at every call: the number of a
// record in its full width (7 characters, so 12000 stays 12000); a value
// that is not finite reads as 0. Throws FileError.
double printLayoutValue(SettingsDatabase& settings, int16_t rec);
// The same as a whole number (halves to even), within the 32-bit range.
int32_t printLayoutWhole(SettingsDatabase& settings, int16_t rec);

// Positions are 16-bit twips: a text outside 0..32767 is not printed.
void printWithin(Printer& printer, double x, double y, const QString& text);

// The record's date and time as labels show it: "2024/03/07  14:05".
QString lineDateText(const TextCodec& text, const LineRecord& line);
// The unit of line i (0..14): "%" or "g/l".
QString lineUnitText(const LineRecord& line, int i);
// A value formatted with a picture pattern ("###0.0#"), as a text to show.
QString pictureText(double value, const char* pattern);
// A text field of a record in the records' code page, without leading and
// trailing blanks.
QString lineFieldText(const TextCodec& text, const QByteArray& field);

}  // namespace qv
