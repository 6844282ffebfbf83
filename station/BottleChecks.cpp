/*
 * Decides whether a bottle may be used for dosing and keeps the problem list and the bottle date
 * records up to date. The low-content check and the check before use both go through k2727, which
 * looks a bottle up in the list boxes on the view, blocks a head and adds the bottle. The weigh-in
 * check stores a head's new start weight and then compares it with the last weigh-back to detect a
 * refill. Settings file errors are logged and not passed on, so an unreadable record means "not
 * known" and the check concerned is skipped.
 */
#include "station/BottleChecks.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/SettingsRecordMap.h"
#include "store/StampHours.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

// Settings file 56 (per bottle): weigh-back "0000.00" in characters 1-7, the
// day of last use in 14-15.
constexpr int kWeighBackWidth = 7;
// Offsets count from zero, so characters 14-15 start at 13.
constexpr int kLastUseDayAt = 13, kLastUseDayWidth = 2;
// Settings file 87 (per bottle): refill time in characters 1-16, shelf life in
// hours in 17-20.
constexpr int kRefillTimeWidth = 16;
constexpr int kShelfLifeAt = 16, kShelfLifeWidth = 4;

// Records the two per-bottle files hold: a bottle beyond them has no record.
const int kWeighBackRecords = SettingsDatabase::defaultRecordCount(settings::kWeighBackFile);
const int kBottleDateRecords = SettingsDatabase::defaultRecordCount(settings::kBottleDateFile);

QByteArray pic(double v, const char* pattern) { return formatPicture(v, pattern); }

// Whether a field is blank or begins with a number (after blanks): the
// numeric rule reads both, but only these say what was stored.
bool blankOrNumber(QByteArrayView f) {
    // Accepts blanks, an optional sign and an optional point, then requires a digit: " -.5"
    // passes, while "-" or "x12" does not.
    qsizetype i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    if (i == f.size()) return true;
    if (f[i] == '+' || f[i] == '-') ++i;
    if (i < f.size() && f[i] == '.') ++i;
    return i < f.size() && f[i] >= '0' && f[i] <= '9';
}

// "yyyy/mm/dd hh:mm".
QByteArray refillStamp(const DateParts& p) {
    // The zero-padded patterns give 4+1+2+1+2+1+2+1+2 = 16 characters, exactly kRefillTimeWidth,
    // so the stamp replaces its field without shifting the shelf life behind it.
    return pic(p.year, "0000") + '/' + pic(p.month, "00") + '/' + pic(p.day, "00") + ' ' + pic(p.hour, "00") + ':' +
           pic(p.minute, "00");
}

}  // namespace

BottleChecks::BottleChecks(StationState& state, MachineTables& tables, Store& store, const Clock& clock,
                           BottleChecksView& view)
    : state_(state), t_(tables), store_(store), clock_(clock), view_(view) {}

// A limit of zero or less counts as not set, and the bottle file's full size applies instead.
int16_t BottleChecks::highestBottle() const {
    const int16_t n = state_.bottleLimits[1];
    return n > 0 ? n : int16_t(BottleFile::kBottles);
}

// Text that gives no usable 32-bit number yields 0, which matches no bottle because k2727 turns
// away numbers below 1.
int32_t BottleChecks::boxNumber(const QString& text) { return toInt32Or(leadingValue(text.toLatin1()), 0); }

bool BottleChecks::validChannel(int c, const char* what) const {
    if (c >= 1 && c <= StationState::kChannels) return true;
    qCWarning(lcStation) << "bottle checks:" << what << "asked for channel" << c << ", which is no head";
    return false;
}

void BottleChecks::hideProblemListNotice() {
    if (!noticeShown_) return;
    noticeShown_ = false;
    view_.showProblemListNotice(QString());
}

// The channel s selects the mode: -1 only looks the bottle up, 0 lists it without blocking a head,
// and a head number blocks that head first and then lists it. On return, found is kListed only if
// the bottle was in a box before the call; a bottle added now leaves it 0.
void BottleChecks::k2727(int16_t s, int16_t bottle, int16_t& found) {
    found = 0;
    if (bottle < 1) return;  // no bottle
    // Looking through the boxes first keeps a bottle from being listed twice.
    for (int i = kFirstListBox; i <= kLastListBox; ++i)
        if (boxNumber(view_.bottleBoxText(i)) == bottle) {
            found = kListed;
            return;
        }
    if (s == -1) return;
    // A channel that names no head still lists the bottle.
    if (s != 0 && !validChannel(s, "the problem list")) s = 0;
    // The block comes first: whatever happens to the list, the channel must
    // not dose from this bottle again.
    if (s >= 1) state_.channelBlockedBottle[s] = bottle;

    if (bottle > highestBottle()) {
        // The list holds only bottle numbers of the rack; its own entry rule
        // would empty the box again.
        qCWarning(lcStation) << "bottle checks: bottle" << bottle << "is above the highest bottle number"
                             << highestBottle() << "and is not put on the problem list";
        return;
    }
    // Takes the first blank box. The text has to be set before Text1_LostFocus, which gets only
    // the index and applies the box's entry rule.
    for (int i = kFirstListBox; i <= kLastListBox; ++i) {
        if (!view_.bottleBoxText(i).trimmed().isEmpty()) continue;
        view_.setBottleBoxText(i, QString::fromLatin1(pic(bottle, "##0")));
        view_.Text1_LostFocus(i);
        hideProblemListNotice();
        return;
    }

    // The line pick asks again on every tick: say it once per bottle.
    if (noticeShown_ && noticeBottle_ == bottle) return;
    if (s >= 1)
        qCWarning(lcStation) << "bottle checks: the problem list is full, bottle" << bottle
                             << "is not listed (blocked on head" << s << ")";
    else
        qCWarning(lcStation) << "bottle checks: the problem list is full, bottle" << bottle << "is not listed";
    QString text;
    // A message that cannot be read leaves the text empty, so the built-in wording below is shown
    // instead.
    try {
        text = store_.messages.message(kProblemListFullMessage);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "bottle checks: message" << kProblemListFullMessage << "not read:" << e.what();
    }
    if (text.isEmpty()) text = QStringLiteral("PROBLEM LIST FULL, NOT LISTED:");
    view_.showProblemListNotice(text + QStringLiteral("  ") + QString::fromLatin1(pic(bottle, "##0")));
    noticeShown_ = true;
    noticeBottle_ = bottle;
}

// A limit below 1 switches the check off. The net content is the number on the head's reading
// caption less the empty bottle weight: caption 130, empty weight 100 and limit 50 give 30, so the
// bottle is listed and the head blocked.
void BottleChecks::k100d100(int16_t c, int16_t bottle) {
    if (t_.lowContentLimit < 1) return;
    if (!validChannel(c, "the low-content check")) return;
    const double shown = leadingValue(view_.readingCaption(c).toLatin1());
    const float d = float(shown) - state_.supervisorState[sup::kEmptyBottleWeight];
    // Without this, a value of minus infinity would pass as low content and block the head.
    if (!std::isfinite(d)) return;
    if (d < float(t_.lowContentLimit)) {
        int16_t found = 0;
        k2727(c, bottle, found);
    }
}

// Returns 0 when the bottle has no record, the read fails or the field holds no usable number;
// j100ddd then makes no age check. The flag limits the warning to the first failure until a read
// succeeds again.
int32_t BottleChecks::shelfLifeHours(int16_t bottle) {
    if (bottle > kBottleDateRecords) return 0;
    try {
        const QByteArray r = fitField(store_.settings.readText(settings::kBottleDateFile, bottle),
                                      SettingsDatabase::kRecordLength);
        datesReadFailing_ = false;
        return toInt32Or(leadingValue(QByteArrayView(r).sliced(kShelfLifeAt, kShelfLifeWidth)), 0);
    } catch (const std::exception& e) {
        if (!datesReadFailing_)
            qCWarning(lcStation) << "bottle checks: settings file 87 not read, no shelf life known:" << e.what();
        datesReadFailing_ = true;
        return 0;
    }
}

// False means the age is not known, and the caller then lets the bottle pass.
bool BottleChecks::preparationAge(int16_t bottle, float& hours) {
    hours = 0;
    if (bottle > BottleFile::kBottles) return false;
    try {
        // This must come first, since the stamp is taken from the shared bottleBuffer.
        store_.bottles.accessBottleFile(1, bottle);
        hoursSinceStamp(clock_, store_.balanceLogs, store_.bottles.bottleBuffer, 0, -99, hours);
        bottleReadFailing_ = false;
        return std::isfinite(hours);
    } catch (const std::exception& e) {
        if (!bottleReadFailing_)
            qCWarning(lcStation) << "bottle checks: bottle file not read, no preparation time known:" << e.what();
        bottleReadFailing_ = true;
        return false;
    }
}

// The result stays 0 unless the bottle is above the rack's range, already listed or past its shelf
// life. With a shelf life of 48 hours, an age of exactly 48 still passes and 48.5 does not.
void BottleChecks::j100ddd(int16_t bottle, int16_t& result) {
    result = 0;
    if (bottle < 1) return;
    if (bottle > highestBottle()) {
        result = kMustNotUse;
        return;
    }
    int16_t found = 0;
    k2727(-1, bottle, found);
    if (found == kListed) {
        result = kMustNotUse;
        return;
    }
    const int32_t shelf = shelfLifeHours(bottle);
    if (shelf <= 0) return;
    float hours = 0;
    if (!preparationAge(bottle, hours)) return;
    if (hours > float(shelf)) {
        // Channel 0 lists the bottle without blocking a head, as none is known here. The result is
        // set directly because found stays 0 for a newly listed bottle.
        k2727(0, bottle, found);
        result = kMustNotUse;
    }
}

void BottleChecks::twbttwbt(int16_t c) {
    if (!validChannel(c, "the weigh-in")) return;
    // Only a head without a start weight is weighed in; once a positive weight is stored, later
    // calls end here.
    if (!(state_.channelWeights[c] <= 0)) return;
    const QByteArray& flags = state_.channelEnableFlags;
    // The flags hold one character per head, head 1 at index 0; a string too short for the head
    // counts as not enabled.
    if (flags.size() < c || flags.at(c - 1) != '1') return;
    const float w = t_.balanceCell(c, balance::kReading);
    if (!std::isfinite(w) || !(w > kWeighInFloor)) return;
    state_.channelWeights[c] = w - kWeighInAllowance;
    // The dispensed amount lives in the same array at an offset and restarts with the new start
    // weight.
    state_.channelWeights[c + chWeight::kDispensed] = 0;

    const int16_t bottle = state_.channelBottle[c];
    if (bottle < 1) return;
    // The start weight is already stored at this point, so only the refill check is skipped.
    if (bottle > highestBottle() || bottle > kWeighBackRecords) {
        qCWarning(lcStation) << "bottle checks: bottle" << bottle << "on head" << c
                             << "is above the highest bottle number; no refill check";
        return;
    }
    detectRefill(bottle, w);
}

// Compares net weights: reading 620 less empty weight 100 is 520, and against a stored 0080.00 the
// gain is 440, a refill if above kRefillGain. The stored weigh-back itself is not changed here.
void BottleChecks::detectRefill(int16_t bottle, float reading) {
    SettingsDatabase& db = store_.settings;
    QByteArray use;
    try {
        use = fitField(db.readText(settings::kWeighBackFile, bottle), SettingsDatabase::kRecordLength);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "bottle checks: settings file 56 record" << bottle
                             << "not read, no weigh-back known, no refill check:" << e.what();
        return;
    }
    const QByteArrayView stored = QByteArrayView(use).first(kWeighBackWidth);
    const float previous = float(leadingValue(stored));
    if (!blankOrNumber(stored) || !std::isfinite(previous)) {
        // A refill restarts the shelf life: never on a value that is not known.
        qCWarning(lcStation) << "bottle checks: weigh-back of bottle" << bottle << "in settings file 56 reads"
                             << stored.toByteArray() << ", no weigh-back known, no refill check";
        return;
    }
    const float net = reading - state_.supervisorState[sup::kEmptyBottleWeight];
    const float gain = float(double(net) - double(previous));
    if (!std::isfinite(gain) || !(gain > kRefillGain)) return;

    // Refilled: one day back, so the sequencer flushes the bottle on this arrival.
    int32_t day = toInt32Or(leadingValue(QByteArrayView(use).sliced(kLastUseDayAt, kLastUseDayWidth)), 0) - 1;
    // Day 15 becomes 14, while day 1 or an unusable day falls below 1 and takes the wrap value.
    if (day < 1) day = kIdleDayAfterWrap;
    use.replace(kLastUseDayAt, kLastUseDayWidth, pic(day, "00"));
    // A failed write here does not stop the refill time below from being written, as the two files
    // are updated independently.
    try {
        db.writeText(settings::kWeighBackFile, bottle, use);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "bottle checks: refill of bottle" << bottle
                             << "not marked in settings file 56:" << e.what();
    }

    if (bottle > kBottleDateRecords) return;
    try {
        // The record is read first so that only its first 16 characters change and the shelf life
        // is kept.
        QByteArray dates = fitField(db.readText(settings::kBottleDateFile, bottle), SettingsDatabase::kRecordLength);
        dates.replace(0, kRefillTimeWidth, refillStamp(clock_.parts()));
        db.writeText(settings::kBottleDateFile, bottle, dates);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "bottle checks: refill time of bottle" << bottle
                             << "not written to settings file 87:" << e.what();
    }
}

}  // namespace qv
