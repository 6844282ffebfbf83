#pragma once

#include <cstdint>

namespace qv {

class Printer;
class SettingsDatabase;
struct LineRecord;
struct NominalAmountsRecord;

// The full page of one dispensed recipe, laid out by the print layout
// settings: header fields, ingredient lines, the date and the feed lines.
// Prints on an open printer and ends its document.
void PRINT5bb(Printer& printer, SettingsDatabase& settings, const LineRecord& line,
              const NominalAmountsRecord& nominal, int16_t realRecipeFlag, int16_t labelPrintFlag);

}  // namespace qv
