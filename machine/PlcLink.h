#pragma once

#include "machine/PlcFrame.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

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
// was, so that the caller keeps its last good values.
//
// A reply carries no address, so a late one would pass for the next
// request's. After a reply that timed out or was refused, the next request
// therefore waits until the line has been quiet for that reply's length in
// characters (plus a margin), throwing away what comes meanwhile.
//
// Reply time-outs and back-offs are measured on the monotonic timebase, so
// midnight changes nothing; plcTimeoutTime keeps the time of day as before.
//
// While the link keeps failing its waits yield to the event loop, so the
// program stays responsive. Once the program is asked to quit, back-offs and
// quiet waits end at once, all reply waits together get kQuitWaitBudget, and
// no new request goes out but the last words of a FinalWrites scope: a
// machine cycle that goes on after the quit must not move the machine, nor
// hammer the line with requests that fail at once.
class PlcLink {
public:
    static constexpr float kReplyTimeout = 0.35f;  // s
    static constexpr float kBackoff = 0.35f;       // s
    static constexpr int kBackoffSliceMs = 5;       // pause between yields of the back-off
    static constexpr int kWaitSliceMs = 5;          // longest single wait inside an exchange
    static constexpr qint64 kCharNs = 10'000'000'000LL / 19200;  // a character at 19200 baud, 7E1
    static constexpr qint64 kQuietMarginNs = 20'000'000;         // PLC turnaround and scheduling slack
    static constexpr float kSilentAfter = 2.0f;     // s of failed exchanges before the link is silent
    static constexpr float kQuitWaitBudget = 0.5f;  // s of reply waits left once a quit is asked for

    // `time` is the monotonic clock of the waits and paces them.
    PlcLink(SerialPort& port, const Clock& clock, Yielder& yielder, Timebase& time);

    // Tells the link whether the program has been asked to quit.
    void setQuitRequest(std::function<bool()> quitRequested) { quitRequested_ = std::move(quitRequested); }
    // Whether the program has been asked to quit (noted once seen).
    bool quitting();
    // While one lives, requests go out after a quit request too: the idle
    // words on the way out.
    class FinalWrites {
    public:
        explicit FinalWrites(PlcLink& link) : link_(link) { ++link_.finalWrites_; }
        ~FinalWrites() { --link_.finalWrites_; }
        FinalWrites(const FinalWrites&) = delete;
        FinalWrites& operator=(const FinalWrites&) = delete;

    private:
        PlcLink& link_;
    };
    // Whether a request is out and its reply awaited (its waits may yield):
    // no other exchange may start until it ends.
    bool inExchange() const { return inExchange_; }
    // Called whenever silent() changes, at the moment the link sees it (in
    // its waits too), so that the screen need not wait for its own tick.
    void setSilenceWatcher(std::function<void()> watcher) { silenceWatcher_ = std::move(watcher); }

    // Element 0: the COM port in use (0 = none); 1..n: the values of an exchange.
    PlcBuffer plcBuffer;
    // Time of day of the last reply time-out.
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

    // Whether every exchange has failed for more than kSilentAfter seconds,
    // and why, for the operator ("no reply on COM2"); empty while the link
    // answers.
    bool silent() const;
    QString silenceReason() const;

    // What happened to the last exchange, and counts for the diagnostics.
    ReplyFault lastFault() const { return lastFault_; }
    long exchanges() const { return exchanges_; }
    long failedExchanges() const { return failed_; }
    long timeouts() const { return timeouts_; }
    // Requests not sent because the program was quitting.
    long refusedAfterQuit() const { return refused_; }

private:
    void backOff();
    void awaitQuietLine();
    bool awaitReply(int expected, qint64 t0);
    // Waits for input at most `ms`, yielding first while the link fails.
    void waitSlice(qint64 ms);
    void noteSilence();
    void noteResult(const QByteArray& commandText, int16_t firstRegister, bool serialError, qint64 startNs);
    QString portName() const;

    SerialPort& port_;
    const Clock& clock_;
    Yielder& yielder_;
    Timebase& time_;
    std::function<bool()> quitRequested_;
    std::function<void()> silenceWatcher_;
    bool silenceShown_ = false;  // silent() as last told to the watcher
    int finalWrites_ = 0;
    bool inExchange_ = false;
    long refused_ = 0;
    std::optional<qint64> quitSeenNs_;     // when the link first saw the quit request
    std::optional<qint64> lastTimeoutNs_;  // arms the back-off
    int staleChars_ = 0;                   // a refused reply of this length may still be coming
    ReplyFault lastFault_ = ReplyFault::None;
    bool lastSerialError_ = false;
    bool failing_ = false;
    qint64 failingSinceNs_ = 0;  // start of the first exchange of the failing run
    // The log's view: trouble lasts until the link has answered for kSilentAfter.
    bool troubleLogged_ = false;
    bool silenceLogged_ = false;
    qint64 troubleSinceNs_ = 0;
    qint64 lastFailureNs_ = 0;
    long failedInTrouble_ = 0;
    long exchanges_ = 0;
    long failed_ = 0;
    long timeouts_ = 0;
};

}  // namespace qv
