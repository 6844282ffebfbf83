/*
 * Plays the PLC's end of a serial line on simulated time. Incoming characters are gathered into a
 * frame, checked, and carried out on the D registers, with the attached models told of writes and
 * asked before reads. The reply then passes through the fault stage, is logged, and is queued
 * character by character with due times until it is fetched. Both receiving and fetching bring the
 * models up to the given time first. Nothing here locks, so calls from several threads must be
 * serialized by the caller.
 */
#include "sim/PlcSimulator.h"

#include <QtGlobal>
#include <exception>
#include <iterator>
#include <stdexcept>

namespace qv {

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr int kAddressBase = 0x1C00;

constexpr char kDigits[] = "0123456789ABCDEF";

QByteArray hex2(uint32_t v) {
    const char s[2] = {kDigits[(v >> 4) & 0xF], kDigits[v & 0xF]};
    return QByteArray(s, 2);
}

// The reply to a write has the body "006100": its characters add up to 295, plus 3 is 298, modulo
// 256 is 42, sent as "2A".
QByteArray checksum(QByteArrayView body) {
    uint32_t sum = 3;
    for (char c : body) sum += uint8_t(c);
    return hex2(sum % 256);
}

// A field of upper-case hexadecimal digits; nothing when it holds anything else.
std::optional<uint32_t> hexField(QByteArrayView s) {
    // Eight digits fill the 32 bits exactly; a longer field would push its leading digits out of v
    // unnoticed.
    if (s.isEmpty() || s.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * 16 + uint32_t(d);
    }
    return v;
}

// Bytes go out lowest first, but within a byte the high digit leads: 0x12345678 becomes
// "78563412", and -1 becomes "FFFFFFFF".
void appendItem(QByteArray& out, int32_t v) {
    const uint32_t u = uint32_t(v);
    for (int k = 0; k < 4; ++k) {
        out += kDigits[(u >> (8 * k + 4)) & 0xF];
        out += kDigits[(u >> (8 * k)) & 0xF];
    }
}

// The inverse of appendItem. The field must hold at least 8 characters, which handleFrame ensures
// by matching the data length to the item count.
std::optional<int32_t> decodeItem(QByteArrayView s) {
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) {
        const auto b = hexField(s.sliced(2 * k, 2));
        if (!b) return std::nullopt;
        u |= *b << (8 * k);
    }
    return int32_t(u);
}

}  // namespace

const char* faultName(SimFault::Kind k) {
    switch (k) {
    case SimFault::Kind::NoReply: return "no reply";
    case SimFault::Kind::Late: return "late";
    case SimFault::Kind::Truncated: return "truncated";
    case SimFault::Kind::BadChecksum: return "bad checksum";
    case SimFault::Kind::GarbageBefore: return "garbage before";
    }
    return "?";
}

PlcSimulator::PlcSimulator() : words_(kWords, 0) {}

uint16_t PlcSimulator::word(int d) const {
    if (d < 0 || d >= kWords) throw std::out_of_range("no such D register");
    return words_[size_t(d)];
}

void PlcSimulator::setWord(int d, uint16_t v) {
    if (d < 0 || d >= kWords) throw std::out_of_range("no such D register");
    words_[size_t(d)] = v;
}

int32_t PlcSimulator::item(int d) const { return int32_t(uint32_t(word(d)) | (uint32_t(word(d + 1)) << 16)); }

void PlcSimulator::setItem(int d, int32_t v) {
    setWord(d, uint16_t(uint32_t(v) & 0xFFFF));
    setWord(d + 1, uint16_t(uint32_t(v) >> 16));
}

std::vector<SimWrite> PlcSimulator::writesSince(size_t exchangeIndex) const {
    std::vector<SimWrite> w;
    for (size_t i = exchangeIndex; i < log_.size(); ++i)
        if (log_[i].command == 61) w.push_back({log_[i].firstRegister, log_[i].values});
    return w;
}

std::vector<SimWrite> PlcSimulator::writes() const { return writesSince(0); }

void PlcSimulator::setLogLimit(size_t n) {
    logLimit_ = n;
    while (log_.size() > logLimit_) log_.pop_front();
}

void PlcSimulator::advanceTo(qint64 nowNs) {
    if (nowNs == nowNs_) return;
    // Set before the loop, so a model that asks for nowNs() during its step gets the new time.
    nowNs_ = nowNs;
    for (auto& m : models_) m->step(*this, nowNs);
}

bool PlcSimulator::openPort(int comPort, QString* error) {
    // The list of openable ports counts only once it has been set; a port in failingPorts_ is
    // refused even if that list holds it.
    const bool refused = failAll_ || failingPorts_.count(comPort) || (openable_ && !openable_->count(comPort));
    if (refused) {
        if (error) *error = QStringLiteral("COM%1 is not available").arg(comPort);
        return false;
    }
    opened_ = comPort;
    ++opens_;
    // A new session starts with no half-received request and no queued reply; registers, log and
    // pending faults stay as they were.
    rx_.clear();
    rxEtx_ = -1;
    tx_.clear();
    return true;
}

void PlcSimulator::closePort() {
    opened_.reset();
    rx_.clear();
    rxEtx_ = -1;
    tx_.clear();
}

void PlcSimulator::receive(QByteArrayView bytes, qint64 nowNs) {
    advanceTo(nowNs);
    // Characters handed over in one call still pass one after another, starting when the line is
    // free. At 520833 ns each, a 12-character request on an idle line is complete 6249996 ns after
    // nowNs, and its reply is timed from there.
    qint64 t = std::max(rxLineFreeNs_, nowNs);
    for (char c : bytes) {
        t += charNs_;
        if (c == kStx) {
            rx_ = QByteArray(1, kStx);  // a new frame starts; an unfinished one is dropped
            rxEtx_ = -1;
            continue;
        }
        if (rx_.isEmpty()) continue;  // noise between frames
        rx_ += c;
        if (c == kEtx && rxEtx_ < 0) rxEtx_ = rx_.size() - 1;
        // Two checksum characters follow the ETX: with the ETX at index 9, the frame is complete
        // at 12 characters.
        if (rxEtx_ >= 0 && rx_.size() == rxEtx_ + 3) {
            const QByteArray frame = rx_;
            // The buffer is reset before the frame is handled, so an exception leaves the receiver
            // ready for the next STX.
            rx_.clear();
            rxEtx_ = -1;
            // Whatever a request holds, it costs that request and never the simulator.
            try {
                handleFrame(frame, t);
            } catch (const std::exception& e) {
                ++badRequests_;
                qWarning("PLC simulator: request refused: %s", e.what());
            }
        } else if (rx_.size() > kMaxFrameLength) {
            // A frame that never closes is cut, so garbage costs its length only.
            rx_.clear();
            rxEtx_ = -1;
            // With rx_ empty, the rest of the cut frame counts as noise until the next STX.
            ++badRequests_;
        }
    }
    rxLineFreeNs_ = t;
}

void PlcSimulator::setRandomFaults(double share, uint64_t seed) {
    randomShare_ = share;
    rng_.seed(seed);
}

// Injected faults go first, in queue order, passing over those bound to another register. One with
// times 2 serves two exchanges and is then removed; one with -1 stays and hides later faults for
// the exchanges it matches. The random draw happens only when no injected fault applies.
std::optional<SimFault> PlcSimulator::takeFault(int firstRegister) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->onlyRegister != -1 && it->onlyRegister != firstRegister) continue;
        // Copied because the entry may be erased before the return.
        SimFault f = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return f;
    }
    if (randomShare_ > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < randomShare_) {
        static constexpr SimFault::Kind kKinds[] = {SimFault::Kind::NoReply, SimFault::Kind::Late,
                                                    SimFault::Kind::Truncated, SimFault::Kind::BadChecksum,
                                                    SimFault::Kind::GarbageBefore};
        SimFault f;
        f.kind = kKinds[std::uniform_int_distribution<size_t>(0, std::size(kKinds) - 1)(rng_)];
        ++randomFaults_;
        return f;
    }
    return std::nullopt;
}

void PlcSimulator::handleFrame(const QByteArray& frame, qint64 completeNs) {
    // A frame is STX, body, ETX and two checksum characters. receive passes on nothing shorter
    // than 4 characters, so these slices stay in range even for an empty body.
    const qsizetype etx = frame.size() - 3;
    const QByteArrayView body = QByteArrayView(frame).sliced(1, etx - 1);
    auto bad = [&] { ++badRequests_; };
    if (checksum(body) != QByteArrayView(frame).sliced(etx + 1, 2)) return bad();
    // Ten characters are the station, the command, the address and the shortest length field.
    if (body.size() < 10 || body.first(2) != QByteArrayView("00")) return bad();
    const QByteArrayView cmd = body.sliced(2, 2);
    const auto address = hexField(body.sliced(4, 4));
    // Each register takes two addresses from 1C00 up, so "1C10" is D8 and an odd offset names no
    // register.
    if (!address || *address < uint32_t(kAddressBase) || (*address - kAddressBase) % 2) return bad();
    const int first = int(*address - kAddressBase) / 2;
    const QByteArrayView rest = body.sliced(8);

    SimExchange ex;
    ex.atNs = completeNs;
    ex.firstRegister = first;
    ex.request = frame;
    QByteArray data;       // items of a write
    QByteArray replyData;  // items of a read
    // The length field: the byte count 4 x items in two digits, three for
    // runs of 64 items and more; 1..kMaxItems items.
    auto itemCount = [](QByteArrayView field) -> std::optional<int> {
        const auto len = hexField(field);
        if (!len || *len == 0 || *len % 4 || *len / 4 > uint32_t(kMaxItems)) return std::nullopt;
        return int(*len / 4);
    };
    if (cmd == QByteArrayView("51")) {
        if (rest.size() != 2 && rest.size() != 3) return bad();
        const auto count = itemCount(rest);
        if (!count) return bad();
        ex.command = 51;
        ex.count = *count;
    } else if (cmd == QByteArrayView("61")) {
        std::optional<int> count;
        // The width of the length field shows only from the total length. For 64 items the field
        // is "100"; read as two digits, "10" means 4 items and 34 characters, but 515 are there,
        // so three digits are tried. The totals are 2 + 8n or 3 + 8n, so both readings can never
        // fit.
        for (int digits : {2, 3}) {
            if (rest.size() < digits) break;
            const auto n = itemCount(rest.first(digits));
            if (n && rest.size() == digits + 8 * qsizetype(*n)) {
                count = n;
                data = rest.sliced(digits).toByteArray();
                break;
            }
        }
        if (!count) return bad();
        ex.command = 61;
        ex.count = *count;
    } else {
        return bad();
    }
    // The last item's high word must exist too: one item at D8190 fits, one at D8191 does not.
    // Checked before anything is stored, so setItem cannot throw halfway through a write.
    if (qint64(first) + 2 * qint64(ex.count) > kWords) return bad();

    if (ex.command == 61) {
        // All items are decoded before the first is stored, so a bad digit in a later item leaves
        // the registers untouched.
        for (int k = 0; k < ex.count; ++k) {
            const auto v = decodeItem(QByteArrayView(data).sliced(8 * k, 8));
            if (!v) return bad();
            ex.values.push_back(*v);
        }
        for (int k = 0; k < ex.count; ++k) setItem(first + 2 * k, ex.values[size_t(k)]);
        // Models are called after the whole write is in memory, so they can read any of its
        // registers.
        for (auto& m : models_) m->onWrite(*this, first, ex.values);
    } else {
        // Runs before the registers are copied, so values a model sets here are in the reply.
        for (auto& m : models_) m->beforeRead(*this, first, ex.count);
        replyData.reserve(8 * ex.count);
        for (int k = 0; k < ex.count; ++k) {
            ex.values.push_back(item(first + 2 * k));
            appendItem(replyData, ex.values.back());
        }
    }

    QByteArray replyBody = QByteArrayLiteral("00") + cmd.toByteArray() + QByteArrayLiteral("00") + replyData;
    QByteArray reply = QByteArray(1, kStx) + replyBody + QByteArray(1, kEtx) + checksum(replyBody);
    qint64 start = completeNs + replyDelayNs_;

    // Refused requests have returned by now, so they use up no fault. Registers and models have
    // already been updated, so a fault changes only the reply.
    const auto fault = takeFault(first);
    if (fault) {
        ex.fault = fault->kind;
        switch (fault->kind) {
        case SimFault::Kind::NoReply: reply.clear(); break;
        case SimFault::Kind::Late: start += fault->delayNs; break;
        case SimFault::Kind::Truncated:
            // A write's reply has 10 characters, so the default keeps 5. With keepChars 0 nothing
            // is left, and the exchange is logged as not answered.
            reply = reply.left(fault->keepChars < 0 ? reply.size() / 2 : fault->keepChars);
            break;
        case SimFault::Kind::BadChecksum: {
            char& last = reply[reply.size() - 1];
            // Swaps in a digit that is sure to differ: '0' becomes '1', anything else becomes '0'.
            last = last == '0' ? '1' : '0';
            break;
        }
        case SimFault::Kind::GarbageBefore: reply.prepend(fault->garbage); break;
        }
    }
    ex.answered = !reply.isEmpty();
    ex.reply = reply;
    ++exchangeCount_;
    log_.push_back(std::move(ex));
    while (log_.size() > logLimit_) log_.pop_front();
    if (!reply.isEmpty()) send(reply, start);
}

void PlcSimulator::send(const QByteArray& bytes, qint64 startNs) {
    // A reply waits until the previous one is through, even if that one was delayed by a fault.
    // This keeps the due times in tx_ in order, so takeDue and nextDueNs need to look only at the
    // front.
    qint64 t = std::max(startNs, txLineFreeNs_);
    for (char c : bytes) {
        t += charNs_;
        tx_.emplace_back(t, c);
    }
    txLineFreeNs_ = t;
}

QByteArray PlcSimulator::takeDue(qint64 nowNs) {
    advanceTo(nowNs);
    QByteArray out;
    while (!tx_.empty() && tx_.front().first <= nowNs) {
        out += tx_.front().second;
        tx_.pop_front();
    }
    return out;
}

std::optional<qint64> PlcSimulator::nextDueNs() const {
    if (tx_.empty()) return std::nullopt;
    return tx_.front().first;
}

}  // namespace qv
