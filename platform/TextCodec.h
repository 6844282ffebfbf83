#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

namespace qv {

// Record text fields are 8-bit text in a Windows code page (Windows-1252 unless
// the configuration names another for a message language).
class TextCodec {
public:
    explicit TextCodec(const QByteArray& codePage = "windows-1252");
    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    QByteArray name() const;

private:
    QTextCodec* codec_;
};

}  // namespace qv
