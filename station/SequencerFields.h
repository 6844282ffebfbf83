#pragma once

#include "platform/Values.h"
#include "station/StationSequencer.h"

#include <QByteArray>
#include <QString>

// What both halves of the station sequencer read and show records with.
namespace qv::sequencer {

using L = SequencerView::Labels;

constexpr int16_t kCupNeighbourFile = 88;

inline QString pic(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }

// The leading value of characters from..from+k-1 (1-based) of a record.
inline double field(const QByteArray& rec, int from, int k) { return leadingValue(rec.mid(from - 1, k), k); }

}  // namespace qv::sequencer
