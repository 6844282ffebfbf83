/*
 * Picks bottle and head pairs for the two gantry hands and turns them into the gantry's move
 * cells. The choices start from the queued cups: slots are walked in station order, their pending
 * water and job lines name bottles, and a bottle passes only if a free hand reaches both ends of
 * the move. The choosing methods hand back channel and bottle pairs, getputww loads such pairs
 * into the gantry cells, and pbterr then judges the head's reading and records the arrival.
 * Channel records, blocked bottles and retry counts live in the shared station state, so a choice
 * depends on what earlier arrivals recorded there.
 */
#include "station/BottleChoice.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"
#include "store/PositionHelpers.h"

#include <cmath>

namespace qv {

namespace {

constexpr int kFirstProblemBox = 4, kLastProblemBox = 28;
// The whole option string has to match. WPWPWP then ends at its first pair for hand 1, and TOEEEE
// ends as soon as hand 1 has one.
const QByteArray kSingleBottleMachine = "1111111111";

int stationOf(int ch) { return ch <= 2 ? 1 : 2; }

}  // namespace

BottleChoice::BottleChoice(StationState& state, MachineTables& tables, SupervisorView& view, SupervisorCalls& calls)
    : s_(state), t_(tables), view_(view), calls_(calls) {}

// The full text is the key, so the same message with another bottle or channel number is logged
// separately. The set is mutable because const queries report through it.
void BottleChoice::logOnce(const QString& what) const {
    if (logged_.insert(what).second) qCWarning(lcStation) << "bottle supervisor:" << what;
}

int16_t BottleChoice::boxNumber(int box) const {
    const double v = leadingValue(QStringView(view_.boxText(box)));
    return toInt16Or(v, 0);
}

bool BottleChoice::onProblemList(int16_t n) const {
    // An empty box reads as 0, so without this test bottle 0 would match any empty box and count
    // as listed.
    if (n <= 0) return false;
    for (int i = kFirstProblemBox; i <= kLastProblemBox; ++i)
        if (boxNumber(i) == n) return true;
    return false;
}

int16_t BottleChoice::highestBottle() const {
    const int16_t n = s_.bottleLimits[1];
    // Positions above the rack are heads: number 181 would address the head of channel 1. A limit
    // of 0 or less passes through unchanged, and validBottle then refuses every bottle.
    if (n > kRackPlaces) {
        logOnce(QStringLiteral("highest bottle number %1 lies beyond the rack; rack places up to %2 are served")
                    .arg(n)
                    .arg(kRackPlaces));
        return kRackPlaces;
    }
    return n;
}

bool BottleChoice::taught(int position) const {
    // One nonzero coordinate is enough, so a place at X 0, Y 350 counts as taught. The range test
    // comes first because it guards the array reads.
    return position >= 1 && position <= kPositionCount && (t_.positionX[position] != 0 || t_.positionY[position] != 0);
}

bool BottleChoice::sideSign(int hand, int posA, int posB) const {
    // Only 1 counts as reachable. Starting from -1 means a result the helper does not set reads as
    // out of reach.
    int16_t sign = -1;
    positionSideSign(t_, int16_t(hand), int16_t(posA), int16_t(posB), sign);
    return sign == 1;
}

bool BottleChoice::validBottle(int16_t n) const {
    if (n >= 1 && n <= highestBottle()) return true;
    logOnce(QStringLiteral("bottle %1 is not a rack place up to the highest bottle number; it is not moved").arg(n));
    return false;
}

bool BottleChoice::reaches(int hand, int16_t n, int ch) const {
    // The bottle range is tested before the positions, so that n is known to be a rack place and
    // not a head. A bad channel or a failed side test returns false without a log entry.
    if (!validBottle(n)) return false;
    if (ch < 1 || ch > 4) return false;
    for (int p : {int(n), kHeadBase + ch}) {
        if (!taught(p)) {
            logOnce(QStringLiteral("position %1 is not taught (X and Y 0); nothing is moved to or from it").arg(p));
            return false;
        }
    }
    return sideSign(hand, n, kHeadBase + ch);
}

bool BottleChoice::channelBusy(int ch) const {
    return t_.doseCell(ch, dose::kFlag) > 0 || calls_.inUse(ch);
}

bool BottleChoice::shownReading(int ch, float& reading) const {
    const QString text = view_.shownReading(ch).trimmed();
    bool ok = false;
    const double v = text.toDouble(&ok);
    // The whole trimmed text must be a number, unlike the box texts, where a leading value is
    // enough. On failure the caller's reading keeps its old value.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e6) {
        logOnce(QStringLiteral("channel %1 shows no reading (\"%2\"); it is taken as no bottle").arg(ch).arg(text));
        return false;
    }
    reading = float(v);
    return true;
}

bool BottleChoice::linePending(int row) const {
    const float target = s_.slotLineTarget[row];
    const float remaining = target - s_.slotLineDispensed[row];
    const float minimum = s_.minimumLineAmount;
    // With a minimum of 0.1, a target of 200 with 199.5 dispensed has 0.25 % left and is finished,
    // while 50 with 49.5 dispensed has 1 % left and is pending. With a minimum of 0 or more, the
    // first test also keeps a zero target out of the division.
    return target > minimum && remaining / target * 100.0f > 0.3f && remaining > minimum;
}

bool BottleChoice::bottleNeeded(int station, int16_t n) const {
    if (n <= 0) return false;
    const int first = (station - 1) * StationState::kSlotsPerStation + 1;
    const int last = first + StationState::kSlotsPerStation - 1;
    const bool groupWater = t_.waterGroupSides.size() >= station && t_.waterGroupSides.at(station - 1) == '1';
    int16_t inGroup = 0;
    // Membership depends only on station and bottle, so it is asked once before the slot loop.
    // Without group water inGroup stays 0 and only job lines can need the bottle.
    if (groupWater) waterGroupHasBottle(t_, int16_t(station), n, inGroup);
    for (int slot = first; slot <= last; ++slot) {
        if (s_.queueSlotPosition[slot] <= 0) continue;
        if (inGroup == 1 && s_.slotWaterTarget[slot] - s_.slotWaterDosed[slot] > 1) return true;
        for (int line = 1; line <= StationState::kLinesPerSlot; ++line) {
            const int row = StationState::lineRow(slot, line);
            if (s_.slotLineBottle[row] == n && linePending(row)) return true;
        }
    }
    return false;
}

std::vector<int> BottleChoice::slotOrder(int station) const {
    std::vector<int> order;
    const int offset = (station - 1) * StationState::kSlotsPerStation;
    // Both orders below give slot numbers within the station. The offset makes them table-wide,
    // and numbers out of range or slots without a queued cup are dropped here.
    auto add = [&](int withinStation) {
        if (withinStation < 1 || withinStation > StationState::kSlotsPerStation) return;
        const int slot = withinStation + offset;
        if (s_.queueSlotPosition[slot] > 0) order.push_back(slot);
    };
    // In mode 1 the cells list the slots one by one, and zero cells are gaps. Otherwise two
    // captions give the first and last slot: 16 and 17 for station 1, 18 and 19 for station 2. If
    // either holds no number from 1 up, the order is empty and the station asks for no bottle.
    if (s_.queueOrder[queueOrderCell::kMode] == 1) {
        for (int k = 1; k <= StationState::kSlotsPerStation; ++k) {
            const int16_t v = s_.queueOrder[k + offset];
            if (v != 0) add(v);
        }
        return order;
    }
    const int first = toInt16Or(leadingValue(view_.label19Caption(16 + 2 * (station - 1)).toLatin1()), 0);
    const int last = toInt16Or(leadingValue(view_.label19Caption(17 + 2 * (station - 1)).toLatin1()), 0);
    if (first < 1 || last < 1) return order;
    for (int k = first; k <= last && k <= StationState::kSlotsPerStation; ++k) add(k);
    return order;
}

bool BottleChoice::onHead(const int16_t (&copy)[5], int16_t n) const {
    for (int c = 1; c <= 4; ++c)
        if (copy[c] == n) return true;
    return false;
}

BottleChoice::Take BottleChoice::candidate(int16_t n, int ch, int16_t (&copy)[5], int16_t& c1, int16_t& c2,
                                           int16_t& b1, int16_t& b2) {
    // copy holds the bottles on the heads plus those already chosen in this call, so one bottle is
    // not given to both hands.
    if (n <= 0 || onHead(copy, n) || onProblemList(n)) return Take::No;
    if (t_.optionString == kSingleBottleMachine) {
        if (!reaches(1, n, ch)) return Take::No;
        c1 = int16_t(ch);
        b1 = n;
        return Take::ReturnNow;
    }
    // Hand 1 has first claim, and hand 2 is tried only if hand 1 is taken or cannot reach. Writing
    // n into copy reserves both the head and the bottle for the rest of the call.
    if (c1 == 0 && reaches(1, n, ch)) {
        c1 = int16_t(ch);
        b1 = n;
        copy[ch] = n;
        return Take::Taken;
    }
    if (c2 == 0 && reaches(2, n, ch)) {
        c2 = int16_t(ch);
        b2 = n;
        copy[ch] = n;
        return Take::Taken;
    }
    return Take::No;
}

BottleChoice::Take BottleChoice::slotScan(int ch, bool kindFilter, int16_t (&copy)[5], int16_t& c1, int16_t& c2,
                                          int16_t& b1, int16_t& b2) {
    const int station = stationOf(ch);
    const bool groupWater = t_.waterGroupSides.size() >= station && t_.waterGroupSides.at(station - 1) == '1';
    const char kind = t_.dispenseKindFlag.isEmpty() ? ' ' : t_.dispenseKindFlag.at(0);
    for (int slot : slotOrder(station)) {
        // Water is tried before the slot's job lines. If its bottle cannot be taken, the scan goes
        // on to the lines of the same slot.
        if (groupWater && s_.slotWaterTarget[slot] - s_.slotWaterDosed[slot] > 1) {
            const int entry = t_.waterBottleGroups[20 + station];
            // The cell at 20 + station selects one of the station's ten entries: for station 2 a
            // value of 3 reads cell 13. A selector outside 1..10 gives bottle 0, which candidate
            // refuses.
            const int16_t w = entry >= 1 && entry <= 10 ? t_.waterBottleGroups[(station - 1) * 10 + entry] : int16_t(0);
            bool present = false;
            for (int c = 1; c <= 4; ++c) {
                // In mode 1 only the selected bottle itself counts as present. Otherwise any
                // bottle of the group on any of the four heads will do, and no second one is
                // fetched.
                if (s_.queueOrder[queueOrderCell::kMode] == 1) {
                    present = present || (w > 0 && copy[c] == w);
                } else if (copy[c] > 0) {
                    int16_t found = 0;
                    waterGroupHasBottle(t_, int16_t(station), copy[c], found);
                    present = present || found == 1;
                }
            }
            if (!present) {
                const Take r = candidate(w, ch, copy, c1, c2, b1, b2);
                if (r != Take::No) return r;
            }
        }
        for (int line = 1; line <= StationState::kLinesPerSlot; ++line) {
            const int row = StationState::lineRow(slot, line);
            if (!linePending(row)) continue;
            // A filtered pass takes kind 1 lines when the flag is D and kind 2 lines otherwise.
            // Group water above is not filtered.
            if (kindFilter && s_.slotLineKind[row] != (kind == 'D' ? 1 : 2)) continue;
            const Take r = candidate(s_.slotLineBottle[row], ch, copy, c1, c2, b1, b2);
            if (r != Take::No) return r;
        }
    }
    return Take::No;
}

void BottleChoice::dropIdleStations(int16_t& c, int16_t& b) const {
    if (c == 0) return;
    const bool runs = s_.stationRunState[rowBase(stationOf(c), StationState::kRunBlockLength) + runBlock::kState] != 0;
    const bool on = s_.channelEnableFlags.size() >= c && s_.channelEnableFlags.at(c - 1) == '1';
    // A missing enable flag counts as off. Clearing the pair frees the hand, so a channel of the
    // other station can still use it in the same call.
    if (!runs || !on) c = b = 0;
}

void BottleChoice::WPWPWP(int16_t& c1, int16_t& c2, int16_t& b1, int16_t& b2) {
    c1 = c2 = b1 = b2 = 0;
    if (s_.stationRunState[runBlock::kStation1State] == 0 && s_.stationRunState[runBlock::kStation2State] == 0) return;

    int16_t copy[5] = {0, 0, 0, 0, 0};
    int counted = 0;
    for (int ch = 1; ch <= 4; ++ch) {
        const int16_t shown = boxNumber(ch - 1);
        // The box fills in only an empty record; an existing record wins over what the box shows.
        if (shown > 0 && s_.channelBottle[ch] == 0) s_.channelBottle[ch] = shown;
        copy[ch] = s_.channelBottle[ch];
        const bool off = s_.channelEnableFlags.size() >= ch && s_.channelEnableFlags.at(ch - 1) == '0';
        if (off || copy[ch] > 0 || s_.channelBlockedBottle[ch] > 0) ++counted;
    }
    // With no head to fill, the call ends before the station turn moves on, so the turn is not
    // used up.
    if (counted == 4) return;

    // Cell 0 of the sequencers' channel turn is the bring choice's station turn.
    int16_t& turn = s_.stationChannelTurn[0];
    // The turn flips between 0 and 1: from 0 it becomes 1 and station 1 goes first, on the next
    // call it returns to 0 and station 2 goes first. Neither station can thus keep claiming the
    // hands first.
    turn = turn + 1 > 1 ? 0 : int16_t(turn + 1);
    const int firstStation = turn == 1 ? 1 : 2;
    const char kind = t_.dispenseKindFlag.isEmpty() ? ' ' : t_.dispenseKindFlag.at(0);

    auto stationScan = [&](int station, bool filter) {
        const int order[2] = {station == 1 ? 2 : 3, station == 1 ? 1 : 4};
        for (int ch : order) {
            const bool on = s_.channelEnableFlags.size() >= ch && s_.channelEnableFlags.at(ch - 1) == '1';
            if (!on || copy[ch] != 0) continue;
            if (slotScan(ch, filter, copy, c1, c2, b1, b2) == Take::ReturnNow) return true;
            dropIdleStations(c1, b1);
            dropIdleStations(c2, b2);
            if (c1 > 0 && c2 > 0) return true;
        }
        return false;
    };
    const int stations[2] = {firstStation, 3 - firstStation};
    // The filtered pass covers both stations before the unfiltered one starts, so a preferred line
    // at the second station beats another kind at the first. A hand filled here keeps its pair,
    // and the later pass can fill only the other.
    if (kind == 'A' || kind == 'D')
        for (int st : stations)
            if (stationScan(st, true)) return;
    for (int st : stations)
        if (stationScan(st, false)) return;
    dropIdleStations(c1, b1);
    dropIdleStations(c2, b2);
}

void BottleChoice::TOEEEE(int16_t& c1, int16_t& c2, int16_t& b1, int16_t& b2) {
    c1 = c2 = b1 = b2 = 0;
    const bool single = t_.optionString == kSingleBottleMachine;
    for (int ch = 1; ch <= 4; ++ch) {
        const int16_t n = s_.channelBlockedBottle[ch];
        if (n <= 0) continue;
        if (c1 == 0 && reaches(1, n, ch)) {
            c1 = int16_t(ch);
            b1 = n;
            if (single) return;
            // Without this, hand 2 could be given the same bottle that hand 1 has just been given.
            continue;
        }
        if (c2 == 0 && reaches(2, n, ch)) {
            c2 = int16_t(ch);
            b2 = n;
        }
    }
    // Blocked bottles go first: if a hand has one, ordinary returns wait for a later call, even
    // when the other hand is free.
    if (c1 > 0 || c2 > 0) return;

    int16_t copy[5] = {0, 0, 0, 0, 0};
    bool any = false;
    for (int ch = 1; ch <= 4; ++ch) {
        // A busy channel is treated as empty, so its bottle stays on the head until dosing is
        // over.
        copy[ch] = channelBusy(ch) ? int16_t(0) : s_.channelBottle[ch];
        any = any || copy[ch] != 0;
    }
    if (!any) return;
    for (int ch : {2, 3, 1, 4}) {
        const int16_t n = copy[ch];
        if (n <= 0) continue;
        // Need is judged for the head's own station only, so a bottle wanted just by the other
        // station goes back. A listed bottle goes back even if it is still needed.
        if (bottleNeeded(stationOf(ch), n) && !onProblemList(n)) continue;
        if (c1 == 0 && reaches(1, n, ch)) {
            c1 = int16_t(ch);
            b1 = n;
            copy[ch] = 0;
            if (single) return;
        } else if (c2 == 0 && reaches(2, n, ch)) {
            c2 = int16_t(ch);
            b2 = n;
            copy[ch] = 0;
        }
        if (c1 > 0 && c2 > 0) return;
    }
}

bool BottleChoice::getputww(int16_t mode, int16_t c1, int16_t c2, int16_t b1, int16_t b2) {
    auto& g = t_.gantrySequence;
    // Both hands are cleared first, so a hand left out below does not keep the places of an
    // earlier run.
    for (int k = gantry::kFirstPlace; k <= gantry::kFirstOrigin; ++k) g[k] = 0;
    for (int k = gantry::kSecondPlace; k <= gantry::kSecondOrigin; ++k) g[k] = 0;
    bool loaded = false;
    auto load = [&](int base, int hand, int16_t ch, int16_t b) {
        if (ch <= 0) return;
        const int head = kHeadBase + ch;
        if (ch > 4 || b < 1 || b > kRackPlaces || !taught(b) || !taught(head)) {
            logOnce(QStringLiteral("hand %1: bottle %2 and head %3 are not both taught places; the hand stays out of the run")
                        .arg(hand)
                        .arg(b)
                        .arg(head));
            return;
        }
        // For bottle 25 and channel 2, bringing runs from position 25 to 182 and taking back from
        // 182 to 25.
        const int from = mode == 1 ? int(b) : head;
        const int to = mode == 1 ? head : int(b);
        auto z = [&](int p) {
            const float v = hand == 1 ? float(t_.positionZ1[p]) : float(t_.positionZ2[p]);
            // A height of 0 or less is replaced by 1, so a loaded hand's Z cells are always
            // positive.
            return v <= 0 ? 1.0f : v;
        };
        g[base + gantry::kPlace] = float(to);
        g[base + gantry::kOrigin] = float(from);
        g[base + gantry::kSourceX] = float(t_.positionX[from]);
        g[base + gantry::kSourceY] = float(t_.positionY[from]);
        g[base + gantry::kSourceZ] = z(from);
        g[base + gantry::kDestinationX] = float(t_.positionX[to]);
        g[base + gantry::kDestinationY] = float(t_.positionY[to]);
        g[base + gantry::kDestinationZ] = z(to);
        loaded = true;
    };
    load(gantry::kFirstHand, 1, c1, b1);
    load(gantry::kSecondHand, 2, c2, b2);
    return loaded;
}

int16_t BottleChoice::exchangeSearch(int ch, int hand, bool dyeOnly) const {
    for (int slot : slotOrder(stationOf(ch))) {
        for (int line = 1; line <= StationState::kLinesPerSlot; ++line) {
            const int row = StationState::lineRow(slot, line);
            if (!linePending(row)) continue;
            if (dyeOnly && s_.slotLineKind[row] != 1) continue;
            const int16_t n = s_.slotLineBottle[row];
            if (n <= 0) continue;
            bool standing = false;
            for (int c = 1; c <= 4; ++c) standing = standing || s_.channelBottle[c] == n;
            if (standing || onProblemList(n)) continue;
            // A pending bottle such as 30 or 31 ends the whole search, not just this line. Bottles
            // already on a head or listed were skipped above and do not trigger it.
            if (n % 10 == 0 || n % 10 == 1) return -1;
            if (n > highestBottle() || !taught(n)) continue;
            if (sideSign(hand, n, 0)) return n;
        }
    }
    return 0;
}

void BottleChoice::WPWPbb(int16_t c1, int16_t c2, int16_t b1, int16_t b2, int16_t& k1, int16_t& m1, int16_t& k2,
                          int16_t& m2) {
    (void)b1;
    (void)b2;
    k1 = m1 = k2 = m2 = 0;
    const bool dyeFirst = t_.waterFirst.startsWith('W');
    auto search = [&](int ch, int hand) -> int16_t {
        if (channelBusy(ch) || !taught(kHeadBase + ch)) return 0;
        if (dyeFirst) {
            const int16_t n = exchangeSearch(ch, hand, true);
            // The -1 is passed on too, so a stop in the first pass also prevents the second. The
            // callers below accept only values above 0.
            if (n != 0) return n;
        }
        return exchangeSearch(ch, hand, false);
    };
    // The new bottle comes with the other hand: for a head served by hand 1 the result goes into
    // k2 and m2. Once this branch is entered, an empty search does not fall back to the second
    // pair.
    if (c1 > 0 && c1 <= 4 && sideSign(2, kHeadBase + c1, 0)) {
        const int16_t n = search(c1, 2);
        if (n > 0) {
            k2 = c1;
            m2 = n;
        }
    } else if (c2 > 0 && c2 <= 4 && sideSign(1, kHeadBase + c2, 0)) {
        const int16_t n = search(c2, 1);
        if (n > 0) {
            k1 = c2;
            m1 = n;
        }
    }
}

void BottleChoice::pbterr(int16_t ch, int16_t bottle, int16_t& result) {
    result = kDone;
    if (ch < 1 || ch > 4) {
        logOnce(QStringLiteral("arrival check for channel %1 ignored: no such channel").arg(ch));
        return;
    }
    float reading = 0;
    const bool shown = shownReading(ch, reading);
    if (!shown || reading < s_.supervisorState[sup::kEmptyBottleWeight]) {
        // Three failed looks return kNotYet with the count going from 0 to 3; the fourth blocks
        // and lists the bottle. The result is then kDone, so the caller learns of the failure only
        // through the shared state.
        if (s_.arrivalRetries[ch] < kRetries) {
            s_.arrivalRetries[ch] = int16_t(s_.arrivalRetries[ch] + 1);
            result = kNotYet;
            return;
        }
        s_.channelBlockedBottle[ch] = bottle;
        calls_.list(0, bottle);
        t_.alarmRequest[prompt::kState] = 1;
        t_.alarmRequest[prompt::kCode] = 7;
        s_.unseenBottle[ch] = bottle;
        qCWarning(lcStation) << "bottle supervisor: bottle" << bottle << "did not show on head" << kHeadBase + ch
                             << "; blocked and listed";
    } else if (s_.unseenBottle[ch] == bottle) {
        s_.unseenBottle[ch] = 0;
        s_.unseenBottleHand[ch] = 0;
    }
    // The count starts afresh for the channel's next arrival. An unseen bottle is recorded on the
    // head as well, so WPWPWP does not choose another bottle for that place.
    s_.arrivalRetries[ch] = 0;
    showOnHead(ch, bottle);
}

void BottleChoice::showOnHead(int ch, int16_t b) {
    // Bottle 0 must empty the box as well as the record, because WPWPWP would otherwise adopt the
    // old number again from the box.
    view_.setBoxText(ch - 1, b > 0 ? QString::fromLatin1(formatPicture(double(b), "##0")) : QString());
    calls_.lostFocus(ch - 1);
    // Compared only after the handler has run, since the handler may itself have changed the
    // record.
    if (s_.channelBottle[ch] != b) {
        qCInfo(lcStation) << "bottle supervisor: head" << kHeadBase + ch << "recorded with bottle" << b;
        s_.channelBottle[ch] = b;
    }
}

}  // namespace qv
