#pragma once

#include <cstdint>

namespace qv {

// The rack and tray the recipe-entry program reports in handshake record 3:
// the value written as three digits "rrt", rack = rr - 10 (0 = rack A) and
// tray index t (0 = tray 1).
struct RackTrayCode {
    enum class Kind {
        None,        // 0, negative, or a rack below 0: the browser does not move
        Select,      // rack 0..23, tray 0..7
        OutOfRange,  // names no rack or tray of a store: ignored
    };
    Kind kind = Kind::None;
    int16_t rack = 0;
    int16_t tray = 0;
};

constexpr int16_t kStoreRacks = 24;
constexpr int16_t kStoreTrays = 8;

RackTrayCode decodeRackTrayCode(float handshakeValue);

}  // namespace qv
