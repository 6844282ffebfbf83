#pragma once

#include "setup/ChannelTest.h"

#include "store/MachineTables.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace qv {

class AnomalyLog;

// The weight test of the manual test panel: the panel's test value (grams)
// is dosed 45 times through channel c's request row by the machine's dosing
// controller, each dose with the channel's dosing dialog. Row r of c's
// column shows the grams dispensed (Label2), the shots (Label3) and the
// remaining deviation in one of four colour bands (Label4); a dose that
// misses by more than 0.024 g goes to the year's anomaly log. In continuous
// mode the test starts again at row 1 after row 45. One step per call.
//
// The test has no time limit of its own (the row's 70 s limit is the
// controller's); it says on the channel's notice line what it waits for,
// and posts no dose while the channel's station runs or has a dose the
// panel did not post.
class WeightTest : public ChannelTestBase {
public:
    WeightTest(Cells<ChannelTest, testpanel::kChannels>& channels, MachineTables& tables, const Clock& clock,
               PanelTexts& texts, ChannelTestView& view, AnomalyLog& anomalies, const int16_t& continuousMode)
        : ChannelTestBase(channels, tables, clock, texts, view), anomalies_(anomalies), continuous_(continuousMode) {}

    static constexpr float kSettleWait = 2.0f;  // s in a state before it acts
    static constexpr float kTimeLimit = 70.0f;  // s, the row's
    static constexpr float kTolerance = 0.025f;
    static constexpr int kLastBottle = 140;
    // Deviation bands (g): light cyan up to the first, white, yellow, light red
    // above the last. Doses beyond the first are recorded.
    static constexpr float kFirstBand = 0.024f, kSecondBand = 0.034f, kThirdBand = 0.044f;

    static int bandColour(float deviation);
    // The bottle the test doses from, from the text of the bottle box: 1 when
    // it is no number 1..140.
    static int16_t bottleOf(const QString& text);

    // One step of channel c (1..4).
    void ADCCCP(int c);
    // Appends the anomaly record of channel c's finished dose; false when it
    // could not be written (logged).
    bool DSccbt2(int c);
    // Whether channel c's row holds the dose this test posted, still running.
    bool ownDose(int c) const;

private:
    void start(int c) override;
    void settle(int c) override;
    void post(int c);
    // Judges the dose when it has ended.
    void afterPost(int c) override;

    AnomalyLog& anomalies_;
    const int16_t& continuous_;
    // Per channel: whether the test posted the row's dose, and the cells of
    // it that the dosing controller never writes (valve, time limit, target,
    // tolerance, bottle, balance), which tell the dose as the panel's. The
    // start time is no mark: the controller resets it at the first shot.
    static constexpr int kMarkCells[] = {dose::kValve, dose::kTimeLimit, dose::kTarget,
                                         dose::kTolerance, dose::kBottle, dose::kBalance};
    Cells<int16_t, testpanel::kChannels> posted_;
    std::array<std::array<float, std::size(kMarkCells)>, testpanel::kChannels + 1> postedMark_{};
};

}  // namespace qv
