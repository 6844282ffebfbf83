/*
 * Reads and writes settings through an INI file, or through an in-memory table when the path was
 * empty. The device and code page lookups go through value(), so a stored entry wins over their
 * built-in default.
 */
#include "platform/Config.h"

#include <QFile>
#include <QFileInfo>

namespace qv {

Config::Config(const QString& path) : path_(path) {
    // With no path settings_ stays null, which is what sends value() and setValue() to memory_.
    if (!path.isEmpty()) settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QString Config::problemWith(const QString& path) {
    // QSettings reports no error for a missing file, so existence and reading are checked before
    // it parses.
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("configuration file %1 does not exist").arg(path);
    if (!info.isFile()) return QStringLiteral("configuration file %1 is not a file").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("configuration file %1 cannot be read: %2").arg(path, file.errorString());
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("configuration file %1 is not a readable INI file").arg(path);
    return {};
}

QVariant Config::value(const QString& key, const QVariant& fallback) const {
    if (settings_) return settings_->value(key, fallback);
    return memory_.value(key, fallback);
}

void Config::setValue(const QString& key, const QVariant& v) {
    if (settings_) {
        settings_->setValue(key, v);
        // Writes the change out now instead of at a later event loop pass.
        settings_->sync();
    } else {
        memory_.insert(key, v);
    }
}

QString Config::serialDevice(int comPort) const {
    // COM1 without an entry becomes /dev/ttyS0.
    return value(QStringLiteral("serial/COM%1").arg(comPort), QStringLiteral("/dev/ttyS%1").arg(comPort - 1)).toString();
}

QByteArray Config::messageCodePage(int language) const {
    return value(QStringLiteral("messages/codepage%1").arg(language), QStringLiteral("windows-1252")).toString().toLatin1();
}

QByteArray Config::recordCodePage() const {
    return value(QStringLiteral("records/codepage"), QStringLiteral("windows-1252")).toString().toLatin1();
}

}  // namespace qv
