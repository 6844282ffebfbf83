#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class Clock;
class Store;
struct MachineTables;
struct StationState;

// The main screen's controls that the bottle checks read and write.
class BottleChecksView {
public:
    virtual ~BottleChecksView() = default;
    // Text of the bottle box Text1(box).
    virtual QString bottleBoxText(int box) const = 0;
    virtual void setBottleBoxText(int box, const QString& text) = 0;
    // The box's lost-focus handler, which code runs after writing a box.
    virtual void Text1_LostFocus(int box) = 0;
    // Caption of Label18(c - 1): the channel's reading as the main loop shows it.
    virtual QString readingCaption(int channel) const = 0;
    // Tells the operator that the problem list had no room; an empty text
    // takes the notice away.
    virtual void showProblemListNotice(const QString& text) = 0;
};

// The checks the sequencer and the bottle supervisor make on the bottles of
// the four heads: the problem list (bottle boxes 4..27, which bar a bottle
// from dosing) with the channel block, the low-content check, whether a
// bottle may be used, and the weigh-in with refill detection.
class BottleChecks {
public:
    static constexpr int kFirstListBox = 4;
    static constexpr int kLastListBox = 27;
    static constexpr int16_t kListed = -1;      // k2727's found
    static constexpr int16_t kMustNotUse = -1;  // j100ddd's result
    static constexpr float kWeighInFloor = 300;     // g: a lighter reading is no bottle yet
    static constexpr float kWeighInAllowance = 15;  // g taken off the weigh-in reading
    static constexpr float kRefillGain = 100;       // g over the weigh-back that mean a refill
    static constexpr int16_t kIdleDayAfterWrap = 28;
    static constexpr int16_t kProblemListFullMessage = 2713;

    BottleChecks(StationState& state, MachineTables& tables, Store& store, const Clock& clock,
                 BottleChecksView& view);

    // found := -1 when the bottle is in boxes 4..27, else 0. s = -1 only
    // searches; s = 0 lists an unlisted bottle in the first empty box; s =
    // 1..4 lists it and blocks it on channel s (any other s only lists it).
    // A bottle below 1 is no bottle
    // (nothing found, listed or blocked). A bottle above the highest bottle
    // number, or one that finds the list full, is not listed but still
    // blocked on channel s; a full list is logged and shown.
    void k2727(int16_t s, int16_t bottle, int16_t& found);
    // While the low-content limit is 1 g or more: lists and blocks the bottle
    // on channel c when the shown reading minus the empty-bottle weight is
    // below the limit.
    void k100d100(int16_t c, int16_t bottle);
    // result := -1 when the bottle must not be used (listed, above the
    // highest bottle number, or past the shelf life of settings file 87 from
    // the bottle file's preparation time, which also lists it), else 0. A
    // bottle below 1 gives 0. A shelf life or preparation time that cannot be
    // read is no shelf life known (logged).
    void j100ddd(int16_t bottle, int16_t& result);
    // Weighs in the bottle on channel c once the head reads above 300 g
    // (channel enabled and not yet weighed in), and marks a refill (more than
    // 100 g over its weigh-back value) in settings files 56 and 87.
    void twbttwbt(int16_t c);

    // The highest bottle number as start-up set it (settings file 44), or the
    // rack places while it is not set.
    int16_t highestBottle() const;
    // The bottle number a box holds: the value of its text to the nearest
    // whole number, 0 for a text that holds none.
    static int32_t boxNumber(const QString& text);
    // Takes the problem-list notice away (the operator acknowledged it).
    void hideProblemListNotice();

private:
    bool validChannel(int c, const char* what) const;
    void detectRefill(int16_t bottle, float reading);
    // Shelf life in hours of settings file 87, 0 when none is known.
    int32_t shelfLifeHours(int16_t bottle);
    // Age in hours of the bottle file's preparation time; false when it
    // cannot be read.
    bool preparationAge(int16_t bottle, float& hours);

    StationState& state_;
    MachineTables& t_;
    Store& store_;
    const Clock& clock_;
    BottleChecksView& view_;
    // A failing file is logged once, until a read of it succeeds again.
    bool datesReadFailing_ = false;
    bool bottleReadFailing_ = false;
    bool noticeShown_ = false;
    int16_t noticeBottle_ = 0;  // the bottle the notice names
};

}  // namespace qv
