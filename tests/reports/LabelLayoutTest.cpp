#include "reports/LabelLayoutPanel.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Boxes to layout and back; the report font size kept in thousandths and
// capped; elements without a box untouched; values beyond 16 bits refused
// with their boxes named instead of wrapping.
TEST(LabelLayoutPanel, SaveAndLoadThroughTheBoxes) {
    LabelLayoutRecord layout;
    for (int k : {44, 45, 46, 53, 60}) layout.setElement(k, int16_t(k * 10));
    LayoutBoxes boxes;
    layoutToBoxes(layout, boxes);
    EXPECT_EQ(boxes[0], "0");
    EXPECT_EQ(boxes[48], "0.0");
    boxes[0] = "500", boxes[1] = "800.6", boxes[48] = "12.5", boxes[53] = "45000", boxes[46] = "3000";
    ASSERT_TRUE(boxesToLayout(boxes, layout).empty());
    EXPECT_EQ(layout.element(1), 500);
    EXPECT_EQ(layout.element(2), 801);
    EXPECT_EQ(layout.element(49), 12500);
    EXPECT_EQ(layout.element(52), 30000);
    EXPECT_EQ(layout.element(47), 3000);
    for (int k : {44, 45, 46, 53, 60}) EXPECT_EQ(layout.element(k), k * 10);
    LayoutBoxes again;
    layoutToBoxes(layout, again);
    EXPECT_EQ(again[48], "12.5");
    EXPECT_EQ(again[53], "30000");
    boxes[48] = "30";
    ASSERT_TRUE(boxesToLayout(boxes, layout).empty());
    EXPECT_EQ(layout.element(49), 24000);

    boxes[3] = "40000", boxes[20] = "-33000";
    EXPECT_EQ(boxesToLayout(boxes, layout), (std::vector<int>{3, 20}));
    EXPECT_EQ(layout.element(4), 0);  // nothing of the refused save written
    EXPECT_EQ(layoutFromBoxes(boxes)[4], 32767);
    EXPECT_EQ(layoutFromBoxes(boxes)[1], 500);
}

}  // namespace
}  // namespace qv
