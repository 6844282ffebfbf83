#pragma once

#include <cstdint>

namespace qv {

class Printer;
class SettingsDatabase;
class TextCodec;
struct LineRecord;
struct NominalAmountsRecord;

// The full page of one dispensed recipe, laid out by the print layout
// settings: header fields, ingredient lines, the date and the feed lines.
// Prints on an open printer and ends its document; `text` is the records'
// code page.
void PRINT5bb(Printer& printer, SettingsDatabase& settings, const LineRecord& line,
              const NominalAmountsRecord& nominal, int16_t realRecipeFlag, int16_t labelPrintFlag,
              const TextCodec& text);

}  // namespace qv
