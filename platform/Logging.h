#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcMachine)
Q_DECLARE_LOGGING_CATEGORY(lcStation)

namespace qv {

// Sends Qt's log output to stderr and appends it to `file` as well.
void installLogFile(const QString& file);

}  // namespace qv
