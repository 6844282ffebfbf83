/*
 * Checks what loading the controller does: it reads the settings, picks a serial port, starts the
 * cycle timer and writes the handshake. The tests store settings and tell the simulated PLC which
 * ports will open before they call Form_Load(), then look at the port in use, the timer interval,
 * the log and the register writes. An interval of 0 means that the cycle does not run.
 */
#include "machine/QV09PLC.h"

#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"
#include "tests/machine/SimRig.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace qv {
namespace {

namespace general = settings::general;

class ControllerLoad : public test::TempRoot {
protected:
    void setGeneral(int16_t record, const char* text) { settings.writeText(settings::kGeneralFile, record, text); }

    // Members are built in the order they are declared, and plc is given the ones above it, so it
    // must stay last.
    test::SimRig rig;
    SettingsDatabase settings{root};
    MachineTables tables;
    int loads = 0;
    // Empty until the load callback has run, then 1 or 0 for a port open or not at that moment.
    std::optional<int> portOpenAtLoad;
    QV09PLC plc{tables, settings, rig.port, rig.clock, rig.yielder, rig.time, [this] {
                    ++loads;
                    portOpenAtLoad = rig.plc.openedPort() ? 1 : 0;
                }};
};

struct PortCase {
    const char* setting;
    std::set<int> available;
    // 0 when no port opens.
    int16_t opened;
};
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << "setting \"" << c.setting << "\", ports";
    if (c.available.empty()) *os << " none";
    for (int p : c.available) *os << " " << p;
}
class PortChoice : public ControllerLoad, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortChoice, TriesTheSettingThenCom20DownToCom1) {
    setGeneral(general::kSerialPort, GetParam().setting);
    rig.plc.setOpenablePorts(GetParam().available);
    plc.Form_Load();
    EXPECT_EQ(plc.portInUse(), GetParam().opened);
    if (GetParam().opened > 0) {
        EXPECT_EQ(rig.plc.openedPort(), GetParam().opened);
        EXPECT_EQ(plc.Timer1.interval, 10);
    } else {
        EXPECT_FALSE(rig.plc.openedPort().has_value());
        EXPECT_EQ(plc.Timer1.interval, 0);  // the cycle never runs
    }
}

// With 0 or an empty setting the scan starts at COM20, so 20 wins over 3. A set port goes first,
// and 7 gives way to the scan when it does not open. With -1 nothing opens, although 20 and 3
// could.
INSTANTIATE_TEST_SUITE_P(Controller, PortChoice,
                         ::testing::Values(PortCase{"0", {20, 3}, 20}, PortCase{"3", {20, 3}, 3},
                                           PortCase{"-1", {20, 3}, 0}, PortCase{"7", {3}, 3},
                                           PortCase{"", {5}, 5}, PortCase{"0", {}, 0}));

TEST_F(ControllerLoad, PortSettingMinusOneTriesNoPortAtAll) {
    setGeneral(general::kSerialPort, "-1");
    plc.Form_Load();
    // Counts attempts, not results: a scan in which each port failed would also end with no port
    // in use.
    EXPECT_EQ(rig.plc.opens(), 0);
    EXPECT_TRUE(rig.plc.exchanges().empty());  // the handshake write went nowhere
}

TEST_F(ControllerLoad, APortFromTheCommandLineIsTheOnlyPortTried) {
    setGeneral(general::kSerialPort, "3");
    // Must be set before loading; it then beats the stored setting of 3.
    plc.setPortOverride(int16_t(4));
    plc.Form_Load();
    EXPECT_EQ(plc.portInUse(), 4);
    EXPECT_EQ(plc.linkName(), QStringLiteral("COM4"));

    // When it does not open, no other port stands in for it.
    QV09PLC named(tables, settings, rig.port, rig.clock, rig.yielder, rig.time, {});
    // Ports 20 and 3 would open, and 3 is also the stored setting, so any fallback would show.
    rig.plc.setOpenablePorts({20, 3});
    named.setPortOverride(int16_t(5));
    test::LogCapture log;
    named.Form_Load();
    EXPECT_EQ(named.portInUse(), 0);
    EXPECT_EQ(named.Timer1.interval, 0);
    EXPECT_TRUE(named.linkName().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("command line, COM5, did not open")));
}

TEST_F(ControllerLoad, TheScanLogsEachFailedPortOnce) {
    setGeneral(general::kSerialPort, "7");
    rig.plc.setOpenablePorts({3});
    test::LogCapture log;
    plc.Form_Load();
    EXPECT_EQ(plc.portInUse(), 3);
    for (int n : {7, 20, 4}) EXPECT_EQ(log.count(QStringLiteral("COM%1 is not available").arg(n)), 1) << n;
    // COM20 down to COM4 is 17 ports, 7 among them. 7 is tried first and passed over in the scan,
    // and COM3 then opens.
    EXPECT_EQ(log.count(QStringLiteral("not opened")), 17);  // 7, then 20..4 without 7 again
    EXPECT_TRUE(log.contains(QStringLiteral("PLC link on COM3")));
}

TEST_F(ControllerLoad, TheSimulatorIsNamedAsSuch) {
    plc.setSimulatedLink(true);
    test::LogCapture log;
    plc.Form_Load();
    EXPECT_EQ(plc.linkName(), QStringLiteral("the built-in simulator"));
    EXPECT_TRUE(log.contains(QStringLiteral("PLC link on the built-in simulator")));
    EXPECT_FALSE(log.contains(QStringLiteral("PLC link on COM")));
}

struct StepCase {
    const char* setting;
    float step;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << "\"" << c.setting << "\""; }
class OpenTimeStep : public ControllerLoad, public ::testing::WithParamInterface<StepCase> {};
TEST_P(OpenTimeStep, IsClampedTo3To15Milliseconds) {
    setGeneral(general::kOpenTimeStep, GetParam().setting);
    plc.Form_Load();
    EXPECT_FLOAT_EQ(plc.dosingTimeStep, GetParam().step);
}
// 0 or an empty setting selects the default of 0.005, while -1 and 0.001 are raised to 0.003. In
// 0.0151xx the leading number counts and is cut to 0.015; the default would have shown that the
// text was thrown away.
INSTANTIATE_TEST_SUITE_P(Controller, OpenTimeStep,
                         ::testing::Values(StepCase{"0", 0.005f}, StepCase{"", 0.005f}, StepCase{"0.001", 0.003f},
                                           StepCase{"0.02", 0.015f}, StepCase{"0.008", 0.008f},
                                           StepCase{"-1", 0.003f}, StepCase{"0.0151xx", 0.015f}));

// The callback runs while no port is open yet, so the settings are in place before the link is
// used. The 5 put into plcStatusD310 beforehand shows that loading itself sets it to -9. The one
// write is the handshake, 1 to D310.
TEST_F(ControllerLoad, LoadsSettingsFirstThenWritesTheHandshake) {
    setGeneral(general::kStopValue, "999");
    tables.plcStatusD310 = 5;
    plc.Form_Load();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(portOpenAtLoad, 0);  // before any port was opened
    EXPECT_EQ(plc.stopPollSetting(), 999);
    EXPECT_EQ(tables.plcStatusD310, -9);
    ASSERT_EQ(rig.plc.writes().size(), 1u);
    EXPECT_EQ(rig.plc.writes()[0], (SimWrite{310, {1}}));
}

// The exception stays inside Form_Load(), and because the callback comes before the ports, none is
// even tried.
TEST_F(ControllerLoad, AFailedSettingsLoadOpensNoPortAndStartsNoCycle) {
    QV09PLC failing(tables, settings, rig.port, rig.clock, rig.yielder, rig.time,
                    [] { throw std::runtime_error("settings file unreadable"); });
    failing.Form_Load();
    EXPECT_EQ(failing.portInUse(), 0);
    EXPECT_EQ(failing.Timer1.interval, 0);
    EXPECT_EQ(rig.plc.opens(), 0);
}

// The prefix is taken in upper or lower case and needs a number of at least 1 after it, so sim,
// COM0, a bare COM and an empty option give no value.
TEST(PortOption, TakesComNumbersOnly) {
    EXPECT_EQ(comPortOption(QStringLiteral("COM3")), int16_t(3));
    EXPECT_EQ(comPortOption(QStringLiteral("com20")), int16_t(20));
    EXPECT_FALSE(comPortOption(QStringLiteral("sim")).has_value());
    EXPECT_FALSE(comPortOption(QStringLiteral("COM0")).has_value());
    EXPECT_FALSE(comPortOption(QStringLiteral("COM")).has_value());
    EXPECT_FALSE(comPortOption(QString()).has_value());
}

}  // namespace
}  // namespace qv
