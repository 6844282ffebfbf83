#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace qv {

// The controls of the main screen that the bottle supervisor, its bottle
// choice and the head stop read and write. The main screen implements it;
// tests give a plain fake.
class SupervisorView {
public:
    virtual ~SupervisorView() = default;

    // The bottle boxes Text1(0..28): 0..3 the bottle on each head, 4..28
    // the problem list.
    virtual QString boxText(int box) const = 0;
    virtual void setBoxText(int box, const QString& text) = 0;
    virtual void setBoxColour(int box, int colour) = 0;
    // The reading of channel ch as the main loop shows it (Label18(ch - 1)).
    virtual QString shownReading(int ch) const = 0;
    // Label19(16..19): first and last cup slot of each station's run.
    virtual QString label19Caption(int index) const = 0;
    virtual void setLabel19(int index, const QString& caption) = 0;
    virtual void setLabel19Colour(int index, int colour) = 0;
    virtual void setLabel1(int index, const QString& caption) = 0;
    virtual void setLabel4(int index, const QString& caption) = 0;
    virtual void setLabel4Colour(int index, int colour) = 0;
    // The banner Label1(46), placed near the bottom of the screen.
    virtual void showBanner(int colour, const QString& caption) = 0;
    virtual void hideBanner() = 0;
    virtual void setFormColour(int colour) = 0;
    virtual void setCommand2Enabled(int index, bool enabled) = 0;
    // Timer1 (the main loop) held or running again.
    virtual void holdMainLoop(bool held) = 0;
    // Timer5 (the head stop) running or stopped.
    virtual void runHeadStop(bool run) = 0;
    // Message text n of the current language.
    virtual QString message(int16_t n) = 0;
    // A fault the operator must know of, shown without holding the loop.
    virtual void tellOperator(const QString& text) = 0;
};

// The station work the supervisor calls that lives with other concerns: the
// operator panel, the bottle checks, anomaly reporting and the station
// sequencer. An unset member is skipped.
struct SupervisorCalls {
    // Records the bottle box `box` (0..3: into channelBottle; 4..28: the problem list).
    std::function<void(int16_t box)> Text1_LostFocus;
    // found: -1 listed, 0 not. s = -1 searches, 0 lists, 1..4 lists and blocks.
    std::function<void(int16_t s, int16_t bottle, int16_t& found)> k2727;
    std::function<void(int16_t ch, int16_t bottle)> k100d100;
    std::function<void(int16_t ch)> twbttwbt;
    std::function<void(int16_t code, int16_t ch, int16_t bottle)> prererer;
    // True while the station sequencer has picked the channel's current line
    // or is flushing its head.
    std::function<bool(int16_t ch)> channelInUse;

    void lostFocus(int box) const {
        if (Text1_LostFocus) Text1_LostFocus(int16_t(box));
    }
    void list(int16_t s, int16_t bottle) const {
        int16_t found = 0;
        if (k2727) k2727(s, bottle, found);
    }
    bool inUse(int ch) const { return channelInUse && channelInUse(int16_t(ch)); }
};

// Message numbers of the supervisor's texts.
namespace supervisorText {
constexpr int16_t kZeroPrompt = 504;  // heads clear and balances at zero (shared with the reset command)
constexpr int16_t kHeadStopTimeout = 2421;  // the head stop move did not finish
constexpr int16_t kWeighBackNotWritten = 2422;
}  // namespace supervisorText

}  // namespace qv
