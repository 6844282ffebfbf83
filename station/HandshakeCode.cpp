#include "station/HandshakeCode.h"

#include "platform/Values.h"

namespace qv {

RackTrayCode decodeRackTrayCode(float handshakeValue) {
    RackTrayCode c;
    if (!(handshakeValue > 0)) return c;
    const QByteArray text = formatPicture(handshakeValue, "000");
    const int rack = int(leadingValue(text.first(2), 2)) - 10;
    if (rack < 0) return c;  // a value below 100 selects nothing
    c.rack = int16_t(rack);
    // A value of four or more digits, or a rack or tray past the store's last,
    // is not a place in the store; used as an index it would pick a wrong or
    // missing selector.
    if (text.size() != 3 || rack >= kStoreRacks) {
        c.kind = RackTrayCode::Kind::OutOfRange;
        return c;
    }
    const int tray = text.at(2) - '0';
    c.tray = int16_t(tray);
    c.kind = tray >= 0 && tray < kStoreTrays ? RackTrayCode::Kind::Select : RackTrayCode::Kind::OutOfRange;
    return c;
}

}  // namespace qv
