#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class DataRoot;

// The handshake file W120.DAT of the recipe-entry program: 4-byte records of
// one 32-bit float. Record 2 is 999 once a recipe has been entered, record 3
// the rack and tray code of that recipe.
class HandshakeFile {
public:
    static constexpr int kLength = 4;
    static constexpr int16_t kDoneRecord = 2;
    static constexpr int16_t kRackTrayRecord = 3;
    static constexpr float kDone = 999.0f;

    explicit HandshakeFile(const DataRoot& root);

    float handshakeValue = 0.0f;

    // Mode 1: read record recNo into handshakeValue when recNo > 0 and the
    // file holds it (else handshakeValue is kept); 2: write handshakeValue as
    // record recNo when recNo > 0; 3: delete the file. A step that fails is
    // logged and skipped; nothing is reported to the caller.
    void accessHandshakeFile(int16_t mode, int16_t recNo);

    static QString systemPath() { return QStringLiteral("C:\\KVRSEXE\\QVDAT\\W120.DAT"); }

private:
    const DataRoot& root_;
};

}  // namespace qv
