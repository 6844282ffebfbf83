#include "setup/QV09G.h"
#include "setup/XXYYZZ.h"
#include "store/MachineTables.h"
#include "tests/setup/TeachRig.h"
#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class PositionListTest : public TempRoot {
protected:
    PositionListTest() {
        s.write(44, 24, "0000000000");
        // A fixture table: X 0 and Y 1234 at position 7, a marked Z, a linked bottle, the last position.
        s.write(66, (7 - 1) * 6 + 2, "1234");
        s.write(66, (7 - 1) * 6 + 3, "-5");
        s.write(66, (7 - 1) * 6 + 4, "6000");
        s.write(66, (7 - 1) * 6 + 5, "042");
        s.write(66, (190 - 1) * 6 + 1, "15000");
        s.write(66, (3 - 1) * 6 + 3, "30000");  // out of the loader's range: 0
        s.store.loadMachineSettings(t);
    }
    XXYYZZ& list() {
        auto* l = dynamic_cast<XXYYZZ*>(s.registry.screen(QStringLiteral("XXYYZZ")));
        if (!l) throw std::runtime_error("XXYYZZ not there");
        return *l;
    }

    FakeClock clock;
    MachineTables t;
    TeachServices s{root, t, clock};
};

TEST_F(PositionListTest, ShowsTheTablesAsLastLoaded) {
    QV09G& g = s.show();
    g.Label2.click(19);
    XXYYZZ& l = list();
    ASSERT_TRUE(l.isVisible());
    EXPECT_EQ(l.caption(), "Form1");
    EXPECT_EQ(l.Label1[6].caption(), "7");
    EXPECT_EQ(l.Label2[6].caption(), "");
    EXPECT_EQ(l.Label3[6].caption(), "1234");
    EXPECT_EQ(l.Label4[6].caption(), "-5");
    EXPECT_EQ(l.Label5[6].caption(), "6000");
    EXPECT_EQ(l.Label6[6].caption(), "42");
    EXPECT_EQ(l.Label4[2].caption(), "");
    EXPECT_EQ(l.Label1[189].caption(), "190");
    EXPECT_EQ(l.Label2[189].caption(), "15000");
    // Block 4 holds 161..190 in its first 30 rows, beside block 0.
    EXPECT_EQ(l.Label1[160].top(), l.Label1[0].top());
    EXPECT_GT(l.Label1[160].left(), l.Label1[120].left());
    EXPECT_EQ(l.Label1[40].top(), l.Label1[0].top());

    // An open list is not refreshed; a new one shows the reloaded tables.
    s.write(66, (7 - 1) * 6 + 1, "777");
    s.store.loadMachineSettings(t);
    g.Label2.click(19);
    EXPECT_EQ(l.Label2[6].caption(), "");
    l.Command1.click(0);
    EXPECT_FALSE(l.isLoaded());
    g.Label2.click(19);
    EXPECT_EQ(list().Label2[6].caption(), "777");
}

TEST_F(PositionListTest, OpensWhileATestRuns) {
    QV09G& g = s.show();
    g.testState[0] = 1;
    g.Label2.click(19);
    EXPECT_TRUE(list().isVisible());
}

}  // namespace
}  // namespace qv::test
