#include "setup/QV09G.h"
#include "store/MachineTables.h"
#include "tests/machine/GantryRig.h"
#include "tests/setup/TeachRig.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The teach screen on the tables the controller works, against the simulated
// gantry on the fake clock. The simulated rack is a grid as the generator
// lays it out: place b = (D - 1) x 10 + i at X 12000 - 700 (i - 1) + 10 (D - 1)
// and Y 14000 - 600 (D - 1) + 10 (i - 1); the heads are the rig's (183 at X
// 8000, Y 1500). The position table starts with rough values for place 1 and
// head 183, as a technician finds them before teaching.
class TeachRun : public TempRoot {
protected:
    static double rackX(int b) { return 12000 - 700 * ((b - 1) % 10) + 10 * ((b - 1) / 10); }
    static double rackY(int b) { return 14000 - 600 * ((b - 1) / 10) + 10 * ((b - 1) % 10); }

    TeachRun() {
        for (int b = 1; b <= 180; ++b) g.gantry.setPlace(b, rackX(b), rackY(b));
        s.write(44, 6, "180");
        s.write(44, 24, "0111111110");
        for (int u = 1; u <= 5; ++u) {
            s.write(11, int16_t((u - 1) * 10 + 1), "3000");
            s.write(11, int16_t((u - 1) * 10 + 2), "500");
            s.write(11, int16_t((u - 1) * 10 + 4), "2");
            s.write(11, int16_t((u - 1) * 10 + 5), "20000");
        }
        const std::pair<int16_t, const char*> distances[] = {{2011, "300"},  {2012, "400"},  {2013, "1500"},
                                                             {2014, "6000"}, {2015, "6000"}, {2016, "1500"}};
        for (const auto& [rec, v] : distances) s.write(66, rec, v);
        writePosition(1, "11900", "13800");
        writePosition(183, "7900", "1400");
    }
    void writePosition(int p, const QByteArray& x, const QByteArray& y) {
        s.write(66, int16_t((p - 1) * 6 + 1), x);
        s.write(66, int16_t((p - 1) * 6 + 2), y);
        s.write(66, int16_t((p - 1) * 6 + 3), "6000");
        s.write(66, int16_t((p - 1) * 6 + 4), "6000");
    }

    QV09G& open() {
        QV09G& q = s.show();
        screen = &q;
        TeachServices::unlock(q);
        return q;
    }
    // The controller and the screen's timer tick every 10 ms until every
    // sequence has ended and the units stand.
    bool settle(double seconds = 120) {
        return g.run([&] {
            screen->Timer1.fire();
            return g.t.transferSequence[0] == 0 && g.t.gantrySequence[1] == 0 && g.allIdle();
        }, seconds);
    }
    std::string violations() const {
        std::string v;
        for (const QString& s : g.violations()) v += s.toStdString() + "\n";
        return v;
    }
    // Steps the picked coordinate box by `step` n times, letting each move end.
    void stepBox(QV09G& q, int label, int stepLabel, int n) {
        q.Label2.click(label);
        q.Label5.click(stepLabel);
        for (int k = 0; k < n; ++k) {
            q.Command1.click(n > 0 ? 12 : 13);
            ASSERT_TRUE(settle());
        }
    }

    GantryRig g;
    TeachServices s{root, g.t, g.rig.clock};
    QV09G* screen = nullptr;
};

TEST_F(TeachRun, TeachesPlaceOneTheGridAndAHeadThatTheGantryThenReaches) {
    QV09G& q = open();
    q.Label2.click(26);  // go on pick
    q.Label3.click(0);
    ASSERT_TRUE(settle()) << violations();
    EXPECT_EQ(g.at(4), 11900);
    EXPECT_EQ(g.at(3), 13800);
    stepBox(q, 20, 6, 2);  // X + 50, twice
    stepBox(q, 21, 7, 1);  // Y + 200
    EXPECT_EQ(g.at(4), 12000);
    EXPECT_EQ(g.at(3), 14000);
    EXPECT_EQ(g.gantry.positionUnder(1), 1);
    q.Command1.click(10);
    EXPECT_EQ(s.positionField(1, 1), "012000");
    EXPECT_EQ(s.positionField(1, 2), "014000");

    q.Label2.click(30);
    EXPECT_EQ(q.Text1[0].text(), "12000");
    TeachServices::enter(q, 2, QStringLiteral("700"));
    TeachServices::enter(q, 3, QStringLiteral("600"));
    TeachServices::enter(q, 4, QStringLiteral("170"));
    TeachServices::enter(q, 5, QStringLiteral("90"));
    q.Command1.click(11);
    EXPECT_FALSE(q.Command1[11].enabled()) << s.alerts().lastText().toStdString();

    q.Label3.click(182);  // head 183, rough
    ASSERT_TRUE(settle()) << violations();
    EXPECT_EQ(g.at(4), 7900);
    EXPECT_EQ(g.at(3), 1400);
    stepBox(q, 20, 6, 2);
    stepBox(q, 21, 6, 2);
    EXPECT_EQ(g.gantry.positionUnder(1), 183);
    q.Command1.click(10);
    q.Command1.click(0);
    EXPECT_EQ(violations(), "");

    // The table as END reloaded it is where the simulated places are.
    for (int b : {1, 2, 10, 11, 25, 95, 171, 180}) {
        EXPECT_EQ(g.t.positionX[b], int32_t(rackX(b))) << b;
        EXPECT_EQ(g.t.positionY[b], int32_t(rackY(b))) << b;
    }
    EXPECT_EQ(g.t.positionX[183], 8000);
    EXPECT_EQ(g.t.positionY[183], 1500);

    // And the gantry carries a bottle by it.
    g.gantry.putBottle(25, GantryRig::bottle(25));
    g.fill(25, 183);
    g.start(5, 31);
    ASSERT_TRUE(g.runGantry()) << violations();
    EXPECT_EQ(g.gantry.bottleAt(183), 25) << violations();
    EXPECT_EQ(g.gantry.bottleAt(25), 0);
    EXPECT_EQ(violations(), "");
}

TEST_F(TeachRun, SingleStepsRunOneStepOfTheGantrySequence) {
    writePosition(25, QByteArray::number(rackX(25)), QByteArray::number(rackY(25)));
    QV09G& q = open();
    q.Label3.click(24);
    q.Label1.click(15);  // pick: place 25
    EXPECT_EQ(g.t.gantrySequence[11], float(rackX(25)));
    q.Label1.click(19);  // X and Y to the pick, short by the back-off
    EXPECT_EQ(g.t.gantrySequence[1], 5);
    ASSERT_TRUE(settle()) << violations();
    EXPECT_EQ(g.at(4), rackX(25));
    EXPECT_EQ(g.at(3), rackY(25) - GantryRig::kApproach);
    EXPECT_LT(g.at(5), 2000);  // the hand stays up
    q.Label1.click(21);  // the hand down to the pick's Z
    EXPECT_EQ(g.t.gantrySequence[1], 6);
    EXPECT_EQ(g.t.gantrySequence[4], 7);
    ASSERT_TRUE(settle()) << violations();
    EXPECT_EQ(g.at(5), 6000);
    EXPECT_EQ(g.at(4), rackX(25));
    EXPECT_EQ(g.t.gantrySequence[4], 0);
    q.Command1.click(31);  // the hand home
    ASSERT_TRUE(settle()) << violations();
    EXPECT_LT(g.at(5), 2000);
    EXPECT_EQ(violations(), "");
}

TEST_F(TeachRun, JogButtonsMoveByTheStepAndNeverBeyondTheTravel) {
    QV09G& q = open();
    q.Label6.click(3);  // X
    q.Label5.click(10);  // 2000
    q.Command1.click(22);
    ASSERT_TRUE(settle());
    EXPECT_EQ(g.at(4), 2500);
    q.Label5.click(11);  // 5000
    for (int k = 0; k < 4; ++k) {
        q.Command1.click(22);
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(g.at(4), 17500);  // the fourth step would pass 20000: refused
    EXPECT_EQ(q.Label1[8].backColor(), Colour(12));
    q.Label2.click(20);
    TeachServices::enter(q, 20, QStringLiteral("99999"));
    q.Command1.click(12);
    ASSERT_TRUE(settle());
    EXPECT_EQ(g.at(4), 20000);
    EXPECT_EQ(violations(), "");
}

}  // namespace
}  // namespace qv::test
