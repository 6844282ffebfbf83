#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class SettingsDatabase;
struct MachineTables;

// Which cumulative line file archiving appends to: number 0..12, kept in
// record 1 of settings file 95 and in the shared cumulativeLinePath.
class LineFileChoice {
public:
    static constexpr int kHighest = 12;

    // The stored number as the label screen offers it: the number in the
    // first 2 characters of record 1, 0 when outside 0..12. Throws FileError.
    static int stored(SettingsDatabase& settings);

    // The number picked, and the path it names; nothing is saved.
    void pick(int number);
    int picked() const { return picked_; }
    QString pickedPath() const;

    // Record 1 := the picked number ("#0"), then the shared path := its file,
    // so the next record archived goes there. When the record cannot be
    // written the path stays as it was; returns false with the reason.
    bool save(SettingsDatabase& settings, MachineTables& tables, QString& error) const;

private:
    int picked_ = 0;
};

}  // namespace qv
