/*
 * Keeps numbered message texts in fixed-length records, one file per language, and hands them out
 * decoded for display. Reads and writes all pass through accessMessageFile, which opens the file,
 * works on the shared messageBuffer and messageText, and closes it within the same call. A read
 * therefore replaces the previous message, and the reference returned by message() shows the new
 * text after the next read. The operator's choice lies in a record of language 1's file and takes
 * effect once adoptStoredLanguage has read it.
 */
#include "store/MessageFiles.h"

#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/TextCodec.h"
#include "platform/Values.h"
#include "store/FileNameFields.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"

#include <algorithm>
#include <limits>

namespace qv {

QByteArray MessageLine::toBytes() const {
    // The text fills bytes 0 to 79 and the 16-bit language number follows at offset 80, which
    // makes the 82 bytes of a record.
    QByteArray r(kLength, ' ');
    bytes::putText(r, 0, kTextWidth, text);
    bytes::putInt16(r, kTextWidth, storedLanguage);
    return r;
}

MessageLine MessageLine::fromBytes(QByteArrayView record) {
    MessageLine m;
    m.text = bytes::textAt(record, 0, kTextWidth);
    m.storedLanguage = bytes::int16At(record, kTextWidth);
    return m;
}

MessageFiles::MessageFiles(const DataRoot& root, const Config& config) : root_(root), config_(config) {}

MessageFiles::~MessageFiles() = default;

QString MessageFiles::systemPath(int lang) {
    return QStringLiteral("c:\\kvrsexe\\lgpp\\txccm") +
           QString::fromLatin1(plainNumberField(lang, 1, kLastLanguage, "message language")) + QStringLiteral(".qv");
}

const TextCodec& MessageFiles::codecOf(int lang) {
    // The codec is built on the first use of a language and kept, so the configuration is asked
    // once per language.
    auto it = codecs_.find(lang);
    if (it == codecs_.end()) it = codecs_.insert(lang, std::make_shared<TextCodec>(config_.messageCodePage(lang)));
    return **it;
}

void MessageFiles::accessMessageFile(int16_t mode, int16_t& textNo, int16_t& lang) {
    // The default has to be filled in first, because a lang of 0 takes its value from here on the
    // next line.
    if (messageLanguage == 0) messageLanguage = kDefaultLanguage;
    if (lang == 0) lang = messageLanguage;
    if (mode == 1) {
        // Whatever happens below, a read never leaves the previous message behind.
        messageBuffer = MessageLine();
        messageText.clear();
    }
    const QString path = root_.map(systemPath(lang));
    RecordFile f(path, MessageLine::kLength);
    int64_t count = f.count();
    if (count < kMinimumRecords) {
        // This runs in every mode, so even a read writes to a short file. With 1000 records,
        // numbers 1001 to 1200 are added.
        const QByteArray blank = MessageLine().toBytes();
        for (int64_t n = count + 1; n <= kMinimumRecords; ++n) f.write(n, blank);
        count = kMinimumRecords;
    }
    switch (mode) {
    case 0:
        // A count above 32767 is reported as 32767 instead of wrapping in the 16-bit result.
        textNo = int16_t(std::min<int64_t>(count, std::numeric_limits<int16_t>::max()));
        break;
    case 1:
        if (textNo > 0 && textNo <= count) {
            messageBuffer = MessageLine::fromBytes(f.read(textNo));
            messageBuffer.text.replace(MessageLine::kShownWidth, MessageLine::kTextWidth - MessageLine::kShownWidth,
                                       QByteArray(MessageLine::kTextWidth - MessageLine::kShownWidth, ' '));
            messageText = codecOf(lang).decode(bytes::trimBlanks(messageBuffer.text.first(MessageLine::kShownWidth)));
        }
        break;
    case 2:
        if (textNo > 0) {
            messageBuffer.text = fitField(messageBuffer.text, MessageLine::kTextWidth).replace('\0', ' ');
            // Records skipped over are blank messages, not blanks in the number field.
            const QByteArray blank = MessageLine().toBytes();
            // With 1200 records and textNo 1205, records 1201 to 1204 are written blank first.
            for (int64_t n = count + 1; n < textNo; ++n) f.write(n, blank);
            f.write(textNo, messageBuffer.toBytes());
        }
        break;
    default:
        break;
    }
    f.close();
}

const QString& MessageFiles::message(int16_t textNo) {
    int16_t lang = 0;
    accessMessageFile(1, textNo, lang);
    return messageText;
}

int16_t MessageFiles::adoptStoredLanguage() {
    int16_t rec = kLanguageRecord, lang = 1;
    accessMessageFile(1, rec, lang);
    const int16_t stored = messageBuffer.storedLanguage;
    // A padded record holds language 0, which falls outside the range and gives the default.
    messageLanguage = (stored >= 1 && stored <= kLastLanguage) ? stored : kDefaultLanguage;
    return messageLanguage;
}

void MessageFiles::storeLanguage(int16_t lang) {
    // Called for its range check alone: a language outside 1..12 throws before the file is
    // touched.
    plainNumberField(lang, 1, kLastLanguage, "message language");
    int16_t rec = kLanguageRecord, file = 1;
    // Loads the record into messageBuffer so that the write below puts its text back along with
    // the new language.
    accessMessageFile(1, rec, file);
    messageBuffer.storedLanguage = lang;
    accessMessageFile(2, rec, file);
    // Set last, so a failed write does not make lang the current language.
    messageLanguage = lang;
}

}  // namespace qv
