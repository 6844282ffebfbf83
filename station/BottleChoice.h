#pragma once

#include "station/SupervisorView.h"

#include <QString>
#include <cstdint>
#include <set>
#include <vector>

namespace qv {

class Clock;
struct MachineTables;
struct StationState;

// Which bottles the gantry moves for the bottle supervisor: the bottles to
// bring to free heads (`WPWPWP`), to take back (`TOEEEE`), the gantry cells
// of such a run (`getputww`), the new bottle of a direct exchange at a head
// (`WPWPbb`) and the arrival retries (`pbterr`). Nothing here moves or waits.
//
// A pair is a channel 1..4 (0 = none) and a bottle; hand 1 works at the
// heights of positionZ1, hand 2 at those of positionZ2. The head of channel
// ch is position 180 + ch, the rack place of bottle b is position b.
class BottleChoice {
public:
    static constexpr int kHeadBase = 180;
    static constexpr int16_t kNotYet = 22;  // pbterr: looked again, ask once more
    static constexpr int16_t kDone = 1;
    static constexpr int kRetries = 3;

    BottleChoice(StationState& state, MachineTables& tables, SupervisorView& view, SupervisorCalls& calls);

    void WPWPWP(int16_t& c1, int16_t& c2, int16_t& b1, int16_t& b2);
    // The chosen blocked pair keeps its block: the supervisor clears it once
    // the pair is really taken back.
    void TOEEEE(int16_t& c1, int16_t& c2, int16_t& b1, int16_t& b2);
    // mode 1 bring, 0 take back. A hand whose places are not taught is left
    // out (its cells stay 0); returns whether any hand was loaded.
    bool getputww(int16_t mode, int16_t c1, int16_t c2, int16_t b1, int16_t b2);
    void WPWPbb(int16_t c1, int16_t c2, int16_t b1, int16_t b2, int16_t& k1, int16_t& m1, int16_t& k2,
                int16_t& m2);
    void pbterr(int16_t ch, int16_t bottle, int16_t& result);

    // A job-table line still to dose: target above the minimum amount and
    // more than 0.3 % and the minimum amount left.
    bool linePending(int row) const;
    // Whether the queued cups of station s still need bottle n: a pending
    // line of it, or water from its group while the station doses water from
    // its water-bottle group.
    bool bottleNeeded(int station, int16_t n) const;
    bool onProblemList(int16_t n) const;
    // Shows bottle b (0: none) in head ch's box and records it on the
    // channel: the box's handler runs, and the channel's record is what the
    // gantry did whatever that handler makes of the box.
    void showOnHead(int ch, int16_t b);
    // The number shown in bottle box `box` (0 when none).
    int16_t boxNumber(int box) const;
    // The highest bottle number as a rack place (at most 180).
    int16_t highestBottle() const;
    // Whether hand h can carry bottle n between its rack place and head ch:
    // a rack place within the highest bottle number, both places taught, and
    // the reach test. Refusals are logged once.
    bool reaches(int hand, int16_t n, int ch) const;
    // A bottle number 1..the highest bottle number; any other is logged once.
    bool validBottle(int16_t n) const;
    bool channelBusy(int ch) const;
    // A head reading as a number; false when the shown text is no number.
    bool shownReading(int ch, float& reading) const;
    bool taught(int position) const;

private:
    bool sideSign(int hand, int posA, int posB) const;
    // The station's occupied cup slots in the order the station takes them.
    std::vector<int> slotOrder(int station) const;
    bool onHead(const int16_t (&copy)[5], int16_t n) const;
    // A candidate bottle for ch; true when taken (or the single-bottle machine's return).
    enum class Take { No, Taken, ReturnNow };
    Take candidate(int16_t n, int ch, int16_t (&copy)[5], int16_t& c1, int16_t& c2, int16_t& b1, int16_t& b2);
    Take slotScan(int ch, bool kindFilter, int16_t (&copy)[5], int16_t& c1, int16_t& c2, int16_t& b1, int16_t& b2);
    void dropIdleStations(int16_t& c, int16_t& b) const;
    // 0 none found, -1 exchange off for this call, else the bottle.
    int16_t exchangeSearch(int ch, int hand, bool dyeOnly) const;
    void logOnce(const QString& what) const;

    StationState& s_;
    MachineTables& t_;
    SupervisorView& view_;
    SupervisorCalls& calls_;
    mutable std::set<QString> logged_;
};

}  // namespace qv
