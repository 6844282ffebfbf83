/*
 * Converts text to and from the bytes of one code page, using a Qt codec that the constructor
 * looks up once. Qt owns the codec, so it is not deleted here.
 */
#include "platform/TextCodec.h"

#include "platform/FileError.h"

#include <QTextCodec>

namespace qv {

TextCodec::TextCodec(const QByteArray& codePage) : codec_(QTextCodec::codecForName(codePage)) {
    if (!codec_) throw FileError(QStringLiteral("unknown code page %1").arg(QString::fromLatin1(codePage)));
}

QByteArray TextCodec::encode(const QString& text) const { return codec_->fromUnicode(text); }

std::optional<QByteArray> TextCodec::encodeExactly(const QString& text) const {
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray bytes = codec_->fromUnicode(text.constData(), int(text.size()), &state);
    // In windows-1252 "é" passes, while "中" counts as invalid and gives no bytes instead of a "?".
    if (state.invalidChars > 0 || state.remainingChars > 0) return std::nullopt;
    return bytes;
}

QString TextCodec::decode(const QByteArray& bytes) const {
    // With a state, an incomplete last character stays in the state and is dropped.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec_->toUnicode(bytes.constData(), int(bytes.size()), &state);
}

// The codec's own name, which may differ from the alias passed to the constructor.
QByteArray TextCodec::name() const { return codec_->name(); }

}  // namespace qv
