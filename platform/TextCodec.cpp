#include "platform/TextCodec.h"

#include "platform/FileError.h"

#include <QTextCodec>

namespace qv {

TextCodec::TextCodec(const QByteArray& codePage) : codec_(QTextCodec::codecForName(codePage)) {
    if (!codec_) throw FileError(QStringLiteral("unknown code page %1").arg(QString::fromLatin1(codePage)));
}

QByteArray TextCodec::encode(const QString& text) const { return codec_->fromUnicode(text); }

QString TextCodec::decode(const QByteArray& bytes) const { return codec_->toUnicode(bytes); }

QByteArray TextCodec::name() const { return codec_->name(); }

}  // namespace qv
