#pragma once

#include "station/JobTableSave.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace qv {

class Archiving;
class Clock;

// Message numbers of the start-up report.
namespace archiveMessages {
constexpr int16_t kJournalFinished = 3131;   // slot, month key, record
constexpr int16_t kJournalUnfinished = 3132; // slot
constexpr int16_t kJournalDamaged = 3133;    // kept as
constexpr int16_t kInterruptedHeader = 3134;
constexpr int16_t kInterruptedSlot = 3135;   // slot, store record, queued at
constexpr int16_t kInterruptedLine = 3136;   // code, dispensed, target
constexpr int16_t kInterruptedWater = 3137;  // dosed, target
constexpr int16_t kJobTableKept = 3138;      // kept as
constexpr int16_t kJobTableDamaged = 3139;   // kept as
constexpr int16_t kInterruptedDose = 3140;   // code or "water", target, started at
}  // namespace archiveMessages

// The text of a message number in the current language ("" when the
// message file has none).
using MessageTextFn = std::function<QString(int16_t)>;

// The start-up check of the history files: finishes an archiving a stop left
// half done (or keeps a damaged journal aside), and reports the cup slots
// the stop interrupted from the saved job table, with the doses that were
// under way in them; a slot whose archiving the check just finished is not
// among them. Every line of the report also goes to the program's log.
// Nothing is resumed. The saved table stays where it is: once the operator
// has seen the report, JobTableSave::setAside(saved) keeps it under its
// dated name.
struct StartupReport {
    QStringList lines;  // for the operator; empty when there is nothing to tell
    JobTableSave::Found saved;
};
StartupReport archiveStartupCheck(Archiving& archiving, const JobTableSave& jobTable, const Clock& clock,
                                  const MessageTextFn& text);

}  // namespace qv
