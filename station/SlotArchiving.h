#pragma once

#include <QByteArray>
#include <cstdint>

namespace qv {

// What archiving a finished cup slot gave.
struct ArchiveOutcome {
    // The slot's rows were turned into a history record (or the record was
    // refused by the month history) and emptied; the caller empties the
    // slot's queue cells. False: nothing was archived, the slot keeps its
    // rows and is tried again at a later refresh.
    bool archived = false;
    // Month-history record number, 0 when the history append failed.
    int32_t serial = 0;
    // Month key (yymm) the serial belongs to.
    QByteArray monthKey;
};

// Archives a finished cup slot: the refresh of the job table hands each
// finished slot to it.
class SlotArchiving {
public:
    virtual ~SlotArchiving() = default;
    virtual ArchiveOutcome PUTBB32(int16_t recordNumber, int16_t slot) = 0;
};

}  // namespace qv
