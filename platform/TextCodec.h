#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QTextCodec;

namespace qv {

// Record text fields are 8-bit text in a Windows code page: Windows-1252
// unless the configuration names another (the code page of the record
// text, or of a message language). A multi-byte code page (GBK) is decoded
// field by field: a field cut in the middle of a character loses that half
// character instead of showing garbage.
class TextCodec {
public:
    // Throws FileError for a code page Qt does not know.
    explicit TextCodec(const QByteArray& codePage = "windows-1252");
    // A character the code page lacks becomes "?".
    QByteArray encode(const QString& text) const;
    // The bytes of a text the code page can hold whole; none when it cannot
    // (a search key that no record can hold).
    std::optional<QByteArray> encodeExactly(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    QByteArray name() const;

private:
    QTextCodec* codec_;
};

}  // namespace qv
