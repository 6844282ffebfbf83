#include "tests/reports/LabelRig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class LabelScreen : public LabelRig {};

// Every control of the screen's five parts is there after the load.
TEST_F(LabelScreen, CreatesTheControlsOfAllItsParts) {
    PP88C& s = labels();
    struct Range {
        const ControlArrayBase* array;
        int first, last;
    };
    for (const Range& r : {Range{&s.Text1, 0, 50}, Range{&s.Label1, 0, 124}, Range{&s.Label1, 127, 140},
                           Range{&s.Label1, 147, 147}, Range{&s.Label2, 0, 13}, Range{&s.Label2, 18, 21},
                           Range{&s.Label3, 0, 41}, Range{&s.Label4, 0, 13}, Range{&s.Label5, 0, 9},
                           Range{&s.Label6, 0, 9}, Range{&s.Label7, 0, 14}, Range{&s.Label8, 0, 14},
                           Range{&s.Label9, 0, 35}, Range{&s.Label10, 0, 35}, Range{&s.Command1, 0, 6},
                           Range{&s.Command1, 8, 9}, Range{&s.Command2, 0, 2}, Range{&s.Picture1, 0, 0}})
        for (int i = r.first; i <= r.last; ++i) {
            if (r.array == &s.Label1 && (i == 125 || i == 126)) continue;
            EXPECT_TRUE(r.array->contains(i)) << r.array->name().toStdString() << "(" << i << ")";
        }
    EXPECT_FALSE(s.Command1[1].enabled());
    EXPECT_FALSE(s.Command1[5].enabled());
    EXPECT_EQ(s.caption(), QStringLiteral("PP88FC"));
}

}  // namespace
}  // namespace qv::test
