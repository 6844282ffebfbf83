#pragma once

#include <QString>
#include <stdexcept>

namespace qv {

// A file could not be opened, read, written or named. Accessors that do not
// trap file errors let it travel to the handler or tick that called them.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

}  // namespace qv
