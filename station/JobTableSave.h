#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

class DataRoot;
struct StationState;

// The job table of the unfinished cup slots (what each cup has received so
// far), kept on disk so that a stop does not lose it: saved before each dose
// is posted (with the dose in flight), after each booked dose and after each
// archiving, to a new file, synced and renamed over the old one. At the next
// start it is reported, and once the operator has seen the report it is kept
// under a dated name; nothing is resumed from it.
class JobTableSave {
public:
    static constexpr const char* kSystemPath = "c:\\KVRSEXE\\journal\\jobtable.sav";

    struct Line {
        int16_t line = 0;
        int16_t bottle = 0;
        float target = 0;
        float dispensed = 0;
        QString code;
        int16_t kind = 0;
        float unitPrice = 0;
        int16_t unit = 0;
        bool operator==(const Line&) const = default;
    };
    // A dose posted and not yet booked: what the cup holds beyond the lines'
    // dispensed grams. line 0: water of the slot.
    struct Dose {
        int16_t channel = 0;
        int16_t slot = 0;
        int16_t line = 0;
        int16_t bottle = 0;
        float target = 0;
        float startedAt = 0;  // seconds since midnight
        bool operator==(const Dose&) const = default;
    };
    struct Slot {
        int16_t slot = 0;
        int16_t recordNumber = 0;
        float queueTime = 0;
        float waterTarget = 0;
        float waterDosed = 0;
        std::vector<Line> lines;
        std::vector<Dose> doses;
        bool operator==(const Slot&) const = default;
    };
    // What the start found.
    struct Found {
        bool present = false;
        bool damaged = false;
        QString keptAs;  // the dated name the file has, or gets when set aside
        std::vector<Slot> cups;
    };

    explicit JobTableSave(const DataRoot& root);

    // Saves every occupied cup slot and the doses in flight; the sequencer
    // calls it after each booked dose. A file error is logged and gives false
    // (the older save stays).
    bool save(const StationState& state) const;
    // A dose about to be posted, saved before its valve can open; it stays
    // in the saves until doseBooked for its channel.
    bool doseStarting(const StationState& state, const Dose& dose);
    void doseBooked(int16_t channel);

    // Start-up: reads the save left by the last run and names the dated file
    // it is to be kept as (damaged: its checksum or form is wrong); setAside
    // then renames it, once the operator has seen the report. Until then a
    // stop leaves it in place for the next start. takeAtStartup does both.
    Found readAtStartup(const QDateTime& now) const;
    bool setAside(Found& found) const;
    Found takeAtStartup(const QDateTime& now) const;
    // Start-up: the saved table written again with only `cups` (the check
    // has archived one of its slots), so that a stop before setAside does
    // not report that slot again.
    bool rewrite(const std::vector<Slot>& cups) const;

    static QByteArray encode(const std::vector<Slot>& cups);
    static std::optional<std::vector<Slot>> decode(const QByteArray& bytes);
    // The occupied slots, each with its doses in flight among `doses`.
    static std::vector<Slot> slotsOf(const StationState& state, const std::vector<Dose>& doses = {});

    QString path() const;

private:
    const DataRoot& root_;
    std::vector<Dose> inFlight_;  // one per channel at most
};

}  // namespace qv
