/*
 * Builds the operator's start-up report. It first has the pending archiving journal finished, then
 * reads the saved job table and lists the slots it still holds. The order matters: the journal's
 * result decides which slot is taken out of the saved table before that table is reported. The
 * wording comes from the message function, with built-in texts as a substitute, and the finished
 * lines are both logged and returned.
 */
#include "station/ArchiveStartup.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/Archiving.h"
#include "station/JobTableSave.h"

#include <QFileInfo>

namespace qv {
namespace {

// The texts as shipped in language 2, for a message file that lacks them.
QString fallbackText(int16_t n) {
    using namespace archiveMessages;
    // The callers fill %1, %2 and %3 by position, so a text from the message file needs the same
    // placeholders with the same meaning.
    switch (n) {
    case kJournalFinished: return QStringLiteral("Interrupted archiving of cup slot %1 finished: history %2 record %3");
    case kJournalUnfinished: return QStringLiteral("Archiving of cup slot %1 not finished yet; tried again later");
    case kJournalDamaged: return QStringLiteral("Damaged archiving journal not replayed, kept as: %1");
    case kInterruptedHeader: return QStringLiteral("Cup slots interrupted by the last stop (nothing is resumed):");
    case kInterruptedSlot: return QStringLiteral("Cup slot %1, store record %2, queued at %3:");
    case kInterruptedLine: return QStringLiteral("%1: %2 g of %3 g");
    case kInterruptedWater: return QStringLiteral("water: %1 g of %2 g");
    case kJobTableKept: return QStringLiteral("Saved job table kept as: %1");
    case kJobTableDamaged: return QStringLiteral("Saved job table damaged, kept as: %1");
    case kInterruptedDose:
        return QStringLiteral("%1: a dose of %2 g was under way (started %3)");
    default: return QString();
    }
}

QString grams(float v) { return QString::fromLatin1(formatPicture(v, "##0.00")); }

// Takes seconds since midnight and drops the seconds: 45296 gives hour 12 and 45296 / 60 = 754,
// 754 % 60 = 34, so "12:34".
QString timeOfDay(float seconds) {
    const int s = int(seconds);
    return QStringLiteral("%1:%2").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

StartupReport archiveStartupCheck(Archiving& archiving, const JobTableSave& jobTable, const Clock& clock,
                                  const MessageTextFn& message) {
    using namespace archiveMessages;
    auto text = [&](int16_t n) {
        // An empty function object is allowed and leads to the built-in text; calling it would
        // throw.
        QString t = message ? message(n) : QString();
        return t.trimmed().isEmpty() ? fallbackText(n) : t;
    };
    QStringList report;

    // This may write to the history files and the recipe stores, so it does more than look for a
    // journal.
    const Archiving::PendingResult pending = archiving.finishPending();
    switch (pending.kind) {
    case Archiving::PendingResult::kFinished:
        report << text(kJournalFinished)
                      .arg(pending.plan.slot)
                      .arg(QString::fromLatin1(pending.plan.monthKey))
                      .arg(pending.plan.historyNumber);
        break;
    case Archiving::PendingResult::kUnfinished: report << text(kJournalUnfinished).arg(pending.plan.slot); break;
    case Archiving::PendingResult::kDamaged:
        report << text(kJournalDamaged).arg(QFileInfo(pending.keptAs).fileName());
        break;
    case Archiving::PendingResult::kNone: break;
    }

    // The saved table can still list a slot whose journal was written before the stop. Such a slot
    // is dropped and the table rewritten only if its archiving is now finished; an unfinished one
    // stays in the list.
    JobTableSave::Found saved = jobTable.readAtStartup(clock.now());
    // The slot whose archiving was just finished is archived, not interrupted.
    if (pending.kind == Archiving::PendingResult::kFinished && !saved.damaged &&
        std::erase_if(saved.cups, [&](const JobTableSave::Slot& s) { return s.slot == pending.plan.slot; }) > 0)
        jobTable.rewrite(saved.cups);
    // With a damaged table no slots are listed, and the operator gets only the name under which it
    // was kept.
    if (saved.damaged) {
        report << text(kJobTableDamaged).arg(QFileInfo(saved.keptAs).fileName());
    } else if (!saved.cups.empty()) {
        report << text(kInterruptedHeader);
        for (const JobTableSave::Slot& s : saved.cups) {
            report << text(kInterruptedSlot).arg(s.slot).arg(s.recordNumber).arg(timeOfDay(s.queueTime));
            // A dose stores just its line number, so the code is looked up among the slot's saved
            // lines. If that line is not among them, the number itself is shown.
            auto codeOfLine = [&](int16_t line) {
                if (line == 0) return QStringLiteral("water");
                for (const JobTableSave::Line& l : s.lines)
                    if (l.line == line) return l.code;
                return QStringLiteral("line %1").arg(line);
            };
            // The three values go in through one arg call, so a code that contains "%2" is not
            // taken for a placeholder.
            for (const JobTableSave::Line& l : s.lines)
                // A line closed with the failure mark received nothing that counts.
                report << text(kInterruptedLine)
                              .arg(l.code, grams(l.dispensed >= Archiving::kLineClosedMark ? 0.0f : l.dispensed),
                                   grams(l.target));
            // A slot without water would otherwise add a line saying 0 g of 0 g.
            if (s.waterTarget != 0 || s.waterDosed != 0)
                report << text(kInterruptedWater).arg(grams(s.waterDosed), grams(s.waterTarget));
            for (const JobTableSave::Dose& d : s.doses)
                report << text(kInterruptedDose).arg(codeOfLine(d.line), grams(d.target), timeOfDay(d.startedAt));
        }
        report << text(kJobTableKept).arg(QFileInfo(saved.keptAs).fileName());
    }
    // noquote keeps Qt from putting the text in quotes and escaping characters in it.
    for (const QString& line : report) qCWarning(lcStation).noquote() << "start-up:" << line;
    return {report, saved};
}

}  // namespace qv
