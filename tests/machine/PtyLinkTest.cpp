#include "machine/PlcLink.h"

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Yield.h"
#include "platform/serial/QtSerialPort.h"
#include "platform/serial/Timebase.h"
#include "sim/PlcSimulator.h"
#include "sim/PtySimServer.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The link through the real serial backend, with the simulator serving a
// pseudo-terminal on a thread of its own. This one runs on real time.
class PtyLink : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(server.open(&why)) << why.toStdString();
        config.setValue(QStringLiteral("serial/COM2"), server.devicePath());
        server.start();
        ASSERT_TRUE(link.openPort(2));
    }
    void TearDown() override { server.stop(); }

    PlcSimulator plc;
    PtySimServer server{plc};
    Config config;
    QtSerialPort port{config};
    SystemClock clock;
    SteadyTimebase time;
    ScriptedYielder yielder;
    PlcLink link{port, clock, yielder, time};
};

TEST_F(PtyLink, WritesAndReadsThroughTheSerialDevice) {
    ASSERT_TRUE(link.write(310, {1}));
    ASSERT_TRUE(link.read(310, 1));
    EXPECT_EQ(link.value(1), 1);

    server.withSimulator([](PlcSimulator& p) {
        for (int k = 0; k < 12; ++k) p.setItem(176 + 2 * k, 1000 + k);
    });
    ASSERT_TRUE(link.read(176, 12));
    for (int k = 0; k < 12; ++k) EXPECT_EQ(link.value(k + 1), 1000 + k);

    const auto writes = server.withSimulator([](PlcSimulator& p) { return p.writes(); });
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], (SimWrite{310, {1}}));
    EXPECT_EQ(server.withSimulator([](PlcSimulator& p) { return p.exchanges()[0].request; }),
              QByteArray("\x02" "00611E6C0401000000" "\x03" "9E"));
}

TEST_F(PtyLink, ALateReplyOnTheWireIsThrownAwayBeforeTheNextRequest) {
    server.withSimulator([](PlcSimulator& p) {
        p.setItem(310, 1);
        p.setItem(1646, 0);
        p.injectFault(SimFault::late(450'000'000));
    });
    EXPECT_FALSE(link.read(310, 1));
    ASSERT_TRUE(link.read(1646, 1));  // after the back-off, past the late reply
    EXPECT_EQ(link.value(1), 0);
    EXPECT_GT(yielder.yields(), 0);
}

// Requests that once ended qv09-sim: a read whose length field is huge, and
// a frame that never closes. Both are refused; the next request is answered.
TEST_F(PtyLink, TheSimulatorSurvivesRequestsThatCannotBeServed) {
    const QByteArray body = "00511C04FFFFFFFC";  // D2, length FFFFFFFC
    ASSERT_TRUE(port.output(kStx + body + kEtx + frameChecksum(body)));
    ASSERT_TRUE(port.output(QByteArray(1, kStx) + QByteArray(1 << 20, '0')));
    server.withSimulator([](PlcSimulator& p) { p.setItem(310, 7); });
    ASSERT_TRUE(link.read(310, 1));
    EXPECT_EQ(link.value(1), 7);
    EXPECT_EQ(server.withSimulator([](PlcSimulator& p) { return p.badRequests(); }), 2);
}

TEST_F(PtyLink, WorksOnAPacedLine) {
    server.withSimulator([](PlcSimulator& p) {
        p.setCharTimeNs(PlcSimulator::kCharNs19200_7E1);
        p.setItem(176, 2350);
    });
    ASSERT_TRUE(link.read(176, 12));
    EXPECT_EQ(link.value(1), 2350);
}

}  // namespace
}  // namespace qv
