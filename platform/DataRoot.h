#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace qv {

// Maps the system's fixed Windows paths ("C:\KVRSEXE\QVDAT\QV44.DAT") under one
// data folder. The drive letter is dropped, each component is matched
// case-insensitively against what exists, and missing folders are created with
// the system's own spelling. A path that would leave the root is refused.
class DataRoot {
public:
    explicit DataRoot(QString root);

    const QString& root() const { return root_; }
    // True when this object created the root folder (it did not exist).
    bool created() const { return created_; }

    // The place of a file: its folders are found or created, the file itself
    // is matched if it exists and otherwise named as given (not created).
    // Throws FileError for a path that would leave the root.
    QString map(QStringView systemPath) const;

    // The place of a folder, created (with its parents) when missing.
    QString mapFolder(QStringView systemPath) const;

private:
    QString resolve(QStringView systemPath, bool lastIsFolder) const;
    QString matchComponent(const QString& parent, const QString& name) const;

    QString root_;
    bool created_ = false;
    mutable QHash<QString, QString> folderCache_;  // lower-case key -> real path
};

}  // namespace qv
