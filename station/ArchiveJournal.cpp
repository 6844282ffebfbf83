/*
 * Turns an archiving plan into checksummed bytes and back, and keeps those bytes in one journal
 * file on disk. Encoding writes the fields in a fixed order without names, and decoding reads them
 * in that same order after the checksum has matched, then checks ranges and lengths. Writing goes
 * through a new file that is synced and renamed over the old one, so a stop in the middle leaves
 * the earlier file in place. File errors are thrown as FileError, while bytes that do not form a
 * journal give an empty result.
 */
#include "station/ArchiveJournal.h"

#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Values.h"
#include "store/LineRecord.h"
#include "store/HistorySideRecords.h"
#include "store/RecipeRecord.h"
#include "store/RecordFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qv {
namespace {

constexpr QByteArrayView kMagic = "QV09ARCHIVE-J1\n";
constexpr int kChecksumLength = 32;
// Place of the serial inside an encoded recipe: bytes 660 to 669, counted from 0. It must follow
// the recipe layout if that changes.
constexpr int kSerialOffset = 660, kSerialWidth = 10;
constexpr QByteArrayView kStampFormat = "yyyyMMddHHmmss";

// The length goes first, in a fixed byte order, so a field may hold any bytes, including blanks,
// line ends and zeros.
void putField(QByteArray& out, QByteArrayView field) {
    char len[4];
    qToLittleEndian<quint32>(quint32(field.size()), len);
    out.append(len, 4);
    out.append(field);
}

QByteArray numberField(int64_t v) { return QByteArray::number(qlonglong(v)); }

// Reads the fields in order; fails on any length that runs past the end.
class FieldReader {
public:
    FieldReader(const QByteArray& bytes, qsizetype from, qsizetype end) : bytes_(bytes), pos_(from), end_(end) {}
    std::optional<QByteArray> next() {
        if (end_ - pos_ < 4) return std::nullopt;
        const quint32 len = qFromLittleEndian<quint32>(bytes_.constData() + pos_);
        pos_ += 4;
        // Compares with the bytes that are left instead of adding the length to the position, so a
        // huge length cannot overflow the sum.
        if (qsizetype(len) > end_ - pos_) return std::nullopt;
        QByteArray f = bytes_.mid(pos_, len);
        pos_ += len;
        return f;
    }
    bool atEnd() const { return pos_ == end_; }

private:
    const QByteArray& bytes_;
    qsizetype pos_, end_;
};

// Passes a missing field on as nullopt, so decode can test the fields together after reading them.
std::optional<int64_t> numberOf(const std::optional<QByteArray>& f) {
    if (!f) return std::nullopt;
    bool ok = false;
    const qlonglong v = f->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return int64_t(v);
}

// flush hands Qt's own buffer to the system and fsync then forces it to the disk. With fsync
// alone, bytes still in Qt's buffer would be missed.
void fsyncOrThrow(QFile& f) {
    if (!f.flush() || ::fsync(f.handle()) != 0)
        throw FileError(QStringLiteral("cannot sync %1").arg(f.fileName()));
}

}  // namespace

QByteArray ArchivePlan::mainRecipeWithoutSerial() const {
    QByteArray r = mainRecipe;
    // A recipe too short to hold the serial field is returned unchanged.
    if (r.size() >= kSerialOffset + kSerialWidth) r.replace(kSerialOffset, kSerialWidth, QByteArray(kSerialWidth, ' '));
    return r;
}

QByteArray ArchivePlan::serialText(QByteArrayView monthKey, int32_t n) {
    return monthKey.toByteArray() + formatPicture(double(n), "####0");
}

// The order of these calls is the file format. A field that is added, removed or moved here needs
// the same change in decode, and journals already on disk will then no longer decode as before.
QByteArray ArchivePlan::encode() const {
    QByteArray out(kMagic.data(), kMagic.size());
    putField(out, numberField(slot));
    putField(out, numberField(recordNumber));
    putField(out, monthKey);
    // The stamp is kept to the second, so a decoded plan can differ from the original in its
    // milliseconds.
    putField(out, stamp.toString(QString::fromLatin1(kStampFormat)).toLatin1());
    putField(out, numberField(historyNumber));
    putField(out, historyLine);
    putField(out, nominalAmounts);
    putField(out, weighResults);
    putField(out, lineFileLine);
    putField(out, cumulativePath);
    putField(out, numberField(cumulativeCountBefore));
    putField(out, sourceRecipe);
    putField(out, mainRecipe);
    out += checksumOf(out);
    return out;
}

std::optional<ArchivePlan> ArchivePlan::decode(const QByteArray& bytes) {
    // The size test comes first because end is computed by subtraction; with fewer bytes it would
    // lie before the end of the magic.
    if (bytes.size() < kMagic.size() + kChecksumLength || !bytes.startsWith(kMagic)) return std::nullopt;
    const qsizetype end = bytes.size() - kChecksumLength;
    if (checksumOf(QByteArrayView(bytes).first(end)) != bytes.mid(end)) return std::nullopt;
    FieldReader in(bytes, kMagic.size(), end);
    ArchivePlan p;
    // Separate declarators are evaluated from left to right, so the fields come out in file order.
    // As arguments of one function call, their order would not be fixed.
    const auto slot = numberOf(in.next()), record = numberOf(in.next());
    const auto key = in.next(), stamp = in.next();
    const auto number = numberOf(in.next());
    const auto history = in.next(), nominal = in.next(), weigh = in.next(), line = in.next(), path = in.next();
    const auto count = numberOf(in.next());
    const auto source = in.next(), main = in.next();
    // Bytes left over after the last field also make the journal invalid.
    if (!slot || !record || !key || !stamp || !number || !history || !nominal || !weigh || !line || !path ||
        !count || !source || !main || !in.atEnd())
        return std::nullopt;
    // The ranges are checked on the 64-bit values, before the casts below could cut a large number
    // down to one that looks valid.
    if (*slot < 1 || *slot > 32 || *record < 1 || *record > 4608 || *number < 1 || *number > INT32_MAX)
        return std::nullopt;
    p.slot = int16_t(*slot);
    p.recordNumber = int16_t(*record);
    p.monthKey = *key;
    p.stamp = QDateTime::fromString(QString::fromLatin1(*stamp), QString::fromLatin1(kStampFormat));
    p.historyNumber = int32_t(*number);
    p.historyLine = *history;
    p.nominalAmounts = *nominal;
    p.weighResults = *weigh;
    p.lineFileLine = *line;
    p.cumulativePath = *path;
    p.cumulativeCountBefore = *count;
    p.sourceRecipe = *source;
    p.mainRecipe = *main;
    // A journal that passed its checksum but holds impossible values was not
    // written by this program: it is not replayed either.
    const bool sane = p.monthKey.size() == 4 && p.stamp.isValid() && p.historyLine.size() == LineRecord::kLength &&
                      p.lineFileLine.size() == LineRecord::kLength &&
                      p.nominalAmounts.size() == NominalAmountsRecord::kLength &&
                      p.weighResults.size() == WeighResultsRecord::kLength &&
                      p.sourceRecipe.size() == RecipeRecord::kLength &&
                      p.mainRecipe.size() == RecipeRecord::kLength && p.cumulativeCountBefore >= 0;
    if (!sane) return std::nullopt;
    return p;
}

QByteArray checksumOf(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

void replaceFileDurably(const QString& path, const QByteArray& bytes) {
    // The new file lies in the same folder as the old one, and so normally on the same file
    // system, which the rename needs to replace it in one step.
    const QString fresh = path + QStringLiteral(".new");
    {
        QFile f(fresh);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw FileError(QStringLiteral("cannot create %1: %2").arg(fresh, f.errorString()));
        if (f.write(bytes) != bytes.size()) {
            // The error text is fetched before close, which resets it.
            const QString why = f.errorString();
            f.close();
            QFile::remove(fresh);
            throw FileError(QStringLiteral("cannot write %1: %2").arg(fresh, why));
        }
        try {
            fsyncOrThrow(f);
        } catch (const FileError&) {
            f.close();
            QFile::remove(fresh);
            throw;
        }
    }
    // The block above has closed the file by now. std::rename replaces an existing target here,
    // which QFile::rename refuses to do.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is read at once because removing the file may overwrite it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(fresh);
        throw FileError(QStringLiteral("cannot rename %1: %2").arg(fresh, why));
    }
    // The rename is an entry in the folder; until the folder is synced, a power loss can undo it.
    syncFolderOf(path);
    // The folder itself may be new.
    syncFolderOf(QFileInfo(path).absolutePath());
}

ArchiveJournal::ArchiveJournal(const DataRoot& root) : root_(root) {}

QString ArchiveJournal::path() const { return root_.map(QString::fromLatin1(kSystemPath)); }

bool ArchiveJournal::exists() const { return QFileInfo::exists(path()); }

void ArchiveJournal::write(const ArchivePlan& plan) const { replaceFileDurably(path(), plan.encode()); }

QByteArray ArchiveJournal::readBytes() const {
    QFile f(path());
    // A missing file and an empty one both give empty bytes, so a caller that must tell them apart
    // also asks exists().
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("cannot open %1: %2").arg(f.fileName(), f.errorString()));
    return f.readAll();
}

void ArchiveJournal::remove() const { removeFile(path()); }

QString ArchiveJournal::keepAside(const QDateTime& now) const {
    const QString from = path();
    const QString stem = from + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString to = stem;
    // The rename would replace an existing file, so a second damaged journal in the same second
    // gets "~2", the next "~3".
    for (int k = 2; QFileInfo::exists(to); ++k) to = stem + QStringLiteral("~%1").arg(k);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileError(QStringLiteral("cannot keep %1 aside: %2").arg(from, QString::fromLocal8Bit(std::strerror(errno))));
    syncFolderOf(to);
    return to;
}

}  // namespace qv
