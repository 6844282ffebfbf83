#pragma once

#include <QList>
#include <QString>

namespace qv {

class Config;
class DataRoot;

// Message texts ship as UTF-8 sources per language in `sourceDir`:
// "lang<n>.txt" (n = 1..12) and any number of "lang<n>-<part>.txt", whose
// texts are merged (a number given in two of them is an error). Each line is the message number, a TAB and the
// text; empty lines and lines starting with '#' are skipped.
//
// For every source whose message file txccm<n>.qv is missing (or empty) under
// the data root, the file is built: max(1200, highest number) records of 82
// bytes, each text encoded in the language's code page from the configuration
// (Windows-1252 unless messages/codepage<n> says otherwise), stored language 0.
// The file appears complete or not at all. Existing message files are never
// touched, so texts edited at a site survive.
//
// Throws FileError for an unreadable source, a malformed or repeated line, a
// number outside 1..32767, a text longer than the 70 columns a screen shows or
// with characters the code page cannot hold; nothing of that language is
// written then. Returns the languages whose files were built.
QList<int> installMessageFiles(const DataRoot& root, const Config& config, const QString& sourceDir);

}  // namespace qv
