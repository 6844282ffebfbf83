/*
 * Turns the occupied cup slots into a checksummed text file and reads such a file back. Saving
 * runs from the station state through slotsOf, which copies what is worth keeping, and encode,
 * which writes it as rows. Reading runs the other way through decode, which takes the whole file
 * or nothing. The doses in flight stay in memory between doseStarting and doseBooked and join each
 * save of the state. Both directions use one path, so readAtStartup has to run before the first
 * save, which would replace what the last run left.
 */
#include "station/JobTableSave.h"

#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/ArchiveJournal.h"
#include "station/StationState.h"
#include "store/RecordFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>

namespace qv {
namespace {

// Version 2 adds the doses in flight; a version 1 save holds none.
constexpr QByteArrayView kHeader = "QV09 JOB TABLE 2\n";
// Both headers have the same length, so decode can skip either with kHeader.size(); a header of
// another length would shift the first row.
constexpr QByteArrayView kHeaderV1 = "QV09 JOB TABLE 1\n";
constexpr QByteArrayView kChecksumTag = "sha256 ";

// Nine significant digits bring a 32-bit float back exactly, and a 16-bit whole number prints
// without a fraction: 0.1f is written as 0.100000001 and 12 as 12.
QByteArray num(double v) { return QByteArray::number(v, 'g', 9); }

// A number the table's 32-bit cells can hold.
std::optional<double> parse(const QByteArray& t) {
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Negated so that NaN, which fails every comparison, is turned down together with infinity and
    // anything beyond float range; the later casts to float rely on it.
    if (!ok || !(std::fabs(v) <= std::numeric_limits<float>::max())) return std::nullopt;
    return v;
}

}  // namespace

JobTableSave::JobTableSave(const DataRoot& root) : root_(root) {}

QString JobTableSave::path() const { return root_.map(QString::fromLatin1(kSystemPath)); }

std::vector<JobTableSave::Slot> JobTableSave::slotsOf(const StationState& state, const std::vector<Dose>& doses) {
    std::vector<Slot> out;
    for (int s = 1; s <= StationState::kSlots; ++s) {
        if (state.queueSlotPosition[s] == 0) continue;
        Slot slot{int16_t(s), state.queueSlotPosition[s], state.queueSlotTime[s], state.slotWaterTarget[s],
                  state.slotWaterDosed[s], {}, {}};
        for (const Dose& d : doses)
            if (d.slot == s) slot.doses.push_back(d);
        for (int n = 1; n <= StationState::kLinesPerSlot; ++n) {
            const int r = StationState::lineRow(s, n);
            // A row is left out only when all four fields are empty or zero, so grams dispensed
            // without a bottle are kept. Kept lines carry their own number n, so gaps do not
            // renumber the rest.
            if (state.slotLineBottle[r] == 0 && state.slotLineCode[r].isEmpty() && state.slotLineTarget[r] == 0 &&
                state.slotLineDispensed[r] == 0)
                continue;
            slot.lines.push_back(Line{int16_t(n), state.slotLineBottle[r], state.slotLineTarget[r],
                                      state.slotLineDispensed[r], state.slotLineCode[r], state.slotLineKind[r],
                                      state.slotLineUnitPrice[r], state.slotLineUnit[r]});
        }
        out.push_back(std::move(slot));
    }
    return out;
}

QByteArray JobTableSave::encode(const std::vector<Slot>& cups) {
    QByteArray out(kHeader.data(), kHeader.size());
    for (const Slot& s : cups) {
        out += "slot " + num(s.slot) + ' ' + num(s.recordNumber) + ' ' + num(s.queueTime) + ' ' + num(s.waterTarget) +
               ' ' + num(s.waterDosed) + '\n';
        // Line and dose rows do not name their slot: they belong to the slot row above them, and
        // decode relies on that order.
        for (const Line& l : s.lines) {
            // The code as hex, so that no character of it can break the line.
            out += "line " + num(l.line) + ' ' + num(l.bottle) + ' ' + num(l.target) + ' ' + num(l.dispensed) + ' ' +
                   num(l.kind) + ' ' + num(l.unitPrice) + ' ' + num(l.unit) + " x" + l.code.toUtf8().toHex() + '\n';
        }
        for (const Dose& d : s.doses)
            out += "dose " + num(d.channel) + ' ' + num(d.line) + ' ' + num(d.bottle) + ' ' + num(d.target) + ' ' +
                   num(d.startedAt) + '\n';
    }
    // The checksum covers the header and the rows before the tag; the right side is worked out
    // before anything is appended, so the tag is not part of it.
    out += kChecksumTag.toByteArray() + checksumOf(out).toHex() + '\n';
    return out;
}

std::optional<std::vector<JobTableSave::Slot>> JobTableSave::decode(const QByteArray& bytes) {
    const bool v1 = bytes.startsWith(kHeaderV1);
    if ((!v1 && !bytes.startsWith(kHeader)) || !bytes.endsWith('\n')) return std::nullopt;
    const qsizetype tag = bytes.lastIndexOf(kChecksumTag);
    if (tag < 0 || (tag > 0 && bytes.at(tag - 1) != '\n')) return std::nullopt;
    const QByteArray body = bytes.left(tag);
    if (bytes.mid(tag + kChecksumTag.size()).trimmed() != checksumOf(body).toHex()) return std::nullopt;

    std::vector<Slot> out;
    const QList<QByteArray> rows = body.mid(kHeader.size()).split('\n');
    for (const QByteArray& row : rows) {
        if (row.isEmpty()) continue;
        const QList<QByteArray> f = row.split(' ');
        std::vector<double> v;
        // Numbers expected after the row's first word, or -1 for an unknown word, which fails the
        // whole decode. A dose row under the version 1 header counts as unknown.
        const qsizetype numbers = f.at(0) == "slot"          ? 5
                                  : f.at(0) == "line"          ? 7
                                  : f.at(0) == "dose" && !v1   ? 5
                                                               : -1;
        if (numbers < 0 || f.size() < numbers + 1) return std::nullopt;
        for (qsizetype i = 1; i <= numbers; ++i) {
            const std::optional<double> x = parse(f.at(i));
            if (!x) return std::nullopt;
            v.push_back(*x);
        }
        // Whole numbers where the table holds them, each within its type.
        auto whole = [&](int i) { return tryInt16(v[i]); };
        if (f.at(0) == "slot") {
            const auto s = whole(0), rec = whole(1);
            if (f.size() != 6 || !s || !rec || *s < 1 || *s > StationState::kSlots) return std::nullopt;
            out.push_back(Slot{*s, *rec, float(v[2]), float(v[3]), float(v[4]), {}, {}});
        } else if (f.at(0) == "dose") {
            const auto ch = whole(0), n = whole(1), bottle = whole(2);
            if (out.empty() || f.size() != 6 || !ch || !n || !bottle || *ch < 1 || *ch > 4 || *n < 0 ||
                *n > StationState::kLinesPerSlot)
                return std::nullopt;
            out.back().doses.push_back(Dose{*ch, out.back().slot, *n, *bottle, float(v[3]), float(v[4])});
        } else {
            const auto n = whole(0), bottle = whole(1), kind = whole(4), unit = whole(6);
            if (out.empty() || f.size() != 9 || !f.at(8).startsWith('x') || !n || !bottle || !kind || !unit ||
                *n < 1 || *n > StationState::kLinesPerSlot)
                return std::nullopt;
            out.back().lines.push_back(Line{*n, *bottle, float(v[2]), float(v[3]),
                                            QString::fromUtf8(QByteArray::fromHex(f.at(8).mid(1))), *kind,
                                            float(v[5]), *unit});
        }
    }
    return out;
}

bool JobTableSave::save(const StationState& state) const {
    try {
        replaceFileDurably(path(), encode(slotsOf(state, inFlight_)));
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "job table not saved:" << e.what();
        return false;
    }
}

bool JobTableSave::rewrite(const std::vector<Slot>& cups) const {
    try {
        replaceFileDurably(path(), encode(cups));
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "saved job table not rewritten:" << e.what();
        return false;
    }
}

bool JobTableSave::doseStarting(const StationState& state, const Dose& dose) {
    // Drops a dose left over on the channel first, which keeps one entry per channel. The new dose
    // is listed before the save so that the file holds it, and it stays listed when the save gives
    // false.
    doseBooked(dose.channel);
    inFlight_.push_back(dose);
    return save(state);
}

void JobTableSave::doseBooked(int16_t channel) {
    // Changes only the list in memory; the file goes on naming the dose until the next save.
    std::erase_if(inFlight_, [&](const Dose& d) { return d.channel == channel; });
}

JobTableSave::Found JobTableSave::readAtStartup(const QDateTime& now) const {
    Found found;
    try {
        const QString from = path();
        QFile::remove(from + QStringLiteral(".new"));  // a save a stop cut short; the older one stands
        QFile f(from);
        if (!f.exists()) return found;
        // Set before the open, so a file that cannot be opened or decoded still counts as present.
        // When the open fails, keptAs stays empty and setAside then leaves the file alone.
        found.present = true;
        if (!f.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("cannot open %1: %2").arg(from, f.errorString()));
        const QByteArray bytes = f.readAll();
        f.close();
        const std::optional<std::vector<Slot>> cups = decode(bytes);
        found.damaged = !cups;
        if (cups) found.cups = *cups;
        // jobtable-<date>-<time>[.damaged].sav, numbered on when taken.
        const QString stem = from.left(from.size() - 4) + QLatin1Char('-') +
                             now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                             (found.damaged ? QStringLiteral(".damaged") : QString());
        QString to = stem + QStringLiteral(".sav");
        // Counts up from 2 until a name is free: with the plain .sav name taken, the next try is
        // the same stem with ~2.sav.
        for (int k = 2; QFileInfo::exists(to); ++k) to = stem + QStringLiteral("~%1.sav").arg(k);
        found.keptAs = to;
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "saved job table:" << e.what();
    }
    return found;
}

bool JobTableSave::setAside(Found& found) const {
    if (!found.present || found.keptAs.isEmpty()) return false;
    const QString from = path();
    try {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(found.keptAs).constData()) != 0)
            throw FileError(QStringLiteral("cannot rename %1: %2").arg(from, QString::fromLocal8Bit(std::strerror(errno))));
        syncFolderOf(found.keptAs);
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "saved job table:" << e.what();
        return false;
    }
}

JobTableSave::Found JobTableSave::takeAtStartup(const QDateTime& now) const {
    Found found = readAtStartup(now);
    // An empty keptAs tells the caller that setting the file aside did not succeed.
    if (found.present && !setAside(found)) found.keptAs.clear();
    return found;
}

}  // namespace qv
