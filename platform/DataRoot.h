#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "platform/FileStamp.h"

namespace qv {

// Maps the system's fixed Windows paths ("C:\KVRSEXE\QVDAT\QV44.DAT") under one
// data folder. The drive letter is dropped, each component is matched
// case-insensitively against what exists, and missing folders are created with
// the system's own spelling. A path that would leave the root is refused.
//
// Matching lists a folder, so each path's place is kept once found and checked
// with one stat on the next call; only a place that is gone (or a file that
// has since appeared under the exact spelling) is matched again. So a file
// that another program deletes and writes again under another spelling is
// still found. A folder's listing is kept with the folder's stamp: while the
// folder is unchanged no entry has been added to it, so a file that is not
// there is looked for again without listing the folder again. At most
// `placesKept` places of files, as many of folders and as many listings are
// kept; a full table starts again empty.
class DataRoot {
public:
    static constexpr int kPlacesKept = 4096;

    explicit DataRoot(QString root, int placesKept = kPlacesKept, FileClock clock = FileClock::system());

    const QString& root() const { return root_; }
    // True when this object created the root folder (it did not exist).
    bool created() const { return created_; }

    // The place of a file: its folders are found or created, the file itself
    // is matched if it exists and otherwise named as given (not created).
    // Throws FileError for a path that would leave the root.
    QString map(QStringView systemPath) const;
    // The same, and what a stat of that place says now (not existing when
    // the file is not there): the one stat that checks a kept place.
    QString map(QStringView systemPath, FileStamp& stamp) const;

    // The place of a folder, created (with its parents) when missing.
    QString mapFolder(QStringView systemPath) const;

    // Places kept now, of files and of folders, and listings (tests).
    qsizetype placesKept() const { return files_.size() + folders_.size() + folderSteps_.size() + listed_.size(); }
    // Folder listings made so far (tests).
    int listings() const { return listings_; }

private:
    struct Place {
        QString path;
        QByteArray native;  // the path for the file system
        QByteArray asked;   // the exact spelling asked for, when the match differs; else empty
    };

    QString resolve(QStringView systemPath, bool lastIsFolder) const;
    QString lookup(QStringView systemPath, FileStamp* stamp) const;
    // The entry of `parent` named `name` whatever its case (the exact one
    // first); `name` itself when there is none.
    QString matchComponent(const QString& parent, const QString& name, const FileStamp* parentStamp = nullptr,
                           bool parentSettled = false) const;
    // The entries of a folder: a listing kept while the folder's stamp is the
    // one it was listed under, that stamp having settled then.
    QStringList entriesOf(const QString& folder, const FileStamp* stamp, bool settled) const;
    bool stillThere(const Place& p, bool folder, FileStamp* stamp = nullptr) const;
    template <class Map, class Value>
    void keep(Map& map, const QString& key, Value value) const;

    QString root_;
    bool created_ = false;
    int placesKept_;
    FileClock clock_;
    mutable int listings_ = 0;
    mutable QHash<QString, Place> files_;          // system path as asked -> place
    mutable QHash<QString, Place> folders_;        // system path as asked -> place
    mutable QHash<QString, QString> folderSteps_;  // lower-case folder path -> real path
    struct Listing {
        FileStamp stamp;
        QStringList entries;
    };
    mutable QHash<QString, Listing> listed_;  // real folder path -> its entries
};

}  // namespace qv
