#include "setup/AutomaticBalanceCheck.h"
#include "tests/setup/BalanceRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using Kind = GantryModel::Transfer::Kind;

// The automatic check on the simulated machine: the reference weight stands
// at rack place 170 (the simulator's bottle map is the oracle of where it
// is), the balances weigh what stands on their heads without noise.
class CheckMachine : public GantryBalanceRig {
protected:
    static constexpr int kP = kReferencePlace;
    static constexpr int kWeight = 99;  // the reference weight's number in the bottle map

    explicit CheckMachine(MachineProfile profile = MachineProfile::SixUnits, QByteArray option = "6666666666")
        : GantryBalanceRig(profile, std::move(option)) {
        SimBottle w;
        w.number = kWeight;
        w.emptyGrams = 1000.0;
        w.contentGrams = 0.0;
        gantry.putBottle(kP, w);
        for (int h = 1; h <= 4; ++h) {
            m.sim.balances->setNoise(h, 0);
            m.sim.balances->setSettling(h, 0.05);
        }
        m.runFor(1.0);
        m.plc.setLogLimit(size_t(1) << 22);
    }

    QV09A5& startCheck(const char* mask) {
        store.settings.writeText(44, 9, mask);
        QV09A5& s = show<QV09A5>(QStringLiteral("QV09A5"));
        s.Text1[QV09A5::kPositionBox].setText(QString::number(kP));
        s.Label2_Click(16);
        s.Command1_Click(4);
        return s;
    }
    // The check has ended and the gantry rests; a screen closing meanwhile has gone.
    bool over(QV09A5& s) {
        if (!s.isLoaded()) return true;
        return s.isVisible() && s.autoCheckState[seqcell::kStep] == 0 && s.runsIdle() && gantryIdle();
    }
    bool gantryIdle() {
        for (int u = 3; u <= m.t.unitCount; ++u)
            if (m.t.unitCell(u, unit::kState) != 0) return false;
        return true;
    }
    bool runCheck(QV09A5& s, const std::function<void()>& eachTick = {}) {
        return runUntil(s.Timer1, [&] {
            if (eachTick) eachTick();
            return over(s);
        }, 3600);
    }
    // The weight's carries as the simulator saw them: "hand:from>to" for each
    // pick and the place that followed it, P for the weight's place.
    std::string carries(size_t from = 0) const {
        std::string out;
        const auto name = [](int p) { return p == kP ? std::string("P") : std::to_string(p); };
        const auto& t = gantry.transfers();
        for (size_t i = from; i < t.size(); ++i) {
            if (t[i].kind != Kind::Pick) continue;
            if (!out.empty()) out += ' ';
            out += std::to_string(t[i].hand) + ":" + name(t[i].position) + ">";
            if (i + 1 < t.size() && t[i + 1].kind == Kind::Place) out += name(t[i + 1].position);
        }
        return out;
    }
    std::string violations() const {
        std::string s;
        for (const auto& v : m.plc.violations()) s += v.toStdString() + "\n";
        return s;
    }
};

struct RunCase {
    const char* name;
    MachineProfile profile;
    const char* option;
    const char* mask;
    const char* carries;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class CheckRuns : public CheckMachine, public ::testing::WithParamInterface<RunCase> {
protected:
    CheckRuns() : CheckMachine(GetParam().profile, GetParam().option) {}
};

// Every carry picks the weight where the one before set it down, and the
// weight ends back at P; each enabled head is zeroed, calibrated and verified.
TEST_P(CheckRuns, TheWeightVisitsTheEnabledHeadsAndEndsBackAtItsPlace) {
    const RunCase& c = GetParam();
    QV09A5& s = startCheck(c.mask);
    ASSERT_EQ(s.autoCheckState[seqcell::kStep], 1.0f);
    ASSERT_TRUE(runCheck(s)) << "step " << s.autoCheckState[seqcell::kStep] << ": " << s.Label4[0].caption().toStdString();
    EXPECT_EQ(carries(), c.carries);
    EXPECT_EQ(gantry.bottleAt(kP), kWeight) << "back at its place";
    for (int h = 1; h <= 4; ++h) EXPECT_EQ(m.sim.liquid->bottleOn(h), nullptr) << h;
    EXPECT_EQ(violations(), "");
    EXPECT_EQ(m.t.machineStopped, 0);
    EXPECT_EQ(logCount(12), 1);
    EXPECT_EQ(logRecord(12, 1).mid(12), QByteArray("0.000.000.000.00  "));
    for (int h = 1; h <= 4; ++h) {
        SCOPED_TRACE(h);
        const bool on = c.mask[h - 1] == '1';
        EXPECT_EQ(m.sim.balances->calibrations(h), on ? 1 : 0);
        EXPECT_EQ(s.Label1[11 + h].caption().isEmpty(), !on);
        if (on) {
            EXPECT_NEAR(leadingValue(s.Label1[11 + h].caption().toLatin1()), 1000.0, 0.024);
        }
    }
    EXPECT_EQ(s.Label2[0].caption(), QStringLiteral("---"));
    EXPECT_EQ(s.Label4[0].caption(), QString());
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
    EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 2.0f) << "the set-down ramp put back";
    EXPECT_TRUE(s.Command1[4].enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, CheckRuns,
    ::testing::Values(
        RunCase{"sixUnits", MachineProfile::SixUnits, "6666666666", "1111",
                "1:P>181 1:181>181 1:181>182 1:182>183 2:183>184 2:184>P"},
        RunCase{"sixUnitsHeads1And4", MachineProfile::SixUnits, "6666666666", "1001", "1:P>181 1:181>181 2:181>184 2:184>P"},
        RunCase{"sixUnitsHeads2And3", MachineProfile::SixUnits, "6666666666", "0110", "1:P>182 1:182>182 1:182>183 1:183>P"},
        // Five units: the second hand is the one Z at the Z2 heights.
        RunCase{"fiveUnits", MachineProfile::ReferenceBuild, "0111111110", "1111",
                "1:P>181 1:181>181 1:181>182 1:182>183 2:183>184 2:184>P"},
        RunCase{"fiveUnitsHeads1And4", MachineProfile::ReferenceBuild, "0111111110", "1001",
                "1:P>181 1:181>181 2:181>184 2:184>P"},
        RunCase{"fiveUnitsHeads2And3", MachineProfile::ReferenceBuild, "0111111110", "0110",
                "1:P>182 1:182>182 1:182>183 1:183>P"},
        RunCase{"fiveUnitsCoordinated", MachineProfile::FiveUnits, "5555555555", "1111",
                "1:P>181 1:181>181 1:181>182 1:182>183 2:183>184 2:184>P"},
        RunCase{"firstHandOnly", MachineProfile::FiveUnitsAlternative, "1111111111", "1111",
                "1:P>181 1:181>181 1:181>182 1:182>183 1:183>184 1:184>P"},
        RunCase{"firstHandOnlyHeads1And4", MachineProfile::FiveUnitsAlternative, "1111111111", "1001",
                "1:P>181 1:181>181 1:181>184 1:184>P"}),
    [](const auto& info) { return std::string(info.param.name); });

// A verified reading 0.1 g off: the head is done again, lifted by the hand
// that set the weight down (the second hand for head 4).
TEST_F(CheckMachine, AHeadReadingOffIsDoneAgainWithTheHandThatServesIt) {
    struct Case {
        const char* mask;
        int head;
        const char* carries;
    } cases[] = {
        {"0100", 2, "1:P>182 1:182>182 1:182>182 1:182>P"},
        {"0001", 4, "2:P>184 2:184>184 2:184>184 2:184>P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        QV09A5& s = startCheck(c.mask);
        const size_t before = gantry.transfers().size();
        bool disturbed = false;
        ASSERT_TRUE(runCheck(s, [&] {
            // After the calibration, before the set-down is weighed.
            if (!disturbed && s.autoCheckState[seqcell::kStep] == 8) {
                m.sim.balances->setSpan(c.head, 1.0001);
                disturbed = true;
            }
        }));
        ASSERT_TRUE(disturbed);
        EXPECT_EQ(carries(before), c.carries);
        EXPECT_EQ(gantry.bottleAt(kP), kWeight);
        EXPECT_EQ(violations(), "");
        EXPECT_EQ(m.sim.balances->calibrations(c.head), 2) << "calibrated again on the redo";
        EXPECT_NEAR(leadingValue(s.Label1[11 + c.head].caption().toLatin1()), 1000.0, 0.024);
        s.Command1_Click(0);
        m.sim.balances->setSpan(c.head, 1.0);
    }
    EXPECT_EQ(logCount(12), 2);
}

// The weight is not at its place: the first carry finds nothing (the one pick
// from an empty place the machine cannot avoid), nothing is carried back, and
// the check ends without a record, telling the operator.
TEST_F(CheckMachine, AMissingWeightEndsTheCheckWithoutARecordOrAFurtherCarry) {
    gantry.removeBottle(kP);
    QV09A5& s = startCheck("1111");
    ASSERT_TRUE(runCheck(s));
    EXPECT_EQ(carries(), "");
    ASSERT_EQ(m.plc.violations().size(), 1u) << violations();
    EXPECT_TRUE(m.plc.violations()[0].contains(QStringLiteral("position 170, which is empty")));
    EXPECT_EQ(logCount(12), 0);
    EXPECT_TRUE(s.Label4[0].caption().contains(QStringLiteral("no weight came from position 170"))) << s.Label4[0].caption().toStdString();
    EXPECT_TRUE(s.Label4[0].caption().contains(QStringLiteral("stays due")));
    EXPECT_EQ(wm.recordedAlerts().shown().size(), 1u);
    EXPECT_TRUE(s.Command1[4].enabled());
}

// An object of 985 g at P: back to P after the first weighing, no record.
TEST_F(CheckMachine, AnObjectOfTheWrongWeightGoesBackAfterTheFirstWeighing) {
    gantry.removeBottle(kP);
    SimBottle w;
    w.number = kWeight;
    w.emptyGrams = 985.0;
    w.contentGrams = 0.0;
    gantry.putBottle(kP, w);
    QV09A5& s = startCheck("1111");
    ASSERT_TRUE(runCheck(s));
    EXPECT_EQ(carries(), "1:P>181 1:181>P");
    EXPECT_EQ(gantry.bottleAt(kP), kWeight);
    EXPECT_EQ(violations(), "");
    EXPECT_EQ(logCount(12), 0);
    EXPECT_TRUE(s.Label4[0].caption().contains(QStringLiteral("weighs 985."))) << s.Label4[0].caption().toStdString();
    EXPECT_TRUE(s.Label4[0].caption().contains(QStringLiteral("back at position 170")));
    EXPECT_TRUE(wm.recordedAlerts().shown().empty()) << "nothing for the operator to fetch";
}

// A balance whose sign item is garbage gives no fresh samples: it turns
// unstable, the wait times out and the weight goes back.
TEST_F(CheckMachine, AGarbageBalanceEndsTheCheckWithTheWeightBack) {
    QV09A5& s = startCheck("1100");
    bool faulted = false;
    ASSERT_TRUE(runCheck(s, [&] {
        if (!faulted && s.autoCheckState[seqcell::kStep] == 3 && s.autoCheckState[seqcell::kHead] == 2) {
            m.sim.balances->setFault(2, BalanceModel::Fault::BadSign);
            faulted = true;
        }
    }));
    ASSERT_TRUE(faulted);
    EXPECT_EQ(gantry.bottleAt(kP), kWeight);
    EXPECT_EQ(carries(), "1:P>181 1:181>181 1:181>P") << "held above head 2 when it failed";
    EXPECT_EQ(violations(), "");
    EXPECT_EQ(logCount(12), 0);
    EXPECT_TRUE(s.Label4[0].caption().contains(QStringLiteral("balance 2 to settle did not come within 60 s")))
        << s.Label4[0].caption().toStdString();
    m.sim.balances->setFault(2, BalanceModel::Fault::None);
}

// Cancel, END and the close box at each phase of the check: the weight goes
// back to P from wherever it is (a run under way ends first), no violation.
enum class Press { Cancel, End, CloseBox };

struct StopCase {
    const char* name;
    float step;
    int head;
    Press how;
    const char* carries;
    bool logged;
    MachineProfile profile = MachineProfile::SixUnits;
    const char* option = "6666666666";
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class CheckStops : public CheckMachine, public ::testing::WithParamInterface<StopCase> {
protected:
    CheckStops() : CheckMachine(GetParam().profile, GetParam().option) {}
};

TEST_P(CheckStops, TheWeightGoesBackToItsPlace) {
    const StopCase& c = GetParam();
    QV09A5& s = startCheck("1101");
    bool stopped = false;
    ASSERT_TRUE(runCheck(s, [&] {
        if (stopped || !s.isLoaded()) return;
        if (s.autoCheckState[seqcell::kStep] != c.step || s.autoCheckState[seqcell::kHead] != float(c.head)) return;
        stopped = true;
        switch (c.how) {
        case Press::Cancel: s.Command2_Click(0); break;
        case Press::End: s.Command1_Click(0); break;
        case Press::CloseBox: s.closeBoxClicked(); break;
        }
    })) << "step " << s.autoCheckState[seqcell::kStep];
    ASSERT_TRUE(stopped);
    EXPECT_EQ(carries(), c.carries);
    EXPECT_EQ(gantry.bottleAt(kP), kWeight);
    EXPECT_EQ(violations(), "");
    EXPECT_EQ(m.t.machineStopped, 0);
    EXPECT_EQ(logCount(12), c.logged ? 1 : 0);
    EXPECT_TRUE(wm.recordedAlerts().shown().empty());
    EXPECT_EQ(m.t.unitCell(unit::kZ, unit::kRamp), 2.0f);
    if (c.how == Press::Cancel) {
        EXPECT_TRUE(s.isLoaded());
        EXPECT_EQ(s.Label2[0].caption(), QStringLiteral("---"));
        if (!c.logged) {
            EXPECT_TRUE(s.Label4[0].caption().startsWith(QStringLiteral("CHECK CANCELLED."))) << s.Label4[0].caption().toStdString();
        }
        EXPECT_TRUE(s.Command1[4].enabled());
        EXPECT_FALSE(s.Command2[6].enabled());
    } else {
        EXPECT_FALSE(s.isLoaded()) << "closed once the weight is back";
        EXPECT_EQ(m.t.targetZMode, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Phases, CheckStops,
    ::testing::Values(
        StopCase{"beforeTheFirstCarry", 2, 1, Press::Cancel, "", false},
        StopCase{"carryingToTheFirstHead", 3, 1, Press::Cancel, "1:P>P", false},
        StopCase{"zeroingTheFirstHead", 445, 1, Press::Cancel, "1:P>P", false},
        StopCase{"settingDownForTheFirstWeighing", 447, 1, Press::Cancel, "1:P>181 1:181>P", false},
        StopCase{"firstWeighing", 448, 1, Press::Cancel, "1:P>181 1:181>P", false},
        StopCase{"liftingAfterTheFirstWeighing", 449, 1, Press::Cancel, "1:P>181 1:181>P", false},
        StopCase{"zero", 5, 1, Press::Cancel, "1:P>181 1:181>P", false},
        StopCase{"calibration", 66, 1, Press::Cancel, "1:P>181 1:181>P", false},
        StopCase{"settingDown", 8, 1, Press::Cancel, "1:P>181 1:181>181 1:181>P", false},
        StopCase{"verifying", 86, 1, Press::Cancel, "1:P>181 1:181>181 1:181>P", false},
        StopCase{"toTheNextHead", 10, 2, Press::Cancel, "1:P>181 1:181>181 1:181>P", false},
        StopCase{"carryingToTheSecondHandHead", 3, 4, Press::Cancel,
                 "1:P>181 1:181>181 1:181>182 2:182>P", false},
        StopCase{"secondHandSetDown", 8, 4, Press::Cancel, "1:P>181 1:181>181 1:181>182 2:182>184 2:184>P", false},
        StopCase{"returning", 20, 4, Press::Cancel, "1:P>181 1:181>181 1:181>182 2:182>184 2:184>P", true},
        StopCase{"parking", 21, 4, Press::Cancel, "1:P>181 1:181>181 1:181>182 2:182>184 2:184>P", true},
        StopCase{"endWhileZeroing", 5, 2, Press::End, "1:P>181 1:181>181 1:181>P", false},
        StopCase{"closeBoxWhileSettingDown", 8, 4, Press::CloseBox,
                 "1:P>181 1:181>181 1:181>182 2:182>184 2:184>P", false},
        // Five units with coordinated hands: the second hand is the one Z.
        StopCase{"fiveUnitsSettingDown", 8, 1, Press::Cancel, "1:P>181 1:181>181 1:181>P", false,
                 MachineProfile::FiveUnits, "5555555555"},
        StopCase{"fiveUnitsParking", 21, 4, Press::Cancel, "1:P>181 1:181>181 1:181>182 2:182>184 2:184>P", true,
                 MachineProfile::FiveUnits, "5555555555"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::test
