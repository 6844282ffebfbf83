#pragma once

#include "platform/serial/InProcessSerialPort.h"
#include "sim/SimFault.h"
#include "sim/SimModel.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace qv {

// One exchange as the simulator saw it.
struct SimExchange {
    qint64 atNs = 0;        // when the request was complete
    int command = 0;        // 51 read, 61 write
    int firstRegister = 0;  // D register
    int count = 0;          // items
    std::vector<int32_t> values;  // written, or read back
    bool answered = true;         // false: no reply was sent
    std::optional<SimFault::Kind> fault;
    QByteArray request;  // the frame as received
    QByteArray reply;    // the bytes sent back
};

// A write as the test oracle sees it.
struct SimWrite {
    int firstRegister = 0;
    std::vector<int32_t> values;
    bool operator==(const SimWrite&) const = default;
};

// The PLC: D register memory answering "51" read and "61" write frames.
//
// Reply: STX, "00", the command, "00", the data (reads: 8 hexadecimal digits
// per item, least significant byte first), ETX, and a checksum by the rule of
// the requests (character sum from the first "00" to the last data character,
// plus 3, modulo 256, two upper-case hexadecimal digits). A frame that does
// not parse or whose checksum is wrong is not answered.
//
// Time comes in with every call, in the nanoseconds of the timebase of the
// port that carries the simulator, so it follows the program's (or the test's)
// clock. The wire can be paced: each character then takes its time on the line.
class PlcSimulator final : public SerialPeer {
public:
    static constexpr int kWords = 8192;  // D0..D8191, 16 bits each
    static constexpr qint64 kCharNs19200_7E1 = 10'000'000'000LL / 19200;  // 10 bits per character
    static constexpr int kMaxItems = 255;  // items of one request
    // The longest request: STX, station, command, address, a three-digit
    // length, the items of a write, ETX and checksum. A frame still open
    // beyond it is dropped.
    static constexpr int kMaxFrameLength = 1 + 2 + 2 + 4 + 3 + 8 * kMaxItems + 1 + 2;

    PlcSimulator();

    // Registers: an item is the pair D n (low word), D n+1 (high word).
    uint16_t word(int d) const;
    void setWord(int d, uint16_t v);
    int32_t item(int d) const;
    void setItem(int d, int32_t v);

    // The log of exchanges, oldest first, and the writes alone. The log is a
    // ring of the last `logLimit` exchanges, so that a day's run keeps its
    // memory; indices count from its oldest entry. exchangeCount() is every
    // exchange since the start, kept or not.
    static constexpr size_t kDefaultLogLimit = 4096;
    const std::deque<SimExchange>& exchanges() const { return log_; }
    void setLogLimit(size_t n);
    uint64_t exchangeCount() const { return exchangeCount_; }
    std::vector<SimWrite> writes() const;
    std::vector<SimWrite> writesSince(size_t exchangeIndex) const;
    void clearLog() { log_.clear(); }
    int badRequests() const { return badRequests_; }
    // Characters of a request still being received.
    qsizetype pendingRequestLength() const { return rx_.size(); }

    // Faults for the next exchanges, taken in the order given.
    void injectFault(SimFault f) { faults_.push_back(std::move(f)); }
    void clearFaults() { faults_.clear(); }
    // Besides those, each exchange fails with probability `share` (0 = off),
    // its fault drawn from every kind, reproducibly from `seed`.
    void setRandomFaults(double share, uint64_t seed = 1);
    int randomFaults() const { return randomFaults_; }
    // Ports that fail to open (all others open).
    void failOpen(int comPort) { failingPorts_.insert(comPort); }
    void failOpenAll(bool fail) { failAll_ = fail; }
    void setOpenablePorts(std::set<int> ports) { openable_ = std::move(ports); }
    std::optional<int> openedPort() const { return opened_; }
    int opens() const { return opens_; }

    // Wire timing: time per character (0 = instant) and the PLC's turnaround.
    void setCharTimeNs(qint64 ns) { charNs_ = ns; }
    void setReplyDelayNs(qint64 ns) { replyDelayNs_ = ns; }
    qint64 charTimeNs() const { return charNs_; }

    // Extension points: models of the machine behind the registers, and
    // violations they report (a test oracle).
    void addModel(std::shared_ptr<SimModel> model) { models_.push_back(std::move(model)); }
    void reportViolation(const QString& what) { violations_.push_back(what); }
    const std::vector<QString>& violations() const { return violations_; }
    // Brings the models up to `nowNs`.
    void advanceTo(qint64 nowNs);
    qint64 nowNs() const { return nowNs_; }

    // SerialPeer: the line to the link.
    bool openPort(int comPort, QString* error) override;
    void closePort() override;
    void receive(QByteArrayView bytes, qint64 nowNs) override;
    QByteArray takeDue(qint64 nowNs) override;
    std::optional<qint64> nextDueNs() const override;

private:
    void handleFrame(const QByteArray& frame, qint64 completeNs);
    std::optional<SimFault> takeFault(int firstRegister);
    void send(const QByteArray& bytes, qint64 startNs);

    std::vector<uint16_t> words_;
    std::deque<SimExchange> log_;
    size_t logLimit_ = kDefaultLogLimit;
    uint64_t exchangeCount_ = 0;
    std::deque<SimFault> faults_;
    double randomShare_ = 0;
    std::mt19937_64 rng_;
    int randomFaults_ = 0;
    std::set<int> failingPorts_;
    std::optional<std::set<int>> openable_;
    bool failAll_ = false;
    std::optional<int> opened_;
    int opens_ = 0;
    int badRequests_ = 0;

    qint64 charNs_ = 0;
    qint64 replyDelayNs_ = 0;
    qint64 nowNs_ = 0;
    qint64 rxLineFreeNs_ = 0;  // when the last received character is through
    qint64 txLineFreeNs_ = 0;  // when the last sent character is through
    QByteArray rx_;            // characters of a frame being received
    qsizetype rxEtx_ = -1;     // where its ETX is, once it came
    std::deque<std::pair<qint64, char>> tx_;  // characters on their way, with the time each is due

    std::vector<std::shared_ptr<SimModel>> models_;
    std::vector<QString> violations_;
};

}  // namespace qv
