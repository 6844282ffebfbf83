/*
 * Checks each platform plugin that may be used against the display variables of the environment,
 * and words a refusal when none of them fits. The environment comes in as a function, and the
 * shorter overload passes the real one.
 */
#include "platform/DisplayCheck.h"

#include <QtGlobal>

namespace qv {

QString missingDisplay(const QStringList& arguments, const std::function<QString(const char*)>& env) {
    QString platform = env("QT_QPA_PLATFORM");
    // The last option on the line wins over earlier ones and over QT_QPA_PLATFORM; a trailing one
    // without a value is ignored.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            platform = arguments[i + 1];
    // "xcb:wayland" style lists: the first that works is taken.
    const QStringList wanted = platform.isEmpty() ? QStringList{QStringLiteral("wayland"), QStringLiteral("xcb")}
                                                  : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool x = !env("DISPLAY").isEmpty(), wayland = !env("WAYLAND_DISPLAY").isEmpty();
    for (const QString& p : wanted) {
        // With "wayland;xcb" and only DISPLAY set, wayland is skipped and xcb gives the empty
        // answer.
        const QString name = p.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("xcb") && !x) continue;
        if (name.startsWith(QLatin1String("wayland")) && !wayland) continue;
        return QString();
    }
    return platform.isEmpty()
               ? QStringLiteral("no display: DISPLAY and WAYLAND_DISPLAY are not set (QT_QPA_PLATFORM=offscreen runs without one)")
               : QStringLiteral("no display for the platform \"%1\" (QT_QPA_PLATFORM=offscreen runs without one)").arg(platform);
}

QString missingDisplay(const QStringList& arguments) {
    return missingDisplay(arguments, [](const char* name) { return qEnvironmentVariable(name); });
}

}  // namespace qv
