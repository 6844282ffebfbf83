#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

// Why the GUI could not start here, or "" when it can: the platform plugin
// Qt would take (QT_QPA_PLATFORM or -platform, else the desktop's) needs a
// display that the environment does not name. Qt itself ends such a start
// with an abort, so the program asks first. `env` reads an environment
// variable ("" when unset).
QString missingDisplay(const QStringList& arguments, const std::function<QString(const char*)>& env);
QString missingDisplay(const QStringList& arguments);

}  // namespace qv
