/*
 * Queues a range of records as a print job in one of the slots, and keeps the slot counts on the
 * screen current. A click takes the range from boxes 43 and 44, settles it against the month's
 * record count and hands it to PrintJobSlots. The timer rereads the counts from there, so the
 * click works with a figure that may be slightly old.
 */
#include "reports/pp88.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "reports/PrintJobSlots.h"
#include "reports/PrintLayout.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

constexpr double kRefreshSeconds = 2;

}  // namespace

// Does nothing outside automatic label mode or without a first record above zero. An unreadable
// mode setting is treated like a mode that is off.
void pp88::Label18_Click(int index) {
    if (index < 0 || index >= PrintJobSlots::kSlots) return;
    try {
        // "AUTO1" and "AUTO2" both mean automatic label mode.
        if (store.settings.readText(settings::kPrintLayoutFile, settings::kAutoLabelMode).left(4) != "AUTO") return;
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "pp88: label mode not read:" << e.what();
        return;
    }
    int32_t first = wholeValue(Text2[43].text());
    if (first <= 0) return;
    int32_t count = 0, cumulative = 0;
    history_.accessLineFiles(MonthHistory::kCount, count, browserMonthKey, cumulative);
    int32_t last = wholeValue(Text2[44].text());
    // A negative count is taken as an empty month. The settled range goes back into the boxes even
    // when the slot turns out to be taken.
    PrintJobSlots::clampRange(first, last, std::max(count, 0));
    Text2[43].setText(pictureText(first, "#####"));
    Text2[44].setText(pictureText(last, "#####"));
    // The shown count says the slot is taken; one that shows none is looked
    // at again when the job is written.
    if (wholeValue(Label18[index].caption()) >= 1) return;
    PrintJobSlots jobs(store.printJobs, store.root);
    // Slots count from 1, the labels from 0.
    const SlotWrite outcome = jobs.queue(index + 1, PrintJobSlots::rangeJob(browserMonthKey, first, last));
    // The boxes are emptied only once the job is queued; after a refusal the range stays for a try
    // at another slot.
    if (outcome == SlotWrite::kQueued || outcome == SlotWrite::kQueuedNotLogged) {
        Text2[43].setText(QString());
        Text2[44].setText(QString());
    }
    if (const auto t = PrintJobSlots::notice(outcome, index + 1, [this](int16_t n) { return message(n); })) report(*t);
}

void pp88::Timer1_Timer() {
    const float now = clock.secondsSinceMidnight();
    // Either way round, so that midnight refreshes too.
    if (!(std::fabs(double(now) - double(slotRefreshTime)) > kRefreshSeconds)) return;
    slotRefreshTime = now;
    PrintJobSlots jobs(store.printJobs, store.root);
    for (int s = 1; s <= PrintJobSlots::kSlots; ++s) Label18[s - 1].setCaption(pictureText(jobs.entryCount(s), "##"));
}

}  // namespace qv
