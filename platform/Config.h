#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace qv {

// The program's own configuration file (INI). It holds what the original kept
// outside its data files: device paths of the COM ports, launch commands, code
// pages of the message languages, access-code hashes, printer choice.
class Config {
public:
    // An empty path gives a configuration with no file (every value default).
    explicit Config(const QString& path = QString());

    // Why the file at `path` cannot serve as the configuration (missing, not
    // a file, unreadable, not INI), naming the path; empty when it can.
    static QString problemWith(const QString& path);

    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const;
    void setValue(const QString& key, const QVariant& v);
    QString path() const { return path_; }

    // Device of COM n: "serial/COM<n>", default /dev/ttyS<n-1>.
    QString serialDevice(int comPort) const;
    // Code page of message language n: "messages/codepage<n>", default windows-1252.
    QByteArray messageCodePage(int language) const;
    // Code page of the text fields of the records (codes, names, every text
    // of the data files): "records/codepage", default windows-1252.
    QByteArray recordCodePage() const;

private:
    QString path_;
    std::unique_ptr<QSettings> settings_;
    QHash<QString, QVariant> memory_;  // used when there is no file
};

}  // namespace qv
