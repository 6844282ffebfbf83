/*
 * Runs one PLC exchange at a time over the serial port and keeps track of whether the link works.
 * read and write go through opokaaa, which backs off after a recent time-out, converts between
 * plcBuffer and text, and leaves framing, sending and waiting to PLCPPPb2. The result of each
 * frame sent goes to noteResult, whose failing state makes later waits yield to the event loop.
 * Handlers run by such a yield may ask for an exchange themselves, so inExchange_ turns those
 * away.
 */
#include "machine/PlcLink.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Yield.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/Timebase.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr qint64 kMsNs = 1'000'000;

// Whole microseconds: 0.35f is a little below 0.35 as a float.
qint64 seconds(float s) { return std::llround(double(s) * 1e6) * 1000; }

// Only blanks are cut: control characters belong to the frame.
QByteArray trimSpaces(const QByteArray& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.mid(a, b - a);
}

}  // namespace

PlcLink::PlcLink(SerialPort& port, const Clock& clock, Yielder& yielder, Timebase& time)
    : port_(port), clock_(clock), yielder_(yielder), time_(time) {}

bool PlcLink::openPort(int16_t comPort) {
    QString why;
    const bool ok = port_.open(comPort, &why);
    if (ok)
        qCInfo(lcMachine) << "PLC link on COM" << comPort;
    else
        qCDebug(lcMachine) << "COM" << comPort << "not opened:" << why;
    return ok;
}

bool PlcLink::quitting() {
    // Once seen, the request stays in force whatever the callback says later; the first sighting
    // starts the shared budget for reply waits.
    if (quitSeenNs_) return true;
    if (!quitRequested_ || !quitRequested_()) return false;
    quitSeenNs_ = time_.nowNs();
    qCInfo(lcMachine) << "quit requested: the PLC link no longer backs off and waits" << kQuitWaitBudget
                      << "s for replies in all";
    return true;
}

void PlcLink::waitSlice(qint64 ms) {
    // A failing link would otherwise hold the screens for its whole time-out.
    if (failing_) {
        noteSilence();
        yielder_.yieldNow();
    }
    port_.waitForBytes(int(std::clamp<qint64>(ms, 0, kWaitSliceMs)));
}

void PlcLink::noteSilence() {
    // silent() can turn true just by time passing, so the waiting loops call this too. The new
    // state is stored before the watcher runs, so a nested call finds no change and does not
    // notify again.
    const bool now = silent();
    if (now == silenceShown_) return;
    silenceShown_ = now;
    if (silenceWatcher_) silenceWatcher_();
}

void PlcLink::backOff() {
    if (!lastTimeoutNs_ || quitting()) return;
    const qint64 since = time_.nowNs() - *lastTimeoutNs_;
    // Only a time-out at most 0.35 s old counts, but the pause is then a full 0.35 s from now, not
    // the remainder: after a time-out 0.3 s ago the request goes out about 0.65 s after it.
    if (since < 0 || since > seconds(kBackoff)) return;
    const qint64 start = time_.nowNs();
    do {
        noteSilence();
        yielder_.yieldNow();
        if (quitting()) return;
        time_.sleepMs(kBackoffSliceMs);
    } while (time_.nowNs() - start <= seconds(kBackoff));
}

void PlcLink::awaitQuietLine() {
    // A refused reply of 18 characters takes about 9.4 ms on the line, so with the margin about
    // 29.4 ms without input are required.
    const qint64 quiet = qint64(staleChars_) * kCharNs + kQuietMarginNs;
    staleChars_ = 0;
    const qint64 start = time_.nowNs();
    qint64 quietSince = start;
    port_.input();
    for (;;) {
        const qint64 now = time_.nowNs();
        if (now - quietSince >= quiet || quitting()) return;
        // A line that never falls quiet: the request goes out, its reply check decides.
        if (now - start > seconds(kReplyTimeout)) return;
        // Rounded up to whole milliseconds: a remainder of 0.2 ms would otherwise become a wait of
        // 0 and the loop would spin.
        waitSlice((quiet - (now - quietSince) + kMsNs - 1) / kMsNs);
        if (!port_.input().isEmpty()) quietSince = time_.nowNs();
    }
}

bool PlcLink::awaitReply(int expected, qint64 t0) {
    for (;;) {
        // Bytes are counted before the clock is read, so a reply completed during the last wait
        // still counts.
        if (port_.bytesAvailable() >= expected) return true;
        const qint64 now = time_.nowNs();
        qint64 deadline = t0 + seconds(kReplyTimeout);
        // The budget runs from the first sighting of the quit, not per exchange: seen at 10.0 s,
        // waits end by about 10.5 s, and a later one succeeds only if the bytes are already there.
        if (quitting()) deadline = std::min(deadline, *quitSeenNs_ + seconds(kQuitWaitBudget));
        if (now - t0 > seconds(kReplyTimeout) || (quitSeenNs_ && now >= deadline)) return false;
        waitSlice((deadline - now) / kMsNs + 1);
    }
}

void PlcLink::opokaaa(int16_t& command, int16_t& count, int16_t& firstRegister, QByteArray& dataText,
                      int16_t& errorFlag) {
    backOff();
    QByteArray scratch;
    if (command == 61) {
        KPLCss(0, count, plcBuffer, scratch, dataText);
        PLCPPPb2(QByteArrayLiteral("61"), firstRegister, count, dataText, errorFlag);
    } else if (command == 51) {
        PLCPPPb2(QByteArrayLiteral("51"), firstRegister, count, dataText, errorFlag);
        // A reply that failed its check is not decoded: the buffer keeps what it held.
        if (errorFlag == 0) KPLCss(1, count, plcBuffer, scratch, dataText);
    }
}

void PlcLink::PLCPPPb2(const QByteArray& commandText, int16_t firstRegister, int16_t count, QByteArray& dataText,
                       int16_t& errorFlag) {
    errorFlag = 0;
    // An exchange started from an event handler that ran in one of this
    // exchange's yields would take its reply.
    if (inExchange_) {
        qCWarning(lcMachine) << "PLC exchange" << commandText << "D" << firstRegister
                             << "refused: another exchange is under way";
        // The refusal returns before exchanges_ and noteResult are touched, so it does not make
        // the link look failed.
        errorFlag = 1;
        dataText.clear();
        return;
    }
    if (quitting() && finalWrites_ == 0) {
        ++refused_;
        errorFlag = 1;
        dataText.clear();
        return;
    }
    // The destructor clears the flag on every way out, also when an exception passes through; a
    // flag left set would refuse all later exchanges.
    struct InExchange {
        bool& flag;
        explicit InExchange(bool& f) : flag(f) { flag = true; }
        ~InExchange() { flag = false; }
    } inExchange(inExchange_);
    ++exchanges_;
    const int expected = expectedReplyLength(commandText, count);
    const QByteArray frame = requestFrame(commandText, firstRegister, count,
                                          commandText == QByteArrayView("61") ? QByteArrayView(dataText)
                                                                              : QByteArrayView());
    if (staleChars_ > 0) awaitQuietLine();
    // Whatever came in since the last exchange belongs to no request.
    port_.input();
    port_.takeError();
    bool serialError = !port_.output(frame);

    const qint64 t0 = time_.nowNs();
    const bool timedOut = !awaitReply(expected, t0);
    if (timedOut) {
        plcTimeoutTime = clock_.secondsSinceMidnight();
        lastTimeoutNs_ = time_.nowNs();
        ++timeouts_;
    }
    // After a time-out this collects whatever part has come; a reply completed at this last moment
    // is still accepted if checkReply passes it.
    dataText = trimSpaces(port_.input());
    // takeError stands first so that it is called even when sending has already failed.
    serialError = port_.takeError() || serialError;

    lastFault_ = checkReply(dataText, expected);
    if (serialError || lastFault_ != ReplyFault::None) errorFlag = 1;
    // The reply not taken, or what is left of it, may still be on its way.
    if (timedOut || lastFault_ != ReplyFault::None) staleChars_ = expected;
    noteResult(commandText, firstRegister, serialError, t0);
}

QString PlcLink::portName() const { return QStringLiteral("COM%1").arg(plcBuffer[0]); }

// One good exchange clears failing_ and so ends the silence. The 2 s run from the start of the
// first failed exchange, so its own reply wait is included.
bool PlcLink::silent() const { return failing_ && time_.nowNs() - failingSinceNs_ > seconds(kSilentAfter); }

QString PlcLink::silenceReason() const {
    if (!silent()) return QString();
    if (lastFault_ == ReplyFault::Missing)
        return (lastSerialError_ ? QStringLiteral("serial error on ") : QStringLiteral("no reply on ")) + portName();
    return QStringLiteral("no valid reply on ") + portName();
}

void PlcLink::noteResult(const QByteArray& commandText, int16_t firstRegister, bool serialError, qint64 startNs) {
    const bool bad = serialError || lastFault_ != ReplyFault::None;
    const qint64 now = time_.nowNs();
    lastSerialError_ = serialError;
    if (bad) {
        ++failed_;
        ++failedInTrouble_;
        lastFailureNs_ = now;
        // Must come before failing_ is updated, so that only the first failure after a good
        // exchange sets the start.
        if (!failing_) failingSinceNs_ = startNs;
    }
    failing_ = bad;
    // One line when trouble starts, one when the link is silent and one when
    // it has answered for a while again: a dead or flaky line would otherwise
    // fill the log.
    if (bad && !troubleLogged_) {
        troubleLogged_ = true;
        troubleSinceNs_ = startNs;
        qCWarning(lcMachine) << "PLC exchange" << commandText << "D" << firstRegister << "failed:"
                             << (serialError ? "serial error" : replyFaultName(lastFault_));
    }
    if (bad && !silenceLogged_ && silent()) {
        silenceLogged_ = true;
        qCWarning(lcMachine).noquote() << "PLC link silent:" << silenceReason() << "for"
                                       << double(now - failingSinceNs_) / 1e9 << "s";
    }
    noteSilence();
    // A single good reply does not end the trouble: with the last failure at 11.5 s, a success at
    // 13.0 s logs nothing and one at 13.6 s does. A new failure in between starts the 2 s again.
    if (!bad && troubleLogged_ && now - lastFailureNs_ > seconds(kSilentAfter)) {
        qCInfo(lcMachine).noquote() << "PLC link answers again on" << portName() << "since"
                                    << double(now - lastFailureNs_) / 1e9 << "s;" << failedInTrouble_
                                    << "exchanges failed in the"
                                    << double(lastFailureNs_ - troubleSinceNs_) / 1e9 << "s before";
        troubleLogged_ = false;
        silenceLogged_ = false;
        failedInTrouble_ = 0;
    }
}

bool PlcLink::read(int16_t firstRegister, int16_t count) {
    int16_t command = 51;
    QByteArray dataText;
    int16_t errorFlag = 0;
    opokaaa(command, count, firstRegister, dataText, errorFlag);
    return errorFlag == 0;
}

bool PlcLink::write(int16_t firstRegister, std::initializer_list<int32_t> values) {
    int16_t count = int16_t(values.size());
    int i = 1;
    // Filling starts at 1 because element 0 holds the COM port. Values of an earlier read are
    // overwritten even if this write is then refused, so callers must take them out first.
    for (int32_t v : values) plcBuffer[i++] = v;
    int16_t command = 61;
    QByteArray dataText;
    int16_t errorFlag = 0;
    opokaaa(command, count, firstRegister, dataText, errorFlag);
    return errorFlag == 0;
}

}  // namespace qv
