#pragma once

#include "machine/PlcFrame.h"

#include <QByteArray>
#include <cstdint>
#include <initializer_list>

namespace qv {

class Clock;
class SerialPort;
class Timebase;
class Yielder;

// The only connection to the PLC: one request frame and one reply per run of
// consecutive D registers, "51" reads and "61" writes, on a blocking poll.
//
// Before each request the input still pending is thrown away, and a reply is
// taken only when it is well framed (expected length, STX, ETX, checksum);
// otherwise the exchange's errorFlag is 1 and a read leaves plcBuffer as it
// was, so that the caller keeps its last good values. After a time-out the
// next exchange of the same reply length waits out its whole reply time, so
// that a late reply followed by its own is not taken for its own.
class PlcLink {
public:
    static constexpr float kReplyTimeout = 0.35f;  // s
    static constexpr float kBackoff = 0.35f;       // s
    static constexpr int kBackoffSliceMs = 5;       // pause between yields of the back-off

    // `pause` paces the back-off between its yields.
    PlcLink(SerialPort& port, const Clock& clock, Yielder& yielder, Timebase& pause);

    // Element 0: the COM port in use (0 = none); 1..n: the values of an exchange.
    PlcBuffer plcBuffer;
    // Time of day of the last reply time-out; arms the back-off.
    float plcTimeoutTime = 0;

    // command 51 reads count items from firstRegister into plcBuffer(1..count),
    // 61 writes plcBuffer(1..count); any other command does nothing after the
    // back-off. After a write dataText holds the encoded data, after a read
    // the raw reply.
    void opokaaa(int16_t& command, int16_t& count, int16_t& firstRegister, QByteArray& dataText, int16_t& errorFlag);
    // Builds the frame, sends it and collects the reply into dataText.
    void PLCPPPb2(const QByteArray& commandText, int16_t firstRegister, int16_t count, QByteArray& dataText,
                  int16_t& errorFlag);

    // Conveniences over opokaaa for the callers of the cycle. True when the
    // exchange succeeded; a read's values are then in plcBuffer(1..count).
    bool read(int16_t firstRegister, int16_t count);
    bool write(int16_t firstRegister, std::initializer_list<int32_t> values);
    int32_t value(int i) const { return plcBuffer[i]; }

    // One attempt to open COM n.
    bool openPort(int16_t comPort);
    SerialPort& port() { return port_; }

    // What happened to the last exchange, and counts for the diagnostics.
    ReplyFault lastFault() const { return lastFault_; }
    long exchanges() const { return exchanges_; }
    long failedExchanges() const { return failed_; }
    long timeouts() const { return timeouts_; }

private:
    void backOff();
    void noteResult(const QByteArray& commandText, int16_t firstRegister, bool serialError);

    SerialPort& port_;
    const Clock& clock_;
    Yielder& yielder_;
    Timebase& pause_;
    ReplyFault lastFault_ = ReplyFault::None;
    bool failing_ = false;
    bool lastTimedOut_ = false;  // the last exchange's reply may still come
    int lastExpected_ = 0;       // and would have this length
    long exchanges_ = 0;
    long failed_ = 0;
    long timeouts_ = 0;
};

}  // namespace qv
