#include "platform/DataRoot.h"

#include "platform/FileError.h"

#include <QDir>
#include <QFileInfo>

namespace qv {

DataRoot::DataRoot(QString root) : root_(QDir::cleanPath(QDir(root).absolutePath())) {
    const QFileInfo info(root_);
    if (info.exists()) {
        if (!info.isDir()) throw FileError(QStringLiteral("data root %1 is not a folder").arg(root_));
        return;
    }
    if (!QDir().mkpath(root_)) throw FileError(QStringLiteral("cannot create data root %1").arg(root_));
    created_ = true;
}

QString DataRoot::map(QStringView systemPath) const { return resolve(systemPath, false); }

QString DataRoot::mapFolder(QStringView systemPath) const { return resolve(systemPath, true); }

QString DataRoot::matchComponent(const QString& parent, const QString& name) const {
    QDir dir(parent);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        if (e == name) return e;
    }
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    }
    return name;
}

QString DataRoot::resolve(QStringView systemPath, bool lastIsFolder) const {
    QString p = systemPath.toString();
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()) p = p.mid(2);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& c : parts) {
        if (c == QLatin1String("..") || c == QLatin1String(".") || c.contains(QChar(0)))
            throw FileError(QStringLiteral("path leaves the data root: %1").arg(systemPath.toString()));
    }
    if (parts.isEmpty()) {
        if (lastIsFolder) return root_;
        throw FileError(QStringLiteral("empty file path"));
    }
    const int folders = lastIsFolder ? parts.size() : parts.size() - 1;

    QString current = root_;
    QString key;
    for (int i = 0; i < folders; ++i) {
        key += QLatin1Char('/') + parts[i].toLower();
        auto hit = folderCache_.constFind(key);
        if (hit != folderCache_.constEnd() && QFileInfo(*hit).isDir()) {
            current = *hit;
            continue;
        }
        const QString real = current + QLatin1Char('/') + matchComponent(current, parts[i]);
        QFileInfo info(real);
        if (!info.exists()) {
            if (!QDir().mkdir(real)) throw FileError(QStringLiteral("cannot create folder %1").arg(real));
        } else if (!info.isDir()) {
            throw FileError(QStringLiteral("not a folder: %1").arg(real));
        }
        folderCache_.insert(key, real);
        current = real;
    }
    if (lastIsFolder) return current;
    return current + QLatin1Char('/') + matchComponent(current, parts.last());
}

}  // namespace qv
