#include "platform/DataRoot.h"

#include "platform/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace qv {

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

bool DataRoot::folderUnchanged(const Place& p) const {
    struct stat st;
    // Adding, removing or renaming an entry changes the folder's times.
    return !p.folder.isEmpty() && ::stat(p.folder.constData(), &st) == 0 && FileStamp::of(st) == p.folderStamp;
}

template <class Map, class Value>
void DataRoot::keep(Map& map, const QString& key, Value value) const {
    if (map.size() >= placesKept_ && !map.contains(key)) map.clear();
    map.insert(key, std::move(value));
}

QString DataRoot::map(QStringView systemPath) const { return lookup(systemPath, nullptr); }

QString DataRoot::map(QStringView systemPath, FileStamp& stamp) const { return lookup(systemPath, &stamp); }

QString DataRoot::lookup(QStringView systemPath, FileStamp* stamp) const {
    const QString key = systemPath.toString();
    auto hit = files_.find(key);
    if (hit != files_.end()) {
        if (!hit->missing) {
            if (stillThere(*hit, false, stamp)) return hit->path;
        } else {
            // A missing file is kept under the exact spelling, which wins the
            // match once the file is there.
            struct stat st;
            if (::stat(hit->native.constData(), &st) == 0) {
                hit->missing = false;
                hit->folder.clear();
                if (stamp) *stamp = FileStamp::of(st);
                return hit->path;
            }
            if (folderUnchanged(*hit)) {
                if (stamp) *stamp = FileStamp();
                return hit->path;
            }
        }
        files_.erase(hit);
    }
    const QString found = resolve(systemPath, false);
    if (stamp) {
        struct stat st;
        *stamp = ::stat(QFile::encodeName(found).constData(), &st) == 0 ? FileStamp::of(st) : FileStamp();
    }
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
    if (stamp && stamp->exists && settled)
        keep(listed_, folder, Listing{*stamp, entries});
    else
        listed_.remove(folder);
    return entries;
}

QString DataRoot::matchComponent(const QString& parent, const QString& name, bool* matched,
                                 const FileStamp* parentStamp, bool parentSettled) const {
    const QStringList entries = entriesOf(parent, parentStamp, parentSettled);
    if (matched) *matched = true;
    for (const QString& e : entries) {
        if (e == name) return e;
    }
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    }
    if (matched) *matched = false;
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
        keep(folders_, systemPath.toString(), Place{current, QFile::encodeName(current), QByteArray(), false, QByteArray(), FileStamp()});
        return current;
    }
    // The folder's stamp before its listing: an entry added after the stamp
    // changes the folder's times.
    const int64_t seenAt = clock_.nowNs();
    struct stat st;
    const QByteArray folder = QFile::encodeName(current);
    const FileStamp folderStamp = ::stat(folder.constData(), &st) == 0 ? FileStamp::of(st) : FileStamp();
    const bool settled = stampSettled(folderStamp, seenAt);
    bool matched = false;
    const QString found = current + QLatin1Char('/') + matchComponent(current, parts.last(), &matched, &folderStamp, settled);
    const QString exact = current + QLatin1Char('/') + parts.last();
    const bool listingKept = !matched && settled;
    Place place{found, QFile::encodeName(found), found == exact ? QByteArray() : QFile::encodeName(exact), !matched,
                listingKept ? folder : QByteArray(), folderStamp};
    keep(files_, systemPath.toString(), std::move(place));
    return found;
}

}  // namespace qv
