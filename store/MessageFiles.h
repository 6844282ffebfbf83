#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

namespace qv {

class Config;
class DataRoot;
class TextCodec;

// One record of a message file: record n holds message number n.
struct MessageLine {
    static constexpr int kLength = 82;
    static constexpr int kTextWidth = 80;
    static constexpr int kShownWidth = 70;  // columns 71..80 are never shown

    QByteArray text = QByteArray(kTextWidth, ' ');  // 8-bit text in the language's code page
    int16_t storedLanguage = 0;  // only record 1000 of language 1: the operator's language

    QByteArray toBytes() const;
    static MessageLine fromBytes(QByteArrayView record);
};

// The message files txccm<n>.qv, one per operator language, and the texts the
// screens take their captions from by number.
class MessageFiles {
public:
    static constexpr int kMinimumRecords = 1200;
    static constexpr int16_t kDefaultLanguage = 2;
    static constexpr int16_t kLanguageRecord = 1000;  // in the file of language 1
    static constexpr int16_t kLastLanguage = 12;

    // The code page of each language's file comes from the configuration.
    MessageFiles(const DataRoot& root, const Config& config);
    ~MessageFiles();

    MessageLine messageBuffer;
    QString messageText;  // the message last read, columns 1..70 without outer blanks
    int16_t messageLanguage = 0;  // 0 = not set, taken as 2 on the next access

    // lang 0 is replaced by messageLanguage (itself 2 when it was 0) in the
    // caller's variable. A file with fewer than 1200 records is first padded
    // with blank records. Mode 0: textNo := record count; 1: read record textNo
    // into messageBuffer (columns 71..80 blanked) and set messageText, where a
    // number of 0 or below or past the end gives a blank record and empty
    // text; 2 (textNo > 0): write messageBuffer as record textNo, NULs of its
    // text turned into blanks. A language outside 1..12 names no file and
    // throws FileError; other file errors propagate.
    void accessMessageFile(int16_t mode, int16_t& textNo, int16_t& lang);

    // Message textNo of the current language (mode 1, lang 0).
    const QString& message(int16_t textNo);

    // The language the operator chose, as each caption routine takes it:
    // storedLanguage of record 1000 of language 1 when 1..12, else 2; it
    // becomes messageLanguage.
    int16_t adoptStoredLanguage();
    // Keeps `lang` as the operator's choice in record 1000 of language 1 (the
    // record's text is kept) and makes it the current language.
    void storeLanguage(int16_t lang);

    // "c:\kvrsexe\lgpp\txccm<n>.qv". Throws FileError for n outside 1..12.
    static QString systemPath(int lang);

private:
    const TextCodec& codecOf(int lang);

    const DataRoot& root_;
    const Config& config_;
    QHash<int, std::shared_ptr<TextCodec>> codecs_;
};

}  // namespace qv
