/*
 * Checks two serial ports that are used through the same calls: one in-process, talking to a
 * scripted far end on a fake clock, and one built on QSerialPort, talking to a pseudo-terminal.
 * With the fake clock the tests can demand exact waiting times; with the pseudo-terminal they
 * check real device settings and real bytes. In both, a port must be opened before use, and a call
 * on a closed port leaves an error that takeError() reports once.
 */
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/serial/InProcessSerialPort.h"
#include "platform/serial/QtSerialPort.h"
#include "platform/serial/Timebase.h"

#include <gtest/gtest.h>
#include <deque>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

// A far end that answers with whatever the test queues, at given times.
struct ScriptedPeer : SerialPeer {
    // COM9 is the one port refused, with a reason written through error; other numbers open.
    bool openPort(int comPort, QString* error) override {
        if (comPort == 9) {
            *error = QStringLiteral("no COM9");
            return false;
        }
        return true;
    }
    void closePort() override {}
    void receive(QByteArrayView bytes, qint64) override { got += bytes.toByteArray(); }
    // Joins the chunks that are due by now and stops at the first later one, so a test must queue
    // its chunks in order of time.
    QByteArray takeDue(qint64 now) override {
        QByteArray out;
        while (!queued.empty() && queued.front().first <= now) {
            out += queued.front().second;
            queued.pop_front();
        }
        return out;
    }
    // The front of the queue is the earliest chunk as long as the queue is in time order; an empty
    // queue means that nothing is coming.
    std::optional<qint64> nextDueNs() const override {
        if (queued.empty()) return std::nullopt;
        return queued.front().first;
    }
    QByteArray got;
    std::deque<std::pair<qint64, QByteArray>> queued;
};

class InProcessPort : public ::testing::Test {
protected:
    // The order of these members matters: the timebase is built on the clock, and the port on the
    // peer and the timebase.
    FakeClock clock;
    FakeTimebase time{clock};
    ScriptedPeer peer;
    InProcessSerialPort port{peer, time};
};

TEST_F(InProcessPort, PollsCountsAndTakesEverythingAtOnce) {
    ASSERT_TRUE(port.open(1));
    EXPECT_TRUE(port.output("abc"));
    EXPECT_EQ(peer.got, "abc");
    peer.queued.push_back({time.nowNs(), "12"});
    peer.queued.push_back({time.nowNs(), "345"});
    // Both chunks are due at once, so their 2 and 3 bytes are counted together.
    EXPECT_EQ(port.bytesAvailable(), 5);
    EXPECT_EQ(port.input(), "12345");
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_FALSE(port.takeError());
}

TEST_F(InProcessPort, AWaitMovesTheClockToTheNextByteButNotPastItsLimit) {
    ASSERT_TRUE(port.open(1));
    const qint64 t0 = time.nowNs();
    peer.queued.push_back({t0 + 30'000'000, "x"});
    port.waitForBytes(100);
    EXPECT_EQ(time.nowNs() - t0, 30'000'000);
    EXPECT_EQ(port.bytesAvailable(), 1);
    // The unread "x" does not cut this wait short: only a newly arriving byte ends one early.
    port.waitForBytes(100);  // nothing on its way: the whole limit passes
    EXPECT_EQ(time.nowNs() - t0, 130'000'000);
    // Due 630 ms after t0, while the wait below ends at 180 ms, so these bytes must stay out of
    // the input.
    peer.queued.push_back({time.nowNs() + 500'000'000, "late"});
    port.waitForBytes(50);
    EXPECT_EQ(time.nowNs() - t0, 180'000'000);
    EXPECT_EQ(port.input(), "x");
}

TEST_F(InProcessPort, RefusalsAndAClosedPortAreErrors) {
    QString why;
    EXPECT_FALSE(port.open(9, &why));
    EXPECT_EQ(why, "no COM9");
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.output("abc"));
    EXPECT_TRUE(port.takeError());
    // Reading the error clears it; the poll of the closed port below then sets it anew.
    EXPECT_FALSE(port.takeError());
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_TRUE(port.takeError());
}

TEST(Timebase, AFakeWaitAdvancesTheClockInWholeMilliseconds) {
    FakeClock clock;
    FakeTimebase time(clock);
    const QDateTime t0 = clock.now();
    // The clock counts whole milliseconds, so 1.5 ms moves it by 2 and the wait does not end
    // before its time.
    time.waitUntilNs(time.nowNs() + 1'500'000);
    EXPECT_EQ(t0.msecsTo(clock.now()), 2);
    time.waitUntilNs(time.nowNs() - 5);  // the past: no wait
    EXPECT_EQ(t0.msecsTo(clock.now()), 2);
}

// A real QSerialPort on a pseudo-terminal: the test holds the far end.
class PtyPort : public ::testing::Test {
protected:
    // Opens a pseudo-terminal pair and enters the slave's device name as COM7. Raw mode keeps the
    // terminal layer from echoing or translating the bytes under test.
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        // The port object already exists at this point, so the tests rely on the device name being
        // looked up when the port opens.
        config.setValue(QStringLiteral("serial/COM7"), QString::fromLocal8Bit(name));
    }
    void TearDown() override {
        port.close();
        ::close(master);
        ::close(slave);
    }
    // Blocks until at least n bytes have come, because one read may return only part of them. An
    // error or end of file stops it early with what it has.
    QByteArray readMaster(int n) {
        QByteArray got;
        while (got.size() < n) {
            char buf[64];
            const ssize_t k = ::read(master, buf, sizeof buf);
            if (k <= 0) break;
            got.append(buf, k);
        }
        return got;
    }
    int master = -1, slave = -1;
    Config config;
    QtSerialPort port{config};
};

// A pseudo-terminal keeps 8 data bits and no parity whatever it is told, so
// only the speed and the stop bits show here.
TEST_F(PtyPort, OpensTheConfiguredDeviceAt19200WithOneStopBit) {
    QString why;
    ASSERT_TRUE(port.open(7, &why)) << why.toStdString();
    // The slave descriptor is a second handle on the same terminal, so it shows the settings that
    // the port made.
    termios tio{};
    ASSERT_EQ(::tcgetattr(slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B19200));
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_lflag & ECHO);
}

TEST_F(PtyPort, SendsAndReceivesAndWaitsForBytes) {
    ASSERT_TRUE(port.open(7));
    // The literal is split because a hex escape takes in all hex digits that follow it: joined,
    // "\x02" would swallow the "00511E" after it. The whole is 1 + 10 + 1 + 2 = 14 bytes.
    EXPECT_TRUE(port.output(QByteArray("\x02" "00511E6C04" "\x03" "1C")));
    EXPECT_EQ(readMaster(14), QByteArray("\x02" "00511E6C04" "\x03" "1C"));

    // The delay lets the waiting below start before there is anything to read. The thread must be
    // joined before the test returns, since destroying a running std::thread ends the program;
    // hence no ASSERT before the join.
    std::thread far([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        [[maybe_unused]] auto n = ::write(master, "reply", 5);
    });
    int waits = 0;
    // The reply may come in pieces, so the loop waits for all five bytes; the limit of 100 waits
    // keeps a lost reply from hanging the test.
    while (port.bytesAvailable() < 5 && waits < 100) {
        port.waitForBytes(100);
        ++waits;
    }
    far.join();
    EXPECT_LT(waits, 100);
    EXPECT_EQ(port.input(), "reply");
    EXPECT_EQ(port.bytesAvailable(), 0);
    EXPECT_FALSE(port.takeError());
}

TEST_F(PtyPort, AMissingDeviceFailsToOpenWithItsReason) {
    config.setValue(QStringLiteral("serial/COM8"), QStringLiteral("/dev/qv09-no-such-device"));
    QString why;
    EXPECT_FALSE(port.open(8, &why));
    // The reason has to name the device path, not just the COM number.
    EXPECT_TRUE(why.contains(QStringLiteral("/dev/qv09-no-such-device")));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.output("x"));
    EXPECT_TRUE(port.takeError());
}

TEST(SerialDevice, ComNMapsToTtySnMinus1ByDefault) {
    Config config;
    EXPECT_EQ(config.serialDevice(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(config.serialDevice(20), QStringLiteral("/dev/ttyS19"));
}

}  // namespace
}  // namespace qv
