/*
 * Builds fixed-width time stamps from date parts, padding with zeros so that each field keeps its
 * place in the record.
 */
#include "store/Stamps.h"

#include "platform/Values.h"

namespace qv {
namespace {

QByteArray two(int v) { return formatPicture(double(v), "00"); }

}  // namespace

QByteArray dayTimeStamp(const DateParts& p) {
    return two(p.day) + "  " + two(p.hour) + ":" + two(p.minute) + ":" + two(p.second);
}

QByteArray hourMinuteStamp(const DateParts& p) { return two(p.hour) + two(p.minute); }

// hoursSinceStamp cuts this layout at offsets 0, 4, 6, 8 and 10, so both must change together.
QByteArray minuteStamp(const DateParts& p) {
    return formatPicture(double(p.year), "0000") + two(p.month) + two(p.day) + two(p.hour) + two(p.minute);
}

QByteArray daySecondStamp(const DateParts& p) { return two(p.day) + two(p.hour) + two(p.minute) + two(p.second); }

}  // namespace qv
