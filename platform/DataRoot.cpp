/*
 * Turns drive-letter, backslash paths into real paths under one root folder, matching names
 * without regard to case. map() and mapFolder() first try a remembered place and check it against
 * the disk; otherwise resolve() walks the components and creates missing folders on the way. The
 * tables of places, folder steps and listings are shared by these const calls and capped through
 * keep(). A file's folder listing is reused only while the folder's stamp is unchanged.
 */
#include "platform/DataRoot.h"

#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace qv {

// The absolute form keeps the root fixed if the working directory changes later.
DataRoot::DataRoot(QString root, int placesKept, FileClock clock)
    : root_(QDir::cleanPath(QDir(root).absolutePath())), placesKept_(std::max(1, placesKept)), clock_(std::move(clock)) {
    const QFileInfo info(root_);
    if (info.exists()) {
        if (!info.isDir()) throw FileError(QStringLiteral("data root %1 is not a folder").arg(root_));
        return;
    }
    if (!QDir().mkpath(root_)) throw FileError(QStringLiteral("cannot create data root %1").arg(root_));
    created_ = true;
}

bool DataRoot::stillThere(const Place& p, bool folder, FileStamp* stamp) const {
    struct stat st;
    if (::stat(p.native.constData(), &st) != 0) return false;
    if (folder && !S_ISDIR(st.st_mode)) return false;
    if (stamp) *stamp = FileStamp::of(st);
    // Exact spellings win the match: one that has appeared beside a looser
    // match is found again.
    return p.asked.isEmpty() || ::stat(p.asked.constData(), &st) != 0;
}

template <class Map, class Value>
void DataRoot::keep(Map& map, const QString& key, Value value) const {
    // A full table is emptied whole rather than by age; entries are only shortcuts, so the next
    // lookup resolves them again. Replacing a known key clears nothing.
    if (map.size() >= placesKept_ && !map.contains(key)) map.clear();
    map.insert(key, std::move(value));
}

QString DataRoot::map(QStringView systemPath) const { return lookup(systemPath, nullptr); }

QString DataRoot::map(QStringView systemPath, FileStamp& stamp) const { return lookup(systemPath, &stamp); }

QString DataRoot::lookup(QStringView systemPath, FileStamp* stamp) const {
    const QString key = systemPath.toString();
    auto hit = files_.constFind(key);
    if (hit != files_.constEnd()) {
        if (stillThere(*hit, false, stamp)) return hit->path;
        // Gone, or an exact spelling has turned up: resolve() below searches anew.
        files_.erase(hit);
    }
    const QString found = resolve(systemPath, false);
    if (stamp) *stamp = FileStamp::ofPath(QFile::encodeName(found).constData());
    return found;
}

QString DataRoot::mapFolder(QStringView systemPath) const {
    const QString key = systemPath.toString();
    auto hit = folders_.constFind(key);
    if (hit != folders_.constEnd()) {
        if (stillThere(*hit, true)) return hit->path;
        folders_.erase(hit);
    }
    return resolve(systemPath, true);
}

QStringList DataRoot::entriesOf(const QString& folder, const FileStamp* stamp, bool settled) const {
    if (stamp && stamp->exists) {
        const auto kept = listed_.constFind(folder);
        if (kept != listed_.constEnd() && kept->stamp == *stamp) return kept->entries;
    }
    ++listings_;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // An unsettled stamp might not change with the next entry added, so that listing is used once
    // and any older one dropped.
    if (stamp && stamp->exists && settled)
        keep(listed_, folder, Listing{*stamp, entries});
    else
        listed_.remove(folder);
    return entries;
}

QString DataRoot::matchComponent(const QString& parent, const QString& name, const FileStamp* parentStamp,
                                 bool parentSettled) const {
    const QStringList entries = entriesOf(parent, parentStamp, parentSettled);
    for (const QString& e : entries) {
        if (e == name) return e;
    }
    // No exact spelling: the first entry differing only in case is taken, and failing that the
    // asked name, so a new file gets the caller's spelling.
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    }
    return name;
}

QString DataRoot::resolve(QStringView systemPath, bool lastIsFolder) const {
    QString p = systemPath.toString();
    // C:\Data\a.txt becomes the parts Data and a.txt; the drive letter plays no role.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()) p = p.mid(2);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Whole components are compared, so a..b passes. This runs before the loop below creates
    // folders, so a rejected path leaves none behind.
    for (const QString& c : parts) {
        if (c == QLatin1String("..") || c == QLatin1String(".") || c.contains(QChar(0)))
            throw FileError(QStringLiteral("path leaves the data root: %1").arg(systemPath.toString()));
    }
    if (parts.isEmpty()) {
        if (lastIsFolder) return root_;
        throw FileError(QStringLiteral("empty file path"));
    }
    // A\B\f.dat has two folder steps as a file, three as a folder.
    const int folders = lastIsFolder ? parts.size() : parts.size() - 1;

    QString current = root_;
    QString key;
    for (int i = 0; i < folders; ++i) {
        key += QLatin1Char('/') + parts[i].toLower();
        // A remembered step counts only while it is still a directory; the lower-case key lets
        // \Data and \DATA share it.
        auto hit = folderSteps_.constFind(key);
        if (hit != folderSteps_.constEnd() && QFileInfo(*hit).isDir()) {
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
        keep(folderSteps_, key, real);
        current = real;
    }
    if (lastIsFolder) {
        keep(folders_, systemPath.toString(), Place{current, QFile::encodeName(current), QByteArray()});
        return current;
    }
    // The folder's stamp before its listing: an entry added after the stamp
    // changes the folder's times.
    const int64_t seenAt = clock_.nowNs();
    const FileStamp folderStamp = FileStamp::ofPath(QFile::encodeName(current).constData());
    const QString found =
        current + QLatin1Char('/') + matchComponent(current, parts.last(), &folderStamp, stampSettled(folderStamp, seenAt));
    const QString exact = current + QLatin1Char('/') + parts.last();
    // The asked spelling stays empty for an exact match; otherwise stillThere() watches that path,
    // so DATA.txt found for data.txt gives way once data.txt exists.
    Place place{found, QFile::encodeName(found), found == exact ? QByteArray() : QFile::encodeName(exact)};
    keep(files_, systemPath.toString(), std::move(place));
    return found;
}

}  // namespace qv
