#include "machine/PlcLink.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Yield.h"
#include "platform/serial/SerialPort.h"
#include "platform/serial/Timebase.h"

#include <cmath>

namespace qv {

namespace {
// Only blanks are cut: control characters belong to the frame.
QByteArray trimSpaces(const QByteArray& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.mid(a, b - a);
}
}  // namespace

PlcLink::PlcLink(SerialPort& port, const Clock& clock, Yielder& yielder, Timebase& pause)
    : port_(port), clock_(clock), yielder_(yielder), pause_(pause) {}

bool PlcLink::openPort(int16_t comPort) {
    QString why;
    const bool ok = port_.open(comPort, &why);
    if (ok)
        qCInfo(lcMachine) << "PLC link on COM" << comPort;
    else
        qCDebug(lcMachine) << "COM" << comPort << "not opened:" << why;
    return ok;
}

void PlcLink::backOff() {
    if (std::fabs(clock_.secondsSinceMidnight() - plcTimeoutTime) > kBackoff) return;
    const float start = clock_.secondsSinceMidnight();
    do {
        yielder_.yieldNow();
        pause_.sleepMs(kBackoffSliceMs);
    } while (std::fabs(clock_.secondsSinceMidnight() - start) <= kBackoff);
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
    ++exchanges_;
    const int expected = expectedReplyLength(commandText, count);
    const QByteArray frame = requestFrame(commandText, firstRegister, count,
                                          commandText == QByteArrayView("61") ? QByteArrayView(dataText)
                                                                              : QByteArrayView());
    // Whatever came in since the last exchange (a late reply) belongs to no request.
    port_.input();
    port_.takeError();
    bool serialError = !port_.output(frame);

    // The reply of a timed-out exchange may still come, ahead of this one's.
    // When it has this reply's length it would pass every check, so this
    // reply is only taken when nothing more comes in within its wait.
    const bool staleMayLead = lastTimedOut_ && lastExpected_ == expected;
    const float t0 = clock_.secondsSinceMidnight();
    bool timedOut = false;
    for (;;) {
        const float now = clock_.secondsSinceMidnight();
        const float waited = std::fabs(now - t0);
        if (waited > kReplyTimeout) {
            if (!(staleMayLead && port_.bytesAvailable() == expected)) {
                plcTimeoutTime = now;
                timedOut = true;
            }
            break;
        }
        const int got = port_.bytesAvailable();
        if (got > expected || (got == expected && !staleMayLead)) break;
        port_.waitForBytes(int(std::ceil((kReplyTimeout - waited) * 1000.0f)) + 1);
    }
    dataText = trimSpaces(port_.input());
    serialError = port_.takeError() || serialError;
    if (timedOut) ++timeouts_;
    lastTimedOut_ = timedOut;
    lastExpected_ = expected;

    lastFault_ = checkReply(dataText, expected);
    if (serialError || lastFault_ != ReplyFault::None) errorFlag = 1;
    noteResult(commandText, firstRegister, serialError);
}

void PlcLink::noteResult(const QByteArray& commandText, int16_t firstRegister, bool serialError) {
    const bool bad = serialError || lastFault_ != ReplyFault::None;
    if (bad) ++failed_;
    // Log changes of state only: a dead line would otherwise fill the log.
    if (bad && !failing_)
        qCWarning(lcMachine) << "PLC exchange" << commandText << "D" << firstRegister << "failed:"
                             << (serialError ? "serial error" : replyFaultName(lastFault_));
    else if (!bad && failing_)
        qCInfo(lcMachine) << "PLC link answers again after" << failed_ << "failed exchanges in all";
    failing_ = bad;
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
    for (int32_t v : values) plcBuffer[i++] = v;
    int16_t command = 61;
    QByteArray dataText;
    int16_t errorFlag = 0;
    opokaaa(command, count, firstRegister, dataText, errorFlag);
    return errorFlag == 0;
}

}  // namespace qv
