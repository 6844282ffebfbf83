#pragma once

#include "setup/ChannelTest.h"

namespace qv {

// The valve time test of the manual test panel: channel c's valve is opened
// 45 times for the panel's test value (seconds) and each delivery is weighed
// on balance c as a loss of weight. Row r of c's column shows the amount
// (Label2), its spread to the amount before in one of four colour bands
// (Label3) and the reading after the shot (Label4). One step per call.
//
// The test has no time limit: it waits for the technician's balance and
// valve and says on the channel's notice line what it waits for. It opens
// no valve while a dose runs on the channel's row, nor while the channel's
// station runs or has a dose the panel did not post (it waits for these too).
class ValveTimeTest : public ChannelTestBase {
public:
    using ChannelTestBase::ChannelTestBase;

    static constexpr float kSettleWait = 3.0f;  // s in a state before it acts
    // Spread bands (g): white up to the first, light cyan, yellow, light red above the last.
    static constexpr float kFirstBand = 0.044f, kSecondBand = 0.054f, kThirdBand = 0.064f;

    static int bandColour(float spread);

    // One step of channel c (1..4).
    void valveTimeTestStep(int c);

private:
    void start(int c) override;
    void settle(int c) override;
    // Weighs the shot.
    void afterPost(int c) override;
};

}  // namespace qv
