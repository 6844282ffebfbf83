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
// far), kept on disk so that a stop does not lose it: saved after each booked
// dose (and after each archiving) to a new file, synced and renamed over the
// old one. At the next start it is reported and kept under a dated name;
// nothing is resumed from it.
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
    struct Slot {
        int16_t slot = 0;
        int16_t recordNumber = 0;
        float queueTime = 0;
        float waterTarget = 0;
        float waterDosed = 0;
        std::vector<Line> lines;
        bool operator==(const Slot&) const = default;
    };
    // What the start found.
    struct Found {
        bool present = false;
        bool damaged = false;
        QString keptAs;  // the dated name the file now has
        std::vector<Slot> cups;
    };

    explicit JobTableSave(const DataRoot& root);

    // Saves every occupied cup slot; the sequencer calls it after each booked
    // dose. A file error is logged and gives false (the older save stays).
    bool save(const StationState& state) const;

    // Start-up: reads the save left by the last run, renames it to a dated
    // name and returns what it held (damaged: its checksum or form is wrong).
    Found takeAtStartup(const QDateTime& now) const;

    static QByteArray encode(const std::vector<Slot>& cups);
    static std::optional<std::vector<Slot>> decode(const QByteArray& bytes);
    static std::vector<Slot> slotsOf(const StationState& state);

    QString path() const;

private:
    const DataRoot& root_;
};

}  // namespace qv
