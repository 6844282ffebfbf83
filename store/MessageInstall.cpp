/*
 * Builds missing message files from UTF-8 text sources, one language at a time.
 * installMessageFiles gathers the sources of a language, readSource turns each into a map from
 * number to encoded text, and the merged map goes to buildMessageFile. Parsing and checking are
 * finished before the first record is written, so a bad source leaves its language without a new
 * file. The exception also ends the whole run: languages built earlier stay built, later ones are
 * not tried.
 */
#include "store/MessageInstall.h"

#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/MessageFiles.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTextCodec>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv {
namespace {

[[noreturn]] void bad(const QString& file, int line, const QString& why) {
    throw FileError(QStringLiteral("%1 line %2: %3").arg(file).arg(line).arg(why));
}

// Message number -> encoded text of one source file.
QMap<int, QByteArray> readSource(const QString& file, const QByteArray& codePage) {
    QTextCodec* codec = QTextCodec::codecForName(codePage);
    if (!codec) throw FileError(QStringLiteral("unknown code page %1 for %2").arg(QString::fromLatin1(codePage), file));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("cannot read %1: %2").arg(file, f.errorString()));
    const QByteArray all = f.readAll();
    QTextCodec::ConverterState utf8State;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(all.constData(), int(all.size()), &utf8State);
    // Decoding replaces bad bytes and only counts them here, so without this test damaged
    // characters would end up in the messages.
    if (utf8State.invalidChars > 0) throw FileError(QStringLiteral("%1 is not UTF-8").arg(file));

    QMap<int, QByteArray> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Splitting at the newline leaves the carriage return of a CRLF line, which would
        // otherwise be encoded as the last character of the text.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const int tab = line.indexOf(QLatin1Char('\t'));
        // indexOf gives -1 without a TAB and 0 when the line begins with one, so a missing number
        // is caught here too.
        if (tab <= 0) bad(file, i + 1, QStringLiteral("expected number, TAB, text"));
        bool ok = false;
        const QString numberText = line.left(tab);
        const int number = numberText.toInt(&ok);
        // toInt alone would also take a sign or outer blanks, such as "+5", so the pattern insists
        // on digits.
        if (!ok || !numberText.contains(QRegularExpression(QStringLiteral("^[0-9]+$"))))
            bad(file, i + 1, QStringLiteral("message number is not a number"));
        // 32767 is the highest number that the 16-bit textNo of accessMessageFile can name.
        if (number < 1 || number > 32767) bad(file, i + 1, QStringLiteral("message number outside 1..32767"));
        if (out.contains(number)) bad(file, i + 1, QStringLiteral("message %1 given twice").arg(number));
        const QString message = line.mid(tab + 1);
        QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
        const QByteArray encoded = codec->fromUnicode(message.constData(), int(message.size()), &state);
        // A character the code page lacks is refused here rather than stored as a substitute.
        if (state.invalidChars > 0)
            bad(file, i + 1, QStringLiteral("text cannot be written in %1").arg(QString::fromLatin1(codePage)));
        // The limit applies to encoded bytes, not characters: 40 characters of two bytes each make
        // 80 and are refused.
        if (encoded.size() > MessageLine::kShownWidth)
            bad(file, i + 1, QStringLiteral("text longer than %1 columns").arg(MessageLine::kShownWidth));
        out.insert(number, encoded);
    }
    return out;
}

void buildMessageFile(const QString& target, const QMap<int, QByteArray>& texts) {
    // The map is sorted, so lastKey is the highest number: 900 gives 1200 records, 1500 gives
    // 1500. An empty map has no last key and must not be asked for one.
    const int records = std::max(MessageFiles::kMinimumRecords, texts.isEmpty() ? 0 : texts.lastKey());
    const QString temp = target + QStringLiteral(".new");
    // Clears away what an interrupted run may have left under the temporary name.
    removeFile(temp);
    {
        RecordFile f(temp, MessageLine::kLength);
        for (int n = 1; n <= records; ++n) {
            MessageLine line;
            if (auto it = texts.find(n); it != texts.end()) line.text = fitField(*it, MessageLine::kTextWidth);
            f.write(n, line.toBytes());
        }
        f.close();
    }
    // All records were written under the temporary name, so a failure before this point leaves the
    // target as it was.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        // The reason is taken before removeFile, whose own system calls could change errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        removeFile(temp);
        throw FileError(QStringLiteral("cannot install %1: %2").arg(target, why));
    }
    // The new name is an entry in the folder, so the folder has to be synced as well for the
    // rename to last through a power failure.
    syncFolderOf(target);
}

}  // namespace

QList<int> installMessageFiles(const DataRoot& root, const Config& config, const QString& sourceDir) {
    QList<int> built;
    const QDir dir(sourceDir);
    if (!dir.exists()) throw FileError(QStringLiteral("message sources %1 not found").arg(sourceDir));
    for (int lang = 1; lang <= MessageFiles::kLastLanguage; ++lang) {
        // "lang<n>.txt" and any "lang<n>-<part>.txt" beside it: each screen
        // family keeps its texts in a file of its own.
        QStringList sources;
        if (QFileInfo::exists(dir.filePath(QStringLiteral("lang%1.txt").arg(lang))))
            sources.append(dir.filePath(QStringLiteral("lang%1.txt").arg(lang)));
        // The hyphen in the pattern keeps language 1 from picking up lang10.txt to lang12.txt.
        // Sorting by name makes the order of the parts the same on each run.
        for (const QString& part : dir.entryList({QStringLiteral("lang%1-*.txt").arg(lang)}, QDir::Files, QDir::Name))
            sources.append(dir.filePath(part));
        if (sources.isEmpty()) continue;
        const QString target = root.map(MessageFiles::systemPath(lang));
        const QFileInfo existing(target);
        // Decided before the sources are read, so mistakes in the sources of an installed language
        // raise no error.
        if (existing.exists() && existing.size() > 0) continue;
        QMap<int, QByteArray> texts;
        for (const QString& source : sources) {
            const QMap<int, QByteArray> part = readSource(source, config.messageCodePage(lang));
            for (auto it = part.begin(); it != part.end(); ++it) {
                // readSource catches repeats within one file; this catches them across files,
                // where insert would silently replace the earlier text.
                if (texts.contains(it.key()))
                    throw FileError(QStringLiteral("%1: message %2 is given in another source too").arg(source).arg(it.key()));
                texts.insert(it.key(), it.value());
            }
        }
        buildMessageFile(target, texts);
        qCInfo(lcStore) << "message file" << target << "built with" << texts.size() << "texts";
        built.append(lang);
    }
    return built;
}

}  // namespace qv
