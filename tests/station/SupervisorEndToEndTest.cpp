#include "machine/BalancesAndDosing.h"
#include "machine/MotionPlug.h"
#include "machine/SequencePlug.h"
#include "platform/forms/OperatorAlert.h"
#include "sim/DosingModels.h"
#include "sim/GantryModel.h"
#include "sim/UnitModel.h"
#include "tests/station/TaughtGantry.h"
#include "tests/station/MainScreenRig.h"

#include <gtest/gtest.h>
#include <set>

namespace qv {
namespace {

namespace general = settings::general;

// The main screen with the real machine controller on the simulated machine
// of the reference build, from a fresh data root whose settings teach the
// simulator's layout: the main loop, the supervisor and the machine cycle
// run on the fake clock. The station sequencer is played by the test: it
// weighs in a bottle that arrived and books a line once its bottle stands
// weighed in on one of the station's heads.
class SupervisorEndToEnd : public test::MainScreenRig {
protected:
    static constexpr float kMaxTravel = 20000, kEmpty = 300;

    SupervisorEndToEnd() : units(std::make_shared<UnitModel>(MachineProfile::ReferenceBuild)) {
        rig.plc.addModel(units);
        rig.plc.setLogLimit(size_t(1) << 22);
        sim = addDosingModels(rig.plc);
        gantry = std::make_unique<GantryModel>(rig.plc, units, sim.liquid);
        motion = attachMotion(plc, tables, rig.clock, rig.time, rig.yielder, alert, [](int16_t) { return QString(); });
        dosing = attachBalancesAndDosing(plc, tables, rig.clock);
        sequences = attachSequences(plc, tables, motion->units, rig.clock, alert, store.settings,
                                    [this](MachineTables& t) { store.loadMachineSettings(t); });
        teachMachine();
        useController();
    }

    // The settings of the simulated machine, as the setup screens would leave them.
    void teachMachine() {
        general(general::kOptionString, "0111111110");
        for (int u = 1; u <= 5; ++u) {
            auto put = [&](int r, const char* v) { setting(settings::kStepperFile, settings::stepperRecord(u, r), v); };
            put(settings::kStepTopSpeed, "3000");
            put(settings::kStepStartSpeed, "500");
            put(settings::kStepRamp, "2");
            put(settings::kStepMaxTravel, "20000");
            units->setEnds(u, u >= 5 ? -3000 : -300, kMaxTravel + 1000);
        }
        for (int b = 1; b <= 6; ++b) setting(settings::kBalanceFile, settings::balanceRecord(b, settings::kBalTolerance), "0.02");
        test::TaughtGantry::teach(root, store.settings, *gantry, *units, "300");
        for (auto [u, at] : {std::pair{1, 6000.0f}, {2, 150.0f}}) units->setPosition(u, at);
        for (int h = 1; h <= 4; ++h) sim.liquid->setWeighsBottle(h, true);
    }
    void rack(int n, double content) {
        test::TaughtGantry::rack(*gantry, n, content, kEmpty);
    }
    void startScreen() {
        QV09E& e = start();
        test::TaughtGantry::place(tables);
        tables.channelStuckSeconds = 12;
        // The start command: the supervisor on, the pause cleared.
        e.state.supervisorState[1] = 1;
        e.state.supervisorState[4] = 0;
    }
    void step() {
        rig.clock.advanceMs(10);
        plc.Timer1_Timer();
        screen->Timer1.fire();
        screen->Timer5.fire();
        playSequencer();
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        const qint64 end = rig.nowMs() + qint64(seconds * 1000);
        while (rig.nowMs() < end) {
            if (done()) return true;
            step();
        }
        return done();
    }
    // Books every pending line whose bottle stands weighed in on a head of its station.
    void playSequencer() {
        StationState& s = screen->state;
        for (int ch = 1; ch <= 4; ++ch) {
            const int16_t b = s.channelBottle[ch];
            if (b > 0 && s.channelWeights[ch] <= 0) screen->twbttwbt(int16_t(ch));
            if (b <= 0 || s.channelWeights[ch] <= 0) continue;
            const int first = ch <= 2 ? 1 : 17;
            for (int slot = first; slot < first + 16; ++slot)
                for (int n = 1; n <= 15; ++n) {
                    const int row = StationState::lineRow(slot, n);
                    if (s.slotLineBottle[row] != b || s.slotLineDispensed[row] >= s.slotLineTarget[row]) continue;
                    s.slotLineDispensed[row] = s.slotLineTarget[row];
                    const SimBottle* there = sim.liquid->bottleOn(ch);
                    dosedFrom.push_back({row, b, ch, there ? there->number : 0});
                }
        }
    }
    void line(int slot, int n, int16_t bottle, float target) {
        StationState& s = screen->state;
        s.queueSlotPosition[slot] = int16_t(slot);
        const int row = StationState::lineRow(slot, n);
        s.slotLineBottle[row] = bottle;
        s.slotLineTarget[row] = target;
        s.slotLineKind[row] = 1;
    }
    void runStation(int st) {
        screen->state.stationRunState[(st - 1) * 20 + 1] = 1;
        screen->Label19[16 + 2 * (st - 1)].setCaption(QStringLiteral("1"));
        screen->Label19[17 + 2 * (st - 1)].setCaption(QStringLiteral("2"));
    }
    std::string status() {
        std::string s = "supervisor " + std::to_string(int(screen->state.supervisorState[1])) + " stopped " +
                        std::to_string(tables.machineStopped) + " reason " + std::to_string(tables.stopReason) +
                        " prompt " + std::to_string(int(tables.alarmRequest[1])) + " gantry " +
                        std::to_string(int(tables.gantrySequence[1])) + " transfer " +
                        std::to_string(int(tables.transferSequence[0])) + " swap " +
                        std::to_string(int(tables.swapSequence[1])) + " hands " + std::to_string(tables.handsState) +
                        " unit1 " + std::to_string(tables.unitCell(1, unit::kPlcState)) + " doses " +
                        std::to_string(dosedFrom.size()) + " heads";
        for (int ch = 1; ch <= 4; ++ch) {
            s += ' ';
            s += std::to_string(screen->state.channelBottle[ch]);
        }
        for (const auto& v : rig.plc.violations()) {
            s += '\n';
            s += v.toStdString();
        }
        for (const auto& a : alert.shown()) s += "\nalert: " + a.text.toStdString();
        return s;
    }

    struct Dose {
        int row, bottle, channel;
        int onHead;  // the bottle the simulated head carried at the booking
    };
    std::shared_ptr<UnitModel> units;
    SimDosing sim;
    std::unique_ptr<GantryModel> gantry;
    RecordingAlert alert;
    std::unique_ptr<UnitsAndHands> motion;
    std::unique_ptr<BalancesAndDosing> dosing;
    std::unique_ptr<GantrySequences> sequences;
    std::vector<Dose> dosedFrom;
};

TEST_F(SupervisorEndToEnd, TwoStationsNeedingMoreBottlesThanHeadsAreServedAndEveryBottleComesHome) {
    const std::map<int, double> content = {{25, 410}, {26, 420}, {27, 430}, {36, 440}, {37, 450}, {38, 460}};
    for (auto [n, c] : content) rack(n, c);
    startScreen();
    ASSERT_TRUE(screen->machineLinked());
    line(1, 1, 25, 10);
    line(1, 2, 26, 10);
    line(2, 1, 27, 10);
    line(17, 1, 36, 10);
    line(17, 2, 37, 10);
    line(18, 1, 38, 10);
    runStation(1);
    runStation(2);

    // The start-of-run zero prompt, acknowledged by the operator's click.
    ASSERT_TRUE(runUntil([&] { return screen->state.zeroPromptState[0] == 1; }, 30)) << status();
    screen->state.zeroPromptState[0] = 2;

    const auto allHome = [&] {
        for (auto [n, c] : content)
            if (gantry->bottleAt(n) != n) return false;
        return true;
    };
    ASSERT_TRUE(runUntil([&] { return dosedFrom.size() == 6 && allHome() && screen->state.supervisorState[1] == 2; },
                         3600))
        << status();

    // Each line from its own bottle, on a head of its own station, once.
    std::set<int> rows;
    for (const Dose& d : dosedFrom) {
        EXPECT_EQ(screen->state.slotLineBottle[d.row], d.bottle);
        EXPECT_EQ(d.onHead, d.bottle) << "the machine's head carries the recorded bottle";
        EXPECT_EQ(d.row <= 15 * 16, d.channel <= 2) << d.row << " on channel " << d.channel;
        EXPECT_TRUE(rows.insert(d.row).second) << "dosed twice: row " << d.row;
    }
    // Each bottle's weigh-back: its content less the weigh-in allowance.
    for (auto [n, c] : content) {
        const double v = leadingValue(store.settings.readText(settings::kWeighBackFile, int16_t(n)).left(7));
        EXPECT_NEAR(v, c - 15, 0.1) << n;
    }
    EXPECT_TRUE(rig.plc.violations().empty()) << status();
    EXPECT_EQ(tables.machineStopped, 0) << status();
}

}  // namespace
}  // namespace qv
