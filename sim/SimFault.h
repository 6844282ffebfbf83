#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace qv {

// A fault the simulator puts into one or more of its next exchanges.
struct SimFault {
    enum class Kind {
        NoReply,        // the request is taken (a write is stored) but never answered
        Late,           // the reply comes `delayNs` after it was due
        Truncated,      // only the first `keepChars` characters of the reply are sent
        BadChecksum,    // the reply's checksum is wrong
        GarbageBefore,  // `garbage` is sent before the reply
    };
    Kind kind = Kind::NoReply;
    qint64 delayNs = 400'000'000;
    int keepChars = -1;  // -1: half the reply
    QByteArray garbage = QByteArray("\x15?", 2);
    int onlyRegister = -1;  // applies only to exchanges starting at this D register (-1: any)
    int times = 1;          // exchanges it applies to; -1 = every one from now on

    static SimFault noReply() { return {}; }
    static SimFault late(qint64 delayNs) {
        SimFault f;
        f.kind = Kind::Late;
        f.delayNs = delayNs;
        return f;
    }
    static SimFault truncated(int keepChars = -1) {
        SimFault f;
        f.kind = Kind::Truncated;
        f.keepChars = keepChars;
        return f;
    }
    static SimFault badChecksum() {
        SimFault f;
        f.kind = Kind::BadChecksum;
        return f;
    }
    static SimFault garbageBefore(QByteArray bytes = QByteArray("\x15?", 2)) {
        SimFault f;
        f.kind = Kind::GarbageBefore;
        f.garbage = std::move(bytes);
        return f;
    }
    SimFault& at(int reg) {
        onlyRegister = reg;
        return *this;
    }
    SimFault& repeat(int n) {
        times = n;
        return *this;
    }
};

const char* faultName(SimFault::Kind k);

}  // namespace qv
