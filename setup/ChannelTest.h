#pragma once

#include "store/Cells.h"

#include <QString>
#include <cstdint>
#include <map>

namespace qv {

class Clock;
class MessageFiles;
struct MachineTables;

// The progress of one channel's test on the manual test panel.
struct ChannelTest {
    // States of `state`.
    static constexpr float kIdle = 0, kStarting = 1, kSettling = 2, kDosePosted = 3, kValveTimed = 4;

    float state = 0;
    float stepTime = 0;    // clock seconds at the last step change
    float repetition = 0;  // 0 while idle, else 1..45
    float readingBefore = 0;
    float previousAmount = 0;
    int16_t active = 0;  // 1 while the panel's timer steps this channel
};

namespace testpanel {

constexpr int kChannels = 4;
constexpr int kRows = 45;

// Palette colours the tests paint with.
constexpr int kBlack = 0, kCyan = 3, kGrey = 8, kLightBlue = 9, kLightCyan = 11, kLightRed = 12, kYellow = 14,
              kWhite = 15;

// The timed output of channel c's valve: 1, 2, 5, 6 for channels 1..4 (0 for another channel).
constexpr int channelOutput(int c) { return c == 1 ? 1 : c == 2 ? 2 : c == 3 ? 5 : c == 4 ? 6 : 0; }
// Station 1 has channels 1-2, station 2 channels 3-4.
constexpr int stationOf(int c) { return c <= 2 ? 1 : 2; }

// Which of four colour bands v falls in: up to `bounds`[0] the first colour,
// up to [1] the second, up to [2] the third, above it the fourth. Compared
// in single precision.
int band(float v, const float (&bounds)[3], const int (&colours)[4]);

// Index of row r (1..45) of column c (1..4) in the grid's cell arrays.
constexpr int gridIndex(int c, int r) { return (c - 1) * kRows + (r - 1); }

}  // namespace testpanel

// Message texts of the panel's notices, read once per number (the waits ask
// on every tick); the English text stands in when the message file has none.
class PanelTexts {
public:
    explicit PanelTexts(MessageFiles& messages) : messages_(messages) {}
    QString operator()(int16_t n, const char* fallback);
    // After a change of language.
    void clear() { read_.clear(); }

private:
    MessageFiles& messages_;
    std::map<int16_t, QString> read_;
};

// The panel's controls and services a channel test reaches.
class ChannelTestView {
public:
    enum Cell { Amount = 2, Middle = 3, Result = 4 };  // Label2, Label3, Label4

    virtual ~ChannelTestView() = default;
    // Row r (1..45) of column c (1..4).
    virtual void setCell(Cell k, int c, int r, const QString& text) = 0;
    virtual void setCellFore(Cell k, int c, int r, int colour) = 0;
    // The column header Label1(c - 1).
    virtual void setHeaderBack(int c, int colour) = 0;
    // What Label1(6) shows (the test value) and Text1(0) holds (the bottle).
    virtual QString shownTestValue() const = 0;
    virtual QString bottleText() const = 0;
    virtual void showDosingDialog(int16_t c) = 0;
    // Why channel c's station may not be worked now (its run, a dose the
    // panel did not post); empty when it may.
    virtual QString stationHold(int c) const = 0;
    // What channel c waits for (empty: nothing).
    virtual void showWaiting(int c, const QString& text) = 0;
};

// What both tests share: the channel records, the clock and the tables, and
// the wait notices.
class ChannelTestBase {
public:
    ChannelTestBase(Cells<ChannelTest, testpanel::kChannels>& channels, MachineTables& tables, const Clock& clock,
                    PanelTexts& texts, ChannelTestView& view)
        : channels_(channels), t_(tables), clock_(clock), text_(texts), view_(view) {}

    virtual ~ChannelTestBase() = default;

protected:
    // One step of channel c (1..4): the handler of its state; `third` is the
    // test's state after a shot or dose is posted.
    void stepChannel(int c, float third);
    virtual void start(int c) = 0;
    virtual void settle(int c) = 0;
    virtual void afterPost(int c) = 0;

    ChannelTest& ch(int c) { return channels_[c]; }
    float now() const;
    float elapsed(int c);
    bool stable(int c);
    float reading(int c);
    // Empties the grid column c and paints Label3 black and Label2 light cyan.
    void clearColumn(int c);
    void end(int c);
    // Channel c goes to `state`, its step time now, and waits for nothing.
    void moveTo(int c, float state);
    // Notices of what channel c waits for, with the time since its last step.
    void waitFor(int c, int16_t message, const char* fallback, int argument);
    void waitForBalance(int c);
    // Whether channel c may start its next shot or dose: `wait` seconds in
    // the state, no dose on its row (whoever posted it), its balance stable
    // and its station free; else it says what it waits for.
    bool readyForNext(int c, float wait);
    void noWait(int c) { view_.showWaiting(c, QString()); }

    Cells<ChannelTest, testpanel::kChannels>& channels_;
    MachineTables& t_;
    const Clock& clock_;
    PanelTexts& text_;
    ChannelTestView& view_;
};

}  // namespace qv
