/*
 * Shows how much solution the bottles hold against what the runs still need. bbbtt180a colours the
 * heads' content labels from the demand that bbtprint adds up. selectView leads to printbbs, which
 * clears the list and its state arrays, opens a refresh and fills the list through
 * weighBackRanking or queueBottles. While a refresh is open, settingText, readBottle and
 * findIngredientOf take records from files read whole and held by the KeptRead members; outside
 * it, or when a whole read fails, they go to the store record by record.
 */
#include "station/BottlePanel.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "store/StampHours.h"
#include "store/Store.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <exception>

namespace qv {

namespace {

QString shown(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }
double valueOf(const QString& caption) { return leadingValue(QStringView(caption)); }

}  // namespace

const QString BottlePanel::kEmptyCell = QStringLiteral("-");

BottlePanel::BottlePanel(StationState& state, MachineTables& tables, Store& store, const Clock& clock,
                         BottlePanelView& view)
    : state_(state), t_(tables), store_(store), clock_(clock), view_(view) {}

// Files other than kUsesFile are read from the store even during a refresh. A failed read is
// logged and gives a blank record of full length, so callers can cut fields out of it without
// checking.
QByteArray BottlePanel::settingText(int16_t file, int16_t rec) {
    if (file == kUsesFile && refresh_.active && !refresh_.usesRead) {
        // Set before the read, so a file that fails is tried whole once per refresh; refresh_.uses
        // then stays null and the calls go on to the single-record read below.
        refresh_.usesRead = true;
        try {
            refresh_.uses = &keptUses_.get(store_.root, QString::fromLatin1(SettingsDatabase::systemPath(kUsesFile)),
                                           [this] { return store_.settings.readFile(kUsesFile); });
        } catch (const std::exception& e) {
            qCWarning(lcStation) << "bottle panel: settings file" << kUsesFile << "not read whole:" << e.what();
        }
    }
    if (file == kUsesFile && refresh_.active && refresh_.uses) {
        constexpr int kLength = SettingsDatabase::kRecordLength;
        const QByteArray& uses = *refresh_.uses;
        // What a read of the record gives: blanks for record 0 and beyond the
        // file, a short last record padded with blanks.
        if (rec < 1 || qsizetype(rec - 1) * kLength >= uses.size()) return QByteArray(kLength, ' ');
        // Records count from 1 and follow each other without separators: record 3 starts at byte 2
        // * kLength.
        QByteArray r = uses.mid(qsizetype(rec - 1) * kLength, kLength);
        if (r.size() < kLength) r.append(kLength - r.size(), ' ');
        return r;
    }
    try {
        return fitField(store_.settings.readText(file, rec), SettingsDatabase::kRecordLength);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "bottle panel: settings file" << file << "record" << rec << "not read:" << e.what();
        return QByteArray(SettingsDatabase::kRecordLength, ' ');
    }
}

// The first seven characters of the record hold the amount left in the bottle, where
// BottleSupervisor::writeWeighBack puts it.
float BottlePanel::recordedValue(int16_t bottle) { return float(leadingValue(settingText(kUsesFile, bottle), 7)); }

void BottlePanel::bbbtt180a() {
    for (int ch = 1; ch <= StationState::kChannels; ++ch) {
        const int16_t b = state_.channelBottle[ch];
        float demand = 0;
        if (b > 0) bbtprint(b, demand);
        // A channel without demand, or with its dose flag set, is passed over and its label keeps
        // the text it had.
        if (!(demand > 0) || t_.doseCell(ch, dose::kFlag) != 0) continue;
        const float content = state_.headBottleContent(ch);
        const float spare = content - demand;
        // With 120 g on the head and 90 g needed, 30 g are spare, under the 50 g margin, so the
        // colour is 14. A need of 130 g leaves -10 and gives 12; 50 g or more to spare gives 15.
        view_.showChannelContent(ch, shown(content, "###0.00"), spare < 0 ? 12 : spare < kDemandMargin ? 14 : 15);
    }
}

// Adds up target minus dispensed over the lines that use the bottle, within the slot range that
// each station's two captions give. A station with either caption below 1 adds nothing.
void BottlePanel::bbtprint(int16_t bottle, float& demand) {
    demand = 0;
    for (int station = 1; station <= 2; ++station) {
        const int offset = (station - 1) * StationState::kSlotsPerStation;
        const double first = valueOf(view_.runRangeCaption(station == 1 ? 16 : 18));
        const double last = valueOf(view_.runRangeCaption(station == 1 ? 17 : 19));
        if (first < 1 || last < 1) continue;
        // Slots within the station only, whatever the captions hold.
        const int from = int(std::ceil(first));
        // The first slot is rounded up and the last cut down: captions 2.5 and 5.9 give slots 3 to
        // 5. The minimum is taken before the cast, so a very large caption cannot overflow the
        // int.
        const int to = int(std::min<double>(last, StationState::kSlotsPerStation));
        for (int j = from; j <= to; ++j) {
            const int slot = offset + j;
            if (state_.queueSlotPosition[slot] <= 0) continue;
            for (int n = 1; n <= StationState::kLinesPerSlot; ++n) {
                const int row = StationState::lineRow(slot, n);
                if (state_.slotLineBottle[row] != bottle) continue;
                const float rest = state_.slotLineTarget[row] - state_.slotLineDispensed[row];
                // A line whose remainder is at or below the minimum amount counts as finished.
                if (rest > state_.minimumLineAmount) demand += rest;
            }
        }
    }
}

// Both ways leave the record in store_.bottles.bottleBuffer, where ddmmq3 expects it.
void BottlePanel::readBottle(int16_t bottle) {
    if (refresh_.active && !refresh_.bottlesRead) {
        refresh_.bottlesRead = true;
        try {
            refresh_.bottles =
                &keptBottles_.get(store_.root, BottleFile::systemPath(), [this] { return store_.bottles.readRecords(); });
        } catch (const std::exception& e) {
            qCWarning(lcStation) << "bottle panel: bottle file not read whole:" << e.what();
        }
    }
    if (!refresh_.active || !refresh_.bottles) {
        store_.bottles.accessBottleFile(1, bottle);
        return;
    }
    const std::vector<BottleRecord>& all = *refresh_.bottles;
    // A number outside the file gives a default record, so the data of the bottle read before does
    // not stay in the buffer.
    store_.bottles.bottleBuffer = bottle >= 1 && size_t(bottle) <= all.size() ? all[size_t(bottle - 1)] : BottleRecord();
}

void BottlePanel::findIngredientOf(int16_t bottle, QByteArray& name, float& conc, int16_t& err) {
    if (refresh_.active && !refresh_.ingredientsRead) {
        refresh_.ingredientsRead = true;
        try {
            refresh_.ingredients = &keptIngredients_.get(store_.root, IngredientDatabase::systemPath(), [this] {
                return IngredientDatabase::BottleSearch(store_.ingredients);
            });
        } catch (const std::exception& e) {
            qCWarning(lcStation) << "bottle panel: ingredient database not read whole:" << e.what();
        }
    }
    if (!refresh_.active || !refresh_.ingredients) {
        int16_t rec = bottle;
        store_.ingredients.accessIngredientFile(8, rec, name, conc, err);
        return;
    }
    err = 0;
    // A bottle that is not found is no error here: err stays 0 and the buffer keeps its old
    // record, so the caller must test the name before it uses the buffer.
    if (const IngredientRecord* left = refresh_.ingredients->find(bottle, name, conc))
        store_.ingredients.ingredientBuffer = *left;
}

// The two lookups fill buffers of the store, and the age is worked out from both, so they come
// first. An exception on the way gives kUnknownBottle rather than kFresh.
void BottlePanel::ddmmq3(int16_t bottle, int16_t& colour) {
    colour = kFresh;
    try {
        readBottle(bottle);
        int16_t err = 0;
        QByteArray name;
        float conc = 0;
        findIngredientOf(bottle, name, conc, err);
        // Without its ingredient the buffer holds whichever record was read
        // last, whose shelf life says nothing about this bottle.
        if (err != 0 || name.trimmed().isEmpty()) {
            colour = kUnknownBottle;
            return;
        }
        const double limit = leadingValue(store_.ingredients.ingredientBuffer.shelfLifeHours());
        // Without a positive shelf life there is no limit to pass, and the bottle stays kFresh.
        if (!(limit > 0)) return;
        float hours = 0;
        hoursSinceStamp(clock_, store_.balanceLogs, store_.bottles.bottleBuffer, 0, -99, hours);
        // A limit of 48 hours and an age of 50 give -2 and kTooOld; at exactly 48 the bottle is
        // still fresh.
        if (limit - hours < 0) colour = kTooOld;
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "bottle panel: age of bottle" << bottle << "not known:" << e.what();
        colour = kUnknownBottle;
    }
}

int BottlePanel::highestBottle() {
    // A number that does not convert becomes 0 and is then raised to kFewestBottles. The upper
    // clamp keeps bottle numbers within the state arrays that weighBackRanking indexes.
    int n = toInt32Or(leadingValue(settingText(kGeneralFile, kHighestBottleRecord), 3), 0);
    if (n < kFewestBottles) n = kFewestBottles;
    if (n > StationState::kListBottles) {
        if (!clampLogged_)
            qCWarning(lcStation) << "bottle panel: highest bottle number" << n << "above"
                                 << StationState::kListBottles << ", the list looks at bottles 1 to"
                                 << StationState::kListBottles;
        // Not reset anywhere in the panel, so the warning comes once and not at each refresh.
        clampLogged_ = true;
        n = StationState::kListBottles;
    }
    return n;
}

void BottlePanel::printbbs(int16_t view) {
    for (int i = 0; i < kListCells; ++i) view_.setListCaption(i, kEmptyCell);
    state_.bottleListNumber.fill(0);
    state_.bottleListValue.fill(0);
    state_.weighBackValue.fill(0);
    state_.weighBackUse.fill(QString());
    // The destructor runs on every way out, an exception included, so refresh_ cannot stay active
    // and give later calls outside the list old file contents.
    struct End {
        RefreshFiles& files;
        ~End() { files = RefreshFiles(); }  // the next refresh checks each file again
    } end{refresh_};
    refresh_ = RefreshFiles();
    refresh_.active = true;
    // Only the ranking looks at the highest bottle number.
    if (view == 0)
        weighBackRanking(highestBottle());
    else
        queueBottles();
}

// Gathers candidates by bottle number into weighBackValue and weighBackUse, then picks from them
// and shows the picks. A filled weighBackUse is what marks a bottle as a candidate.
void BottlePanel::weighBackRanking(int lastBottle) {
    const int today = clock_.parts().day;
    for (int b = 1; b <= lastBottle; ++b) {
        // The amount takes characters 0 to 6, the day of the month of the last use 13 and 14, and
        // its time of day in seconds 15 to 19.
        const QByteArray r = settingText(kUsesFile, int16_t(b));
        const double day = leadingValue(r.mid(13, 2));
        if (day < 1 || day > 31) continue;
        const double age = day < today ? today - day : today - day + 31;
        if (age > kRecentDays) continue;
        const double minutes = roundHalfEven(leadingValue(r.mid(15, 5)) / 60);
        // 52200 seconds are 870 minutes and so hour 14. The clamp bounds the value before the cast
        // to int.
        const int hour = int(std::clamp(minutes, 0.0, 1e6)) / 60;
        state_.weighBackValue[b] = float(leadingValue(r, 7));
        state_.weighBackUse[b] = QString::fromLatin1(r.mid(13, 2)) + QStringLiteral(" -") + shown(hour, "00");
    }

    int count = 0;
    // Each round searches for the smallest amount still in the pool. The strict comparison lets
    // the lower bottle number win a tie, and a picked bottle drops out because its amount becomes
    // 0.
    for (int k = 0; k < kRows; ++k) {
        int best = 0;
        for (int b = 1; b <= lastBottle; ++b) {
            const float v = state_.weighBackValue[b];
            if (state_.weighBackUse[b].isEmpty() || !(v > 0) || !(v < kRankingCeiling)) continue;
            if (best == 0 || v < state_.weighBackValue[best]) best = b;
        }
        if (best == 0) break;
        ++count;
        state_.bottleListNumber[count] = int16_t(best);
        state_.bottleListValue[count] = state_.weighBackValue[best];
        state_.weighBackValue[best] = 0;  // out of the pool
    }

    for (int r = 1; r <= count; ++r) {
        const int b = state_.bottleListNumber[r];
        const float v = state_.bottleListValue[r];
        // The cells form three columns of 43: row 1 uses cells 0, 43 and 86, row 43 uses 42, 85
        // and 128.
        view_.setListCaption(r - 1, shown(b, "##0"));
        view_.setListCaption(r + 42, shown(v, "##0.0"));
        view_.setListColour(r + 42, v >= 200 ? 7 : v >= 100 ? 11 : 12);
        view_.setListCaption(r + 85, state_.weighBackUse[b]);
        view_.setListColour(r + 85, 8);
    }
}

// Works in three passes: collect the distinct bottles of the cup grid, list those with a usable
// recorded amount, then add the demand column for the numbers that were listed.
void BottlePanel::queueBottles() {
    int count = 0;
    std::bitset<32768> listed;  // by bottle number: every cell of the grid is looked at
    for (int cell = 0; cell < kCupCells; ++cell) {
        const double v = valueOf(view_.cupGridCaption(cell));
        if (!(v > 0)) continue;
        const int16_t b = toInt16Or(v, 0);
        // A caption too large for int16 has become 0 and is skipped; the positive int16 values all
        // fit the bitset.
        if (b <= 0 || listed[size_t(b)]) continue;
        // Tested after the duplicate check and before the count goes up, so the state arrays are
        // filled to their last place and not beyond.
        if (count == StationState::kListBottles) break;
        listed[size_t(b)] = true;
        ++count;
        state_.bottleListNumber[count] = b;
        state_.bottleListValue[count] = recordedValue(b);
    }

    int next = 1;
    for (int r = 1; r <= kRows; ++r) {
        // Bottles with a recorded amount of 0 or from kListCeiling up are skipped without using a
        // row, so the list has no gaps: amounts 0 and 120 put the second bottle on row 1.
        while (next <= count && !(state_.bottleListValue[next] != 0 && state_.bottleListValue[next] < kListCeiling))
            ++next;
        if (next > count) break;
        const int16_t b = state_.bottleListNumber[next];
        int16_t colour = kFresh;
        ddmmq3(b, colour);
        view_.setListCaption(r - 1, shown(b, "##0"));
        view_.setListColour(r - 1, colour);
        view_.setListCaption(r + 42, shown(state_.bottleListValue[next], "##0.0"));
        view_.setListColour(r + 42, 7);
        ++next;
    }

    for (int i = 0; i < kRows; ++i) {
        // The bottle number is read back from the cell written above; a row without a positive
        // number gets no demand.
        const int16_t b = toInt16Or(valueOf(view_.listCaption(i)), 0);
        if (b <= 0) continue;
        float demand = 0;
        for (int slot = 1; slot <= StationState::kSlots; ++slot) {
            // This sum covers the slots of both stations without regard to the run captions, but
            // leaves out the last slot of each station.
            if (slot % StationState::kSlotsPerStation == 0 || state_.queueSlotPosition[slot] <= 0) continue;
            for (int n = 1; n <= StationState::kLinesPerSlot; ++n) {
                const int row = StationState::lineRow(slot, n);
                if (state_.slotLineBottle[row] != b) continue;
                const float rest = state_.slotLineTarget[row] - state_.slotLineDispensed[row];
                if (rest > state_.minimumLineAmount) demand += rest;
                // One line per slot counts here, the first that names the bottle, whereas bbtprint
                // adds every such line.
                break;
            }
        }
        view_.setListCaption(i + 86, shown(demand, "##0.0"));
        // A demand of 80 g plus the 50 g margin is 130, so a recorded 120 g gives 12 and 130 g
        // still gives 15.
        view_.setListColour(i + 86, demand + kDemandMargin > recordedValue(b) ? 12 : 15);
    }
}

void BottlePanel::setFileClock(const FileClock& clock) {
    keptUses_.setClock(clock);
    keptBottles_.setClock(clock);
    keptIngredients_.setClock(clock);
}

// A selector other than 8 is taken as the queue-bottle list.
void BottlePanel::selectView(int selector) {
    view_.setSelectorBack(8, selector == 8 ? 9 : 0);
    view_.setSelectorBack(9, selector == 8 ? 0 : 9);
    printbbs(selector == 8 ? 0 : 1);
}

}  // namespace qv
